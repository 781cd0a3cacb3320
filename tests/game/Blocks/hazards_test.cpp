/*
 * Checks three hazards that kill the hero: dead zones, flames and a laser that switches on and
 * off. Each test builds the hazard on an inactive object, activates it, moves the hero's body into
 * it or lets time run, and then reads the hero's hit flag. What happens depends on shared managers
 * as well, for skills, the vertical mode and sound settings, so their state is reset around the
 * tests. The laser runs on a repeating cycle of 2 s off, 1 s warning and 2 s on, and the times in
 * its tests are picked just before and after those changes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/ParticleSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/LineRenderer.h"
#include "game/Blocks/DeadZone.h"
#include "game/Blocks/Flame.h"
#include "game/Blocks/Laser.h"
#include "game/Managers/SettingsManager.h"
#include "game/Managers/SkillManager.h"
#include "game/Managers/VerticalLevelManager.h"
#include "tests/game/Characters/HeroTestSupport.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using hero_test::Hero;
using Korvane::Blocks::DeadZone;
using Korvane::Blocks::Flame;
using Korvane::Blocks::Laser;
using Korvane::Managers::SkillManager;
using Korvane::Managers::VerticalLevelManager;

class HazardTest : public hero_test::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        // These managers are static and would carry an active skill or the vertical mode over from
        // an earlier test, which changes whether a dead zone kills.
        SkillManager::ResetForTesting();
        VerticalLevelManager::ResetForTesting();
        device = &engine::AudioSystem::Get().UseNullDevice();
    }
    void TearDown() override {
        // Settings are cleared before the base class takes the scene down, so a sound switch left
        // off here does not reach other tests.
        SettingsManager::ResetForTesting();
        HeroTest::TearDown();
    }

    // A trigger box of the given component at `at`.
    template <typename T>
    T* Zone(Vector3 at, Vector3 size) {
        GameObject* go = engine::CreateGameObject("Zone");
        go->SetActive(false);
        go->transform()->SetPosition(at);
        // Not marked as a trigger here: the tests check that the hazard component does that
        // itself.
        go->AddComponent<engine::BoxCollider>()->size = size;
        T* c = go->AddComponent<T>();
        go->SetActive(true);
        return c;
    }
    static engine::ParticleSystem* Effect(GameObject* parent) {
        GameObject* go = engine::CreateGameObject("Effect", parent->transform());
        // Inactive until playOnAwake is cleared, so an effect that emits later was started by the
        // code under test.
        go->SetActive(false);
        auto* ps = go->AddComponent<engine::ParticleSystem>();
        ps->playOnAwake = false;
        go->SetActive(true);
        return ps;
    }
    // A laser from (-2, 0) to (2, 1) with its beam, warning and impact effects and a looping sound.
    Laser* MakeLaser() {
        // The laser becomes active only once its start, end and beam children and its sound source
        // are in place. The helper keeps the two effects and the beam in the fixture, so calling
        // it again would point them at the newer laser.
        GameObject* go = engine::CreateGameObject("Laser");
        go->SetActive(false);
        auto* src = go->AddComponent<engine::AudioSource>();
        src->clip = engine::AudioClip::Generate("LightningChainLoop");
        src->loop = true;
        src->playOnAwake = false;
        Laser* laser = go->AddComponent<Laser>();
        GameObject* start = engine::CreateGameObject("RedLaserStart", go->transform());
        start->transform()->SetLocalPosition({-2, 0, 0});
        warning = Effect(start);
        GameObject* end = engine::CreateGameObject("RedLaserEnd", go->transform());
        end->transform()->SetLocalPosition({2, 1, 0});
        impact = Effect(end);
        beam =
            engine::CreateGameObject("RedLaserBeam", go->transform())->AddComponent<engine::LineRenderer>();
        go->SetActive(true);
        return laser;
    }
    engine::BoxCollider* LaserBox(Laser* l) const {
        // MakeLaser creates no child of this name, so finding it shows that the laser builds its
        // own collider.
        return l->transform()->Find("LaserCollider")->gameObject()->GetComponent<engine::BoxCollider>();
    }

    engine::NullAudioDevice* device = nullptr;
    engine::ParticleSystem* warning = nullptr;
    engine::ParticleSystem* impact = nullptr;
    engine::LineRenderer* beam = nullptr;
};

// Either kind of protection prevents death. The vertical mode matters only for a protected hero,
// who is then lifted out of the zone, while an unprotected one dies in both modes.
TEST_F(HazardTest, DeadZonesKillUnlessProtectedAndLiftAProtectedHeroInTheVerticalMode) {
    struct Case {
        const char* what;
        bool invincible, strength, vertical;
        bool dies, lifted;
    } cases[] = {
        {"unprotected", false, false, false, true, false},
        {"unprotected, vertical", false, false, true, true, false},
        {"invincible", true, false, false, false, false},
        {"strength skill", false, true, false, false, false},
        {"invincible, vertical", true, false, true, false, true},
        {"strength skill, vertical", false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hero* hero = MakeHero({0, 5, 0});
        hero->SetInvincible(c.invincible);
        SkillManager* skills = SkillManager::Instance();
        if (c.strength) {
            skills->SetStrengthSkillCount(1);
            // Activation uses up a charge, so one is given first; the assertion keeps a failed
            // activation from passing as an unprotected case.
            ASSERT_TRUE(skills->TryActivateStrengthSkill());
        }
        VerticalLevelManager::Instance()->m_IsVerticalModeActive = c.vertical;
        DeadZone* zone = Zone<DeadZone>({0, 0, 0}, {2, 1, 2});
        engine.RunFrames(1);
        EXPECT_TRUE(zone->GetComponent<engine::BoxCollider>()->isTrigger);
        // The root sits 0.3 below the centre, so this puts the centre at y = 0, in the middle of a
        // zone that spans -0.5 to 0.5.
        body->SetPosition({0, -0.3f, 0});  // the hero's centre inside the zone
        engine.RunFrames(2);
        EXPECT_EQ(hero->isHit, c.dies);
        if (c.lifted) {
            // The zone's top is at 0.5, so the hero must be at y = 1 or higher. The small
            // allowance covers float rounding.
            EXPECT_GE(hero->transform()->Position().y, 0.5f + 0.5f - 1e-4f) << "top of the zone + 0.5";
            EXPECT_TRUE(hero->isBeingRepelled) << "bounced up";
        } else {
            EXPECT_LT(hero->transform()->Position().y, 0.f) << "passes through or dies in place";
        }
        engine::DestroyImmediate(zone->gameObject());
        engine::DestroyImmediate(hero->gameObject());
        // Resetting the static state and then destroying the manager objects, inactive ones
        // included, keeps one case's strength skill out of the next.
        SkillManager::ResetForTesting();
        for (SkillManager* s : engine::FindObjectsOfType<SkillManager>(true))
            engine::DestroyImmediate(s->gameObject());
        VerticalLevelManager::Instance()->m_IsVerticalModeActive = false;
    }
}

// Two flames are enabled and two effects are playing under the enemy. If the second flame went on
// to the next effect, both would stop; only the first one does, so each flame picks the same one.
TEST_F(HazardTest, FlamesKillOnContactAndEachStopsTheFirstEffectUnderAStruckEnemy) {
    Hero* hero = MakeHero({0, 5, 0});
    Flame* flame = Zone<Flame>({3, 0, 0}, {1, 1, 1});
    Zone<Flame>({6, 0, 0}, {1, 1, 1});
    Flame* off = Zone<Flame>({9, 0, 0}, {1, 1, 1});
    off->SetEnabled(false);
    engine.RunFrames(1);
    EXPECT_TRUE(flame->GetComponent<engine::BoxCollider>()->isTrigger);

    // Kept as it is: every enabled flame stops the first particle system under the struck enemy.
    GameObject* enemy = engine::CreateGameObject("Enemy");
    engine::ParticleSystem* first = Effect(enemy);
    engine::ParticleSystem* second = Effect(enemy);
    first->Play();
    second->Play();
    // Raises the hero's static attack event by hand, so no fight is needed and the hero stays far
    // from the flames.
    Hero::OnPlayerAttackEnemy.Invoke(enemy);
    EXPECT_FALSE(first->IsEmitting());
    EXPECT_TRUE(second->IsEmitting());
    EXPECT_TRUE(flame->IsActiveAndEnabled()) << "the flames keep burning";

    // Only now does the hero touch a flame, the enabled one at x = 3.
    body->SetPosition({3, -0.3f, 0});
    engine.RunFrames(2);
    EXPECT_TRUE(hero->isHit);
}

// The changes come at 2 s (warning), 3 s (on), 5 s (off), 7 s (warning) and 8 s (on). Each phase
// time lies at least 0.1 s from a change, so a difference of a frame does not matter. Effects,
// beam and collider must follow the same state at every step.
TEST_F(HazardTest, TheLaserCyclesOffWarningOnWithItsColliderFittedAlongTheBeam) {
    Laser* laser = MakeLaser();
    engine::BoxCollider* box = LaserBox(laser);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->gameObject()->layer, Korvane::kLayerDeadZone);
    EXPECT_FALSE(box->Enabled());
    struct Phase {
        double at;  // seconds since the laser was enabled
        bool warning, on;
    } phases[] = {{1.9, false, false}, {2.1, true, false}, {2.9, true, false},
                  {3.1, false, true},  {4.9, false, true}, {5.1, false, false},
                  {6.9, false, false}, {7.1, true, false}, {8.1, false, true}};
    double now = 0.0;
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.at);
        engine.RunSeconds(p.at - now);
        now = p.at;
        EXPECT_EQ(laser->IsWarning(), p.warning);
        EXPECT_EQ(warning->IsEmitting(), p.warning);
        EXPECT_EQ(laser->IsLaserActive(), p.on);
        EXPECT_EQ(impact->IsEmitting(), p.on);
        EXPECT_EQ(box->Enabled(), p.on);
        EXPECT_EQ(beam->Enabled(), p.on);
    }
    // The ends are (-2, 0) and (2, 1), so the middle is (0, 0.5).
    hero_test::ExpectNear(box->transform()->Position(), {0, 0.5f, 0}, 1e-5f, "midpoint");
    hero_test::ExpectNear(box->transform()->Forward(), Vector3(4, 1, 0).Normalized(), 1e-4f,
                          "along the beam");
    // The box is turned so that its z axis runs along the beam, so the length goes in z: the
    // square root of 4 x 4 + 1 x 1, about 4.12. The other two sides give the thickness.
    hero_test::ExpectNear(box->size, {0.3f, 0.3f, std::sqrt(17.f)}, 1e-5f, "size");
    hero_test::ExpectNear(box->center, {0, 0, 0}, 1e-6f, "centre");
    ASSERT_EQ(beam->PositionCount(), 2);
    hero_test::ExpectNear(beam->GetPosition(0), {-2, 0, 0}, 1e-6f);
    hero_test::ExpectNear(beam->GetPosition(1), {2, 1, 0}, 1e-6f);

    // A reset while on: off at once, and the 2 s wait starts anew.
    laser->ResetState();
    EXPECT_FALSE(laser->IsLaserActive());
    EXPECT_FALSE(box->Enabled());
    EXPECT_FALSE(beam->Enabled());
    // 1.9 s after the reset is still inside the new wait, and 3.1 s is past both the wait and the
    // 1 s warning.
    engine.RunSeconds(1.9);
    EXPECT_FALSE(laser->IsWarning());
    engine.RunSeconds(1.2);
    EXPECT_TRUE(laser->IsLaserActive());
    // Done while the beam is on, since otherwise the check below would hold without any effect of
    // disabling.
    laser->gameObject()->SetActive(false);
    EXPECT_FALSE(laser->IsLaserActive()) << "disabling forces it off";
}

TEST_F(HazardTest, AHeroInThePathIsKilledWhenTheBeamComesOnNotDuringTheWarning) {
    Hero* hero = MakeHero({0, 0.2f, 0});  // its centre at (0, 0.5): on the beam
    hero->gameObject()->tag = "Player";
    MakeLaser();
    // Still in the warning, which lasts from 2 to 3 s. The hero is already in the beam's path, so
    // the collider coming on must be enough to kill without any new movement into it.
    engine.RunSeconds(2.9);
    EXPECT_FALSE(hero->isHit);
    engine.RunSeconds(0.2);
    EXPECT_TRUE(hero->isHit);
}

// The sound plays only while the beam is on and the switch is on. The runs reach 3.1 s (on), 5.1 s
// (off), 8.1 s (on) and 10.1 s (off), with the switch flipped in between, so both orders of change
// are covered.
TEST_F(HazardTest, TheBeamsOwnLoopFollowsTheSoundEffectsSwitch) {
    SettingsManager* settings = SettingsManager::Instance();
    // The settings manager exists and has run a frame before the laser is created, so the laser
    // finds it when it starts.
    engine.RunFrames(1);
    Laser* laser = MakeLaser();
    engine::AudioSource* src = laser->GetComponent<engine::AudioSource>();
    EXPECT_FALSE(src->Enabled()) << "off until the beam";
    engine.RunSeconds(3.1);
    ASSERT_TRUE(laser->IsLaserActive());
    EXPECT_TRUE(src->IsPlaying());
    settings->ToggleSoundEffects();
    EXPECT_FALSE(src->IsPlaying()) << "switched off: silent at once";
    settings->ToggleSoundEffects();
    EXPECT_TRUE(src->IsPlaying()) << "switched on while the beam is on";
    settings->ToggleSoundEffects();
    engine.RunSeconds(2.0);
    EXPECT_FALSE(laser->IsLaserActive());
    EXPECT_FALSE(src->IsPlaying());
    engine.RunSeconds(3.0);
    ASSERT_TRUE(laser->IsLaserActive());
    EXPECT_FALSE(src->IsPlaying()) << "a beam that comes on with the switch off stays silent";
    // Switched back on during the beam, so the silence 2 s later comes from the beam's end and not
    // from the switch.
    settings->ToggleSoundEffects();
    engine.RunSeconds(2.0);
    EXPECT_FALSE(src->IsPlaying()) << "stopped with the beam";
}

}  // namespace
