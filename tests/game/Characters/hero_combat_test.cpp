/*
 * Tests of how the hero dies, strikes and is thrown back. The fixture calls the hero's handlers
 * directly instead of waiting for enemies or physics, and counts deaths and strikes through two
 * static events. A death is refused under protection and happens once however many killers there
 * are. Strikes, deaths and repels each leave flags and slow motion ids on the hero, which
 * ResetHeroState or ForceResetShieldStates clears.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/anim/ParticleSystem.h"
#include "engine/physics/Collision.h"
#include "game/Characters/Enemies/BatonEnemy.h"
#include "game/Framework/GameDebug.h"
#include "tests/game/Characters/Enemies/EnemyTestSupport.h"
#include "tests/game/Characters/HeroTestAccess.h"

using namespace Korvane::Characters::Enemies;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::SlowMotionManager;
using GS = GameStateManager::GameState;
using Access = Korvane::Characters::HeroTestAccess;

namespace {

class HeroCombatTest : public korvane_test::EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        // The managers exist before the hero is made and the first frame runs, so the hero finds
        // them from its start.
        engine::GameObject* managers = engine::CreateGameObject("Managers");
        gsm = managers->AddComponent<GameStateManager>();
        smm = managers->AddComponent<SlowMotionManager>();
        hero = MakeHero(0.f);
        engine.RunFrames(1);
        deaths = 0;
        strikes = 0;
        deathToken = Hero::OnHeroDeath.Add([this] { ++deaths; });
        strikeToken = Hero::OnPlayerAttackEnemy.Add([this](engine::GameObject*) { ++strikes; });
    }
    // The events are static and outlive the fixture, while the handlers hold its this pointer.
    // Left registered, they would write into a destroyed object in a later test.
    void TearDown() override {
        Hero::OnHeroDeath.Remove(deathToken);
        Hero::OnPlayerAttackEnemy.Remove(strikeToken);
        EnemyTest::TearDown();
    }
    // A collision that carries nothing but the other object, handed straight to the handler. No
    // bodies have to meet, and one call is one contact.
    void Touch(engine::GameObject* other) {
        engine::Collision c;
        c.gameObject = other;
        hero->OnCollisionEnter(c);
    }
    GameStateManager* gsm = nullptr;
    SlowMotionManager* smm = nullptr;
    Hero* hero = nullptr;
    int deaths = 0, strikes = 0;
    engine::EventToken deathToken = 0, strikeToken = 0;
};

}  // namespace

// Any one of the three protections is enough to refuse the death: no hit flag, no event, no change
// of the game state.
TEST_F(HeroCombatTest, ProtectionRefusesTheDeath) {
    struct Case {
        const char* what;
        std::function<void(Hero*)> protect;
    };
    const Case cases[] = {
        {"invincible", [](Hero* h) { h->SetInvincible(true); }},
        {"teleporting", [](Hero* h) { h->SetTeleportState(true); }},
        {"screens withhold control",
         [](Hero*) { PlayerControlAggregator::Instance()->SetAllowFromUI(false); }},
    };
    for (const Case& c : cases) {
        // The hero is reset and control allowed again before each protection is applied, so that a
        // case starts from the same state as the first.
        hero->ResetHeroState(false);
        PlayerControlAggregator::Instance()->SetAllowFromUI(true);
        c.protect(hero);
        hero->OnAttackedByEnemy();
        EXPECT_FALSE(hero->isHit) << c.what;
        EXPECT_EQ(deaths, 0) << c.what;
        EXPECT_EQ(gsm->CurrentGameState(), GS::Playing) << c.what;
    }
}

TEST_F(HeroCombatTest, TwoKillersInOneFrameMakeOneDeathAndOneDefeat) {
    int defeats = 0;
    // Adds one only for a change to Defeat, so other state changes do not disturb the count. The
    // handler refers to a local variable and is removed before that goes out of scope.
    auto tok = GameStateManager::OnGameStateChanged.Add([&](GS s) { defeats += s == GS::Defeat; });
    // The hero is put in flight first, so the checks can tell that death stops it.
    hero->moveDirection = {1.f, 0.f, 0.f};
    hero->isMoving = true;
    // The first call sets isHit and the second finds it set. Without that guard both the death
    // event and the defeat would come twice.
    hero->OnAttackedByEnemy();
    hero->OnAttackedByEnemy();
    GameStateManager::OnGameStateChanged.Remove(tok);
    EXPECT_TRUE(hero->isHit);
    EXPECT_FALSE(hero->isMoving);
    EXPECT_TRUE(hero->moveDirection == engine::Vector3::Zero());
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(defeats, 1);
    EXPECT_EQ(gsm->CurrentGameState(), GS::Defeat);
    // A dead hero takes no part in collisions and is no longer moved by physics. The reset below
    // has to undo both, or the revived hero would fall through nothing it can touch and never
    // respond to forces.
    EXPECT_FALSE(hero->GetComponent<engine::Collider>()->Enabled());
    EXPECT_TRUE(hero->GetComponent<engine::Rigidbody>()->isKinematic);
    EXPECT_FALSE(Access::DeathSlowMotionId(*hero).empty());

    hero->ResetHeroState(false);
    EXPECT_FALSE(hero->isHit);
    EXPECT_TRUE(hero->GetComponent<engine::Collider>()->Enabled());
    EXPECT_FALSE(hero->GetComponent<engine::Rigidbody>()->isKinematic);
    EXPECT_TRUE(Access::DeathSlowMotionId(*hero).empty() && Access::StrikeSlowMotionId(*hero).empty());
}

// A contact counts as a strike when the other object is an enemy that can be attacked now. The
// wall and the invincible enemy leave both the counter and the attacking state alone; the same
// enemy is struck once its invincibility ends.
TEST_F(HeroCombatTest, ContactStrikesAttackableEnemiesOnly) {
    auto* a = MakeEnemy<BatonEnemy>("A", 2.f, false);
    auto* b = MakeEnemy<BatonEnemy>("B", 4.f, false);
    engine::GameObject* wall = engine::CreateGameObject("Wall");
    engine.RunFrames(1);

    Touch(wall);  // not an enemy
    EXPECT_EQ(strikes, 0);
    b->isInvincible = true;  // a boss in an invincible phase
    Touch(b->gameObject());
    EXPECT_EQ(strikes, 0);
    EXPECT_FALSE(Access::Attacking(*hero));

    b->isInvincible = false;
    Touch(a->gameObject());
    // Kept as a copy, because the second strike gives the hero a new id.
    const std::string firstSlowMotion = Access::StrikeSlowMotionId(*hero);
    Touch(b->gameObject());
    EXPECT_EQ(strikes, 2);
    EXPECT_TRUE(a->isHit && b->isHit);
    EXPECT_TRUE(Access::Attacking(*hero));
    EXPECT_NE(Access::StrikeSlowMotionId(*hero), firstSlowMotion);  // replaced, not stacked
    size_t attacks = 0;
    // A different id alone would not show that the old effect is gone, so the manager's list is
    // searched for it as well.
    for (const auto& fx : smm->ActiveEffects()) attacks += fx.id == firstSlowMotion ? 1u : 0u;
    EXPECT_EQ(attacks, 0u);

    // 0.5 s of game time, slowed at first by the strike's slow motion.
    EXPECT_TRUE(engine.RunUntil([&] { return !Access::Attacking(*hero); }, 120));
}

// The hero's effects start hidden and are woken with the hero: they stay hidden and empty until
// used, and the first strike shows the slash's whole burst.
TEST_F(HeroCombatTest, EffectsStayHiddenUntilTheFirstStrikeShowsTheSlash) {
    // The fixture's hero woke without effects, so it is replaced by one built by hand. The frame
    // lets it disappear before another object tagged Player exists.
    engine::Destroy(hero->gameObject());
    engine.RunFrames(1);
    engine::GameObject* go = engine::CreateGameObject("Hero");
    // Everything is attached while the hero is inactive. Its effect slots are filled by the time
    // it wakes, which is when it must hide them.
    go->SetActive(false);
    go->tag = "Player";
    go->AddComponent<engine::Rigidbody>()->useGravity = false;
    go->AddComponent<engine::BoxCollider>()->size = {0.4f, 0.6f, 0.4f};
    hero = go->AddComponent<Hero>();
    engine::ParticleSystem* systems[3];
    // The slash is index 2, and the checks at the end rely on this order.
    engine::Ref<engine::GameObject>* slots[3] = {
        &hero->speedSkillEffectObject, &hero->strengthSkillEffectObject, &hero->attackSlashEffectObject};
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* fx = engine::CreateGameObject("Effect");
        fx->SetActive(false);
        fx->transform()->SetParent(go->transform());
        systems[i] = fx->AddComponent<engine::ParticleSystem>();
        systems[i]->playOnAwake = i == 0;  // would show at once if it stayed on
        // No looping and no steady rate leave the burst at time 0 as the only source of particles.
        // A count of 18 therefore means one whole burst, neither cut short nor repeated.
        systems[i]->looping = false;
        systems[i]->rateOverTime = 0.f;
        systems[i]->bursts = {{0.f, 18}};
        *slots[i] = fx;
    }
    go->SetActive(true);
    PlayerControlAggregator::Instance()->SetAllowFromUI(true);
    auto* enemy = MakeEnemy<BatonEnemy>("A", 2.f, false);
    engine.RunFrames(2);
    for (engine::ParticleSystem* ps : systems) {
        EXPECT_FALSE(ps->gameObject()->ActiveSelf());
        EXPECT_EQ(ps->ParticleCount(), 0);
    }
    Touch(enemy->gameObject());
    ASSERT_EQ(strikes, 1);
    // The strike only switches the effect on; its particles come out when the next frame is
    // simulated.
    engine.RunFrames(1);
    EXPECT_TRUE(systems[2]->gameObject()->ActiveSelf());
    EXPECT_EQ(systems[2]->ParticleCount(), 18);
    EXPECT_FALSE(systems[0]->gameObject()->ActiveSelf());
}

// The first repel takes over from the slowdown in the shield and also ends the current touch, so a
// finger still down cannot steer. A second repel must not change the direction of the first.
TEST_F(HeroCombatTest, ShieldRepelIsIgnoredWhenDeadOrAlreadyRepelled) {
    hero->isSlowingDownForShield = true;
    hero->GetRepelledByShield({-1.f, 0.f, 0.f});
    EXPECT_TRUE(hero->isBeingRepelled);
    EXPECT_FALSE(hero->isSlowingDownForShield);
    EXPECT_FALSE(Access::TouchValid(*hero));
    const engine::Vector3 dir = hero->moveDirection;
    hero->GetRepelledByShield({0.f, 1.f, 0.f});
    EXPECT_TRUE(hero->moveDirection == dir);

    // The repel is cleared before the hero is killed. Otherwise the last call would be refused for
    // being already repelled and would say nothing about the dead hero.
    hero->ForceResetShieldStates();
    EXPECT_FALSE(hero->isBeingRepelled);
    hero->SetShieldEffectState(false);  // changes nothing
    EXPECT_FALSE(hero->isSlowingDownForShield);
    hero->OnAttackedByEnemy();
    hero->GetRepelledByShield({-1.f, 0.f, 0.f});
    EXPECT_FALSE(hero->isBeingRepelled);
}
