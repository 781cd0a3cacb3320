/*
 * Runs the boss widget through engine frames and reads what a player would see: pip positions,
 * alphas and the charge bar's fill. The fixture instantiates the widget template, lets one frame
 * pass and then takes the row and the bar from BossUIManager. The tests send hits, resets and
 * charges through that manager, step time, and check the state that results. Most time steps end a
 * little past a deadline, so a check does not hang on a single frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/math/Quaternion.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/Ui/Boss/BossHp.h"
#include "game/Ui/Boss/BossHpItem.h"
#include "game/Ui/Boss/BossUIManager.h"
#include "game/Ui/Boss/CountDown.h"
#include "tests/game/GameTestSupport.h"

using namespace Korvane::Ui::Boss;

namespace {

// The shipped widget (three pips and a charge bar) under a bare boss object.
class BossWidgetTest : public korvane_test::GameTest {
protected:
    // The ASSERT checks guard every pointer the tests use later: a fatal failure in SetUp makes
    // gtest skip the test body, so no test runs with a null ui, hp or bar. The row and the bar are
    // read from the manager only after a frame has run.
    void SetUp() override {
        GameTest::SetUp();
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/tests/game/Ui/fixtures");
        auto tpl = engine::Resources::Load<engine::Template>("BossWidget");
        ASSERT_TRUE(tpl);
        boss = engine::Instantiate(tpl);
        ASSERT_TRUE(boss);
        ui = boss->GetComponentInChildren<BossUIManager>();
        ASSERT_TRUE(ui);
        engine.RunFrames(1);
        ASSERT_TRUE(ui->bossHp && ui->countDown);
        hp = ui->bossHp.Get();
        bar = ui->countDown.Get();
        ui->ShowBossUI();
    }
    // The root and the cache are set through static calls, outside the fixture object, so without
    // this a later test could still load from this fixture folder.
    void TearDown() override {
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        GameTest::TearDown();
    }
    BossHpItem* Pip(int i) const { return hp->hpItems.at(static_cast<size_t>(i)).Get(); }
    static float X(BossHpItem* p) { return p->rectTransform->AnchoredPosition().x; }
    static float Alpha(BossHpItem* p) { return p->canvasGroup->Alpha(); }
    float RowAlpha() const { return hp->bossHpCanvasGroup->Alpha(); }
    float BarAlpha() const { return bar->canvasGroup->Alpha(); }

    engine::GameObject* boss = nullptr;
    BossUIManager* ui = nullptr;
    BossHp* hp = nullptr;
    CountDown* bar = nullptr;
};

// Each hit moves its pip 100 units left. At 0.25 s the expected offset is 100 * 0.9375 = 93.75, at
// 0.55 s the full 100. The pips still to come must not move meanwhile.
TEST_F(BossWidgetTest, ThreeHitsSlideAndFadeEachPipInTurnThenHideTheRowASecondLater) {
    ASSERT_EQ(hp->hpItems.size(), 3u);
    float rest[3];
    for (int i = 0; i < 3; ++i) rest[i] = X(Pip(i));
    for (int hit = 0; hit < 3; ++hit) {
        ui->OnBossHit();
        engine.RunSeconds(0.25f);
        // OutQuart: 1 - 0.5^4 of the way at half time.
        EXPECT_NEAR(X(Pip(hit)), rest[hit] - 100.f * 0.9375f, 3.f) << "pip " << hit;
        EXPECT_LT(Alpha(Pip(hit)), 0.1f);
        for (int later = hit + 1; later < 3; ++later) EXPECT_FLOAT_EQ(X(Pip(later)), rest[later]);
        engine.RunSeconds(0.3f);
        EXPECT_NEAR(X(Pip(hit)), rest[hit] - 100.f, 0.01f);
        EXPECT_FLOAT_EQ(Alpha(Pip(hit)), 0.f);
    }
    EXPECT_TRUE(hp->IsBossDead());
    EXPECT_FLOAT_EQ(RowAlpha(), 1.f) << "the row stays up for a second after the last hit";
    // The last hit is now 0.55 + 0.5 = 1.05 s old, just past the one-second wait.
    engine.RunSeconds(0.5f);
    EXPECT_FLOAT_EQ(RowAlpha(), 0.f);
    ui->OnBossHit();  // a fourth hit changes nothing
    EXPECT_EQ(hp->GetCurrentHealth(), 0);
}

TEST_F(BossWidgetTest, AResetPutsASlidingPipBackAtOnceAndCancelsThePendingHide) {
    const float rest = X(Pip(0));
    ui->OnBossHit();
    engine.RunSeconds(0.2f);
    ui->ResetBossHp();
    EXPECT_FLOAT_EQ(X(Pip(0)), rest);
    EXPECT_FLOAT_EQ(Alpha(Pip(0)), 1.f);
    engine.RunSeconds(0.5f);
    EXPECT_FLOAT_EQ(X(Pip(0)), rest) << "the killed slide does not resume";

    // All three hits land without a frame between them, which empties the row and starts its wait.
    // The reset comes at 0.6 s, and the check at 1.6 s is well after the moment the old wait would
    // have hidden the row.
    for (int i = 0; i < 3; ++i) ui->OnBossHit();
    engine.RunSeconds(0.6f);
    ui->ResetBossHp();
    ui->StopCharging();
    ui->ShowBossUI();
    engine.RunSeconds(1.f);
    EXPECT_FLOAT_EQ(RowAlpha(), 1.f) << "a refilled row is not hidden by the emptied row's wait";
    EXPECT_EQ(hp->GetCurrentHealth(), 3);
}

TEST_F(BossWidgetTest, TheChargeBarFillsLinearlyOverTheAskedTimeOrTheDefault) {
    struct Case {
        float asked, expected;
    };
    // Zero and negative times fall back to 0.6 s. For that case the bar is read at 0.3 s, half
    // full, and again at 0.65 s, when it must have ended.
    for (const Case c : {Case{0.f, 0.6f}, Case{-1.f, 0.6f}, Case{2.5f, 2.5f}}) {
        ui->StartCharging(c.asked);
        EXPECT_FLOAT_EQ(BarAlpha(), 1.f);
        engine.RunSeconds(c.expected * 0.5f);
        EXPECT_NEAR(bar->FillAmount(), 0.5f, 0.05f) << c.asked;
        // Had this call restarted the fill with 10 s, the bar would still be charging at the
        // checks below.
        ui->StartCharging(10.f);  // ignored while the fill runs
        engine.RunSeconds(c.expected * 0.5f + 0.05f);
        EXPECT_FALSE(bar->isCharging) << c.asked;
        EXPECT_FLOAT_EQ(BarAlpha(), 0.f) << "hidden when full";
        EXPECT_FLOAT_EQ(bar->FillAmount(), 0.f);
    }
}

TEST_F(BossWidgetTest, HoldingAndStoppingTheBar) {
    ui->SetChargingFullAndShow();
    ui->StopCharging();  // nothing charges: the held bar stays
    EXPECT_FLOAT_EQ(BarAlpha(), 1.f);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 1.f);

    ui->StartCharging(2.f);
    engine.RunSeconds(0.5f);
    ui->ResetChargingToEmptyAndShow();  // ends the fill
    // The ended fill had 1.5 s left, so 2 s run past its finish. An empty bar that is still
    // visible shows that neither the fill nor the hiding at its end took place.
    engine.RunSeconds(2.f);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.f);
    EXPECT_FLOAT_EQ(BarAlpha(), 1.f);

    ui->StartCharging(2.f);
    engine.RunSeconds(0.5f);
    ui->HideBossUI();
    EXPECT_FLOAT_EQ(RowAlpha(), 0.f);
    EXPECT_FALSE(bar->isCharging);
    EXPECT_FLOAT_EQ(BarAlpha(), 0.f);
    EXPECT_FALSE(bar->bgImage->gameObject()->ActiveSelf());
    ui->ShowBossUI();
    EXPECT_TRUE(bar->bgImage->gameObject()->ActiveSelf());
}

TEST_F(BossWidgetTest, TheWidgetKeepsItsRotationWhenTheBossTurns) {
    const engine::Quaternion before = ui->transform()->Rotation();
    boss->transform()->SetRotation(engine::Quaternion::Euler(0.f, -90.f, 0.f));
    engine.RunFrames(1);
    const engine::Quaternion after = ui->transform()->Rotation();
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(engine::Quaternion::Dot(before, after)), 1.f, 1e-5f);
}

TEST_F(BossWidgetTest, ARowWithTwoPipsUsesThemAndStillHidesAfterTheThirdHit) {
    engine::GameObject* row = hp->gameObject();
    engine::GameObject* go = engine::CreateGameObject("Row", row->transform()->Parent());
    // The object stays inactive until both pips are under it, so the new BossHp starts up with
    // pips to find. Nothing fills its hpItems by hand.
    go->SetActive(false);
    auto* shortRow = go->AddComponent<BossHp>();
    for (BossHpItem* p : {Pip(0), Pip(1)}) p->transform()->SetParent(go->transform());
    go->SetActive(true);
    engine.RunFrames(1);
    EXPECT_EQ(shortRow->hpItems.size(), 2u) << "the fallback takes the pips found";
    // The third hit has no pip left to slide, but it still counts and starts the one-second wait
    // that 1.1 s outlasts.
    for (int i = 0; i < 3; ++i) shortRow->OnBossHit();
    engine.RunSeconds(1.1f);
    EXPECT_FLOAT_EQ(shortRow->bossHpCanvasGroup->Alpha(), 0.f);
}

}  // namespace
