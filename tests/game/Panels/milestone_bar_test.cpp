/*
 * Drives LoopSkinRewardPanel, a progress bar with three reward stages, through its two inputs: the
 * index of a won level and a span of total height in metres. The tests build a wired bar in code
 * or load the victory panel with its own, trigger a refresh, and compare the reported stages and
 * fill with hand-worked fractions. Engine time then runs where the moving slider or the pulses
 * matter. Level tests need a LevelManager before the refresh, and height tests a CoinManager to
 * receive the coins. Both managers are reset around each test so that no level index or balance
 * carries over.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/platform/Preferences.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/VerticalRewardConfig.h"
#include "game/Panels/LoopSkinRewardPanel.h"
#include "game/Panels/VictoryPanel.h"
#include "game/Skins/SkinOwnership.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/Skins/SkinTestSupport.h"

using engine::Preferences;
using Korvane::Managers::CoinManager;
using Korvane::Managers::LevelInfo;
using Korvane::Managers::LevelManager;
using Korvane::Managers::LevelOrderConfig;
using Korvane::Managers::VerticalRewardConfig;

namespace {

class MilestoneBarTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        LevelManager::ResetForTesting();
        CoinManager::ResetForTesting();
    }
    // The managers are reset before the base fixture goes down, the mirror image of SetUp, so both
    // resets run while the base environment still exists.
    void TearDown() override {
        LevelManager::ResetForTesting();
        CoinManager::ResetForTesting();
        GameTest::TearDown();
    }
    // Levels 0..n-1; the listed ones reward skin 2 + their position in the list.
    void Levels(int n, const std::vector<int>& rewards) {
        auto cfg = std::make_shared<LevelOrderConfig>();
        // Names count from 1 while i counts from 0. With rewards {4, 9}, i = 4 becomes "Level5"
        // with skin 2 and i = 9 becomes "Level10" with skin 3; the other levels carry false and 0.
        for (int i = 0; i < n; ++i) {
            auto it = std::find(rewards.begin(), rewards.end(), i);
            cfg->levelSequence.emplace_back(
                "Level" + std::to_string(i + 1), "", it != rewards.end(),
                it != rewards.end() ? 2 + static_cast<int>(it - rewards.begin()) : 0);
        }
        engine::GameObject* g = engine::CreateGameObject("LevelManager");
        // Inactive while the config is assigned, so the manager becomes active with its level
        // order already in place.
        g->SetActive(false);
        g->AddComponent<LevelManager>()->levelOrderConfig = cfg;
        g->SetActive(true);
    }
    // Wires every reference by hand under an inactive root and activates it last, so the bar does
    // not become active half-wired. The result is also kept in `bar`, which Pulsed() and Shown()
    // dereference, so call this before either of them.
    LoopSkinRewardPanel* Bar() {
        engine::GameObject* root = engine::CreateGameObject("Bar");
        root->SetActive(false);
        bar = root->AddComponent<LoopSkinRewardPanel>();
        bar->m_FillSlider =
            engine::CreateGameObject("Fill", root->transform())->AddComponent<engine::Slider>();
        auto image = [&](const std::string& n) {
            return engine::CreateGameObject(n, root->transform())->AddComponent<engine::Image>();
        };
        auto label = [&](const std::string& n) {
            return engine::CreateGameObject(n, root->transform())->AddComponent<engine::Text>();
        };
        bar->m_Stage1Icon = image("I1");
        bar->m_Stage2Icon = image("I2");
        bar->m_Stage3Icon = image("I3");
        bar->m_Stage1BackgroundIcon = image("B1");
        bar->m_Stage2BackgroundIcon = image("B2");
        bar->m_Stage3BackgroundIcon = image("B3");
        bar->m_Stage1Text = label("T1");
        bar->m_Stage2Text = label("T2");
        bar->m_Stage3Text = label("T3");
        bar->m_Stage1RewardText = label("R1");
        bar->m_Stage2RewardText = label("R2");
        bar->m_Stage3RewardText = label("R3");
        bar->m_Stage1LockIcon = image("L1");
        bar->m_Stage2LockIcon = image("L2");
        bar->m_Stage3LockIcon = image("L3");
        bar->m_SkinCatalog = skin_test::MakeCatalog();
        bar->m_CoinIcon = engine::Sprite::Builtin("builtin/circle");
        // A default-constructed config already holds a reward table. The height tests rely on its
        // rows, such as 800 coins at 1500 m, unless they replace or clear them.
        bar->m_VerticalRewardConfig = std::make_shared<VerticalRewardConfig>();
        root->SetActive(true);
        return bar;
    }
    // Create the wallet before the refresh that should pay, and read the balance from the returned
    // component.
    CoinManager* Wallet() { return engine::CreateGameObject("Coins")->AddComponent<CoinManager>(); }
    // One flag per stage, by position in the group on display and not by level index.
    std::array<bool, 3> Pulsed() const {
        return {bar->IsStageTriggered(0), bar->IsStageTriggered(1), bar->IsStageTriggered(2)};
    }
    // The slider's live value, which moves while the fill runs; LastEndFill() gives the target as
    // soon as the refresh returns.
    float Shown() const { return bar->m_FillSlider->value; }

    LoopSkinRewardPanel* bar = nullptr;
};

}  // namespace

TEST_F(MilestoneBarTest, LevelSequenceFillsGroupByGroup) {
    // Six rewards form two groups of three, {4, 9, 14} and {19, 24, 29}. Each stage takes a third
    // of the bar, here five levels wide.
    Levels(32, {4, 9, 14, 19, 24, 29});
    Bar();
    struct Case {
        int won;
        std::array<int, 3> stages;
        // The start counts the levels complete before the win and the end adds the won one. For
        // won = 6, six levels are a full third plus one of the five towards index 9, 1/3 + 1/15 =
        // 0.4; seven give 1/3 + 2/15 = 0.4667.
        float start, end;
        // Stages the start fill already reaches count as triggered at once; the others follow as
        // the fill passes them. For won = 14 the fill starts at 0.9333, beyond two thirds, so just
        // the third flag changes.
        std::array<bool, 3> pulsedBefore, pulsedAfter;
    };
    const Case cases[] = {
        {6, {4, 9, 14}, 0.4f, 0.46666667f, {true, false, false}, {true, false, false}},
        {4, {4, 9, 14}, 0.26666668f, 1.f / 3.f, {false, false, false}, {true, false, false}},
        {14, {4, 9, 14}, 0.93333334f, 1.f, {true, true, false}, {true, true, true}},
        {15, {19, 24, 29}, 0.f, 0.06666667f, {false, false, false}, {false, false, false}},
        // The last group complete: one more level is a cycle switch on the same group.
        {30, {19, 24, 29}, 0.f, 1.f, {false, false, false}, {true, true, true}},
        {31, {19, 24, 29}, 1.f, 1.f, {true, true, true}, {true, true, true}},
    };
    // All cases share one bar and do not run in ascending order, so each refresh has to replace
    // the former state: won = 14 leaves three stages triggered, and won = 15 must begin with none.
    for (const Case& c : cases) {
        bar->RefreshDisplay(c.won);
        EXPECT_EQ(bar->CurrentStages(), c.stages) << c.won;
        EXPECT_NEAR(bar->LastStartFill(), c.start, 1e-5) << c.won;
        EXPECT_NEAR(bar->LastEndFill(), c.end, 1e-5) << c.won;
        EXPECT_EQ(Pulsed(), c.pulsedBefore) << c.won;
        // Long enough for the fill to end, so the starting flags have to be compared before this.
        engine.RunSeconds(1.5);
        EXPECT_FALSE(bar->IsFilling());
        EXPECT_NEAR(Shown(), c.end, 1e-5) << c.won;
        EXPECT_EQ(Pulsed(), c.pulsedAfter) << c.won;
    }
    // Stage 1 now stands for index 19, labelled from 1 as LV 20. It is at position 3 in the reward
    // list, so its skin is 2 + 3 = 5, the index used below.
    EXPECT_EQ(bar->m_Stage1Text->text, "LV 20");
    EXPECT_TRUE(bar->m_Stage1LockIcon->gameObject()->ActiveSelf() || SkinOwnership::IsUnlocked(5));
}

TEST_F(MilestoneBarTest, AShortLastGroupHidesItsEmptyStagesAndFillsCompletely) {
    Levels(30, {4, 9, 14, 19});
    Bar();
    // Four rewards leave 19 alone in the second group, padded with -1. Level 25 lies past that
    // last reward, so there is nothing left to fill towards and the bar ends at 1, not at one
    // third.
    bar->RefreshDisplay(25);
    EXPECT_EQ(bar->CurrentStages(), (std::array<int, 3>{19, -1, -1}));
    EXPECT_FLOAT_EQ(bar->LastEndFill(), 1.f);
    EXPECT_FALSE(bar->m_Stage2Icon->gameObject()->ActiveSelf());
    EXPECT_FALSE(bar->m_Stage3Text->gameObject()->ActiveSelf());
    EXPECT_TRUE(bar->m_Stage1Icon->gameObject()->ActiveSelf());
}

TEST_F(MilestoneBarTest, ALevelBelowTheFirstRewardFillsPartOfTheFirstThird) {
    Levels(12, {4, 9});
    Bar();
    bar->RefreshDisplay(1);
    // Winning index 1 completes two of the five levels up to index 4, all within the first third:
    // 2/5/3 = 0.1333.
    EXPECT_NEAR(bar->LastEndFill(), 2.f / 5.f / 3.f, 1e-6);
    EXPECT_EQ(bar->CurrentStages(), (std::array<int, 3>{4, 9, -1}));
}

TEST_F(MilestoneBarTest, VerticalTotalsPayEachMilestoneOnce) {
    CoinManager* wallet = Wallet();
    Bar();
    bar->gameObject()->SetActive(true);
    // The span crosses 1500 m and 2000 m, which pay 800 and 1000. The display goes by the end
    // height: 2100 m belongs to the group that follows 1500 m.
    bar->RefreshDisplayForVerticalTotalHeight(1200, 2100);
    EXPECT_EQ(wallet->CurrentCoins(), 800 + 1000);
    EXPECT_EQ(bar->CurrentStages(), (std::array<int, 3>{2000, 2500, 3000}));
    EXPECT_EQ(bar->m_Stage1Text->text, "Total 2000m");
    EXPECT_EQ(bar->m_Stage3Text->text, "Total 3000m");
    EXPECT_EQ(bar->m_Stage1RewardText->text, "x1000");
    EXPECT_EQ(bar->m_Stage2RewardText->text, "x1200");
    EXPECT_EQ(bar->m_Stage3RewardText->text, "x1400");
    // The start of 1200 m lies below this group's base of 1500 m, so it clamps to 0. The end is
    // the first third plus 100 of the next 500 m: 1/3 + 0.2/3 = 0.4.
    EXPECT_FLOAT_EQ(bar->LastStartFill(), 0.f);
    EXPECT_NEAR(bar->LastEndFill(), 0.4f, 1e-6);
    engine.RunSeconds(1.5);
    EXPECT_EQ(Pulsed(), (std::array<bool, 3>{true, false, false}));
    // Saved with the coins at once.
    Reopen();
    EXPECT_EQ(Preferences::GetInt("VerticalReward_Given_1500"), 1);
    EXPECT_EQ(Preferences::GetInt("VerticalReward_Given_2000"), 1);
    EXPECT_EQ(Preferences::GetInt(CoinManager::COIN_SAVE_KEY), 1800);
    // 1000 m lay below the start height, so it was neither paid nor marked. That is why a later
    // span from 0 can still pay it.
    EXPECT_FALSE(Preferences::HasKey("VerticalReward_Given_1000"));
    // Crossing a paid milestone again pays nothing.
    bar->RefreshDisplayForVerticalTotalHeight(0, 2100);
    EXPECT_EQ(wallet->CurrentCoins(), 1800 + 400 + 600) << "only 500 m and 1000 m were unpaid";
}

TEST_F(MilestoneBarTest, BeyondTheTableAMilestoneEvery500Metres) {
    CoinManager* wallet = Wallet();
    Bar();
    // Crosses 10000, 10500 and 11000 m. The payment keeps rising by 200 a step and marks each
    // height under its own key, while the stages on display stop at 10000.
    bar->RefreshDisplayForVerticalTotalHeight(9800, 11200);
    EXPECT_EQ(wallet->CurrentCoins(), 4200 + 4400 + 4600);
    EXPECT_EQ(Preferences::GetInt("VerticalReward_Given_11000"), 1);
    EXPECT_EQ(bar->CurrentStages(), (std::array<int, 3>{9500, 10000, -1}));
    // This group starts from 9000 m, so 9800 is the first third plus 300 of the 500 m to the
    // second stage: 1/3 + 0.6/3 = 0.5333.
    EXPECT_NEAR(bar->LastStartFill(), 0.53333336f, 1e-5);
    EXPECT_FLOAT_EQ(bar->LastEndFill(), 1.f);
}

TEST_F(MilestoneBarTest, ARowListedBelowAHigherOneIsStillPaid) {
    CoinManager* wallet = Wallet();
    Bar();
    // The rows are out of order and 500 appears twice. Milestones() must come out ascending with
    // one entry per height, and 999 must not be paid.
    bar->m_VerticalRewardConfig->rewards = {{1000, 600}, {500, 400}, {500, 999}};
    bar->RefreshDisplayForVerticalTotalHeight(0, 1200);
    EXPECT_EQ(wallet->CurrentCoins(), 600 + 400) << "both rows, the first of a height wins";
    EXPECT_EQ(bar->Milestones(), (std::vector<int>{500, 1000}));
}

TEST_F(MilestoneBarTest, AnEmptyTablePaysNothingAndKeepsTheDrawing) {
    CoinManager* wallet = Wallet();
    Bar();
    bar->RefreshDisplayForVerticalTotalHeight(1200, 2100);
    const int paid = wallet->CurrentCoins();
    const auto stages = bar->CurrentStages();
    // Without rows even the regular 500 m steps pay nothing, although 2100 to 5000 would cross
    // several. The stages and labels stay as the last successful refresh left them.
    bar->m_VerticalRewardConfig->rewards.clear();
    bar->RefreshDisplayForVerticalTotalHeight(2100, 5000);
    EXPECT_EQ(wallet->CurrentCoins(), paid);
    EXPECT_EQ(bar->CurrentStages(), stages);
    EXPECT_EQ(bar->m_Stage1Text->text, "Total 2000m");
}

TEST_F(MilestoneBarTest, DisablingStopsTheFillAndThePulses) {
    Levels(20, {4, 9, 14});
    Bar();
    bar->RefreshDisplay(4);
    // Short enough to catch the fill under way; the 1.5 seconds used elsewhere would leave nothing
    // to stop.
    engine.RunSeconds(0.05);
    EXPECT_TRUE(bar->IsFilling());
    bar->gameObject()->SetActive(false);
    EXPECT_FALSE(bar->IsFilling());
    // The win reaches stage 1, so its icon is the one due to pulse. Its scale must read 1 after
    // disabling, wherever the animation stood.
    EXPECT_FLOAT_EQ(bar->m_Stage1Icon->transform()->LocalScale().x, 1.f);
}

TEST_F(MilestoneBarTest, TheVictoryPanelRefreshesItsBarOnOpeningAndTurnsItOffOnClosing) {
    const std::string previous = engine::Resources::Root();
    // The template is loaded from the source tree's assets, so the former root is remembered here
    // and put back at the end.
    engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
    Levels(12, {4, 9});
    LevelManager::Instance()->AdvanceLevelIndex();  // level 0 won: the index moved on
    engine::GameObject* go =
        engine::Instantiate(engine::Resources::Load<engine::Template>("panels/VictoryPanel"));
    ASSERT_TRUE(go);
    auto* victory = go->GetComponent<VictoryPanel>();
    LoopSkinRewardPanel* shipped = victory->loopSkinRewardPanel.Get();
    ASSERT_TRUE(shipped);
    EXPECT_FALSE(shipped->gameObject()->ActiveSelf());
    // The panel has to step back from the current index: index 1 means level 0 was won, which is
    // one of five levels in the first third, 1/15.
    victory->ShowPanel();
    engine.RunSeconds(1.0);
    EXPECT_TRUE(shipped->gameObject()->ActiveInHierarchy());
    EXPECT_EQ(shipped->CurrentStages(), (std::array<int, 3>{4, 9, -1}));
    EXPECT_NEAR(shipped->LastEndFill(), 1.f / 5.f / 3.f, 1e-6) << "level 0 of a first reward at 4";
    victory->HidePanel();
    // The bar is checked two frames after HidePanel() and not straight away, so turning it off
    // need not happen within the call.
    engine.RunFrames(2);
    EXPECT_FALSE(shipped->gameObject()->ActiveSelf());
    engine::Resources::SetRoot(previous);
}
