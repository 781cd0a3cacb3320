/*
 * Tests the defeat panel's timing and its two exits, home and retry. Showing it saves the coins,
 * reports the event and starts a delayed sequence that first enables the home button and later
 * requests an interstitial. Leaving early must stop that sequence. Build creates no game-state
 * manager, so a test can check plain hiding or add the manager and follow the return home and the
 * restart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Preferences.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/TrackPoint.h"
#include "game/Panels/DefeatPanel.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::Preferences;
using Korvane::Managers::CoinManager;

namespace {

class DefeatTest : public menu_test::MenuTest {
protected:
    void Build() {
        show = engine::CreateGameObject("UIShowManager")->AddComponent<UIShowManager>();
        wallet = engine::CreateGameObject("CoinManager")->AddComponent<CoinManager>();
        engine::GameObject* root = Canvas("DefeatPanel");
        // Both buttons are assigned before the panel becomes active.
        root->SetActive(false);
        panel = root->AddComponent<DefeatPanel>();
        panel->confirmButton = MakeButton("Home", root);
        panel->adButton = MakeButton("Retry", root);
        root->SetActive(true);
        engine.RunFrames(1);
    }
    // The panel hides through its alpha while its object stays active, so ActiveSelf cannot tell
    // whether the player sees it.
    float Alpha() const { return engine::CanvasGroup::EffectiveAlpha(panel->gameObject()); }

    UIShowManager* show = nullptr;
    CoinManager* wallet = nullptr;
    DefeatPanel* panel = nullptr;
};

}  // namespace

TEST_F(DefeatTest, ShowingSavesRevealsHomeAndRequestsTheInterstitial) {
    Build();
    EXPECT_FLOAT_EQ(Alpha(), 0.f);  // hidden from the first frame, still active
    EXPECT_TRUE(panel->gameObject()->ActiveSelf());
    wallet->AddCoins(15, "a");
    // The delay is in milliseconds and is set before showing: 1200 adds 1.2 seconds after the
    // reveal.
    TrackPoint::firebaseData->inter_delay = 1200;
    panel->ShowPanel();
    // Reads the stored value rather than the wallet, which proves that showing the panel saved the
    // coins.
    EXPECT_EQ(Preferences::GetInt("PlayerCoins"), 15);
    EXPECT_FLOAT_EQ(Alpha(), 1.f);
    EXPECT_EQ(Events("ue"), std::vector<std::string>{"{\"ue_action\":\"show\",\"ue_scene\":\"failPanel\","
                                                     "\"report_platform\":\"trelvox\"}"});
    EXPECT_FALSE(panel->confirmButton->interactable);
    EXPECT_TRUE(panel->adButton->interactable);
    // The home button is ready after 0.6 + 0.25 = 0.85 seconds, so 0.9 is just past it.
    engine.RunSeconds(0.9);
    EXPECT_TRUE(panel->confirmButton->interactable);
    // Total time is now 1.9 seconds, still short of the 2.05 at which the interstitial is due; the
    // next step reaches 2.2.
    engine.RunSeconds(1.0);
    EXPECT_TRUE(Calls("ShowInters").empty());
    engine.RunSeconds(0.3);  // 0.6 + 0.25 + 1.2
    EXPECT_EQ(Calls("ShowInters"),
              std::vector<std::string>{
                  "ShowInters {\"scene\":\"endPanel_inter\",\"lv_mode\":\"normal\",\"lv_id\":1}"});
    // The data is static, so the delay is put back for the tests that follow.
    TrackPoint::firebaseData->inter_delay = 0;
}

TEST_F(DefeatTest, RetryBeforeTheRevealLeavesNoInterstitialForTheNextPlay) {
    Build();
    panel->ShowPanel();
    // At 0.3 seconds the home button has not been revealed yet, so the whole sequence is still
    // pending.
    engine.RunSeconds(0.3);
    Click(panel->adButton.Get());  // no game-state manager: only hides
    EXPECT_FLOAT_EQ(Alpha(), 0.f);
    // Long enough for the pending steps to have run if hiding had not stopped them; the disabled
    // home button shows that the reveal was dropped too.
    engine.RunSeconds(5.0);
    EXPECT_TRUE(Calls("ShowInters").empty());
    EXPECT_FALSE(panel->confirmButton->interactable);
}

TEST_F(DefeatTest, HomeReturnsHomeThenReportsAndRetryRestartsWithAutoStart) {
    Build();
    auto* gsm =
        engine::CreateGameObject("GameStateManager")->AddComponent<Korvane::Managers::GameStateManager>();
    engine.RunFrames(1);
    panel->ShowPanel();
    // Past the 0.85 second reveal, so the home button is enabled as it would be for a player.
    engine.RunSeconds(1.0);
    sdk->events.clear();
    Click(panel->confirmButton.Get());
    // A copy, because the log is cleared again before the retry half. The order matters: the
    // return home reports first and the click comes last.
    const auto home = sdk->events;
    ASSERT_GE(home.size(), 2u);
    EXPECT_NE(home.front().find("\"lv_status\":\"fail_home\""),
              std::string::npos);  // the return's own report
    EXPECT_EQ(home.back(),
              "ue {\"ue_click\":\"click_home\",\"ue_scene\":\"failPanel\",\"report_platform\":\"trelvox\"}");
    EXPECT_FLOAT_EQ(Alpha(), 0.f);

    panel->ShowPanel();
    sdk->events.clear();
    Click(panel->adButton.Get());
    // The restart counts as a play, so the level is running again without a further tap.
    EXPECT_EQ(gsm->TotalPlayCount(), 1);
    ASSERT_EQ(Events("level").size(), 2u);
    EXPECT_NE(Events("level")[0].find("fail_replay"), std::string::npos);
    EXPECT_TRUE(Events("ue").empty());
    // Despite the button's field name, retry asks for no video, and it logs no click event either.
    EXPECT_TRUE(Calls("ShowVideo").empty());
}
