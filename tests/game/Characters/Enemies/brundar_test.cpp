/*
 * Checks a boss that charges while the hero is in its zone, then fires a shock wave that becomes
 * deadly a little later, and starts over after a pause if the hero is still there. Hits are
 * delivered by raising the hero's attack event; one that counts costs health, breaks off the
 * attack and repels the hero. The tests step simulated time to either side of an expected change
 * and read the boss's flag, the countdown and the wave's collider.
 */
#include "game/Characters/Enemies/Brundar.h"

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/Characters/Enemies/EnemyProperties/BrundarStrategies.h"
#include "game/Ui/Boss/BossHp.h"
#include "game/Ui/Boss/BossUIManager.h"
#include "game/Ui/Boss/CountDown.h"
#include "game/Weapons/ShockWave.h"
#include "tests/game/Characters/Enemies/BossTestSupport.h"

using namespace Korvane::Characters::Enemies;

namespace {

class BrundarTest : public korvane_test::BossTest {
protected:
    Brundar* Spawn(float moveRange = 0.6f, int initialMoveDir = 1) {
        // Set before the boss's first frame, so that the first patrol leg already uses these
        // values.
        return SpawnBoss<Brundar>("Brundar", 0.f, [&](Brundar& b) {
            b.moveRange = moveRange;
            b.initialMoveDir = initialMoveDir;
        });
    }
    // A wave can be active and still harmless; it can strike once its collider is enabled.
    static bool Armed(Brundar* b) { return b->shockWave->shockWaveCollider->Enabled(); }
    static bool Charging(Brundar* b) { return b->bossUIManager->countDown->isCharging; }
    // Puts a repelled hero back where it was, at rest.
    static void Hold(Hero* hero, engine::Vector3 at) {
        // Hands the current invincibility back in, so that holding the hero does not alter whether
        // it can be killed.
        hero->ResetHeroState(hero->IsInvincible());
        hero->transform()->SetPosition(at);
    }
};

TEST_F(BrundarTest, AHeroEnteringTheZoneIsStruckOnceWhenTheWaveArmsHalfASecondIn) {
    Brundar* b = Spawn();
    engine.RunSeconds(0.3f);
    ASSERT_FALSE(b->isCharging);
    HeroAt({0.9f, 0.3f, 0.f});  // inside the zone and inside the wave's sphere
    engine.RunFrames(3);
    ASSERT_TRUE(b->isCharging);
    EXPECT_TRUE(Charging(b));
    // Stops just short of the 2 s charge; the 0.15 s that follow cross its end at 2.05 s.
    engine.RunSeconds(1.9f);
    EXPECT_FALSE(b->shockWave->IsActive());
    engine.RunSeconds(0.15f);
    EXPECT_TRUE(b->shockWave->IsActive()) << "the wave fires at the end of the charge";
    EXPECT_FALSE(Charging(b));
    EXPECT_FALSE(Armed(b));
    EXPECT_EQ(heroDeaths, 0);
    // Brings the total to 2.55 s, just past the arming at 2 s of charge + 0.5 s of wave.
    engine.RunSeconds(0.5f);
    EXPECT_TRUE(Armed(b));
    EXPECT_EQ(heroDeaths, 1) << "struck when the sphere is enabled";
    engine.RunSeconds(1.f);
    EXPECT_EQ(heroDeaths, 1) << "once per wave";
}

TEST_F(BrundarTest, AHeroStayingInTheZoneIsAttackedEveryFiveSeconds) {
    Brundar* b = Spawn();
    Hero* hero = HeroAt({0.9f, 0.3f, 0.f});
    hero->SetInvincible(true);
    engine.RunFrames(10);
    ASSERT_TRUE(b->isCharging);
    const float first = engine::Time::CurrentTime();
    int charges = 1;
    // The charge already running is counted as the first, so the loop adds one just when the
    // countdown goes from off to on.
    bool was = true;
    float last = first;
    while (engine::Time::CurrentTime() < first + 10.2f) {
        engine.RunFrames(1);
        if (Charging(b) && !was) {
            ++charges;
            last = engine::Time::CurrentTime();
        }
        was = Charging(b);
    }
    // Charges begin at about 0, 5 and 10 s, and the 10.2 s window just takes in the third.
    EXPECT_EQ(charges, 3);
    EXPECT_NEAR(last - first, 10.f, 0.1f) << "charge 2 s + wave 2 s + re-check 1 s";
    EXPECT_TRUE(b->shockWave->hasHitPlayer);
    EXPECT_EQ(heroDeaths, 0);
}

TEST_F(BrundarTest, AHitCancelsTheAttackRepelsAndRechecksAfterTheDelay) {
    struct Case {
        const char* when;
        float after;  // seconds after the charge began
    };
    // 1 s falls in the middle of the charge; 2.2 s is 0.2 s into the wave, before it arms at 2.5
    // s.
    for (const Case c : {Case{"charge", 1.f}, Case{"unarmed wave", 2.2f}}) {
        heroDeaths = 0;
        Brundar* b = Spawn();
        const engine::Vector3 at(0.9f, 0.3f, 0.f);
        Hero* hero = HeroAt(at);
        engine.RunFrames(3);
        ASSERT_TRUE(b->isCharging) << c.when;
        engine.RunSeconds(c.after);
        Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
        EXPECT_EQ(b->currentHealth, 2) << c.when;
        EXPECT_TRUE(hero->isBeingRepelled) << c.when;
        EXPECT_FALSE(b->isCharging) << c.when;
        EXPECT_FALSE(Charging(b)) << c.when;
        EXPECT_FALSE(b->shockWave->IsActive()) << c.when;
        // The hit pushes the hero away, and the re-check has to find it inside the zone to start a
        // new charge.
        Hold(hero, at);
        // 0.9 s and then 0.15 s bracket the 1 s re-check. In the wave case the arming would have
        // come 0.3 s after the hit, well inside this wait, so a wave left running would have
        // killed the hero.
        engine.RunSeconds(0.9f);
        EXPECT_EQ(heroDeaths, 0) << c.when << ": the wave vanished before it could kill";
        EXPECT_FALSE(b->isCharging) << c.when;
        engine.RunSeconds(0.15f);
        EXPECT_TRUE(b->isCharging) << c.when << ": a new charge at once with the hero inside";
        engine::Destroy(b->gameObject());
        engine::Destroy(hero->gameObject());
        engine.RunFrames(2);
    }
}

TEST_F(BrundarTest, HitsWithinTheCooldownCountOnceAndTheThirdKills) {
    Brundar* b = Spawn();
    engine.RunSeconds(0.5f);
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    engine.RunSeconds(0.05f);
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    // Of the three hits at 0, 0 and 0.05 s one counts, taking health from 3 to 2. The next two
    // come after gaps of at least 0.2 s and both count: 2, 1, 0.
    EXPECT_EQ(b->currentHealth, 2);
    engine.RunSeconds(0.2f);
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    engine.RunSeconds(0.2f);
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    EXPECT_EQ(b->currentHealth, 0);
    EXPECT_EQ(enemyDeaths, 1);
    EXPECT_FLOAT_EQ(b->bossUIManager->bossHp->bossHpCanvasGroup->Alpha(), 0.f);
    EXPECT_FALSE(b->CanBeAttacked());
}

TEST_F(BrundarTest, ThePatrolFollowsInitialMoveDirAndStandsWithNoRange) {
    struct Case {
        float range;
        int dir;
        float sign;  // where it is after the first leg
    };
    for (const Case c : {Case{0.6f, 1, 1.f}, Case{0.6f, -1, -1.f}, Case{0.f, 1, 0.f}}) {
        Brundar* b = Spawn(c.range, c.dir);
        engine.RunSeconds(1.9f);
        EXPECT_NEAR(b->transform()->Position().x, 0.f, 1e-3f) << "idles 2 s first";
        engine.RunSeconds(1.5f);
        // 3.4 s have passed, 2 s of them idle, so the boss has had 1.4 s to walk its leg. The
        // expected x is 0.6, -0.6 or, with no range, 0.
        EXPECT_NEAR(b->transform()->Position().x, 0.6f * c.sign, 0.05f) << c.range << " " << c.dir;
        engine::Destroy(b->gameObject());
        engine.RunFrames(2);
    }
}

}  // namespace
