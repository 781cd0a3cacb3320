/*
 * Checks the SDK manager's event queue, placement text, rewarded video flow and banner handling
 * against a recording adapter that notes calls as text. The fixture's sdk object holds that
 * record, so a test compares sdk->calls or sdk->events with exact strings, order included.
 * Start-up is part of what is tested, so tests that need a started SDK call SDKInitialize
 * themselves; before it, events wait in a queue and banner updates do nothing. The last test swaps
 * the recorder for the demo adapter and reads the captured log instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/Runtime/Sdk/ToastGUI.h"
#include "tests/game/Runtime/SdkTestSupport.h"

using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;
using Korvane::Managers::SlowMotionManager;
using Zandro::KVItems;

namespace {

class SdkManagerTest : public korvane_test::SdkTest {
protected:
    // Keeps the recorded calls whose text starts with the prefix, in the order they were made.
    // rfind with position 0 can only match at the very start, so it works as a starts-with test
    // and does not search the rest of the string.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : sdk->calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    // The tests read this as the number of toasts so far: one failed video takes it to 1, and a
    // suppressed video must leave it where it was.
    int Toasts() const { return Zandro::ToastGUI::Instance()->PopUpID(); }
};

TEST_F(SdkManagerTest, EventsBeforeStartUpLeaveInOrderBeforeTheBanner) {
    // The four calls use four argument forms: an items bag, the in-place GameItems list, a single
    // key with its value, and a plain braced list. All have to come out as the same kind of JSON
    // text.
    MySDKManager::Track("load", KVItems{{"load_action", std::string("load_start")}});
    MySDKManager::Track("level", KVItems::GameItems{{"lv_id", 1}, {"t", 1.5f}});
    MySDKManager::Track("ue", "panel", std::string("home"));
    MySDKManager::Track("ue", {{"ue_action", "show"}, {"n", 2}, {"t", 0.25f}});
    // Not even InitSdk may have reached the adapter at this point; the manager holds the events
    // itself.
    EXPECT_TRUE(sdk->calls.empty());
    EXPECT_EQ(MySDKManager::PendingTrackCount(), 4u);

    MySDKManager::SDKInitialize();
    // Comparing the whole list fixes the order: init, the queued events oldest first, then banner,
    // login and remote config. Each event carries report_platform as its last field although no
    // caller passed it.
    EXPECT_EQ(sdk->calls,
              (std::vector<std::string>{
                  "InitSdk",
                  "Track load {\"load_action\":\"load_start\",\"report_platform\":\"trelvox\"}",
                  "Track level {\"lv_id\":1,\"t\":1.5,\"report_platform\":\"trelvox\"}",
                  "Track ue {\"panel\":\"home\",\"report_platform\":\"trelvox\"}",
                  "Track ue {\"ue_action\":\"show\",\"n\":2,\"t\":0.25,\"report_platform\":\"trelvox\"}",
                  "ShowBanner",
                  "Login",
                  "RequestRemoteConfig",
              }));
    EXPECT_EQ(MySDKManager::PendingTrackCount(), 0u);

    // After start-up: sent at once; a null bag unchanged; a bag that already has the key is fixed.
    sdk->events.clear();
    // A null bag has no place for report_platform, so it goes out as null and not as a bag with
    // that single field.
    MySDKManager::Track("null", std::shared_ptr<KVItems>());
    // The key starts out first and with a wrong value, but is expected last with the right one.
    // Overwriting the value in place would keep it in front of "a" and fail the comparison.
    auto bag = std::make_shared<KVItems>(KVItems{{"report_platform", std::string("x")}, {"a", int32_t{1}}});
    MySDKManager::Track("dup", bag);
    // A lone string is taken as a key with an empty value.
    MySDKManager::Track("key", "only");
    // The in-place form, refilled: each event carries only its own fields.
    const std::string longText = "a text longer than the small-string room";
    // The first event has a long value and more fields than the second. If anything of it survived
    // the refill, "b" or the long text would turn up in the event "g".
    MySDKManager::Track("f", {{"a", longText}, {"report_platform", "x"}, {"b", 1}});
    MySDKManager::Track("g", {{"c", "d"}});
    EXPECT_EQ(sdk->events, (std::vector<std::string>{
                               "null null", "dup {\"a\":1,\"report_platform\":\"trelvox\"}",
                               "key {\"only\":\"\",\"report_platform\":\"trelvox\"}",
                               "f {\"a\":\"" + longText + "\",\"b\":1,\"report_platform\":\"trelvox\"}",
                               "g {\"c\":\"d\",\"report_platform\":\"trelvox\"}"}));
    EXPECT_TRUE(bag->ContainsKey("report_platform"));  // the caller's own bag was sent
}

// A failed init stops the sequence after InitSdk, with no banner, login or config request, and an
// event tracked later still joins the queue.
TEST_F(SdkManagerTest, FailedInitKeepsQueueing) {
    sdk->initSucceeds = false;
    MySDKManager::SDKInitialize();
    MySDKManager::Track("a", KVItems{});
    EXPECT_EQ(sdk->calls, (std::vector<std::string>{"InitSdk"}));
    EXPECT_EQ(MySDKManager::PendingTrackCount(), 1u);
}

TEST_F(SdkManagerTest, PlacementText) {
    // Asked before the two managers below exist, the text falls back to level 1 in normal mode.
    EXPECT_EQ(MySDKManager::GetAdSceneJsonString("skill_get"),
              "{\"scene\":\"skill_get\",\"lv_mode\":\"normal\",\"lv_id\":1}");
    engine::GameObject* g = engine::CreateGameObject("Managers");
    auto* lm = g->AddComponent<LevelManager>();
    auto* gsm = g->AddComponent<GameStateManager>();
    struct Case {
        int index;
        bool victory;
        int id;
    };
    // lv_id counts from one: index 4 while playing gives 5. At a victory the index counts as
    // already moved on and is used as it stands, so 5 gives 5, while 0 gives 1 and not 0.
    for (const Case c : {Case{4, false, 5}, Case{5, true, 5}, Case{0, true, 1}}) {
        lm->currentLevelIndex = c.index;
        gsm->SetGameState(c.victory ? GameStateManager::GameState::Victory
                                    : GameStateManager::GameState::Playing);
        EXPECT_EQ(MySDKManager::GetAdSceneJsonString("skill_get"),
                  "{\"scene\":\"skill_get\",\"lv_mode\":\"normal\",\"lv_id\":" + std::to_string(c.id) + "}");
    }
    // The interstitial writes the same text into kept room: a shorter one after a longer one.
    for (const char* scene : {"a_rather_long_interstitial_scene", "s"}) MySDKManager::ShowInters(scene);
    // The managers are still at index 0 and Victory from the last case, hence lv_id 1. Leftovers
    // of the long scene name would show up in the second text.
    EXPECT_EQ(
        Calls("ShowInters"),
        (std::vector<std::string>{
            "ShowInters {\"scene\":\"a_rather_long_interstitial_scene\",\"lv_mode\":\"normal\",\"lv_id\":1}",
            "ShowInters {\"scene\":\"s\",\"lv_mode\":\"normal\",\"lv_id\":1}"}));
}

TEST_F(SdkManagerTest, RewardedVideoPausesOnceAndResumesBeforeTheCallback) {
    MySDKManager::SDKInitialize();
    auto* slow = engine::CreateGameObject("Slow")->AddComponent<SlowMotionManager>();
    std::vector<std::pair<Zandro::Action, Zandro::Action>> pending;
    // The adapter parks both callbacks instead of calling them, so the test decides when each
    // video ends and in which order.
    sdk->videoOutcome = [&](Zandro::Action ok, Zandro::Action fail) { pending.emplace_back(ok, fail); };
    std::vector<std::string> log;
    MySDKManager::ShowVideo(
        "double_coins",
        [&] { log.push_back("ok1 paused=" + std::to_string(MySDKManager::IsGamePausedForAd())); },
        [&] { log.push_back("fail1"); }, true);
    EXPECT_TRUE(MySDKManager::IsGamePausedForAd());
    // The paused flag is set within the call, but the time scale is only expected to follow after
    // a frame.
    engine.RunFrames(1);
    EXPECT_EQ(engine::Time::TimeScale(), 0.f);
    MySDKManager::ShowVideo(
        "second", [&] { log.push_back("ok2"); }, [&] { log.push_back("fail2"); }, true);
    // Two entries mean that a video already showing does not keep the second request from the
    // adapter. The assertion also guards the indexing below.
    ASSERT_EQ(pending.size(), 2u);
    pending[1].second();  // the second's outcome does not resume
    EXPECT_TRUE(MySDKManager::IsGamePausedForAd());
    // The first video began the pause, so its outcome is the one that lifts it, even though the
    // second has finished earlier.
    pending[0].first();
    EXPECT_FALSE(MySDKManager::IsGamePausedForAd());
    engine.RunFrames(1);
    EXPECT_EQ(engine::Time::TimeScale(), 1.f);
    // "paused=0" inside ok1 shows that the game resumes before the reward callback runs.
    EXPECT_EQ(log, (std::vector<std::string>{"fail2", "ok1 paused=0"}));
    EXPECT_EQ(Toasts(), 1);  // "Ad incomplete!" for the second
    EXPECT_EQ(Zandro::ToastGUI::Instance()->TxtContent, "Ad incomplete!");
    EXPECT_EQ(Calls("ShowVideo")[0],
              "ShowVideo {\"scene\":\"double_coins\",\"lv_mode\":\"normal\",\"lv_id\":1}");
    (void)slow;
}

TEST_F(SdkManagerTest, VideoNotReadyThrowsOrBlocked) {
    MySDKManager::SDKInitialize();
    int failures = 0;
    sdk->videoReady = false;
    MySDKManager::ShowVideo(
        "a", nullptr, [&] { ++failures; }, false);
    EXPECT_EQ(Zandro::ToastGUI::Instance()->TxtContent, "Ad not ready!");
    sdk->videoReady = true;
    // The exception has to be caught inside ShowVideo and turned into the failure callback, or it
    // would escape into the test body.
    sdk->videoOutcome = [](Zandro::Action, Zandro::Action) { throw std::runtime_error("native"); };
    MySDKManager::ShowVideo(
        "b", nullptr, [&] { ++failures; }, false);
    EXPECT_EQ(Zandro::ToastGUI::Instance()->TxtContent, "Ad error!");
    EXPECT_EQ(failures, 2);

    // Suppressed: failure at once, no toast, nothing reaches the adapter.
    AdBlockManager* ab = AdBlockManager::Instance();
    ab->ApplyConfig("1;3;0;0");
    const int toasts = Toasts();
    // Applying the blocking config hides the banner of a started SDK, so the record is emptied
    // after it; otherwise the final empty check would find that call.
    sdk->calls.clear();
    MySDKManager::ShowVideo(
        "c", nullptr, [&] { ++failures; }, true);
    MySDKManager::ShowInters("c");
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(Toasts(), toasts);
    EXPECT_TRUE(sdk->calls.empty());
}

TEST_F(SdkManagerTest, BannerFollowsSuppression) {
    AdBlockManager* ab = AdBlockManager::Instance();
    MySDKManager::UpdateBannerVisibility();  // before start-up: nothing
    EXPECT_TRUE(sdk->calls.empty());
    MySDKManager::SDKInitialize();
    sdk->calls.clear();
    ab->ApplyConfig("1;3;0;0");  // blocked: the change event hides the banner
    ab->ApplyConfig("");         // lifted: shown again
    // Two banner calls in all, one of them a hide, and the last call a show: together these allow
    // only hide followed by show, with no repeats.
    EXPECT_EQ(Calls("ShowBanner").size() + Calls("HideBanner").size(), 2u);
    EXPECT_EQ(sdk->calls.back(), "ShowBanner");
    EXPECT_EQ(Calls("HideBanner").size(), 1u);
    MySDKManager::ShowInters("end");
    EXPECT_EQ(Calls("ShowInters").size(), 1u);
    MySDKManager::PhoneVibrate("60");
    MySDKManager::OpenReview();
    EXPECT_EQ(Calls("Vibrate"), (std::vector<std::string>{"Vibrate 60"}));
    EXPECT_EQ(Calls("OpenReview").size(), 1u);
}

// The game-state manager's own start-up with the shipped configuration (demo adapter).
TEST_F(SdkManagerTest, RunningGameReachesTheDemoAdapterInOrder) {
    // Passing nullptr removes the recording factory, so the facade goes back to choosing its own
    // adapter.
    Zandro::ZandroSdk::SetAdapterFactoryForTesting(nullptr);
    Zandro::ZandroSdk::LOG_MODE = true;  // the demo adapter's lines are verbose ones
    engine::LogCapture cap;
    engine::GameObject* g = engine::CreateGameObject("Managers");
    g->AddComponent<LevelManager>();
    g->AddComponent<GameStateManager>();
    EXPECT_TRUE(AdBlockManager::IsInitialized());
    // The two checks bracket the start-up: not done after 1.0 s, done by 2.0 s.
    engine.RunSeconds(1.0);
    EXPECT_FALSE(MySDKManager::IsSdkInitialized());
    engine.RunSeconds(1.0);  // start-up 1.5 s after the first frame
    ASSERT_TRUE(MySDKManager::IsSdkInitialized());
    // An error written to the log is itself reported as a game_error event, with the source file
    // and the message as fields.
    engine::Log::Error("[Gameplay] something broke");
    std::vector<std::string> tracks;
    for (const auto& e : cap.entries())
        if (e.message.find("[BaseSdk] Track  未实现！ eventName：") != std::string::npos)
            tracks.push_back(e.message);
    // Only a lower bound, since other events may come between; the first two and the last are the
    // ones looked at, and the bound makes those indexes valid.
    ASSERT_GE(tracks.size(), 3u);
    EXPECT_NE(tracks[0].find(
                  "eventName：load items：{\"load_action\":\"load_start\",\"report_platform\":\"trelvox\"}"),
              std::string::npos)
        << tracks[0];
    EXPECT_NE(tracks[1].find("eventName：load items：{\"load_action\":\"load_end\""), std::string::npos)
        << tracks[1];
    EXPECT_NE(tracks.back().find(
                  "eventName：game_error items：{\"file\":\"tests/game/Managers/sdk_manager_test.cpp\""),
              std::string::npos)
        << tracks.back();
    EXPECT_NE(tracks.back().find("\"error\":\"[Gameplay] something broke\""), std::string::npos);
    // These four look for presence only. The order among them is covered by the recorder test at
    // the top.
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA] [DEMO_SDK] InitSdk 直接成功"));
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA] [BaseSdk] ShowBanner  空实现！ bannerType：Bottom"));
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA] [DEMO_SDK] Login 直接成功"));
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA] [BaseSdk] RequestRemoteConfig  不支持！ 返回空"));
}

}  // namespace
