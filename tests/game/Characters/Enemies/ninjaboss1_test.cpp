/*
 * Steps a running engine through a NinjaBoss1's cycle of patrol, charge, strike and recovery, and
 * checks its flags at chosen moments on either side of a deadline. Heroes are placed inside or
 * outside the attack zone to start a charge, and hits are sent through the static
 * Hero::OnPlayerAttackEnemy event with the boss's object as the argument. Elapsed time adds up
 * over the Run calls of a test, so changing one wait shifts the later checks. Tests that loop over
 * cases share one engine and clear the boss, the hero and the death counters between cases.
 */
#include "game/Characters/Enemies/NinjaBoss1.h"

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "game/Characters/Enemies/EnemyProperties/NinjaBoss1Strategies.h"
#include "game/Ui/Boss/BossHp.h"
#include "game/Ui/Boss/BossUIManager.h"
#include "game/Ui/Boss/CountDown.h"
#include "game/Weapons/BladeStrike.h"
#include "tests/game/Characters/Enemies/BossTestSupport.h"

using namespace Korvane::Characters::Enemies;

namespace {

class NinjaBoss1Test : public korvane_test::BossTest {
protected:
    // The range and direction are set in the callback handed to SpawnBoss. A moveRange of 0.6 is
    // what puts the patrol's turning points at 0.6 either side of its start in the patrol test.
    NinjaBoss1* Spawn(int initialMoveDir = 1) {
        return SpawnBoss<NinjaBoss1>("NinjaBoss1", 0.f, [&](NinjaBoss1& b) {
            b.moveRange = 0.6f;
            b.initialMoveDir = initialMoveDir;
        });
    }
    // The blade can hurt exactly while its hit collider is enabled, so this reads the collider and
    // not the attack flag, which stays true through the recovery.
    static bool Armed(NinjaBoss1* b) { return b->attackHitCollider->Enabled(); }
    // Reads the countdown shown in the UI, which is separate from b->isCharging; the tests check
    // both so the two cannot drift apart.
    static bool Charging(NinjaBoss1* b) { return b->bossUIManager->countDown->isCharging; }
    // Clears the state left by a repel or a death before placing the hero, and passes its current
    // invincibility back in so the reset does not change it.
    static void Hold(Hero* hero, engine::Vector3 at) {
        hero->ResetHeroState(hero->IsInvincible());
        hero->transform()->SetPosition(at);
    }
    // Facing +x (yaw 90), so the blade reaches in front along +x.
    static constexpr engine::Vector3 kInFront{0.8f, 0.3f, 0.f};
    // The counters are zeroed after the two frames, so a death reported while the objects go away
    // does not count in the next case. The hero may be null for cases that made none.
    void Clear(NinjaBoss1* b, Hero* hero) {
        engine::Destroy(b->gameObject());
        if (hero) engine::Destroy(hero->gameObject());
        engine.RunFrames(2);
        heroDeaths = enemyDeaths = 0;
    }
};

// From the hero's arrival the checks fall at about 1.45 s (still charging), 1.6 s (armed), 2.3 s
// (blade off, recovering) and 2.6 s (finished), against limits of 1.5, 2.2 and 2.5 s.
TEST_F(NinjaBoss1Test, ChargeThenABladeArmedForItsActivePartKillsTheHeroInFrontOnce) {
    NinjaBoss1* b = Spawn();
    b->transform()->SetRotation(engine::Quaternion::Euler(0.f, 90.f, 0.f));
    engine.RunSeconds(0.3f);
    ASSERT_FALSE(b->isCharging);
    HeroAt(kInFront);
    engine.RunFrames(3);
    ASSERT_TRUE(b->isCharging);
    EXPECT_TRUE(Charging(b));
    EXPECT_FALSE(Armed(b));
    engine.RunSeconds(1.4f);
    EXPECT_FALSE(Armed(b)) << "the charge lasts 1.5 s";
    EXPECT_EQ(heroDeaths, 0);
    engine.RunSeconds(0.15f);
    EXPECT_TRUE(Armed(b));
    EXPECT_TRUE(b->isAttacking);
    EXPECT_FALSE(Charging(b));
    engine.RunFrames(3);
    EXPECT_EQ(heroDeaths, 1);
    auto* blade = b->attackHitCollider->gameObject()->GetComponent<Korvane::Weapons::BladeStrike>();
    EXPECT_TRUE(blade->slashRenderer->Enabled()) << "the slash is drawn while the blade is armed";
    engine.RunSeconds(0.65f);
    EXPECT_FALSE(Armed(b)) << "armed 0.7 s";
    EXPECT_TRUE(b->isAttacking) << "then 0.3 s of recovery";
    engine.RunFrames(2);
    EXPECT_FALSE(blade->slashRenderer->Enabled());
    engine.RunSeconds(0.3f);
    EXPECT_FALSE(b->isAttacking);
    EXPECT_EQ(heroDeaths, 1) << "once per strike";
}

// One cycle takes 1.5 + 1 + 1 = 3.5 s, so charges begin at about 0, 3.5 and 7 s, and the 7.1 s
// window holds three of them. The hero is invincible so that it stays in the zone alive.
TEST_F(NinjaBoss1Test, AHeroStayingInTheZoneMeetsANewChargeOneSecondAfterEachStrike) {
    NinjaBoss1* b = Spawn();
    Hero* hero = HeroAt({-0.8f, 0.3f, 0.f});  // behind the blade
    hero->SetInvincible(true);
    engine.RunFrames(3);
    ASSERT_TRUE(b->isCharging);
    const float first = engine::Time::CurrentTime();
    int charges = 1;
    bool was = true;
    float last = first;
    while (engine::Time::CurrentTime() < first + 7.1f) {
        engine.RunFrames(1);
        // Counts the change from not charging to charging; counting frames with the flag set would
        // count one charge many times.
        if (b->isCharging && !was) {
            ++charges;
            last = engine::Time::CurrentTime();
        }
        was = b->isCharging;
    }
    EXPECT_EQ(charges, 3);
    EXPECT_NEAR(last - first, 7.f, 0.1f) << "charge 1.5 s + strike 1 s + re-check 1 s";
    EXPECT_EQ(b->ninjaAttackStrategy->playerInAttackZone, true);
}

TEST_F(NinjaBoss1Test, AHitCancelsTheAttackRepelsAndStartsAFullChargeAfterTheShortDelay) {
    struct Case {
        const char* when;
        // A negative value means the hit comes during the patrol, before any charge. 1.7 s is 0.2
        // s into the strike, while the blade is still armed.
        float after;  // seconds after the charge began
    };
    for (const Case c : {Case{"patrol", -1.f}, Case{"charge", 1.f}, Case{"strike", 1.7f}}) {
        NinjaBoss1* b = Spawn();
        const engine::Vector3 at(-0.8f, 0.3f, 0.f);
        Hero* hero = nullptr;
        if (c.after >= 0.f) {
            hero = HeroAt(at);
            hero->SetInvincible(true);
            engine.RunFrames(3);
            ASSERT_TRUE(b->isCharging) << c.when;
            engine.RunSeconds(c.after);
        } else {
            engine.RunSeconds(0.5f);
            // The hero is placed out of the zone, so the charge that follows comes from the hit
            // and not from its presence. It has to exist all the same, as the repel is checked on
            // it.
            hero = HeroAt({-2.5f, 0.3f, 0.f});
            engine.RunFrames(1);
        }
        Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
        EXPECT_EQ(b->currentHealth, 2) << c.when;
        EXPECT_TRUE(hero->isBeingRepelled) << c.when;
        EXPECT_FALSE(b->IsChargingOrAttacking()) << c.when;
        EXPECT_FALSE(Armed(b)) << c.when;
        EXPECT_FALSE(Charging(b)) << c.when;
        EXPECT_TRUE(b->ninjaAttackStrategy->IsAttackInProgress()) << c.when;
        // The two waits straddle the 0.05 s delay: 0.03 s after the hit nothing has begun, 0.07 s
        // after it the charge runs.
        engine.RunSeconds(0.03f);
        EXPECT_FALSE(b->isCharging) << c.when;
        engine.RunSeconds(0.04f);
        EXPECT_TRUE(b->isCharging) << c.when << ": a new charge 0.05 s after the hit";
        EXPECT_TRUE(Charging(b)) << c.when;
        // Now 1.47 s after the hit, the new charge is about 1.42 s old; the next 0.1 s takes it
        // past 1.5 s. A charge resumed from where it was cancelled would have armed the blade
        // earlier.
        engine.RunSeconds(1.4f);
        EXPECT_FALSE(Armed(b)) << c.when << ": the full charge again";
        engine.RunSeconds(0.1f);
        EXPECT_TRUE(Armed(b)) << c.when;
        Clear(b, hero);
    }
}

// Three health points are spent by hits at 0, 0.25 and 0.75 s. The repeats at 0 and 0.05 s fall in
// the cooldown and cost nothing.
TEST_F(NinjaBoss1Test, HitsWithinTheCooldownCountOnceAndTheThirdKillsWithoutARepel) {
    NinjaBoss1* b = Spawn();
    Hero* hero = HeroAt({-2.5f, 0.3f, 0.f});
    engine.RunSeconds(0.5f);
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    engine.RunSeconds(0.05f);
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    EXPECT_EQ(b->currentHealth, 2);
    engine.RunSeconds(0.2f);
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    EXPECT_EQ(b->currentHealth, 1);
    engine.RunSeconds(0.5f);
    ASSERT_TRUE(b->isCharging);
    // The earlier hits threw the hero back, so its state is reset here and the repel check below
    // sees just what the killing hit did.
    Hold(hero, {-2.5f, 0.3f, 0.f});
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    EXPECT_EQ(b->currentHealth, 0);
    EXPECT_EQ(enemyDeaths, 1);
    EXPECT_FALSE(hero->isBeingRepelled) << "the killing hit does not throw the hero back";
    EXPECT_FALSE(b->isCharging);
    EXPECT_FALSE(Armed(b));
    EXPECT_FLOAT_EQ(b->bossUIManager->bossHp->bossHpCanvasGroup->Alpha(), 0.f);
    EXPECT_FALSE(b->CanBeAttacked());
}

// The attack lasts for the longer of the two durations: 0.7 and 1 give 1 s, while 1.2 and 0.8 give
// 1.2 s, because the total does not cut the active part short. An active time of 0 gives a strike
// that is not armed at all.
TEST_F(NinjaBoss1Test, StrikeTimingsFollowTheActiveAndTotalDurations) {
    struct Case {
        float active, total;
        float armedFor;   // expected
        float attackFor;  // expected
    };
    for (const Case c :
         {Case{0.7f, 1.f, 0.7f, 1.f}, Case{0.f, 0.6f, 0.f, 0.6f}, Case{1.2f, 0.8f, 1.2f, 1.2f}}) {
        NinjaBoss1* b = Spawn();
        b->attackActiveDuration = c.active;
        b->attackTotalDuration = c.total;
        Hero* hero = HeroAt({-0.8f, 0.3f, 0.f});
        hero->SetInvincible(true);
        engine.RunFrames(3);
        ASSERT_TRUE(b->isCharging);
        // Sampling starts just before the charge ends. Its 150 frames are 2.5 s, long enough for
        // the longest strike and too short for a second: even after 0.6 s of attack, another 1 s
        // and a 1.5 s charge must pass.
        engine.RunSeconds(1.45f);
        float armed = 0.f, attacking = 0.f;
        for (int i = 0; i < 150; ++i) {
            engine.RunFrames(1);
            if (Armed(b)) armed += 1.f / 60.f;
            if (b->isAttacking) attacking += 1.f / 60.f;
        }
        // The tolerance is a little over two frames of 1/60 s, as the sums grow in whole frames.
        EXPECT_NEAR(armed, c.armedFor, 0.04f) << c.active << "/" << c.total;
        EXPECT_NEAR(attacking, c.attackFor, 0.04f) << c.active << "/" << c.total;
        Clear(b, hero);
    }
}

// Just the sign of the direction counts, with zero taken as right: 0 and 5 walk to +0.6, -3 walks
// to -0.6.
TEST_F(NinjaBoss1Test, ThePatrolStartsRightForZeroOrPositiveDirsAndResetRestoresTheBoss) {
    struct Case {
        int dir;
        float sign;
    };
    for (const Case c : {Case{0, 1.f}, Case{5, 1.f}, Case{-3, -1.f}}) {
        NinjaBoss1* b = Spawn(c.dir);
        engine.RunSeconds(1.9f);
        EXPECT_NEAR(b->transform()->Position().x, 0.f, 1e-3f) << "idles 2 s first";
        engine.RunSeconds(1.2f);
        EXPECT_NEAR(b->transform()->Position().x, 0.6f * c.sign, 0.05f) << c.dir;
        Clear(b, nullptr);
    }
    NinjaBoss1* b = Spawn();
    engine.RunSeconds(0.2f);
    // The hit comes first so that the reset has something to undo.
    Hero::OnPlayerAttackEnemy.Invoke(b->gameObject());
    engine.RunSeconds(0.3f);
    // Moved away before the reset, to show that the patrol's centre is taken from where the boss
    // stands at that moment and not from its spawn point.
    b->transform()->SetPosition({1.f, 0.f, 0.f});
    b->ResetState();
    EXPECT_EQ(b->currentHealth, NinjaBoss1::MAX_HEALTH);
    EXPECT_FALSE(b->isCharging);
    EXPECT_FALSE(Armed(b));
    EXPECT_FLOAT_EQ(b->ninjaMovementStrategy->startX, 1.f);
}

}  // namespace
