/*
 * Checks a boss that acts in answer to hits and leaves a hero beside it alone. A hit that does not
 * kill makes it collapse for 0.5 s, appear at the next of its two teleport points, charge for 0.3
 * s and strike for 0.5 s. It refuses damage while collapsed, but a hit during the charge cancels
 * the strike and starts the sequence again. The tests hold the hero in place by hand, because a
 * hit repels it and a strike may kill it.
 */
#include "game/Characters/Enemies/Voltane.h"

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "game/Ui/Boss/BossHp.h"
#include "game/Ui/Boss/BossUIManager.h"
#include "game/Ui/Boss/CountDown.h"
#include "tests/game/Characters/Enemies/BossTestSupport.h"

using namespace Korvane::Characters::Enemies;

namespace {

class VoltaneTest : public korvane_test::BossTest {
protected:
    // The two points differ in both x and height, so arriving at the wrong one cannot pass the
    // position checks.
    static constexpr engine::Vector3 kPoint1{-1.5f, 2.f, 0.f};
    static constexpr engine::Vector3 kPoint2{1.5f, 4.f, 0.f};
    Voltane* Spawn() {
        return SpawnBoss<Voltane>("Voltane", 0.f, [&](Voltane& b) {
            b.teleportPosition1 = kPoint1;
            b.teleportPosition2 = kPoint2;
        });
    }
    static bool Charging(Voltane* b) { return b->bossUIManager->countDown->isCharging; }
    // Resets the hero before placing it, which ends a repel or a death, and passes its current
    // invincibility back in so that it stays as it was.
    static void Hold(Hero* hero, engine::Vector3 at) {
        hero->ResetHeroState(hero->IsInvincible());
        hero->transform()->SetPosition(at);
    }
    static float Yaw(Voltane* b) { return b->transform()->Rotation().EulerAngles().y; }
    void Hit(Voltane* b) { Hero::OnPlayerAttackEnemy.Invoke(b->gameObject()); }
};

// Five seconds is several times the length of a whole hit sequence, so an attack started by
// nearness alone would have shown up.
TEST_F(VoltaneTest, AHeroStandingBesideItIsNeverAttackedWithoutAHit) {
    Voltane* b = Spawn();
    HeroAt({1.2f, 0.3f, 0.f});
    engine.RunSeconds(5.f);
    EXPECT_FALSE(b->isAttacking);
    EXPECT_FALSE(b->isCharging);
    EXPECT_EQ(heroDeaths, 0);
    EXPECT_NEAR(b->transform()->Position().x, 0.f, 1e-3f) << "it never walks";
}

TEST_F(VoltaneTest, EachHitRagdollsTeleportsChargesAndStrikesAroundTheTeleportPoint) {
    struct Case {
        const char* what;
        // 1 unit from the teleport point is within the strike's reach and 2 units is outside it.
        engine::Vector3 heroAfter;  // where the hero is held during the strike
        engine::Vector3 point;
        float yaw;
        int deaths;
    };
    Voltane* b = Spawn();
    Hero* hero = HeroAt({0.6f, 0.3f, 0.f});
    engine.RunSeconds(0.2f);
    for (const Case c :
         {Case{"first hit, hero inside the range", kPoint1 + engine::Vector3(1.f, 0.f, 0.f), kPoint1, 180.f,
               1},
          Case{"second hit, hero outside", kPoint2 + engine::Vector3(-2.f, 0.f, 0.f), kPoint2, 0.f, 0}}) {
        // The expected deaths are per case, so the count starts again here.
        heroDeaths = 0;
        // Beside the boss for the hit. In the second pass this also revives the hero that the
        // first strike killed.
        Hold(hero, b->transform()->Position() + engine::Vector3(0.6f, 0.3f, 0.f));
        Hit(b);
        EXPECT_TRUE(hero->isBeingRepelled) << c.what;
        EXPECT_TRUE(b->isTeleporting) << c.what;
        EXPECT_FALSE(b->CanBeAttacked()) << c.what << ": not attackable while collapsed";
        const int hp = b->currentHealth;
        engine.RunSeconds(0.2f);
        b->PlayHit();
        EXPECT_EQ(b->currentHealth, hp) << c.what << ": a hit during the ragdoll is refused";
        // Moved to the teleport point while the boss is still collapsed, so the hero is waiting
        // there well before the strike.
        Hold(hero, c.heroAfter);
        // 0.52 s after the hit, just past the 0.5 s collapse. The next check comes at 0.82 s,
        // after the 0.3 s charge, and the last at 1.42 s, after the strike has ended at about 1.3
        // s.
        engine.RunSeconds(0.32f);
        EXPECT_FALSE(b->isTeleporting) << c.what;
        EXPECT_NEAR((b->transform()->Position() - c.point).Magnitude(), 0.f, 0.02f) << c.what;
        EXPECT_NEAR(std::fmod(Yaw(b) + 360.f, 360.f), c.yaw, 0.5f) << c.what;
        EXPECT_TRUE(b->isCharging) << c.what;
        EXPECT_TRUE(Charging(b)) << c.what;
        EXPECT_FALSE(b->isAttacking) << c.what;
        engine.RunSeconds(0.3f);
        EXPECT_TRUE(b->isAttacking) << c.what << ": strikes 0.3 s after the teleport";
        engine.RunSeconds(0.6f);
        EXPECT_FALSE(b->isAttacking) << c.what << ": for the clip's 0.5 s";
        EXPECT_EQ(heroDeaths, c.deaths) << c.what;
    }
    // The third hit takes the last health point, so death replaces the collapse and teleport.
    Hold(hero, b->transform()->Position() + engine::Vector3(0.6f, 0.3f, 0.f));
    Hit(b);
    EXPECT_EQ(b->currentHealth, 0);
    EXPECT_EQ(enemyDeaths, 1);
    EXPECT_FLOAT_EQ(b->bossUIManager->bossHp->bossHpCanvasGroup->Alpha(), 0.f);
}

TEST_F(VoltaneTest, AHitDuringTheChargeCancelsTheStrikeAndTheNextTeleportFollows) {
    Voltane* b = Spawn();
    Hero* hero = HeroAt({0.6f, 0.3f, 0.f});
    engine.RunSeconds(0.2f);
    Hit(b);
    // The teleport is 0.05 s past, so the hit lands early in the 0.3 s charge.
    engine.RunSeconds(0.55f);
    ASSERT_TRUE(b->isCharging);
    Hold(hero, kPoint1 + engine::Vector3(0.5f, 0.f, 0.f));
    Hit(b);
    EXPECT_EQ(b->currentHealth, 1);
    EXPECT_FALSE(b->isCharging);
    EXPECT_FALSE(Charging(b));
    // The second hit repelled the hero, so it is put back within reach of the cancelled strike;
    // otherwise a missing death would prove nothing.
    Hold(hero, kPoint1 + engine::Vector3(0.5f, 0.f, 0.f));
    // Without the cancel the strike would run from about 0.25 to 0.75 s after this hit, so 0.45 s
    // falls in the middle of it.
    engine.RunSeconds(0.45f);
    EXPECT_FALSE(b->isAttacking) << "the cancelled strike never comes";
    EXPECT_EQ(heroDeaths, 0);
    engine.RunSeconds(0.1f);
    EXPECT_NEAR((b->transform()->Position() - kPoint2).Magnitude(), 0.f, 0.02f);
    EXPECT_TRUE(b->isCharging);
}

TEST_F(VoltaneTest, ResetBringsAKilledBossBackToItsFirstPlace) {
    Voltane* b = Spawn();
    engine.RunSeconds(0.2f);
    for (int i = 0; i < 3; ++i) {
        Hit(b);
        // Longer than the 1.3 s sequence, so the next hit finds the boss neither collapsed nor in
        // its cooldown.
        engine.RunSeconds(1.5f);
    }
    ASSERT_EQ(b->currentHealth, 0);
    b->ResetState();
    EXPECT_EQ(b->currentHealth, Voltane::MAX_HEALTH);
    EXPECT_TRUE(b->CanBeAttacked());
    // The spawn point is the origin, so a position of length zero means the boss is back there and
    // not at a teleport point.
    EXPECT_NEAR(b->transform()->Position().Magnitude(), 0.f, 1e-3f);
    EXPECT_FALSE(b->isTeleporting);
    // heroLayer holds a bit mask and not a layer number, hence the shift.
    EXPECT_EQ(b->heroLayer, 1 << Korvane::kLayerHero) << "an empty mask tests the hero's layer";
}

}  // namespace
