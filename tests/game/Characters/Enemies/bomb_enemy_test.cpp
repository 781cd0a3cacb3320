/*
 * Follows a bomb thrower from sighting the hero through aim, throw, explosion and rearming, and
 * tries the bomb alone against targets with different tags. Enemy cases spawn the shipped template
 * and step frame by frame until a flag such as isAttacking or bombThrown is set, so the game time
 * taken can be checked. The bomb-only case builds bomb and target in code and counts calls of the
 * explosion callback. Where a test loops over cases, it destroys their objects and runs two frames
 * so that nothing carries over.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Blocks/BreakableObject.h"
#include "game/Characters/Enemies/BombEnemy.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Weapons/Bomb.h"
#include "tests/game/Characters/Enemies/BossTestSupport.h"

using namespace Korvane::Characters::Enemies;
using Korvane::Weapons::Bomb;

namespace {

class BombEnemyTest : public korvane_test::BossTest {
protected:
    BombEnemy* Spawn() {
        return SpawnBoss<BombEnemy>("BombEnemy", 0.f, [](BombEnemy&) {});
    }
    // Runs until `done` or `seconds` of game time; returns the game time it took (or -1).
    template <typename F>
    float RunUntil(F&& done, float seconds) {
        // Needs game time to keep advancing, since that is what ends the loop when the condition
        // is not met.
        const float start = engine::Time::CurrentTime();
        while (engine::Time::CurrentTime() - start < seconds) {
            engine.RunFrames(1);
            // Tested after a frame has run, so success gives a time above 0 even if the condition
            // held from the start. Callers rely on this: above 0 means it happened, below 0 means
            // the time ran out.
            if (done()) return engine::Time::CurrentTime() - start;
        }
        return -1.f;
    }
    // A bomb made in code at `at`, not yet thrown.
    Bomb* MakeBomb(engine::Vector3 at) {
        engine::GameObject* go = engine::CreateGameObject("Bomb");
        go->SetActive(false);
        go->tag = "Bomb";
        go->transform()->SetPosition(at);
        go->AddComponent<engine::Rigidbody>()->useGravity = false;
        auto* sphere = go->AddComponent<engine::SphereCollider>();
        // As a trigger the bomb overlaps what it meets and does not bounce off, so it can fly on
        // through a target that does not set it off.
        sphere->isTrigger = true;
        sphere->radius = 0.13f;
        Bomb* bomb = go->AddComponent<Bomb>();
        go->SetActive(true);
        return bomb;
    }
    engine::GameObject* MakeTagged(const char* tag, engine::Vector3 at, bool trigger) {
        engine::GameObject* go = engine::CreateGameObject(tag);
        go->tag = tag;
        go->transform()->SetPosition(at);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->size = {0.4f, 2.f, 1.f};
        box->isTrigger = trigger;
        return go;
    }
};

TEST_F(BombEnemyTest, TheHeroMustStayInUnbrokenSightForTheAttackDelay) {
    struct Case {
        const char* what;
        bool wall;
        float attacksAfter;  // -1: never within 4 s
    };
    for (const Case c : {Case{"clear sight", false, 2.f}, Case{"wall between", true, -1.f}}) {
        BombEnemy* b = Spawn();
        Hero* hero = HeroAt({3.f, 0.f, 0.f});
        // The wall stands halfway between enemy and hero, filling x from 1.35 to 1.65 and y from
        // -1 to 2, so it cuts the line of sight.
        if (c.wall) MakeWall({1.5f, 0.5f, 0.f}, {0.3f, 3.f, 1.f});
        engine.RunFrames(2);
        ASSERT_TRUE(b->currentBomb) << c.what << ": holds a bomb from the first frame";
        // The 4 s limit is twice the expected delay, so the walled case has ample time to go
        // wrong; it must end in the -1 of a timeout.
        const float t = RunUntil([&] { return b->isAttacking; }, 4.f);
        if (c.attacksAfter < 0.f)
            EXPECT_LT(t, 0.f) << c.what;
        else
            EXPECT_NEAR(t, c.attacksAfter, 0.05f) << c.what;
        engine::Destroy(b->gameObject());
        engine::Destroy(hero->gameObject());
        engine.RunFrames(2);
    }
}

TEST_F(BombEnemyTest, SlowMotionAtPointTwoAndTheThrowAtHalfASecondIntoTheAttackState) {
    BombEnemy* b = Spawn();
    Hero* hero = HeroAt({3.f, 0.f, 0.f});
    hero->SetInvincible(true);
    engine.RunFrames(2);
    // Timing starts when the animator enters Attack, not when isAttacking is set, because the
    // delays below are measured from that state.
    ASSERT_GT(
        RunUntil([&] { return b->childAnimator->GetCurrentAnimatorStateInfo(0).IsName("Attack"); }, 3.f),
        0.f);
    // The throw clears currentBomb, so the bomb needs a reference of its own to be examined in
    // flight.
    engine::Ref<engine::GameObject> held = b->currentBomb;
    const engine::Vector3 aim = b->attackTargetPosition;
    EXPECT_NEAR(aim.x, 3.f, 1e-3f) << "aims where the hero stood when the attack began";
    EXPECT_NEAR(RunUntil([&] { return b->slowMotionApplied; }, 1.f), 0.2f, 0.04f);
    EXPECT_TRUE(b->currentBomb);
    // Counted from the slow motion, not from the attack state: 0.2 s + 0.3 s = 0.5 s.
    EXPECT_NEAR(RunUntil([&] { return b->bombThrown; }, 1.f), 0.3f, 0.04f);
    EXPECT_FALSE(b->currentBomb) << "the thrown bomb has left the hand";
    ASSERT_TRUE(held);
    EXPECT_EQ(held->transform()->Parent(), nullptr) << "detached to the scene root";
    const engine::Vector3 v = held->GetComponent<engine::Rigidbody>()->Velocity();
    EXPECT_NEAR(v.Magnitude(), 15.f, 1e-3f);
    // Worked out from where the bomb is now, not from where it left the hand, so a small deviation
    // is allowed; a dot product of 0.99 is an angle of about 8 degrees.
    const engine::Vector3 want =
        (aim + engine::Vector3::Up() * 0.2f - held->transform()->Position()).Normalized();
    EXPECT_GT(engine::Vector3::Dot(v.Normalized(), want), 0.99f) << "straight at a point 0.2 above the aim";
}

TEST_F(BombEnemyTest, ABombExplodesOnlyOnTheHeroABreakableAWallBorderOrAnUntaggedCollider) {
    struct Case {
        const char* tag;
        bool trigger;
        bool explodes;
    };
    // The trigger value of the Player row has no effect, because that target comes from HeroAt
    // with its own collider.
    for (const Case c :
         {Case{"Player", false, true}, Case{"Breakable", true, true}, Case{"WallBorder", false, true},
          Case{"Untagged", false, true}, Case{"Enemy", false, false}, Case{"Bomb", true, false}}) {
        heroDeaths = 0;
        Hero* hero = nullptr;
        engine::GameObject* target = nullptr;
        Korvane::Blocks::BreakableObject* glass = nullptr;
        if (std::string(c.tag) == "Player") {
            hero = HeroAt({2.f, 0.f, 0.f});
            target = hero->gameObject();
        } else {
            // The box is 0.4 wide, so its near face is at x = 1.8. A bomb of radius 0.13 flying
            // along x reaches it after about 1.67 units, or 0.11 s at 15 units per second.
            target = MakeTagged(c.tag, {2.f, 0.f, 0.f}, c.trigger);
            if (std::string(c.tag) == "Breakable")
                glass = target->AddComponent<Korvane::Blocks::BreakableObject>();
        }
        Bomb* bomb = MakeBomb({0.f, 0.f, 0.f});
        // This reference turns false when the bomb is destroyed, which tells an exploded bomb from
        // one that flew on.
        engine::Ref<engine::GameObject> bombObj = bomb->gameObject();
        int exploded = 0;
        engine.RunFrames(1);
        bomb->Throw({4.f, -0.2f, 0.f}, [&] { ++exploded; });
        engine.RunSeconds(0.3f);  // 4.5 units at 15 per second: past the target
        EXPECT_EQ(exploded, c.explodes ? 1 : 0) << c.tag;
        EXPECT_EQ(static_cast<bool>(bombObj), !c.explodes) << c.tag;
        if (hero) {
            EXPECT_EQ(heroDeaths, 1) << "a direct hit kills the hero";
        }
        if (glass) {
            EXPECT_TRUE(glass->isBroken) << "the breakable breaks";
        }
        if (bombObj) engine::Destroy(bombObj.Get());
        // In the Player case the target is the hero, so this removes the hero too.
        engine::Destroy(target);
        engine.RunFrames(2);
    }
}

TEST_F(BombEnemyTest, AMissExplodesWhenItsFlightTimeRunsOutAndTheEnemyRearmsThreeSecondsLater) {
    BombEnemy* b = Spawn();
    Hero* hero = HeroAt({3.f, 0.f, 0.f});
    engine.RunFrames(2);
    ASSERT_GT(RunUntil([&] { return b->isAttacking; }, 4.f), 0.f);
    hero->GetComponent<engine::BoxCollider>()->SetEnabled(false);  // the aim is taken; now nothing is there
    ASSERT_GT(RunUntil([&] { return b->bombThrown; }, 2.f), 0.f);
    // Nothing lies beyond the hero: only the flight time ends the bomb.
    EXPECT_NEAR(RunUntil([&] { return b->isWaitingForBombRespawn; }, 5.f), 3.f, 0.05f);
    EXPECT_FALSE(b->currentBomb);
    // Stops just short of the rearm delay so that the next wait can pin it down: 2.8 s + 0.2 s = 3
    // s after the explosion.
    engine.RunSeconds(2.8f);
    EXPECT_FALSE(b->isAttacking) << "no attack while the new bomb is on its way, hero in sight";
    EXPECT_FALSE(b->currentBomb);
    EXPECT_NEAR(RunUntil([&] { return static_cast<bool>(b->currentBomb); }, 1.f), 0.2f, 0.05f);
    EXPECT_FALSE(b->isWaitingForBombRespawn);
    EXPECT_EQ(b->currentBomb->transform()->Parent(), b->bombSpawnPoint.Get());
    EXPECT_TRUE(b->currentBomb->CompareTag("Bomb"));
}

TEST_F(BombEnemyTest, APooledResetKeepsTheThrownStateAndResetEnemyStateRearms) {
    BombEnemy* b = Spawn();
    Hero* hero = HeroAt({3.f, 0.f, 0.f});
    hero->SetInvincible(true);
    engine.RunFrames(2);
    ASSERT_GT(RunUntil([&] { return b->bombThrown; }, 4.f), 0.f);
    b->ResetState();  // what the enemy pool runs on reuse
    EXPECT_TRUE(b->bombThrown);
    EXPECT_FALSE(b->currentBomb);
    // Does what ResetState left undone: it clears the thrown state and puts a new bomb under
    // bombSpawnPoint within the call, as no frame runs before the checks.
    b->ResetEnemyState();
    EXPECT_FALSE(b->bombThrown);
    EXPECT_FALSE(b->isWaitingForBombRespawn);
    ASSERT_TRUE(b->currentBomb) << "a new bomb in the hand";
    EXPECT_EQ(b->currentBomb->transform()->Parent(), b->bombSpawnPoint.Get());
}

TEST_F(BombEnemyTest, KilledWhileHoldingItsBombDropsItWithoutATrailAndNeverThrows) {
    BombEnemy* b = Spawn();
    HeroAt({3.f, 0.f, 0.f});
    engine.RunFrames(2);
    engine::Ref<engine::GameObject> held = b->currentBomb;
    ASSERT_TRUE(held);
    // Raises the hero's attack event directly, so the kill needs no collision. The checks follow
    // without a frame between, so the bomb must be dropped while the event is handled.
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    EXPECT_EQ(enemyDeaths, 1);
    EXPECT_TRUE(held->GetComponent<engine::Rigidbody>()->useGravity);
    EXPECT_FALSE(held->GetComponent<Bomb>()->trailObject->ActiveSelf());
    engine.RunSeconds(1.5f);
    EXPECT_FALSE(b->bombThrown);
    EXPECT_EQ(heroDeaths, 0);
}

}  // namespace
