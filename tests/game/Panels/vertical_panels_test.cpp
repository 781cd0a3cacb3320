/*
 * Plays deaths in vertical mode through the state machine and follows which panel comes up.
 * Setting the state to VerticalSettlement opens the revive offer after a delay; a rewarded video
 * leads back to Playing, while skipping or running out of time leads on to the settlement. The
 * fixture wires panels and managers together, Die triggers a death, and VideoAnswers scripts the
 * ad before Revive is tapped. The offer is made once per run, so a test that dies again must
 * either reset that state or go through the settlement.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Framework/UIPanelManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Panels/RevivePanel.h"
#include "game/Panels/VerticalSettlementPanel.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::Preferences;
using Korvane::Managers::CoinManager;
using Korvane::Managers::GameState;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::VerticalLevelManager;
using Korvane::Managers::VerticalModeController;
using Korvane::Panels::RevivePanel;
using Korvane::Panels::VerticalSettlementPanel;

namespace {

// The shipped revive and settlement templates, the state machine and a run of `runHeight` metres.
class VerticalPanelsTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Panel registrations are static state shared by the tests, so they are emptied before the
        // panels are made and again in TearDown.
        Framework::UIPanelManager::ResetForTesting();
        revive = engine::Instantiate(engine::Resources::Load<engine::Template>("panels/RevivePanel"))
                     ->GetComponent<RevivePanel>();
        settlement =
            engine::Instantiate(engine::Resources::Load<engine::Template>("panels/VerticalSettlementPanel"))
                ->GetComponent<VerticalSettlementPanel>();
        wallet = engine::CreateGameObject("Coins")->AddComponent<CoinManager>();
        vlm = engine::CreateGameObject("VLM")->AddComponent<VerticalLevelManager>();
        vmc = engine::CreateGameObject("VMC")->AddComponent<VerticalModeController>();
        gsm = engine::CreateGameObject("GSM")->AddComponent<GameStateManager>();
        // The mode and height are written after these frames, so start-up work done in them cannot
        // overwrite the values.
        engine.RunFrames(2);
        vmc->m_IsInVerticalMode = true;
        vlm->m_CurrentHeight = 900.f;
    }
    void TearDown() override {
        Framework::UIPanelManager::ResetForTesting();
        MenuTest::TearDown();
    }
    // Changes only the state; vertical mode and the height must already be set. The wait is taken
    // from the manager's own delay, so it follows a changed setting.
    void Die() {
        gsm->SetGameState(GameState::VerticalSettlement);
        engine.RunSeconds(gsm->revivePanelDelay + 1.0);  // opened, faded in, skip revealed
    }
    void VideoAnswers(int answer) {  // 1 success, 0 failure, -1 never
        // The answer is captured by value because the function runs later, inside the click on
        // Revive. For -1 both callbacks are dropped, and a new call of VideoAnswers replaces the
        // previous script.
        sdk->videoOutcome = [answer](Zandro::Action ok, Zandro::Action fail) {
            if (answer > 0) ok();
            if (answer == 0) fail();
        };
    }

    RevivePanel* revive = nullptr;
    VerticalSettlementPanel* settlement = nullptr;
    CoinManager* wallet = nullptr;
    VerticalLevelManager* vlm = nullptr;
    VerticalModeController* vmc = nullptr;
    GameStateManager* gsm = nullptr;
};

}  // namespace

TEST_F(VerticalPanelsTest, ReviveIsOfferedOnceAndARevivedRunGoesOn) {
    VideoAnswers(1);
    Die();
    ASSERT_TRUE(revive->IsOpen());
    EXPECT_FALSE(settlement->IsOpen());
    EXPECT_TRUE(revive->m_IsCountingDown);
    Click(revive->m_ReviveButton.Get());
    // The text stops after the scene, so further JSON fields do not matter to the match.
    EXPECT_EQ(Calls("ShowVideo {\"scene\":\"game_revive\"").size(), 1u);
    engine.RunSeconds(1.0);
    EXPECT_EQ(gsm->CurrentGameState(), GameState::Playing);
    EXPECT_FALSE(revive->IsOpen());
    ASSERT_FALSE(Events("level").empty());
    EXPECT_NE(Events("level").back().find("\"lv_action\":\"revive_by_ad\""), std::string::npos);
    // The second death of the run goes straight to the settlement.
    gsm->SetGameState(GameState::VerticalSettlement);
    // No tap happens in this second, so the settlement can only have opened by itself.
    engine.RunSeconds(1.0);
    EXPECT_FALSE(revive->IsOpen());
    EXPECT_TRUE(settlement->IsOpen());
}

TEST_F(VerticalPanelsTest, SkipTimeoutAndUnansweredOrFailedVideosLeadToTheSettlement) {
    const struct {
        const char* name;
        int video;  // -2 no tap on Revive
        bool tapSkip;
    } cases[] = {
        {"skip", -2, true},
        {"countdown runs out", -2, false},
        {"failed video, then skip", 0, true},
        {"video never answers, then skip", -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one scene. Without this reset the offer would count as used and the next
        // death would skip the revive panel.
        gsm->ResetVerticalReviveState();
        gsm->SetGameState(GameState::Playing);
        engine.RunSeconds(0.5);
        Die();
        ASSERT_TRUE(revive->IsOpen());
        if (c.video != -2) {
            VideoAnswers(c.video);
            Click(revive->m_ReviveButton.Get());
            // Six seconds is longer than the whole countdown from 5, so a panel that is still open
            // shows that the tap stopped it.
            engine.RunSeconds(6.0);  // the countdown stopped: the offer waits for the player
            EXPECT_TRUE(revive->IsOpen());
            EXPECT_FALSE(revive->m_IsCountingDown);
        }
        if (c.tapSkip) {
            // Skip is revealed some time after the panel opens; the extra second in Die covers
            // that, and a tap before it would prove nothing.
            ASSERT_TRUE(revive->m_SkipButton->interactable);
            Click(revive->m_SkipButton.Get());
        } else {
            // Die has already spent about 1 s of the countdown, so 1 + 4.5 = 5.5 s takes it past
            // its end at 5.
            engine.RunSeconds(4.5);
            EXPECT_EQ(revive->m_CountdownText->text, "0");
        }
        engine.RunSeconds(1.0);
        EXPECT_FALSE(revive->IsOpen());
        EXPECT_TRUE(settlement->IsOpen());
        EXPECT_EQ(gsm->CurrentGameState(), GameState::VerticalSettlement);
        Click(settlement->m_ReplayButton.Get());
        engine.RunSeconds(0.5);
        EXPECT_FALSE(settlement->IsOpen());
        // Replay: a new run in play, which offers its own revive again.
        EXPECT_EQ(gsm->CurrentGameState(), GameState::Playing);
        EXPECT_TRUE(vmc->IsInVerticalMode());
        Die();
        EXPECT_TRUE(revive->IsOpen());
        // Closes the offer made by the extra death, so that the next case does not start with it
        // open.
        Click(revive->m_SkipButton.Get());
        engine.RunSeconds(1.0);
    }
}

TEST_F(VerticalPanelsTest, TheCountdownRunsOnUnscaledTimeAndPulses) {
    Die();
    ASSERT_TRUE(revive->IsOpen());
    // With the scale at 0 game time stands still while frames go on, so a countdown on scaled time
    // would stay at 5.
    engine::Time::SetTimeScale(0.f);
    // Stops on the frame the digit changes, which makes the pulse times below count from there.
    // The limit of 200 frames turns a stuck countdown into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 200 && revive->m_CountdownText->text == "5"; ++i) engine.RunFrames(1);
    EXPECT_EQ(revive->m_CountdownText->text, "4");
    engine.RunSeconds(0.2);  // the new number grows towards 1.3 times its size
    // 1.15 is half of the growth from 1 to 1.3, so the check does not depend on hitting the exact
    // peak.
    EXPECT_GT(revive->m_CountdownText->transform()->LocalScale().x, 1.15f);
    engine.RunSeconds(0.4);
    // After 0.6 s in total the scale must be exactly 1 again, or the growth would add up from
    // digit to digit.
    EXPECT_FLOAT_EQ(revive->m_CountdownText->transform()->LocalScale().x, 1.f);
    // Together with the 0.6 s above this is 4.6 s since the 4 appeared, more than the 4 s that
    // were left.
    engine.RunSeconds(4.0);
    engine::Time::SetTimeScale(1.f);
    EXPECT_FALSE(revive->IsOpen() && revive->m_IsCountingDown);
    engine.RunSeconds(1.0);
    EXPECT_TRUE(settlement->IsOpen());
}

TEST_F(VerticalPanelsTest, SettlementRecordsPaysAndSavesMilestonesAndLeads) {
    // The totals before the run: 1200 + 900 = 2100 passes the milestones 1500 and 2000 but not
    // 2500. The best of 1000 is above 900, so this run is shown as a plain height and not as a
    // record.
    Preferences::SetInt(VerticalLevelManager::c_TotalHeightPrefKey, 1200);
    Preferences::SetInt(VerticalLevelManager::c_BestHeightPrefKey, 1000);
    const int before = wallet->CurrentCoins();
    gsm->ResetVerticalReviveState();
    Die();
    Click(revive->m_SkipButton.Get());
    engine.RunSeconds(1.5);
    ASSERT_TRUE(settlement->IsOpen());
    EXPECT_EQ(settlement->m_HeightText->text, "Height: 900m");
    EXPECT_EQ(settlement->m_TotalHeightText->text, "Total Height: 2100m");
    // Milestones 1500 and 2000 are paid, and the coins are stored with their paid marks.
    EXPECT_EQ(wallet->CurrentCoins(), before + 800 + 1000);
    EXPECT_EQ(Preferences::GetInt("VerticalReward_Given_1500"), 1);
    EXPECT_EQ(Preferences::GetInt("VerticalReward_Given_2000"), 1);
    EXPECT_EQ(Preferences::GetInt("VerticalReward_Given_2500"), 0);
    // Coins and paid marks must reach the store together. If only one of them did, a restart could
    // pay a milestone twice or lose its coins.
    EXPECT_FALSE(Preferences::HasUnsavedChanges());
    EXPECT_EQ(Preferences::GetInt("PlayerCoins"), wallet->CurrentCoins());
    EXPECT_TRUE(settlement->m_ReturnHomeButton->interactable);
    engine.RunSeconds(1.0);
    // One interstitial for the whole showing, looked at 2.5 s after the skip so that a delayed one
    // is counted too.
    EXPECT_EQ(Calls("ShowInters {\"scene\":\"specialPanel_inter\"").size(), 1u);
    // Home: the run is over, the game is back in play on the home screen.
    Click(settlement->m_ReturnHomeButton.Get());
    // A double tap: the second click must not undo or repeat the way home.
    Click(settlement->m_ReturnHomeButton.Get());
    engine.RunSeconds(0.5);
    EXPECT_FALSE(settlement->IsOpen());
    EXPECT_FALSE(vmc->IsInVerticalMode());
    EXPECT_EQ(gsm->CurrentGameState(), GameState::Playing);
    // A new best shows as a record.
    vlm->m_CurrentHeight = 1500.f;
    // Going home left vertical mode, so it is switched on again for the next death; the 1500 m set
    // above beat the stored best of 1000.
    vmc->m_IsInVerticalMode = true;
    Die();
    Click(revive->m_SkipButton.Get());
    engine.RunSeconds(1.5);
    EXPECT_EQ(settlement->m_HeightText->text, "New Record: 1500m");
}
