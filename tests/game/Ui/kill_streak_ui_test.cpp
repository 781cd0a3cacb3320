/*
 * Plays kill streaks against the real managers and checks the widget that shows them. The fixture
 * builds a small HUD in code: a coin icon, a panel with count image and progress bar, and a coin
 * label that serves as the template for rewards. Kills enter through the static enemy death event,
 * KillStreakManager turns them into streak and reward events, and KillStreakUI answers with alpha,
 * bar scale, sprites and flying labels. Those event channels are static, so they are cleared
 * before and after every test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/KillStreakManager.h"
#include "game/Ui/KillStreakRewardItem.h"
#include "game/Ui/KillStreakUI.h"
#include "tests/game/GameTestSupport.h"

using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::KillStreakManager;
using Korvane::Ui::KillStreakRewardItem;
using Korvane::Ui::KillStreakUI;

namespace {

// Gives the object a RectTransform in place of the plain one. The static_casts to RectTransform in
// this file rely on that, so UI objects made here should come from this helper.
engine::GameObject* UiObject(const std::string& name, engine::Transform* parent) {
    engine::GameObject* go = engine::CreateGameObject(name, parent);
    go->UseTransform<engine::RectTransform>();
    return go;
}

class KillStreakUiTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The managers keep static state, so it is reset before new ones are created. The channels
        // are cleared at this point too, because clearing them later would also drop the
        // subscriptions of the new managers and the widget.
        for (auto reset : {&KillStreakManager::ResetForTesting, &GameStateManager::ResetForTesting,
                           &CoinManager::ResetForTesting})
            reset();
        ClearChannels();
        engine::GameObject* m = engine::CreateGameObject("Managers");
        gsm = m->AddComponent<GameStateManager>();
        wallet = m->AddComponent<CoinManager>();
        streak = m->AddComponent<KillStreakManager>();
        canvas = engine::CreateGameObject("HUD");
        canvas->UseTransform<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        coin = UiObject("CoinIcon", canvas->transform());
        static_cast<engine::RectTransform*>(coin->transform())->SetAnchoredPosition({300.f, 800.f});
        engine::GameObject* widgetGo = UiObject("KillStreak", canvas->transform());
        // The widget is inactive while its references are filled in and is switched on at the end,
        // so it starts with the panel, images, sprites, popup and coin target in place.
        widgetGo->SetActive(false);
        ui = widgetGo->AddComponent<KillStreakUI>();
        panel = UiObject("Panel", widgetGo->transform());
        panel->AddComponent<engine::Image>();
        static_cast<engine::RectTransform*>(panel->transform())->SetAnchoredPosition({-200.f, 300.f});
        engine::GameObject* count = UiObject("Count", panel->transform());
        ui->killCountImage = count->AddComponent<engine::Image>();
        engine::GameObject* bar = UiObject("Bar", panel->transform());
        ui->progressFill = bar->AddComponent<engine::Image>();
        for (int i = 0; i < 3; ++i) {
            sprites.push_back(std::make_shared<engine::Sprite>());
            sprites.back()->name = "count" + std::to_string(i + 1);
        }
        ui->killCountSprites = sprites;
        engine::GameObject* label = UiObject("Label", widgetGo->transform());
        auto* item = label->AddComponent<KillStreakRewardItem>();
        item->amountText = UiObject("Amount", label->transform())->AddComponent<engine::Text>();
        ui->rewardPopup = label;
        ui->streakPanel = panel;
        ui->coinTarget = coin->transform();
        widgetGo->SetActive(true);
        engine.RunFrames(1);
    }
    void TearDown() override {
        // The time scale is global, so a value left behind by one test would change the speed of
        // the next.
        engine::Time::SetTimeScale(1.f);
        ClearChannels();
        GameTest::TearDown();
    }
    static void ClearChannels() {
        KillStreakManager::OnKillStreakStarted.Clear();
        KillStreakManager::OnKillStreakUpdated.Clear();
        KillStreakManager::OnKillStreakEnded.Clear();
        KillStreakManager::OnKillStreakCoinReward.Clear();
        CoinManager::OnCoinsChanged.Clear();
    }
    // Raises the death event with no enemy behind it. The streak manager counts it all the same,
    // so the tests need no enemy objects.
    void Kill() { Korvane::Characters::Enemies::EnemyBase::OnEnemyDeath.Invoke(nullptr); }
    float Alpha() const { return ui->canvasGroup->Alpha(); }
    float BarScale() const { return ui->progressFill->transform()->LocalScale().x; }
    bool BarShown() const { return ui->progressFill->gameObject()->ActiveSelf(); }
    // Coin labels under the widget's parent, besides the template.
    std::vector<KillStreakRewardItem*> Labels() const {
        // Passing true includes inactive objects, so labels resting in the pool are counted along
        // with those in flight.
        std::vector<KillStreakRewardItem*> out;
        for (auto* l : canvas->GetComponentsInChildren<KillStreakRewardItem>(true))
            if (l->gameObject() != ui->rewardPopup.Get()) out.push_back(l);
        return out;
    }

    GameStateManager* gsm = nullptr;
    CoinManager* wallet = nullptr;
    KillStreakManager* streak = nullptr;
    engine::GameObject* canvas = nullptr;
    engine::GameObject* coin = nullptr;
    engine::GameObject* panel = nullptr;
    KillStreakUI* ui = nullptr;
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
};

}  // namespace

// The bar is the share of the 5 s streak that is left: at 3.0 s it is 1 - 3/5 = 0.4. The alpha
// stays 1 while at least 0.8 is left, then falls in a line towards 0.3: at 0.4 it is 0.3 + 0.7 *
// 0.4 / 0.8 = 0.65.
TEST_F(KillStreakUiTest, HiddenAtFirstShownAtAStreakAndTheAlphaFollowsTheTimeLeft) {
    EXPECT_FLOAT_EQ(Alpha(), 0.f);
    EXPECT_FALSE(BarShown());
    EXPECT_FALSE(ui->rewardPopup->ActiveSelf());
    Kill();
    engine.RunFrames(1);
    EXPECT_TRUE(BarShown());
    EXPECT_FALSE(ui->canvasGroup->BlocksRaycasts());
    struct Point {
        double at;  // seconds since the kill
        float bar, alpha;
    };
    // One frame of 1/60 s has already run since the kill. Each step below runs only the difference
    // to the next point, so the times do not add up wrongly.
    double t = 1.0 / 60.0;
    for (Point p : {Point{0.5, 0.9f, 1.f}, Point{0.98, 0.804f, 1.f}, Point{1.1, 0.78f, 0.9825f},
                    Point{3.0, 0.4f, 0.65f}, Point{4.9, 0.02f, 0.3175f}}) {
        SCOPED_TRACE(p.at);
        engine.RunSeconds(p.at - t);
        t = p.at;
        EXPECT_NEAR(BarScale(), p.bar, 0.005f);
        EXPECT_NEAR(Alpha(), p.alpha, 0.006f);
    }
}

TEST_F(KillStreakUiTest, AfterTheStreakItWaitsThenFadesOutAndANewKillInTheWaitKeepsIt) {
    Kill();
    engine.RunSeconds(5.05);
    ASSERT_FALSE(streak->IsStreakActive());
    EXPECT_TRUE(ui->IsHidePending());
    engine.RunSeconds(0.1);
    EXPECT_GT(Alpha(), 0.25f) << "still waiting";
    engine.RunSeconds(0.25);
    EXPECT_LT(Alpha(), 0.3f) << "fading";
    EXPECT_GT(Alpha(), 0.f);
    engine.RunSeconds(0.1);
    EXPECT_FLOAT_EQ(Alpha(), 0.f);
    EXPECT_FLOAT_EQ(BarScale(), 0.f);

    Kill();
    engine.RunSeconds(5.05);
    engine.RunSeconds(0.1);
    Kill();
    EXPECT_FALSE(ui->IsHidePending()) << "the pending hide was dropped";
    // This runs to about 5.65 s after the first kill of this round, later than the old wait and
    // fade would have ended, so a full alpha shows that the hide really was cancelled.
    engine.RunSeconds(0.5);
    EXPECT_FLOAT_EQ(Alpha(), 1.f);
}

TEST_F(KillStreakUiTest, CountSpritesPopOnANewCountAndHigherCountsReuseTheLast) {
    const engine::Vector3 rest = panel->transform()->LocalScale();
    const std::vector<std::string> expected = {"count1", "count2", "count3", "count3",
                                               "count3", "count3", "count3"};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i + 1);
        Kill();
        EXPECT_EQ(ui->killCountImage->sprite->name, expected[i]);
        engine.RunSeconds(0.05);
        const float peak = panel->transform()->LocalScale().x;
        if (i < 6)
            EXPECT_GT(peak, rest.x * 1.1f) << "pops";
        else
            EXPECT_FLOAT_EQ(peak, rest.x) << "the display count stays 6: no pop";
        engine.RunSeconds(0.3);
        EXPECT_NEAR(panel->transform()->LocalScale().x, rest.x, 1e-4f);
    }
}

TEST_F(KillStreakUiTest, CoinLabelsSpringUpFlyToTheCounterAndFourArePooled) {
    Kill();
    EXPECT_TRUE(Labels().empty()) << "the first kill pays nothing";
    Kill();
    ASSERT_EQ(Labels().size(), 1u);
    KillStreakRewardItem* first = Labels()[0];
    EXPECT_EQ(first->amountText->text, "+5");
    auto* rt = static_cast<engine::RectTransform*>(first->transform());
    // The label starts 80 units above the panel, which the fixture puts at (-200, 300). No frame
    // has run yet, so its scale is still 0.
    EXPECT_EQ(rt->AnchoredPosition(), engine::Vector2(-200.f, 380.f));
    EXPECT_FLOAT_EQ(rt->LocalScale().x, 0.f);
    engine.RunSeconds(0.25);
    // A scale above 1.05 catches the spring beyond its final size, which a plain growth to 1 would
    // not reach.
    EXPECT_GT(rt->LocalScale().x, 1.05f);
    engine.RunSeconds(0.8);
    EXPECT_FALSE(first->gameObject()->ActiveSelf());
    const engine::Vector3 arrived = first->transform()->Position();
    EXPECT_NEAR(arrived.x, coin->transform()->Position().x, 0.5f);
    EXPECT_NEAR(arrived.y, coin->transform()->Position().y, 0.5f);
    EXPECT_EQ(ui->PooledLabelCount(), 1u);
    Kill();
    EXPECT_EQ(Labels().size(), 1u) << "reused";
    EXPECT_EQ(first->amountText->text, "+10");

    engine.RunSeconds(1.5);
    // The rewards are sent directly, so the number of labels does not depend on what a streak
    // pays. One label comes from the pool and four are new, which makes five. When they return the
    // pool keeps four.
    for (int i = 0; i < 5; ++i) KillStreakManager::OnKillStreakCoinReward.Invoke(50);
    EXPECT_EQ(Labels().size(), 5u);
    engine.RunSeconds(1.5);
    EXPECT_EQ(ui->PooledLabelCount(), 4u);
    EXPECT_EQ(Labels().size(), 4u) << "the fifth returning label is destroyed";
}

TEST_F(KillStreakUiTest, AVictoryFreezesTheWidgetFullForTwoSecondsThenHidesItAtOnce) {
    Kill();
    Kill();
    engine.RunSeconds(3.0);
    ui->EnterVictoryMode();
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(BarScale(), 1.f);
    EXPECT_FLOAT_EQ(Alpha(), 1.f);
    engine.RunSeconds(1.9);
    EXPECT_FLOAT_EQ(BarScale(), 1.f) << "the timer no longer drives the bar";
    EXPECT_FLOAT_EQ(Alpha(), 1.f);
    engine.RunSeconds(0.15);
    EXPECT_FLOAT_EQ(Alpha(), 0.f) << "hidden without a fade";
    EXPECT_FALSE(BarShown());
    EXPECT_FALSE(ui->IsVictoryFrozen());
}

TEST_F(KillStreakUiTest, HideImmediateResetsTheCountSoTheNextStreakPopsAgain) {
    Kill();
    ui->HideImmediate();
    EXPECT_FLOAT_EQ(Alpha(), 0.f);
    EXPECT_EQ(ui->LastKillCount(), -1);
    // Hiding the widget does not end the streak in the manager. This reset makes the next kill
    // count as 1 again instead of 2.
    streak->ResetStreak();
    Kill();
    EXPECT_EQ(ui->LastKillCount(), 1);
    EXPECT_FLOAT_EQ(Alpha(), 1.f);
}
