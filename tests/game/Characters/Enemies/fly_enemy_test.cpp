/*
 * Places a flying enemy, a hero, walls and breakables at exact points and checks when the flyer
 * dives, what its bomb's blast reaches, and which contacts kill it without a blast. Outcomes are
 * read from the flyer's own state and from the fixture's shared counts of hero and enemy deaths.
 * Tests with several cases set the counts they check back to zero and destroy the flyer and hero
 * after each pass, so one case's actors do not meet the next.
 */
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Blocks/BreakableObject.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Characters/Enemies/FlyEnemy.h"
#include "game/Weapons/FlyBomb.h"
#include "tests/game/Characters/Enemies/BossTestSupport.h"

using namespace Korvane::Characters::Enemies;

namespace {

class FlyEnemyTest : public korvane_test::BossTest {
protected:
    FlyEnemy* Spawn(engine::Vector3 at) {
        // SpawnBoss takes only an x, so the full position, height included, is set right
        // afterwards.
        FlyEnemy* f = SpawnBoss<FlyEnemy>("FlyEnemy", at.x, [](FlyEnemy&) {});
        f->transform()->SetPosition(at);
        return f;
    }
    Korvane::Blocks::BreakableObject* MakeGlass(engine::Vector3 at) {
        engine::GameObject* go = engine::CreateGameObject("Glass");
        go->tag = "Breakable";
        go->transform()->SetPosition(at);
        // The tag and the trigger box are in place before BreakableObject is added.
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        box->size = {0.2f, 0.2f, 0.2f};
        return go->AddComponent<Korvane::Blocks::BreakableObject>();
    }
};

TEST_F(FlyEnemyTest, OneFrameOfClearSightWithinRangeStartsTheDive) {
    struct Case {
        const char* what;
        float heroX;
        bool wall;
        bool dives;
    };
    // The distances 7.5 and 8.5 lie on either side of the sight range. In the wall case the wall
    // covers x 1.85 to 2.15, between the flyer at 0 and the hero at 4.
    for (const Case c : {Case{"clear at 7.5", 7.5f, false, true}, Case{"behind a wall", 4.f, true, false},
                         Case{"out of range at 8.5", 8.5f, false, false}}) {
        Hero* hero = HeroAt({c.heroX, 0.f, 0.f});
        if (c.wall) MakeWall({2.f, 0.f, 0.f}, {0.3f, 3.f, 1.f});
        FlyEnemy* f = Spawn({0.f, 0.f, 0.f});
        engine.RunFrames(3);
        EXPECT_EQ(f->isAttacking, c.dives) << c.what;
        EXPECT_EQ(f->flyMovementStrategy->IsFlying(), c.dives) << c.what;
        if (c.dives) {
            engine.RunFrames(3);
            // Hero and flyer are at the same height, so the whole speed of 6 must lie along x and
            // none along y.
            const engine::Vector3 v = f->GetRigidbody()->Velocity();
            EXPECT_NEAR(v.x, 6.f, 1e-3f) << c.what << ": straight at the hero at flySpeed";
            EXPECT_NEAR(v.y, 0.f, 1e-3f) << c.what;
        }
        engine::Destroy(f->gameObject());
        engine::Destroy(hero->gameObject());
        engine.RunFrames(2);
    }
}

TEST_F(FlyEnemyTest, TheBlastKillsWithinThreeBreaksBreakablesAndKillsItsCarrier) {
    struct Case {
        float heroY;  // the hero's height above the blast, which is at the wall at x = 2
        bool dies;
    };
    for (const Case c : {Case{2.5f, true}, Case{3.5f, false}}) {
        // Deaths add up across the loop, so without this the second case would start with the
        // first case's counts.
        heroDeaths = enemyDeaths = 0;
        // The wall's near face is at 2.3 - 0.15 = 2.15, which stops the flyer with its centre near
        // x = 2. Its top is at y = 0.5, so it does not stand between the blast and the hero or
        // glass above.
        MakeWall({2.3f, 0.f, 0.f}, {0.3f, 1.f, 1.f});
        // Seen on the first frame, then moved aside: the dive aims where the hero was and meets the wall.
        Hero* hero = HeroAt({1.5f, 0.f, 0.f});
        Korvane::Blocks::BreakableObject* glass = MakeGlass({1.9f, 2.f, 0.f});
        FlyEnemy* f = Spawn({-2.f, 0.f, 0.f});
        engine.RunFrames(2);
        ASSERT_TRUE(f->isAttacking);
        hero->transform()->SetPosition({2.f, c.heroY, 0.f});
        // The dive covers about 4 units at speed 6, roughly 0.7 s, so the blast is over by now.
        // The dead flyer still exists for the checks below, as 1.2 s is less than its two-second
        // removal delay.
        engine.RunSeconds(1.2f);
        EXPECT_TRUE(f->flyBomb->hasExploded);
        EXPECT_EQ(heroDeaths, c.dies ? 1 : 0) << "hero " << c.heroY << " above the blast";
        EXPECT_TRUE(glass->isBroken) << "the breakable 2 above the blast";
        EXPECT_EQ(enemyDeaths, 1) << "the blast kills its carrier, an ordinary enemy death";
        EXPECT_TRUE(f->isHit);
        engine::Destroy(f->gameObject());
        engine::Destroy(hero->gameObject());
        engine.RunFrames(3);
    }
}

TEST_F(FlyEnemyTest, AStrikeKillsItWithoutABlastAndTheEffectOnlyRoadHarmsNothing) {
    // Two units away is inside the blast radius of 3, so a blast set off by the strike would kill
    // this hero and show in `heroDeaths`.
    Hero* hero = HeroAt({2.f, 0.f, 0.f});
    FlyEnemy* f = Spawn({0.f, 0.f, 0.f});
    engine.RunFrames(2);
    ASSERT_TRUE(f->isAttacking);
    Hero::OnPlayerAttackEnemy.Invoke(f->gameObject());
    EXPECT_FALSE(f->flyBomb->hasExploded);
    EXPECT_FALSE(f->flyMovementStrategy->IsFlying());
    EXPECT_EQ(enemyDeaths, 1);
    engine.RunSeconds(0.5f);
    EXPECT_EQ(heroDeaths, 0);

    engine::GameObject* cage = engine::CreateGameObject("Cage");
    // Half a unit from the hero, far inside the radius of a real blast, so the hero's survival
    // shows that the effect does no damage.
    cage->transform()->SetPosition({2.f, 0.5f, 0.f});
    auto* effect = cage->AddComponent<Korvane::Weapons::FlyBomb>();
    MakeGlass({2.f, 1.f, 0.f});
    effect->PlayEffectOnly();
    engine.RunFrames(2);
    EXPECT_FALSE(effect->hasExploded);
    EXPECT_EQ(heroDeaths, 0);
    // Still the one death from the earlier strike.
    EXPECT_EQ(enemyDeaths, 1);
    EXPECT_FALSE(hero->isHit);
}

TEST_F(FlyEnemyTest, TheFlyingHeroPassingThroughAHoveringFlyerStrikesIt) {
    struct Case {
        const char* what;
        bool heroFlying;
        bool struck;
    };
    for (const Case c : {Case{"hero in flight", true, true}, Case{"hero at rest", false, false}}) {
        enemyDeaths = 0;
        // The slab fills y 0.9 to 1.1, between the flyer at 2 and the hero at -2. Without it the
        // flyer would dive before the contact could be tested.
        MakeWall({0.f, 1.f, 0.f}, {3.f, 0.2f, 1.f});  // blocks the flyer's sight of the hero below
        FlyEnemy* f = Spawn({0.f, 2.f, 0.f});
        Hero* hero = HeroAt({0.f, -2.f, 0.f});
        engine.RunFrames(2);
        ASSERT_FALSE(f->isAttacking) << c.what;
        // Set before the hero is moved, so the flag already holds its final value when the contact
        // is detected.
        hero->isMoving = c.heroFlying;
        // Above the slab and 0.2 below the flyer's centre, close enough for their colliders to
        // overlap.
        hero->transform()->SetPosition({0.f, 1.8f, 0.f});  // into the flyer
        engine.RunFrames(3);
        EXPECT_EQ(enemyDeaths, c.struck ? 1 : 0) << c.what;
        EXPECT_FALSE(f->flyBomb->hasExploded) << c.what << ": a strike sets off no blast";
        EXPECT_EQ(heroDeaths, 0) << c.what;
        engine::Destroy(f->gameObject());
        engine::Destroy(hero->gameObject());
        engine.RunFrames(2);
    }
}

}  // namespace
