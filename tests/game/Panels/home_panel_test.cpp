/*
 * Drives the home screen through clicks, direct calls and broadcast events on frames stepped by
 * hand, and checks what it sends out: control hand-overs, reported events, log lines and play
 * counts. Each test calls Build first, which wires the panel and starts recording control
 * broadcasts, so the tests can compare the whole history of hand-overs and not just the latest
 * state. The game, level and vertical mode managers are added by the tests that need them, at the
 * point where their absence stops mattering. The SDK's event list is cleared before a step when
 * earlier reports would blur the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Preferences.h"
#include "game/Managers/GameStateManager.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::Preferences;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::VerticalLevelManager;
using Korvane::Managers::VerticalModeController;

namespace {

const char* kShowMain = "{\"ue_action\":\"show\",\"ue_scene\":\"mainPanel\",\"report_platform\":\"trelvox\"}";
const char* kClickPlay =
    "{\"ue_click\":\"play_game\",\"ue_scene\":\"mainPanel\",\"report_platform\":\"trelvox\"}";

class HomeTest : public menu_test::MenuTest {
protected:
    // The home screen with its buttons and texts, plus the control gate.
    void Build(bool withShowService) {
        // The gate is created before the panel, so it is already there when the panel's first
        // control broadcast goes out.
        gate = engine::CreateGameObject("Gate")->AddComponent<PlayerControlAggregator>();
        if (withShowService) show = engine::CreateGameObject("UIShowManager")->AddComponent<UIShowManager>();
        engine::GameObject* canvas = Canvas("Home");
        // Inactive while the fields are assigned, so that the panel starts up at SetActive(true)
        // with its references in place.
        canvas->SetActive(false);
        home = canvas->AddComponent<HomePanel>();
        home->startGameButton = MakeButton("Start", canvas);
        home->settingsButton = MakeButton("Settings", canvas);
        home->verticalModeButton = MakeButton("Vertical", canvas);
        home->verticalModeUnlockButton = MakeButton("Unlock", canvas);
        home->levelNameText = MakeText("LevelName", canvas);
        home->verticalModeBestHeightText = MakeText("Best", canvas);
        home->verticalModeUnlockLevelText = MakeText("UnlockLevel", canvas);
        lockMask = engine::CreateGameObject("Lock", canvas->transform());
        home->verticalModeLockMask = lockMask;
        // Added before the canvas is activated, because start-up itself broadcasts a false that
        // the tests count as the first entry.
        HomePanel::OnPlayerControlStateChanged.Add([this](bool v) { control.push_back(v); });
        canvas->SetActive(true);
        engine.RunFrames(1);
    }
    HomePanel* home = nullptr;
    PlayerControlAggregator* gate = nullptr;
    UIShowManager* show = nullptr;
    engine::GameObject* lockMask = nullptr;
    std::vector<bool> control;
};

}  // namespace

TEST_F(HomeTest, FirstFrameTakesControlAndShowsTheHomeScreen) {
    // Stored before Build, since the height text is checked after the panel's first frame with
    // nothing else to refresh it.
    Preferences::SetInt("VerticalMode_BestHeight", 0);
    Build(true);
    EXPECT_EQ(control, std::vector<bool>{false});
    EXPECT_FALSE(gate->IsAllowedFromUI());
    EXPECT_EQ(Events("ue"), std::vector<std::string>{kShowMain});
    EXPECT_TRUE(home->startGameButton->interactable);
    EXPECT_EQ(home->verticalModeBestHeightText->text, "0m");
    EXPECT_EQ(home->verticalModeUnlockLevelText->text, "10");
    EXPECT_TRUE(lockMask->ActiveSelf());  // locked without a level manager
}

TEST_F(HomeTest, StartTapHandsOverOnceAfterTheFadeWithOneCountAndOneReport) {
    Build(true);
    auto* gsm = engine::CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();
    engine.RunFrames(1);
    // Drops the show report sent during Build, so that the list below holds clicks only.
    sdk->events.clear();
    Click(home->startGameButton.Get());
    EXPECT_FALSE(home->startGameButton->interactable);
    EXPECT_TRUE(home->canControlPlayer == false);
    // 0.2 s falls inside the fade, and the further 1.0 s runs past its end. The second start
    // request therefore meets a hand-over that is already pending.
    engine.RunSeconds(0.2);
    home->TriggerStartGame();  // during the fade: the click event again, one hand-over
    engine.RunSeconds(1.0);
    EXPECT_TRUE(home->canControlPlayer);
    // The false comes from start-up and the true from the hand-over. A second hand-over would add
    // another true here, even though the gate would look the same.
    EXPECT_EQ(control, (std::vector<bool>{false, true}));
    EXPECT_TRUE(gate->IsAllowedFromUI());
    EXPECT_EQ(gsm->TotalPlayCount(), 1);
    EXPECT_EQ(gsm->GetLevelPlayCount(1), 1);
    // Both requests report a click, while the play count and the level start report stay at one.
    // The click event is sent before the repeat is turned away.
    EXPECT_EQ(Events("ue"), (std::vector<std::string>{kClickPlay, kClickPlay}));
    EXPECT_EQ(Events("level"), std::vector<std::string>{
                                   "{\"lv_status\":\"start\",\"lv_num\":1,\"lv_id\":1,\"res_id\":\"unknown\","
                                   "\"lv_mode\":\"normal\",\"report_platform\":\"trelvox\"}"});
    home->TriggerStartGame();  // already handed over: ignored
    engine.RunSeconds(1.0);
    EXPECT_EQ(gsm->TotalPlayCount(), 1);
    EXPECT_EQ(Events("ue").size(), 2u);

    // Back home: control withdrawn, buttons usable again; a restart's own start hands over only.
    home->ResetHomePanel();
    EXPECT_EQ(control.back(), false);
    EXPECT_TRUE(home->startGameButton->interactable);
    // The restart path hands control over without counting or reporting: the total stays at 1 and
    // the level list keeps its single entry.
    home->TriggerStartGameAfterRestart();
    engine.RunSeconds(1.0);
    EXPECT_TRUE(home->canControlPlayer);
    EXPECT_EQ(gsm->TotalPlayCount(), 1);
    EXPECT_EQ(Events("level").size(), 1u);
}

// No time is run between the call and the checks. With no UIShowManager there is no fade to wait
// for, so control has to pass inside the call.
TEST_F(HomeTest, WithoutTheShowServiceControlPassesInTheSameFrame) {
    Build(false);
    home->TriggerStartGame();
    EXPECT_TRUE(home->canControlPlayer);
    EXPECT_EQ(control, (std::vector<bool>{false, true}));
}

TEST_F(HomeTest, VerticalModeStartsOnlyWhenUnlocked) {
    Build(true);
    Korvane::Managers::LevelManager* lm =
        engine::CreateGameObject("LevelManager")->AddComponent<Korvane::Managers::LevelManager>();
    (void)lm;
    sdk->events.clear();
    Click(home->verticalModeButton.Get());  // locked: nothing
    EXPECT_TRUE(Events("level").empty());

    // The unlock is written straight to the preferences while the panel is live, so the next click
    // has to see the new value without the panel being rebuilt.
    Preferences::SetInt("VerticalModeUnlocked", 1);
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    engine::LogCapture cap;
    Click(home->verticalModeButton.Get());  // no controller: counted and reported, then stops
    EXPECT_TRUE(cap.Contains("[HomePanel] VerticalModeController 不存在！"));
    EXPECT_EQ(Events("level"),
              std::vector<std::string>{"{\"lv_status\":\"start\",\"lv_num\":1,\"lv_id\":0,\"res_id\":"
                                       "\"vertical_infinite\",\"lv_mode\":\"special\","
                                       "\"report_platform\":\"trelvox\"}"});
    // The failed start must leave the button usable, as the same button is clicked again below
    // once a controller exists.
    EXPECT_TRUE(home->verticalModeButton->interactable);

    // Created long after the panel's start-up, so the panel has to find the controller when it is
    // clicked.
    auto* vmc = engine::CreateGameObject("VerticalModeController")->AddComponent<VerticalModeController>();
    Click(home->verticalModeButton.Get());
    engine.RunSeconds(1.0);
    EXPECT_TRUE(vmc->IsInVerticalMode());
    EXPECT_TRUE(home->canControlPlayer);
    EXPECT_TRUE(cap.Contains("[HomePanel] 垂直无限模式已启动，玩家控制已开启"));
}

TEST_F(HomeTest, UnlockByVideoAndHeights) {
    Build(true);
    auto* lm = engine::CreateGameObject("LevelManager")->AddComponent<Korvane::Managers::LevelManager>();
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    engine::LogCapture cap;
    // The stub takes a success and a failure callback and answers with failure at once, so the
    // result can be checked straight after the click without running frames.
    sdk->videoOutcome = [](Zandro::Action, Zandro::Action fail) { fail(); };
    Click(home->verticalModeUnlockButton.Get());
    EXPECT_TRUE(cap.Contains("[HomePanel] 广告观看失败，未解锁垂直模式"));
    EXPECT_FALSE(lm->IsVerticalModeUnlocked());
    sdk->videoOutcome = nullptr;  // success
    Click(home->verticalModeUnlockButton.Get());
    EXPECT_TRUE(lm->IsVerticalModeUnlocked());
    // The lock mask goes away within the same click as the successful video.
    EXPECT_FALSE(lockMask->ActiveSelf());
    EXPECT_EQ(Calls("ShowVideo").back(),
              "ShowVideo {\"scene\":\"specialmode_get\",\"lv_mode\":\"normal\",\"lv_id\":1}");

    VerticalLevelManager::OnBestHeightRecordUpdated.Invoke(42);
    EXPECT_EQ(home->verticalModeBestHeightText->text, "42m");
    auto* vlm = engine::CreateGameObject("VerticalLevelManager")->AddComponent<VerticalLevelManager>();
    // The manager exists but its active flag is false, so the height must not replace the level
    // name. The same event with the same value does so once the flag is set.
    VerticalLevelManager::OnVerticalHeightChanged.Invoke(7);  // not in a run
    EXPECT_NE(home->levelNameText->text, "7 m");
    vlm->m_IsVerticalModeActive = true;
    VerticalLevelManager::OnVerticalHeightChanged.Invoke(7);
    EXPECT_EQ(home->levelNameText->text, "7 m");
}

TEST_F(HomeTest, LevelNamePulseRestoresTheCapturedScale) {
    Build(true);
    engine::Transform* t = home->levelNameText->transform();
    // A stop without an earlier play has no captured scale to put back. The scale is then set to 2
    // and stopped again, which would show a wrong reset to 1.
    home->StopSpecialLevelNameHint();  // never ran: scale untouched
    t->SetLocalScale({2, 2, 2});
    home->StopSpecialLevelNameHint();
    EXPECT_FLOAT_EQ(t->LocalScale().x, 2.f);
    home->PlaySpecialLevelNameHint();
    engine.RunSeconds(0.3);
    EXPECT_GT(t->LocalScale().x, 2.f);
    // At this point the scale is above 2. Capturing it anew would lift the ceiling above 2 * 1.15
    // = 2.3 and make the final stop restore an enlarged text.
    home->PlaySpecialLevelNameHint();  // restarts around the same captured scale
    engine.RunSeconds(2.0);
    EXPECT_TRUE(home->IsLevelNamePulsing());
    EXPECT_LE(t->LocalScale().x, 2.f * 1.15f + 1e-4f);
    home->StopSpecialLevelNameHint();
    EXPECT_FALSE(home->IsLevelNamePulsing());
    EXPECT_FLOAT_EQ(t->LocalScale().x, 2.f);
    home->SetLevelName("LEVEL 3");
    EXPECT_EQ(home->levelNameText->text, "LEVEL 3");
}
