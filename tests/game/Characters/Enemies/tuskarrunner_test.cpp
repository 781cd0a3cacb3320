/*
 * Follows a TuskarRunner through its loop of charge (0.6 s), run to the other end (1 s for 4
 * units) and stun (3 s), after which it turns round and starts again. It is invincible during the
 * run and can be hit during the charge and the stun. A hit cancels the current phase and starts a
 * 0.5 s wait before a new charge. The tests sample the boss shortly before and after these limits,
 * so their waits depend on one another.
 */
#include "game/Characters/Enemies/TuskarRunner.h"

#include <gtest/gtest.h>

#include "engine/anim/ParticleSystem.h"
#include "engine/core/Time.h"
#include "game/Characters/Enemies/EnemyProperties/TuskarRunnerStrategies.h"
#include "game/Ui/Boss/BossHp.h"
#include "game/Ui/Boss/BossUIManager.h"
#include "game/Ui/Boss/CountDown.h"
#include "tests/game/Characters/Enemies/BossTestSupport.h"

using namespace Korvane::Characters::Enemies;

namespace {

class TuskarRunnerTest : public korvane_test::BossTest {
protected:
    TuskarRunner* Spawn() {
        return SpawnBoss<TuskarRunner>("TuskarRunner", 0.f, [&](TuskarRunner& b) {
            b.leftEndpointX = -2.f;
            b.rightEndpointX = 2.f;
        });
    }
    static float X(TuskarRunner* b) { return b->transform()->Position().x; }
    // Adding 360 before the remainder brings small negative angles into 0 to 360, so -180 reads as
    // 180.
    static float Yaw(TuskarRunner* b) {
        return std::fmod(b->transform()->Rotation().EulerAngles().y + 360.f, 360.f);
    }
    void Hit(TuskarRunner* b) { Hero::OnPlayerAttackEnemy.Invoke(b->gameObject()); }
    // Frames run before the counters are zeroed, so nothing reported while the objects go away
    // reaches the next case.
    void Clear(TuskarRunner* b, Hero* hero) {
        engine::Destroy(b->gameObject());
        if (hero) engine::Destroy(hero->gameObject());
        engine.RunFrames(2);
        heroDeaths = enemyDeaths = 0;
    }
};

// The charge ends at about 0.6 s, the run at 1.6 s and the stun at 4.6 s. The checks fall at
// roughly 0.58, 0.73, 1.73, 4.53 and 4.83 s, the last one before the next run can begin at 5.2 s.
TEST_F(TuskarRunnerTest, ChargesRunsUnstrikableToTheOtherEndAndStandsStunnedWithStars) {
    TuskarRunner* b = Spawn();
    engine.RunFrames(2);
    EXPECT_NEAR(X(b), -2.f, 1e-3f) << "starts at its left end";
    EXPECT_NEAR(Yaw(b), 0.f, 0.5f) << "facing +x";
    EXPECT_TRUE(b->CanBeAttacked()) << "strikable while charging";
    engine.RunSeconds(0.55f);
    EXPECT_FALSE(b->IsInvincible());
    engine.RunSeconds(0.15f);
    EXPECT_TRUE(b->IsInvincible()) << "runs after the 0.6 s charge";
    EXPECT_FALSE(b->CanBeAttacked());
    const int hp = b->currentHealth;
    // Calls PlayHit directly instead of raising the event, so it is the boss itself that has to
    // refuse the damage.
    b->PlayHit();
    EXPECT_EQ(b->currentHealth, hp) << "a strike during the run costs nothing";
    engine.RunSeconds(1.f);  // 4 units at 4 per second
    EXPECT_NEAR(X(b), 2.f, 0.15f);
    EXPECT_FALSE(b->IsInvincible());
    EXPECT_TRUE(b->tuskarMovementStrategy->IsStunning());
    EXPECT_TRUE(b->stunnedCirclingStars->IsPlaying());
    engine.RunSeconds(2.8f);
    EXPECT_TRUE(b->tuskarMovementStrategy->IsStunning()) << "the stun lasts 3 s";
    engine.RunSeconds(0.3f);
    EXPECT_FALSE(b->tuskarMovementStrategy->IsStunning());
    EXPECT_FALSE(b->stunnedCirclingStars->IsPlaying());
    EXPECT_NEAR(Yaw(b), 180.f, 0.5f) << "turned for the way back";
}

TEST_F(TuskarRunnerTest, TheRunsBoxKillsTheHeroOnceAndStopsTheRunWhereItIs) {
    TuskarRunner* b = Spawn();
    Hero* hero = HeroAt({0.f, 0.4f, 0.f});
    hero->gameObject()->tag = "Player";
    engine.RunSeconds(0.55f);
    EXPECT_EQ(heroDeaths, 0) << "touching it while it charges is harmless";
    engine.RunSeconds(0.8f);
    EXPECT_EQ(heroDeaths, 1);
    const float stoppedAt = X(b);
    EXPECT_LT(stoppedAt, 1.f) << "the run stopped at the hero";
    // About 1.35 s have passed, and an unhindered run would last until 1.6 s. A stun at this
    // moment means the run was cut short.
    EXPECT_TRUE(b->tuskarMovementStrategy->IsStunning()) << "and the stun follows there";
    engine.RunSeconds(1.f);
    EXPECT_NEAR(X(b), stoppedAt, 0.05f);
    EXPECT_EQ(heroDeaths, 1);
    engine.RunSeconds(2.3f);
    EXPECT_NEAR(Yaw(b), 180.f, 0.5f) << "the next run goes back the way it came";
}

TEST_F(TuskarRunnerTest, AHitRepelsAndRestartsTheCycleAfterTheDelayTowardTheRightWay) {
    struct Case {
        const char* when;
        // 0.3 s is halfway through the first charge. At 2.5 s the first run is over and the stun,
        // which lasts to about 4.6 s, is under way.
        float after;  // seconds after the first frame
        float runDir;
    };
    for (const Case c : {Case{"charge", 0.3f, 1.f}, Case{"stun at the right end", 2.5f, -1.f}}) {
        TuskarRunner* b = Spawn();
        // Placed high up and beyond the left end, out of the way of the run.
        Hero* hero = HeroAt({-2.5f, 3.f, 0.f});
        engine.RunSeconds(c.after);
        ASSERT_TRUE(b->CanBeAttacked()) << c.when;
        Hit(b);
        EXPECT_EQ(b->currentHealth, 2) << c.when;
        EXPECT_TRUE(hero->isBeingRepelled) << c.when;
        EXPECT_FALSE(b->tuskarMovementStrategy->IsStunning()) << c.when;
        EXPECT_FALSE(b->stunnedCirclingStars->IsPlaying()) << c.when;
        engine.RunSeconds(0.3f);
        Hit(b);
        EXPECT_EQ(b->currentHealth, 1) << c.when << ": a second hit after the cooldown counts";
        const float x0 = X(b);
        // Stops 0.05 s before the earliest run after the second hit. Had the wait still counted
        // from the first hit, 0.3 s earlier, the boss would be running by now.
        engine.RunSeconds(0.5f + 0.6f - 0.05f);
        EXPECT_FALSE(b->IsInvincible()) << c.when << ": the 0.5 s wait restarted, then a full charge";
        engine.RunSeconds(0.3f);
        EXPECT_TRUE(b->IsInvincible()) << c.when;
        // Multiplying by runDir makes a move in the expected direction positive for both cases.
        // The run is about 0.25 s old here, roughly 1 unit at 4 per second.
        EXPECT_GT((X(b) - x0) * c.runDir, 0.2f) << c.when;
        Clear(b, hero);
    }
}

TEST_F(TuskarRunnerTest, TheThirdHitKillsAndResetPutsItBackAtTheLeftEnd) {
    TuskarRunner* b = Spawn();
    engine.RunSeconds(0.2f);
    // The hits are 0.2 s apart: past the cooldown, but within the 0.5 s wait that each of them
    // restarts, so the boss does not get to run and become invincible in between.
    for (int i = 0; i < 3; ++i) {
        Hit(b);
        engine.RunSeconds(0.2f);
    }
    EXPECT_EQ(b->currentHealth, 0);
    EXPECT_EQ(enemyDeaths, 1);
    EXPECT_FLOAT_EQ(b->bossUIManager->bossHp->bossHpCanvasGroup->Alpha(), 0.f);
    // Moved off its endpoint first, to show that the reset takes it to leftEndpointX and does not
    // keep the place where it stands.
    b->transform()->SetPosition({1.f, 0.f, 0.f});
    b->ResetState();
    engine.RunFrames(2);
    EXPECT_EQ(b->currentHealth, TuskarRunner::MAX_HEALTH);
    EXPECT_NEAR(X(b), -2.f, 1e-3f);
    EXPECT_TRUE(b->bossUIManager->countDown->isCharging) << "charging again";
}

}  // namespace
