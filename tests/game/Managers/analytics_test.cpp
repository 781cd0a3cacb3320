/*
 * Checks the exact analytics events that the game managers send through the SDK. Boot saves some
 * progress, starts the real managers on a three-level order and waits for the SDK; each test then
 * clears the recorded events, triggers an action and compares what was recorded. Bags are mostly
 * compared as whole strings, so a change in key order fails as surely as a wrong value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/Managers/VerticalModeController.h"
#include "tests/game/Runtime/SdkTestSupport.h"

using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelInfo;
using Korvane::Managers::LevelManager;
using Korvane::Managers::LevelOrderConfig;
using Korvane::Managers::VerticalModeController;

namespace {

// The level analytics as the demo adapter records them, with the real managers after start-up.
class AnalyticsTest : public korvane_test::SdkTest {
protected:
    void Boot() {
        auto cfg = std::make_shared<LevelOrderConfig>();
        // The expected bags show the second name, LevelAnalytics2, as res_id "N_Analytics2".
        for (const char* n : {"LevelAnalytics1", "LevelAnalytics2", "LevelAnalytics3"})
            cfg->levelSequence.push_back(LevelInfo(n, "", false, 0));
        // Saved before the managers exist, so that they start from it. The index counts from zero:
        // 1 is the second level, reported as lv_id 2.
        engine::Preferences::SetInt(LevelManager::CURRENT_LEVEL_KEY, 1);
        engine::Preferences::SetInt(LevelManager::UNLOCKED_MAX_LEVEL_KEY, 2);
        engine::Preferences::Save();
        engine::GameObject* g = engine::CreateGameObject("Managers");
        // The object stays inactive until the level order is set and all three components are
        // attached, so none of them starts up half configured.
        g->SetActive(false);
        lm = g->AddComponent<LevelManager>();
        lm->levelOrderConfig = cfg;
        gsm = g->AddComponent<GameStateManager>();
        vmc = g->AddComponent<VerticalModeController>();
        g->SetActive(true);
        engine.RunSeconds(2.0);  // the SDK starts 1.5 s after the first frame
        ASSERT_TRUE(MySDKManager::IsSdkInitialized());
    }
    // Each recorded "level" event, its values in the order the bag holds them.
    std::vector<std::string> LevelEvents() const {
        // Entries have the form "name {json}". The prefix includes the space, so a longer event
        // name starting with "level" does not match, and cutting 6 characters leaves just the
        // JSON.
        std::vector<std::string> out;
        for (const auto& e : sdk->events)
            if (e.rfind("level ", 0) == 0) out.push_back(e.substr(6));
        return out;
    }

    // Null until Boot has run, so each test calls Boot first.
    LevelManager* lm = nullptr;
    GameStateManager* gsm = nullptr;
    VerticalModeController* vmc = nullptr;
};

}  // namespace

TEST_F(AnalyticsTest, EveryEventCarriesItsPropertiesInOrder) {
    Boot();
    // The start-up pair was held until the SDK started.
    ASSERT_GE(sdk->events.size(), 2u);
    EXPECT_EQ(sdk->events[0], "load {\"load_action\":\"load_start\",\"report_platform\":\"trelvox\"}");
    {
        // ordered_json keeps the keys as they were written, while plain json would sort them and
        // hide a change of order. The load time varies between runs, so only its type is checked.
        const auto end = nlohmann::ordered_json::parse(sdk->events[1].substr(5));
        std::vector<std::string> keys;
        for (const auto& [k, v] : end.items()) keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"load_action", "load_time_sec", "report_platform"}));
        EXPECT_EQ(end["load_action"], "load_end");
        EXPECT_TRUE(end["load_time_sec"].is_number());
    }

    // The rows share one boot and run in order, so each depends on the state left by those before
    // it. The retry row, for example, raises lv_num from 0 to 1, and the "home after a defeat" row
    // then expects 1. Insert or move rows with care. Progress is a whole percentage: 1 of 3 gives
    // 33.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;  // the recorded "level" bags
    };
    // The home screen's own "start" reports are pinned with the home screen (home_panel_test).
    const std::vector<Case> cases = {
        {"level end, won",
         [&] { gsm->TrackGameAction("win"); },
         {R"({"lv_status":"end_win","end_time_sec":0,"lv_num":0,"lv_id":2,"res_id":"N_Analytics2","lv_mode":"normal","report_platform":"trelvox"})"}},
        {"level end, lost",
         [&] { gsm->TrackGameAction("fail"); },
         {R"({"lv_status":"end_fail","end_time_sec":0,"lv_num":0,"lv_id":2,"res_id":"N_Analytics2","lv_mode":"normal","report_platform":"trelvox"})"}},
        {"enemy progress",
         [&] { gsm->ReportLevelProgress(1, 1, 3); },
         {R"({"lv_status":"lv_progress","lv_progress":33,"lv_mode":"normal","lv_id":2,"res_id":"N_Analytics2","lv_num":0,"report_platform":"trelvox"})"}},
        {"special progress",
         [&] { gsm->ReportSpecialLevelProgress(100); },
         {R"({"lv_status":"lv_progress","lv_progress":100,"lv_mode":"normal","lv_id":2,"res_id":"N_Analytics2","lv_num":0,"report_platform":"trelvox"})"}},
        {"retry",
         [&] { gsm->RestartGame(); },
         {R"({"lv_status":"fail_replay","lv_num":0,"res_id":"N_Analytics2","lv_id":2,"lv_mode":"normal","report_platform":"trelvox"})",
          R"({"lv_status":"start","lv_num":1,"res_id":"N_Analytics2","lv_id":2,"lv_mode":"normal","report_platform":"trelvox"})"}},
        {"home after a defeat",
         [&] { gsm->ReturnToHome(); },
         {R"({"lv_status":"fail_home","lv_num":1,"lv_id":2,"res_id":"N_Analytics2","lv_mode":"normal","report_platform":"trelvox"})"}},
        {"next level (the one before the current index without a recorded victory)",
         [&] { gsm->GoToNextLevel(); },
         {R"({"lv_status":"win_next_normal","lv_num":0,"lv_id":1,"res_id":"N_Analytics1","lv_mode":"normal","report_platform":"trelvox"})"}},
        {"vertical retry",
         [&] {
             // Vertical mode stays on for the next two rows as well; the last row leaves it. Its
             // bags use lv_id 0 and lv_mode "special" in place of the level's own values.
             vmc->EnterVerticalMode();
             gsm->RestartVerticalModeGame();
         },
         {R"({"lv_status":"fail_replay","lv_num":0,"lv_id":0,"res_id":"vertical_infinite","lv_mode":"special","report_platform":"trelvox"})",
          R"({"lv_status":"start","lv_num":1,"lv_id":0,"res_id":"vertical_infinite","lv_mode":"special","report_platform":"trelvox"})"}},
        {"vertical end, once per run",
         [&] {
             // The second call must record nothing, since the run restarted in the row before has
             // already reported its end.
             gsm->TrackVerticalModeEndIfNeeded();
             gsm->TrackVerticalModeEndIfNeeded();
         },
         {R"({"lv_status":"end_win","end_time_sec":0,"lv_num":1,"lv_id":0,"res_id":"vertical_infinite","lv_mode":"special","report_platform":"trelvox"})"}},
        {"no progress in the vertical run",
         [&] {
             // Both reports are made while vertical mode is still on, and must be dropped. Leaving
             // the mode first would let them through as normal level progress.
             gsm->ReportLevelProgress(1, 1, 3);
             gsm->ReportSpecialLevelProgress(50);
             vmc->ExitVerticalMode();
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what start-up and earlier rows recorded, so the comparison sees this action alone.
        sdk->events.clear();
        c.act();
        EXPECT_EQ(LevelEvents(), c.expected);
    }
}

TEST_F(AnalyticsTest, LevelTimerAndEndReportRounding) {
    Boot();
    // A quarter second is exact in binary, so the frame times add up without error and 12.5 is a
    // true tie for the rounding check.
    engine.SetFrameSeconds(0.25);  // whole stretches of exactly representable game time
    struct Case {
        double played;   // game seconds the timer runs
        double paused;   // then paused for this long (not counted)
        double resumed;  // then running again
        int reported;    // "end_time_sec": nearest whole second, a half to the even one
    };
    // 12.5 goes down to 12 and 13.5 up to 14, both to the even neighbour. The third row runs 1.0 +
    // 1.5 = 2.5 s and reports 2; counting its 5 s pause would make 7.5 and report 8.
    const std::vector<Case> cases = {
        {12.5, 0, 0, 12}, {13.5, 0, 0, 14}, {1.0, 5.0, 1.5, 2}, {0.25, 0, 0, 0}, {2.75, 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.played);
        // Resetting before the start keeps time from start-up or the previous row out of this one.
        gsm->ResetLevelTimeTracking();
        gsm->StartLevelTimeTracking();
        engine.RunSeconds(c.played);
        // The resumed time is used only in rows that have a pause; elsewhere it is ignored.
        if (c.paused > 0) {
            gsm->PauseLevelTimeTracking();
            engine.RunSeconds(c.paused);
            gsm->ResumeLevelTimeTracking();
            engine.RunSeconds(c.resumed);
        }
        // Cleared after the timed stretch, so the size check below counts the end report only.
        sdk->events.clear();
        gsm->TrackGameAction("win");
        const auto events = LevelEvents();
        ASSERT_EQ(events.size(), 1u);
        const auto bag = nlohmann::ordered_json::parse(events[0]);
        EXPECT_EQ(bag["end_time_sec"], c.reported);
        // The report reset the timer: the next one is 0.
        sdk->events.clear();
        // No game time passes between the two reports, so a timer that was not reset would give
        // the same seconds again, such as 12 in the first row.
        gsm->TrackGameAction("fail");
        ASSERT_EQ(LevelEvents().size(), 1u);
        EXPECT_EQ(nlohmann::ordered_json::parse(LevelEvents()[0])["end_time_sec"], 0);
    }
}
