/*
 * Checks that a breakable object breaks once, lets its pieces fly and then fade from play, and
 * comes back whole after a reset. The fixture builds an audio manager over a null device, so
 * sounds are counted from the device's records, and a pane whose pieces start out different from
 * each other. One test breaks the pane by moving the hero's body into it, the other calls the
 * break directly. Both then run engine time past the 0.5 s and 2 s marks, so the order and length
 * of the runs decide what each check sees.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Audio/AudioManager.h"
#include "game/Blocks/BreakableObject.h"
#include "game/Managers/IResettable.h"
#include "tests/game/Characters/HeroTestSupport.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using hero_test::Hero;
using Korvane::Blocks::BreakableObject;

class BreakableTest : public hero_test::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        device = &engine::AudioSystem::Get().UseNullDevice();
        GameObject* go = engine::CreateGameObject("AudioManager");
        // The object stays inactive until its source and clip rows are filled in, so the manager
        // first becomes active with its setup complete.
        go->SetActive(false);
        auto* am = go->AddComponent<AudioManager>();
        auto* fx = go->AddComponent<engine::AudioSource>();
        fx->playOnAwake = false;
        am->soundEffectAudioSource = fx;
        for (auto t : {Korvane::Audio::SoundType::GlassBreak, Korvane::Audio::SoundType::WoodBreak}) {
            SoundClipData row;
            row.soundType = t;
            row.audioClip = engine::AudioClip::Generate(Korvane::Audio::SoundTypeName(t));
            // With a cooldown in play, a second break sound could be held back and the count of 1
            // would no longer show that the pane itself broke only once.
            row.ignoreCooldown = true;
            am->soundClips.push_back(row);
        }
        go->SetActive(true);
        engine.RunFrames(1);
    }
    // A pane at `at` (trigger 1 x 2) of three kinematic pieces; the last one's collider starts off.
    BreakableObject* MakePane(Vector3 at) {
        GameObject* go = engine::CreateGameObject("Pane");
        go->SetActive(false);
        go->tag = "Breakable";
        go->transform()->SetPosition(at);
        auto* main = go->AddComponent<engine::BoxCollider>();
        main->isTrigger = true;
        main->size = {1, 2, 1};
        auto* b = go->AddComponent<BreakableObject>();
        for (int i = 0; i < 3; ++i) {
            GameObject* p = engine::CreateGameObject("Piece", go->transform());
            // The pieces sit at y -0.5, 0 and 0.5, turned 0, 10 and 20 degrees. Since no two poses
            // match, a reset that swapped pieces or zeroed them would fail the pose checks.
            p->transform()->SetLocalPosition({0, -0.5f + 0.5f * static_cast<float>(i), 0});
            p->transform()->SetLocalEulerAngles({0, 0, 10.f * static_cast<float>(i)});
            auto* rb = p->AddComponent<engine::Rigidbody>();
            rb->isKinematic = true;
            rb->useGravity = false;
            auto* c = p->AddComponent<engine::BoxCollider>();
            c->size = {0.2f, 0.4f, 0.4f};
            // One piece starts with its collider off so that the tests can tell "enable all" on a
            // break from "put back as it was" on a reset.
            if (i == 2) c->SetEnabled(false);
        }
        go->SetActive(true);
        return b;
    }
    size_t Plays(const char* clip) const {
        size_t n = 0;
        for (const auto& r : device->Records()) n += r.clip == clip;
        return n;
    }

    engine::NullAudioDevice* device = nullptr;
};

TEST_F(BreakableTest, AHeroTouchBreaksItOnceAlongTheLineToTheHeroWhenStandingStill) {
    BreakableObject* pane = MakePane({0, 0, 0});
    // Checked first and fatally, because the loops over the pieces below would pass without
    // testing anything if the list were empty.
    ASSERT_EQ(pane->m_FragmentStates.size(), 3u);
    Hero* hero = MakeHero({3, -0.3f, 0});
    hero->gameObject()->tag = "Player";
    body->SetPosition({0.6f, -0.3f, 0});  // centre at (0.6, 0): to the right of the pane
    // The pieces' push has a random spread as wide as the push itself: a fixed seed keeps the
    // sum's sign reproducible.
    engine::Random::InitState(1);
    engine.RunFrames(2);
    ASSERT_TRUE(pane->isBroken);
    EXPECT_EQ(Plays("GlassBreak"), 1u);
    EXPECT_FALSE(pane->GetComponent<engine::BoxCollider>()->Enabled()) << "its own collider goes off";
    float pushRight = 0.f;
    for (auto& s : pane->m_FragmentStates) {
        EXPECT_FALSE(s.rb->isKinematic);
        EXPECT_TRUE(s.rb->useGravity);
        EXPECT_TRUE(s.col->Enabled()) << "a break enables every piece's collider";
        EXPECT_TRUE(s.col->isTrigger) << "pieces pass through everything at first";
        // Only the sum is checked, since the random spread can turn a single piece the other way.
        pushRight += s.rb->Velocity().x;
    }
    EXPECT_GT(pushRight, 0.f) << "pushed away from the hero on average";
    // Moving out to x = 3 for two frames ends the first contact, so the return is a new one and
    // not a continued overlap.
    body->SetPosition({3, -0.3f, 0});
    engine.RunFrames(2);
    body->SetPosition({0.6f, -0.3f, 0});
    engine.RunFrames(2);
    EXPECT_EQ(Plays("GlassBreak"), 1u) << "a second contact does nothing";

    engine.RunSeconds(0.5);
    for (auto& s : pane->m_FragmentStates) EXPECT_FALSE(s.col->isTrigger) << "solid again after 0.5 s";
    EXPECT_TRUE(pane->gameObject()->ActiveSelf());
    // Together with the 0.5 s above this makes 2 s, and the frames already run since the break
    // carry it just past the deactivation time.
    engine.RunSeconds(1.5);
    EXPECT_FALSE(pane->gameObject()->ActiveSelf()) << "deactivated 2 s after the break";
}

TEST_F(BreakableTest, AResetRestoresEveryPieceAndBringsTheObjectBack) {
    BreakableObject* pane = MakePane({0, 0, 0});
    // Taken before the break, in the order of the fragment list, so index i below compares each
    // piece with its own starting pose.
    std::vector<std::pair<Vector3, Vector3>> poses;
    for (auto& s : pane->m_FragmentStates)
        poses.emplace_back(s.transform->LocalPosition(), s.transform->LocalEulerAngles());
    pane->Break({1, 0, 0});
    engine.RunSeconds(2.5);
    ASSERT_FALSE(pane->gameObject()->ActiveSelf());
    // Reused through the reset contract, as a segment does.
    static_cast<Korvane::Managers::IResettable*>(pane)->ResetState();
    EXPECT_TRUE(pane->gameObject()->ActiveSelf());
    EXPECT_FALSE(pane->isBroken);
    EXPECT_TRUE(pane->GetComponent<engine::BoxCollider>()->Enabled());
    for (size_t i = 0; i < poses.size(); ++i) {
        SCOPED_TRACE(i);
        auto& s = pane->m_FragmentStates[i];
        hero_test::ExpectNear(s.transform->LocalPosition(), poses[i].first, 1e-5f, "position");
        hero_test::ExpectNear(s.transform->LocalEulerAngles(), poses[i].second, 1e-3f, "rotation");
        EXPECT_TRUE(s.rb->isKinematic);
        EXPECT_FALSE(s.rb->useGravity);
        EXPECT_EQ(s.col->Enabled(), i != 2) << "enabled as at creation";
        EXPECT_FALSE(s.col->isTrigger);
    }
    // A reset cancels a pending deactivation.
    pane->Break({-1, 0, 0});
    // The reset comes 1 s after the break and the check 1.5 s later, 2.5 s in all. A deactivation
    // still pending from the break would have fired at 2 s and hidden the pane.
    engine.RunSeconds(1.0);
    pane->ResetState();
    engine.RunSeconds(1.5);
    EXPECT_TRUE(pane->gameObject()->ActiveSelf());
    for (auto& s : pane->m_FragmentStates) EXPECT_FALSE(s.col->isTrigger);
}

}  // namespace
