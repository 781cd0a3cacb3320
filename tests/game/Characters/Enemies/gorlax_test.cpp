/*
 * Follows a boss through patrol, timed attack, hits, death and reset by stepping simulated time to
 * just before and just after each expected change. An attack runs through Prepare (0.5 s), Charge
 * (2 s) and Execute, which lasts until its tentacles are back. A hit cancels the running attack
 * and schedules a counter-attack that starts again from Prepare. Strikes are raised through the
 * hero's static event, and the results are read from the boss, its strategies, its tentacle
 * manager and the boss widgets, which must agree.
 */
#include "game/Characters/Enemies/Gorlax.h"

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Canvas.h"
#include "game/Characters/Enemies/EnemyProperties/GorlaxStrategies.h"
#include "game/Ui/Boss/BossHp.h"
#include "game/Ui/Boss/BossUIManager.h"
#include "game/Ui/Boss/CountDown.h"
#include "game/Weapons/Tentacle.h"
#include "game/Weapons/TentacleManager.h"
#include "tests/game/Characters/Enemies/BossTestSupport.h"

using namespace Korvane::Characters::Enemies;
using Phase = GorlaxAttackDetectionStrategy::AttackPhase;

namespace {

class GorlaxTest : public korvane_test::BossTest {
protected:
    Gorlax* Spawn(float moveRange) {
        // The lambda captures `moveRange` by reference, so SpawnBoss has to call it before
        // returning. A range of 0 makes the boss attack where it stands.
        return SpawnBoss<Gorlax>("Gorlax", 0.f, [&](Gorlax& g) { g.moveRange = moveRange; });
    }
    static bool MainOut(Gorlax* g) { return g->tentacleManager->mainTentacle->IsActive(); }
    // The first decorative tentacle stands for the whole ring.
    static bool RingOut(Gorlax* g) { return g->tentacleManager->decorativeTentacles.at(0)->IsActive(); }
    static float FacingY(Gorlax* g) { return g->transform()->EulerAngles().y; }
};

TEST_F(GorlaxTest, WithNoRangeItAttacksWhereItStandsInThreeTimedPhasesAndTurnsAfterEach) {
    Gorlax* g = Spawn(0.f);
    engine.RunFrames(2);
    ASSERT_TRUE(g && g->tentacleManager && g->bossUIManager);
    ASSERT_TRUE(g->isInThreePhaseAttack) << "the bound is reached at once";
    const float facing = FacingY(g);
    const float x = g->transform()->Position().x;
    // Sampled at about 0.4, 0.6, 2.4 and 2.6 s, on either side of the phase changes at 0.5 and 2.5
    // s.
    engine.RunSeconds(0.4f);
    EXPECT_EQ(g->gorlaxAttackStrategy->currentPhase, Phase::Prepare);
    EXPECT_FALSE(g->IsCharging());
    engine.RunSeconds(0.2f);
    EXPECT_EQ(g->gorlaxAttackStrategy->currentPhase, Phase::Charge);
    EXPECT_TRUE(g->IsCharging());
    EXPECT_TRUE(g->bossUIManager->countDown->isCharging);
    engine.RunSeconds(1.8f);
    EXPECT_TRUE(g->IsCharging());
    EXPECT_FALSE(g->isAttacking);
    engine.RunSeconds(0.2f);
    EXPECT_TRUE(g->isAttacking) << "Execute after 0.5 + 2 s";
    EXPECT_TRUE(g->HasCompletedCharging());
    EXPECT_FALSE(g->bossUIManager->countDown->isCharging);
    EXPECT_TRUE(RingOut(g));
    EXPECT_FALSE(MainOut(g)) << "no hero seen: decoration only";
    // The ring's 3.2-unit shots: 0.4 s out, 0.5 s shown, 0.3 s back.
    engine.RunSeconds(0.9f);
    EXPECT_TRUE(g->isAttacking) << "until the last tentacle is back";
    // Execute starts at 2.5 s and the shots take 1.2 s, so the attack ends near 3.7 s. The check
    // before this ran at about 3.5 s, the next ones at 3.85 s, when the following Prepare is
    // already under way.
    engine.RunSeconds(0.35f);
    EXPECT_FALSE(g->isAttacking);
    // The absolute difference accepts a turn from 0 to 180 as well as from 180 to 0.
    EXPECT_NEAR(std::fabs(FacingY(g) - facing), 180.f, 0.5f) << "it turns after the attack";
    EXPECT_NEAR(g->transform()->Position().x, x, 0.01f);
    EXPECT_TRUE(g->isInThreePhaseAttack) << "and attacks again where it stands";
    EXPECT_EQ(g->gorlaxAttackStrategy->currentPhase, Phase::Prepare);
}

TEST_F(GorlaxTest, ItPatrolsToTheRightBoundFirst) {
    Gorlax* g = Spawn(1.f);
    engine.RunSeconds(0.5f);
    EXPECT_GT(g->transform()->Position().x, 0.2f);
    EXPECT_FALSE(g->isInThreePhaseAttack);
    // By 2.3 s in total it has reached the bound at x = 1, and it stays there while it attacks.
    engine.RunSeconds(1.8f);
    EXPECT_TRUE(g->isInThreePhaseAttack);
    EXPECT_NEAR(g->transform()->Position().x, 1.f, 0.05f);
}

TEST_F(GorlaxTest, TheMainTentacleFiresOnlyAtAHeroInSightAtTheEndOfTheCharge) {
    struct Case {
        const char* what;
        engine::Vector3 hero;
        bool wall;
        bool mainFires;
    };
    for (const Case c : {Case{"in sight", {3.f, 0.5f, 0.f}, false, true},
                         Case{"behind a wall", {3.f, 0.5f, 0.f}, true, false},
                         Case{"beyond attackRange", {9.f, 0.5f, 0.f}, false, false}}) {
        heroDeaths = 0;
        Hero* hero = HeroAt(c.hero);
        // Covers x 1.4 to 1.8 and y -1 to 2, squarely across the line to the hero at x = 3.
        if (c.wall) MakeWall({1.6f, 0.5f, 0.f}, {0.4f, 3.f, 2.f});
        Gorlax* g = Spawn(0.f);
        // Just past the 2.5 s of Prepare and Charge, so Execute has begun and the choice to fire
        // the main tentacle has been made.
        engine.RunSeconds(2.55f);
        ASSERT_TRUE(g->isAttacking) << c.what;
        EXPECT_EQ(MainOut(g), c.mainFires) << c.what;
        EXPECT_TRUE(RingOut(g)) << c.what;
        // Gives the main tentacle time to reach the hero. In the other two cases the ring is out
        // as well, yet it must not kill him.
        engine.RunSeconds(1.f);
        EXPECT_EQ(heroDeaths, c.mainFires ? 1 : 0) << c.what;
        for (auto* go : engine::GameObject::FindGameObjectsWithTag("Enemy")) engine::Destroy(go);
        engine::Destroy(hero->gameObject());
        // A wall left standing would also block sight in the next case, which would then pass
        // without testing attackRange.
        if (engine::GameObject* w = engine::GameObject::Find("Wall")) engine::Destroy(w);
        engine.RunFrames(2);
    }
}

TEST_F(GorlaxTest, AHitInterruptsRepelsAndCounterAttacksHalfASecondLater) {
    Hero* hero = HeroAt({-3.f, 0.5f, 0.f});
    Gorlax* g = Spawn(0.f);
    engine.RunSeconds(0.2f);  // in Prepare
    ASSERT_EQ(g->gorlaxAttackStrategy->currentPhase, Phase::Prepare);
    Hero::OnPlayerAttackEnemy.Invoke(g->gameObject());
    EXPECT_EQ(g->currentHealth, 2);
    EXPECT_EQ(g->bossUIManager->bossHp->GetCurrentHealth(), 2);
    EXPECT_TRUE(hero->isBeingRepelled);
    EXPECT_FALSE(g->isInThreePhaseAttack);
    EXPECT_TRUE(g->isHitTriggeredAttack);
    // The hit came at 0.2 s, so the interrupted Prepare would have become Charge 0.3 s later. At
    // 0.45 s that moment has passed, but the counter-attack, due 0.5 s after the hit, has not
    // begun.
    engine.RunSeconds(0.45f);
    EXPECT_FALSE(g->isInThreePhaseAttack) << "the interrupted charge never starts";
    EXPECT_FALSE(g->IsCharging());
    engine.RunSeconds(0.1f);
    EXPECT_TRUE(g->isInThreePhaseAttack) << "the counter-attack starts from Prepare";
    EXPECT_EQ(g->gorlaxAttackStrategy->currentPhase, Phase::Prepare);
    // The counter-attack is about 0.05 s old here, so this ends about 2.55 s into it, just inside
    // Execute.
    engine.RunSeconds(2.5f);  // Prepare, Charge, then Execute
    EXPECT_TRUE(g->isAttacking);
    Hero::OnPlayerAttackEnemy.Invoke(g->gameObject());  // a hit during Execute
    // No frame runs between the hit and this check, so the tentacles must be stopped inside the
    // hit handling itself.
    EXPECT_FALSE(g->tentacleManager->HasActiveTentacles()) << "tentacles stopped and hidden at once";
    EXPECT_FALSE(g->tentacleManager->decorativeTentacles.at(0)->lineRenderer->Enabled());
    EXPECT_EQ(g->currentHealth, 1);
}

TEST_F(GorlaxTest, HitsInOneFrameOrWithinTheCooldownCountOnce) {
    Gorlax* g = Spawn(0.f);
    engine.RunSeconds(0.2f);
    Hero::OnPlayerAttackEnemy.Invoke(g->gameObject());
    Hero::OnPlayerAttackEnemy.Invoke(g->gameObject());
    EXPECT_EQ(g->currentHealth, 2);
    engine.RunSeconds(0.05f);
    Hero::OnPlayerAttackEnemy.Invoke(g->gameObject());
    EXPECT_EQ(g->currentHealth, 2) << "within 0.1 s";
    // Now 0.11 s after the hit that counted but only 0.06 s after the ignored one. The hit lands,
    // so an ignored hit does not restart the cooldown.
    engine.RunSeconds(0.06f);
    Hero::OnPlayerAttackEnemy.Invoke(g->gameObject());
    EXPECT_EQ(g->currentHealth, 1);
}

TEST_F(GorlaxTest, TheThirdHitKillsHidesTheWidgetAndStopsTheTentacles) {
    Gorlax* g = Spawn(0.f);
    engine::Ref<engine::GameObject> obj = g->gameObject();
    for (int i = 0; i < 2; ++i) {
        // Keeps the hits 0.2 s apart, beyond the 0.1 s cooldown, so both count and one hit point
        // is left.
        engine.RunSeconds(0.2f);
        Hero::OnPlayerAttackEnemy.Invoke(obj.Get());
    }
    // The counter-attack starts 0.5 s after the second hit and reaches Execute 2.5 s later, so 3.1
    // s lands about 0.1 s after the tentacles go out.
    engine.RunSeconds(3.1f);  // the counter-attack's tentacles are out
    ASSERT_TRUE(g->tentacleManager->HasActiveTentacles());
    Hero::OnPlayerAttackEnemy.Invoke(obj.Get());
    EXPECT_EQ(g->currentHealth, 0);
    EXPECT_EQ(enemyDeaths, 1);
    EXPECT_FALSE(g->CanBeAttacked());
    EXPECT_FALSE(g->tentacleManager->HasActiveTentacles());
    EXPECT_FLOAT_EQ(g->bossUIManager->bossHp->bossHpCanvasGroup->Alpha(), 0.f);
    EXPECT_FALSE(g->bossUIManager->countDown->isCharging);
    // Longer than the hit cooldown, so only the boss being dead can explain why the next strike is
    // ignored.
    engine.RunSeconds(0.3f);
    Hero::OnPlayerAttackEnemy.Invoke(obj.Get());
    EXPECT_EQ(enemyDeaths, 1) << "a dead boss takes no more hits";
    engine.RunSeconds(2.f);
    EXPECT_FALSE(obj) << "removed 2 s after death";
}

TEST_F(GorlaxTest, AResetGivesThreeHitPointsAFullWidgetAndAPatrolToTheRight) {
    Gorlax* g = Spawn(1.f);
    engine.RunSeconds(0.3f);
    Hero::OnPlayerAttackEnemy.Invoke(g->gameObject());
    engine.RunSeconds(0.2f);
    Hero::OnPlayerAttackEnemy.Invoke(g->gameObject());
    // The second hit has just scheduled a counter-attack. The reset must drop it, or the boss
    // would not go straight back to its patrol.
    g->ResetState();
    EXPECT_EQ(g->currentHealth, 3);
    EXPECT_EQ(g->bossUIManager->bossHp->GetCurrentHealth(), 3);
    EXPECT_FLOAT_EQ(g->bossUIManager->bossHp->bossHpCanvasGroup->Alpha(), 1.f);
    EXPECT_EQ(g->gorlaxMovementStrategy->currentDirection, 1);
    // Measured after the reset, so the later comparison shows only the movement made since then.
    const float x = g->transform()->Position().x;
    engine.RunSeconds(0.5f);
    EXPECT_GT(g->transform()->Position().x, x + 0.1f);
}

}  // namespace
