/*
 * Checks when the rating popup may appear and what a submitted rating does: the score sent to the
 * SDK, the store review, and a single payment of 500 coins for five stars. The fixture assembles
 * the popup and its managers in code, and the tests go through the static TryShowReviewPanel() and
 * OnLevelSettlement() or click the buttons. Outcomes are read from the recorded SDK calls, the
 * wallet and the stored preferences. The managers have to exist before the prompt is requested,
 * and the fades need engine time between steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Preferences.h"
#include "game/Framework/UIPanelManager.h"
#include "game/Managers/ConfigManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/ReviewPanel.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::Preferences;
using Korvane::Managers::CoinManager;
using Korvane::Managers::LevelManager;

namespace {

class ReviewTest : public menu_test::MenuTest {
protected:
    // The managers are reset first, while what the base fixture set up is still there.
    void TearDown() override {
        Framework::UIPanelManager::ResetForTesting();
        LevelManager::ResetForTesting();
        Korvane::Managers::ConfigManager::ResetForTesting();
        MenuTest::TearDown();
    }
    // The first prompt set for level 1, so it is due at once.
    void Build(bool withWallet = true) {
        // Without a wallet the five-star reward has nowhere to go, which one test needs; `wallet`
        // then stays null.
        if (withWallet) wallet = engine::CreateGameObject("CoinManager")->AddComponent<CoinManager>();
        lm = engine::CreateGameObject("LevelManager")->AddComponent<LevelManager>();
        lm->SetReviewPanelConfig("1;10;15");
        engine::GameObject* canvas = Canvas("Review");
        // The canvas is inactive until the buttons and all five stars are attached, so the panel
        // becomes active fully wired.
        canvas->SetActive(false);
        panel = canvas->AddComponent<ReviewPanel>();
        panel->m_PanelId = "ReviewPanel";
        panel->submitButton = MakeButton("Submit", canvas);
        panel->closeButton = MakeButton("Close", canvas);
        for (int i = 0; i < 5; ++i)
            panel->starImages.push_back(
                engine::CreateGameObject("Star", canvas->transform())->AddComponent<engine::Image>());
        canvas->SetActive(true);
        engine::CreateGameObject("UIPanelManager")->AddComponent<Framework::UIPanelManager>();
        engine.RunFrames(1);
    }
    // First prompt due (past the fallback level), the popup opened and its fade run.
    void OpenFirstPrompt() {
        ASSERT_TRUE(ReviewPanel::TryShowReviewPanel());
        engine.RunSeconds(1.0);
        ASSERT_TRUE(panel->IsOpen());
    }
    // Runs one complete rating. Passing 0 for stars leaves the preset of 4 untouched, so 4 is also
    // the score expected in the SDK property. `coins` doubles as the expected mark: 500 means
    // ReviewRewardClaimed is 1, and 0 means it is 0.
    void Submit(int stars, bool review, int coins) {
        Build();
        OpenFirstPrompt();
        EXPECT_EQ(panel->CurrentRating(), 4);
        if (stars) Star(stars);
        Click(panel->submitButton.Get());
        const int rating = stars ? stars : 4;
        EXPECT_EQ(sdk->userProperties.back(), "{\"score\":" + std::to_string(rating) + "}");
        EXPECT_EQ(!Calls("OpenReview").empty(), review);
        EXPECT_TRUE(lm->IsReviewCompleted());
        EXPECT_EQ(wallet->CurrentCoins(), coins);
        EXPECT_EQ(Preferences::GetInt("ReviewRewardClaimed"), coins ? 1 : 0);
        EXPECT_EQ(Preferences::GetInt("PlayerCoins"), coins);  // saved with the mark
        engine.RunSeconds(1.0);
        EXPECT_FALSE(ReviewPanel::TryShowReviewPanel());  // rated: never again
    }
    // n counts from 1, the list from 0. Build() adds just an Image to each star, so this relies on
    // the Button present once the panel is set up.
    void Star(int n) {
        panel->starImages[static_cast<size_t>(n - 1)]->GetComponent<engine::Button>()->onClick.Invoke();
    }

    // Components of scene objects; the fixture does not delete them.
    CoinManager* wallet = nullptr;
    LevelManager* lm = nullptr;
    ReviewPanel* panel = nullptr;
};

}  // namespace

TEST_F(ReviewTest, PresetFourStarsOpensTheStoreReviewWithoutCoins) {
    Submit(0, true, 0);
}
TEST_F(ReviewTest, ThreeStarsEndPromptingWithoutTheStoreReview) {
    Submit(3, false, 0);
}
TEST_F(ReviewTest, FiveStarsOnAFreshInstallPay500) {
    Submit(5, true, 500);
}

TEST_F(ReviewTest, FiveStarsPayOnceAndOnlyWithAWallet) {
    Build(false);
    OpenFirstPrompt();
    Star(5);
    Click(panel->submitButton.Get());
    EXPECT_FALSE(panel->HasClaimedReward());  // nothing paid, nothing marked
    EXPECT_FALSE(Preferences::HasKey("ReviewRewardClaimed"));

    // With a wallet the next five-star submit pays, and a further one does not.
    wallet = engine::CreateGameObject("CoinManager")->AddComponent<CoinManager>();
    // Round 0 pays the 500 and sets the mark, and round 1 must leave the balance at 500. Open() is
    // called directly because TryShowReviewPanel() refuses once a rating is in. The wallet was
    // created after the panel, so it has to be looked up at submit time.
    for (int round = 0; round < 2; ++round) {
        engine.RunSeconds(1.0);
        panel->Open();
        engine.RunSeconds(1.0);
        Star(5);
        Click(panel->submitButton.Get());
        EXPECT_EQ(wallet->CurrentCoins(), 500) << round;
    }
    EXPECT_EQ(Preferences::GetInt("ReviewRewardClaimed"), 1);
}

TEST_F(ReviewTest, CloseKeepsTheRepeatRuleAndSettlementsBringItBack) {
    Build();
    OpenFirstPrompt();
    Click(panel->closeButton.Get());
    EXPECT_EQ(Events("ue").back(),
              "{\"ue_click\":\"click_back\",\"ue_scene\":\"rate_Panel\",\"report_platform\":\"trelvox\"}");
    engine.RunSeconds(1.0);
    EXPECT_FALSE(ReviewPanel::TryShowReviewPanel());
    // Nine settlements are still too few and the tenth makes the prompt due. The refused request
    // in between must not disturb the count, and showing the prompt sets it back to 0.
    for (int i = 0; i < 9; ++i) ReviewPanel::OnLevelSettlement();
    EXPECT_FALSE(ReviewPanel::TryShowReviewPanel());
    ReviewPanel::OnLevelSettlement();
    EXPECT_TRUE(ReviewPanel::TryShowReviewPanel());
    EXPECT_EQ(Preferences::GetInt("ReviewSettlement"), 0);
}

TEST_F(ReviewTest, ReviewSwitchOffAsksNothing) {
    Build();
    // The switch is turned off after the panel was built, so it has to be read on each request. A
    // refused request must also leave the first prompt unused.
    engine::CreateGameObject("Config")->AddComponent<Korvane::Managers::ConfigManager>()->enableReview =
        false;
    EXPECT_FALSE(ReviewPanel::TryShowReviewPanel());
    EXPECT_FALSE(lm->IsReviewFirstShown());
}
