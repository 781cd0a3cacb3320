/*
 * Checks how an attack zone finds the detection strategy of the enemy above it, what it does when
 * there is none, and how a hero in the zone leads to an attack and a hit. Simulated time gives the
 * zone its chances to bind, after which the tests read its flags, its retry count and the captured
 * log. Debug logging is switched on for each test because the messages are part of the evidence.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/Characters/Enemies/BatonEnemy.h"
#include "game/Characters/Enemies/EnemyProperties/AttackAnimationListener.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/HarmlessEnemy.h"
#include "game/Framework/GameDebug.h"
#include "tests/game/Characters/Enemies/EnemyTestSupport.h"

using namespace Korvane::Characters::Enemies;
using Q_GameFramework::GameDebug;

namespace {

class AttackZoneTest : public korvane_test::EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        GameDebug::needDebugLogShow = true;
    }
    void TearDown() override {
        // The flag is static, so leaving it set would change logging for later tests.
        GameDebug::needDebugLogShow = false;
        EnemyTest::TearDown();
    }
    engine::LogCapture log;
};

}  // namespace

TEST_F(AttackZoneTest, BindsToTheEnemysZoneStrategy) {
    auto* e = MakeEnemy<BatonEnemy>("Baton", 0.f);
    auto* zone = e->GetComponentInChildren<AttackZone>();
    EXPECT_TRUE(zone->GetComponent<engine::Collider>()->isTrigger);
    engine.RunSeconds(0.2);
    EXPECT_TRUE(zone->strategyInitialized);
    // Compares pointers because the zone must report to the enemy's own strategy object, the one
    // the enemy is asked for; an equal copy would not do.
    EXPECT_EQ(zone->collisionAttackStrategy.get(), e->GetAttackDetectionStrategy());
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

TEST_F(AttackZoneTest, WithoutAnEnemyItRetriesTenTimesThenLogsOnce) {
    engine::GameObject* parent = engine::CreateGameObject("Crate");
    engine::GameObject* go = engine::CreateGameObject("Zone", parent->transform());
    go->AddComponent<engine::BoxCollider>();
    auto* zone = go->AddComponent<AttackZone>();
    engine.RunSeconds(0.55);
    // About five tries are expected after 0.55 s, roughly one every 0.1 s, with one either way for
    // frame timing.
    EXPECT_GE(zone->retryCount, 4);
    EXPECT_LE(zone->retryCount, 6);
    EXPECT_FALSE(log.Contains("AttackZone"));
    engine.RunSeconds(1.0);
    EXPECT_EQ(zone->retryCount, AttackZone::MAX_RETRY_COUNT);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "AttackZone在Crate上无法找到攻击策略，已重试10次"));
    // A further second would show a second error if the zone went on trying past its limit.
    engine.RunSeconds(1.0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
}

TEST_F(AttackZoneTest, UnderAHarmlessEnemyItStaysInert) {
    Hero* hero = MakeHero(0.f);
    auto* e = MakeEnemy<HarmlessEnemy>("Harmless", 0.f);
    engine.RunSeconds(1.5);
    auto* zone = e->GetComponentInChildren<AttackZone>();
    // The flag says that the search is over, not that a strategy was found.
    EXPECT_TRUE(zone->strategyInitialized);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "AttackZone在Harmless上未找到有效的攻击检测策略"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_FALSE(e->isAttacking);
    EXPECT_FALSE(hero->isHit);
}

TEST_F(AttackZoneTest, HeroInsideTheTriggerStartsTheBatonAttackAndTheSwingKills) {
    Hero* hero = MakeHero(0.5f);
    auto* e = MakeEnemy<BatonEnemy>("Baton", 0.f);
    auto* listener = e->gameObject()->AddComponent<AttackAnimationListener>();
    // MakeHero assigns no layer, so the listener has to accept any.
    listener->playerLayer = engine::Physics::AllLayers;
    ASSERT_TRUE(engine.RunUntil([&] { return e->isAttacking; }, 60));
    EXPECT_FALSE(hero->isHit);
    // Starting the attack does not hurt the hero; Raise1 makes the hit test, and the radius is the
    // one thing that differs between the two calls.
    listener->attackRadius = 0.2f;
    listener->Raise1();  // out of reach
    EXPECT_FALSE(hero->isHit);
    listener->attackRadius = 0.6f;
    listener->Raise1();
    EXPECT_TRUE(hero->isHit);
}

TEST_F(AttackZoneTest, ResetReportsAHeroAlreadyInsideAtOnce) {
    auto* e = MakeEnemy<BatonEnemy>("Baton", 0.f);
    engine.RunSeconds(0.2);
    // Switched off before the hero appears, and no frame runs after ResetState, so the hero can be
    // found just by the test made within the reset itself.
    e->GetComponentInChildren<AttackZone>()->SetEnabled(false);
    MakeHero(0.5f);
    e->ResetState();  // new strategies, zone rebound and tested at once
    EXPECT_TRUE(e->GetAttackDetectionStrategy()->IsPlayerInAttackRange());
}

TEST_F(AttackZoneTest, ListenerWarnsWithoutAShieldEnemy) {
    auto* e = MakeEnemy<BatonEnemy>("Baton", 0.f);
    e->gameObject()->AddComponent<AttackAnimationListener>()->Raise2();
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "未找到ShieldEnemy组件"));
}
