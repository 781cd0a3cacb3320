/*
 * Checks the movement and attack detection strategies that enemies are built from, partly through
 * whole enemies and partly on strategies made on the stack and driven by hand. An enemy's
 * strategies are read after its first frame, since settings such as initialMoveDir are given
 * before it. The fixture counts hero deaths through the static Hero::OnHeroDeath event. Waits add
 * up within a test and are chosen to fall on either side of a strategy's time limits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Time.h"
#include "game/Characters/Enemies/BatonEnemy.h"
#include "game/Characters/Enemies/EnemyProperties/AttackAnimationListener.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Characters/Enemies/FireEnemy.h"
#include "game/Characters/Enemies/HarmlessEnemy.h"
#include "game/Characters/Enemies/ShieldEnemy.h"
#include "tests/game/Characters/Enemies/EnemyTestSupport.h"

using namespace Korvane::Characters::Enemies;

namespace {

// The death event is static and outlives the fixture, while the handler captures this. The token
// must therefore be given back in TearDown, or a later death would call into a destroyed fixture.
class StrategyTest : public korvane_test::EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        heroDeaths = 0;
        token = Hero::OnHeroDeath.Add([this] { ++heroDeaths; });
    }
    void TearDown() override {
        Hero::OnHeroDeath.Remove(token);
        EnemyTest::TearDown();
    }
    float X(EnemyBase* e) const { return e->transform()->Position().x; }
    int heroDeaths = 0;
    engine::EventToken token = 0;
};

}  // namespace

// The direction is reduced to its sign, with zero counted as right: 0 and 7 give 1, -5 gives -1.
TEST_F(StrategyTest, InitialMoveDirPicksTheFirstLeg) {
    struct Case {
        int initialMoveDir;
        int expected;
    };
    for (const Case c : {Case{1, 1}, Case{0, 1}, Case{-5, -1}, Case{7, 1}}) {
        auto* e = MakeEnemy<HarmlessEnemy>("E", 0.f, false);
        e->initialMoveDir = c.initialMoveDir;
        // The direction is set before this frame because the enemy takes it over at start-up.
        engine.RunFrames(1);
        auto* patrol = dynamic_cast<PatrolMovementStrategy*>(e->movementStrategy.get());
        ASSERT_NE(patrol, nullptr);
        EXPECT_EQ(patrol->moveDir, c.expected) << c.initialMoveDir;
        // Removed at once, so the next case does not share the scene with this enemy.
        engine::DestroyImmediate(e->gameObject());
    }
}

// With a start at x = 2, a range of 0.5 and a speed of 1, the enemy idles to 3 s, reaches 2.5 at
// 3.5 s, pauses to 8.5 s and reaches 1.5 at 9.5 s. The checks fall at about 2.9, 3.2, 3.6, 8.3,
// 8.8 and 9.8 s.
TEST_F(StrategyTest, PatrolIdlesThreeSecondsWalksItsRangeAndPausesFiveAtEachEnd) {
    auto* e = MakeEnemy<HarmlessEnemy>("E", 2.f, false);
    engine.RunFrames(1);
    auto* patrol = dynamic_cast<PatrolMovementStrategy*>(e->movementStrategy.get());
    engine.RunSeconds(2.9);
    EXPECT_NEAR(X(e), 2.f, 1e-3f);
    EXPECT_TRUE(patrol->IsIdling());
    engine.RunSeconds(0.3);  // walking right at 1 unit/s
    EXPECT_FALSE(patrol->IsIdling());
    EXPECT_GT(X(e), 2.05f);
    EXPECT_NEAR(e->transform()->EulerAngles().y, 90.f, 0.5f);
    engine.RunSeconds(0.4);  // reached startX + 0.5
    EXPECT_TRUE(patrol->IsIdling());
    EXPECT_NEAR(X(e), 2.5f, 0.05f);
    engine.RunSeconds(4.7);  // 2 s + 3 s at the end
    EXPECT_NEAR(X(e), 2.5f, 0.05f);
    engine.RunSeconds(0.5);  // walking left, down to startX - 0.5
    EXPECT_LT(X(e), 2.4f);
    engine.RunSeconds(1.0);
    EXPECT_NEAR(X(e), 1.5f, 0.05f);
    EXPECT_TRUE(patrol->IsIdling());
}

TEST_F(StrategyTest, PatrolBeyondItsBoundIsTurnedByTheFirstStep) {
    auto* e = MakeEnemy<HarmlessEnemy>("E", 0.f, false);
    engine.RunFrames(1);
    auto* patrol = dynamic_cast<PatrolMovementStrategy*>(e->movementStrategy.get());
    patrol->startX = -1.f;  // now 1 beyond the right bound
    // Set by hand to skip the opening idle, so the single Move call below takes a step.
    patrol->isMoving = true;
    patrol->Move();
    EXPECT_EQ(patrol->moveDir, -1);
    // The velocity is already leftward after that one call, so the turn happens before the speed
    // is applied and no step is taken further out.
    EXPECT_FLOAT_EQ(e->rb->Velocity().x, -1.f);
}

// The fire follows the patrol's idle state: on while it idles, off while it walks, and put out by
// a hit.
TEST_F(StrategyTest, FireBurnsOnlyWhileIdleAndFlickersAtTheEndPause) {
    auto* e = MakeEnemy<FireEnemy>("Fire", 0.f);
    e->fireAttackZone = e->GetComponentInChildren<AttackZone>()->GetComponent<engine::Collider>();
    engine.RunFrames(1);
    std::vector<bool> changes;
    // Subscribed after the first frame, as the patrol strategy has to exist by then.
    e->patrolStrategy->OnIdleStateChanged.Add([&](bool idle) { changes.push_back(idle); });
    engine.RunFrames(1);
    EXPECT_TRUE(e->isFireActive);
    EXPECT_TRUE(e->fireAttackZone->Enabled());
    engine.RunSeconds(3.1);  // walking
    EXPECT_FALSE(e->isFireActive);
    EXPECT_FALSE(e->fireAttackZone->Enabled());
    engine.RunSeconds(0.5);  // at the end: idle
    EXPECT_TRUE(e->isFireActive);
    // Drops the changes from the walk's start and end, so the list holds just what happens during
    // the pause.
    changes.clear();
    engine.RunSeconds(2.0);  // the 2 s mark: off and on in one frame
    // The pause is made of two idle stretches, 2 s and 3 s, and the switch between them reports
    // false and then true. Looking at isFireActive once a frame would miss it, which is why the
    // events are recorded.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(e->isFireActive);
    e->PlayHit();
    EXPECT_FALSE(e->isFireActive);
}

// The kill happens when the flag goes from false to true. Repeating true does nothing until a
// false has been seen in between.
TEST_F(StrategyTest, FireKillsOncePerEntry) {
    Hero* hero = MakeHero(5.f);
    FireAttackDetectionStrategy fire;
    engine.RunFrames(1);
    fire.SetPlayerInAttackZone(true);
    EXPECT_EQ(heroDeaths, 1);
    // Brings the hero back to life, so that a second kill from the stay event would show in both
    // the counter and isHit.
    hero->ResetHeroState(false);
    fire.SetPlayerInAttackZone(true);  // a stay event
    EXPECT_EQ(heroDeaths, 1);
    EXPECT_FALSE(hero->isHit);
    fire.SetPlayerInAttackZone(false);
    fire.SetPlayerInAttackZone(true);
    EXPECT_EQ(heroDeaths, 2);
}

// Entering the zone slows the hero; the animation event raised through the listener then ends the
// slowdown and throws it back. One attack gives one repel, until the strategy rearms.
TEST_F(StrategyTest, ShieldSlowsRepelsOncePerAttackAndRearms) {
    Hero* hero = MakeHero(-1.f);
    auto* e = MakeEnemy<ShieldEnemy>("Shield", 0.f);
    e->transform()->SetEulerAngles({0.f, -90.f, 0.f});  // facing -x
    auto* listener = e->gameObject()->AddComponent<AttackAnimationListener>();
    engine.RunFrames(1);
    auto* rebound = dynamic_cast<ReboundAttackDetectionStrategy*>(e->GetAttackDetectionStrategy());
    ASSERT_NE(rebound, nullptr);

    rebound->SetPlayerInAttackZone(true);
    EXPECT_TRUE(hero->isSlowingDownForShield);
    engine.RunFrames(1);
    ASSERT_TRUE(e->isAttacking);  // the base attack started
    listener->Raise2();
    EXPECT_TRUE(rebound->hasTriggeredRepel);
    EXPECT_TRUE(hero->isBeingRepelled);
    EXPECT_FALSE(hero->isSlowingDownForShield);
    EXPECT_LT(hero->moveDirection.x, -0.9f);  // along the enemy's forward

    // Cleared by hand so that a second repel within the same attack would be visible.
    hero->isBeingRepelled = false;
    rebound->SetPlayerInAttackZone(true);  // stay events while repelled are ignored
    listener->Raise2();
    EXPECT_FALSE(hero->isBeingRepelled);
    // Two frames are about 0.033 s, enough to pass the 0.01 s delay.
    engine.RunFrames(2);  // 0.01 s later: ready again
    EXPECT_FALSE(rebound->hasTriggeredRepel || rebound->isAttackInProgress || rebound->playerInAttackZone);

    // Disabling with the hero still in the zone must lift the slowdown, as no exit from the zone
    // will follow to do it; the reference to the hero is dropped as well.
    rebound->SetPlayerInAttackZone(true);
    rebound->OnDisable();
    EXPECT_FALSE(hero->isSlowingDownForShield);
    EXPECT_FALSE(rebound->heroComponent);
}

// The hero stands at the enemy's own x, the strongest case for a detection, and still none is
// reported. The target position falls back to the enemy's own.
TEST_F(StrategyTest, NoAttackNeverReportsTheHero) {
    MakeHero(0.f);
    auto* e = MakeEnemy<HarmlessEnemy>("E", 0.f);
    engine.RunSeconds(2.0);
    EXPECT_FALSE(e->GetAttackDetectionStrategy()->IsPlayerInAttackRange());
    EXPECT_FALSE(e->isAttacking);
    EXPECT_TRUE(e->GetAttackDetectionStrategy()->GetAttackTargetPosition() == e->transform()->Position());
}

TEST_F(StrategyTest, RaycastNeedsAnUnbrokenSightForAttackDelay) {
    auto* e = MakeEnemy<HarmlessEnemy>("Bomber", 0.f, false);
    MakeHero(3.f);
    engine.RunFrames(1);
    // A separate strategy attached to the enemy by Initialize. The test calls its Update itself,
    // once after each frame.
    RaycastAttackDetectionStrategy sight;
    sight.Initialize(e);
    sight.SetDetectionParameters(5.f, 1.f);
    auto run = [&](double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60); i < n; ++i) {
            engine.RunFrames(1);
            sight.Update();
        }
    };
    // Half of the 1 s delay, enough to turn the enemy but not to make the attack due.
    run(0.5);
    EXPECT_FALSE(sight.IsPlayerInAttackRange());
    EXPECT_NEAR(e->transform()->EulerAngles().y, 270.f, 0.5f);  // turned toward the hero

    engine::GameObject* wall = engine::CreateGameObject("Wall");
    // Stands between the enemy at x = 0 and the hero at x = 3, and reaches from y = -0.6 to 1.4,
    // so it blocks the line of sight.
    wall->transform()->SetPosition({1.5f, 0.4f, 0.f});
    wall->AddComponent<engine::BoxCollider>()->size = {0.2f, 2.f, 2.f};
    run(0.1);
    EXPECT_FLOAT_EQ(sight.heroDetectTime, 0.f);  // a wall restarts the count
    engine::DestroyImmediate(wall);
    // Together with the 0.5 s before the wall this makes 1.4 s of sight, yet no attack is due,
    // because the count began again at zero. The next 0.2 s brings the unbroken part to 1.1 s.
    run(0.9);
    EXPECT_FALSE(sight.IsPlayerInAttackRange());
    run(0.2);
    EXPECT_TRUE(sight.IsPlayerInAttackRange());
    run(0.5);
    EXPECT_TRUE(sight.IsPlayerInAttackRange());  // due until reset
    sight.ResetAttackState();
    EXPECT_FALSE(sight.IsPlayerInAttackRange());
}

// Runs 120 frames, about 2 s, with no hero in the scene: Update has to cope with finding none.
TEST_F(StrategyTest, RaycastWithoutAHeroNeverAttacks) {
    auto* e = MakeEnemy<HarmlessEnemy>("Bomber", 0.f, false);
    RaycastAttackDetectionStrategy sight;
    sight.Initialize(e);
    for (int i = 0; i < 120; ++i) {
        engine.RunFrames(1);
        sight.Update();
    }
    EXPECT_FALSE(sight.IsPlayerInAttackRange());
}
