/*
 * Feeds remote configuration texts to the tracking object and checks both what it applies and what
 * it reports. SetUp builds five levels and logs in, which sends the first request; Reply then
 * plays the server's answer. Good values reach the level manager, the ad blocking and the stored
 * data, and go out as one JSON user property. Failed or missing answers are retried up to three
 * tries and change nothing. Reports are compared as exact text, so the order of their keys
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Managers/LevelOrderConfig.h"
#include "tests/game/Runtime/SdkTestSupport.h"

using Korvane::Managers::LevelInfo;
using Korvane::Managers::LevelManager;
using Korvane::Managers::LevelOrderConfig;

namespace {

class RemoteConfigTest : public korvane_test::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        auto cfg = std::make_shared<LevelOrderConfig>();
        for (int i = 1; i <= 5; ++i)
            cfg->levelSequence.push_back(LevelInfo("Level" + std::to_string(i), "", false, 0));
        engine::GameObject* g = engine::CreateGameObject("LevelManager");
        g->SetActive(false);
        lm = g->AddComponent<LevelManager>();
        lm->levelOrderConfig = cfg;
        g->SetActive(true);
        MySDKManager::SDKInitialize();  // login leads to the first request
        // Drops what the login itself reported, so the list holds only what follows from a
        // configuration reply.
        sdk->userProperties.clear();
    }
    // Answers the pending request with `text`.
    void Reply(const std::string& text) { TrackPoint::Instance()->OnRemoteConfig(text); }
    std::vector<std::string> Order() const {
        std::vector<std::string> names;
        for (int i = 0; i < lm->TotalLevels(); ++i) names.push_back(lm->GetLevelPrefabName(i));
        return names;
    }
    LevelManager* lm = nullptr;
};

TEST_F(RemoteConfigTest, EveryKeyIsReportedAndApplied) {
    // Both order forms are sent and the newer one wins: "N_3" puts "Level3" first, where the older
    // list would have kept "Level1". The older form and the unknown key don't show up in the
    // report.
    Reply(
        "{\"inter_delay\":\"3000\",\"game_sort\":{\"level_order\":[1,2,3]},"
        "\"new_game_sort\":{\"level_order_v2\":[\"N_3\",\"h_1\",\"2\"]},\"special_control\":7,"
        "\"review_control\":\"3;5;8\",\"start_pingbi\":\"1;3;0;0;9\",\"unknown\":1}");
    // Values sent as quoted numbers are reported as numbers, while the order object is reported as
    // escaped text inside a string. The suppression text goes out whole and then as its first four
    // pieces; the fifth, 9, appears only in the whole.
    EXPECT_EQ(
        sdk->userProperties,
        (std::vector<std::string>{"{\"load_remote_config\":1,\"inter_delay\":3000,\"special_control\":7,"
                                  "\"review_control\":\"3;5;8\",\"new_game_sort\":"
                                  "\"{\\\"level_order_v2\\\":[\\\"N_3\\\",\\\"h_1\\\",\\\"2\\\"]}\","
                                  "\"start_pingbi\":\"1;3;0;0;9\",\"start_pingbi_level_enable\":\"1\","
                                  "\"start_pingbi_level_count\":\"3\",\"start_pingbi_time_enable\":\"0\","
                                  "\"start_pingbi_time_minutes\":\"0\"}"}));
    EXPECT_EQ(TrackPoint::firebaseData->inter_delay, 3000);
    EXPECT_EQ(Order()[0], "Level3");
    EXPECT_EQ(lm->GetLevelCloudName(0), "N_3");
    EXPECT_EQ(lm->VerticalModeUnlockLevel(), 7);
    EXPECT_EQ(lm->ReviewPanelShowLevel(), 3);
    EXPECT_EQ(lm->reviewPanelInterval, 5);
    // The time pieces are both 0, so the block comes from the level pieces: switched on, with a
    // count of 3.
    EXPECT_TRUE(AdBlockManager::Instance()->IsAdBlocked());
    // 2 means that asking is over, after a success as well as after the last failed try; 1 means
    // that another try is still to come.
    EXPECT_EQ(TrackPoint::Instance()->firebaseNum, 2);
    TrackPoint::Instance()->GetFireBase();  // finished: nothing more is asked
    int requests = 0;
    // The comparison adds 1 for a match and 0 otherwise, which leaves only the request made at
    // login.
    for (const auto& c : sdk->calls) requests += c == "RequestRemoteConfig";
    EXPECT_EQ(requests, 1);
}

TEST_F(RemoteConfigTest, OlderOrderFormAndNeutralValues) {
    // A plain number n names "Level" plus n. There is no level for 0, so it is left out of the
    // order although the report repeats it. The 0 for the vertical unlock is likewise reported but
    // not applied, and two suppression pieces are too few to be listed singly.
    Reply("{\"game_sort\":{\"level_order\":[3,0,1]},\"special_control\":0,\"start_pingbi\":\"1;3\"}");
    EXPECT_EQ(
        sdk->userProperties,
        (std::vector<std::string>{"{\"load_remote_config\":1,\"inter_delay\":0,\"special_control\":0,"
                                  "\"review_control\":\"\",\"game_sort\":\"{\\\"level_order\\\":[3,0,1]}\","
                                  "\"start_pingbi\":\"1;3\"}"}));
    EXPECT_EQ(Order()[0], "Level3");
    EXPECT_EQ(Order()[1], "Level1");
    EXPECT_EQ(lm->VerticalModeUnlockLevel(), 10);  // unchanged
}

TEST_F(RemoteConfigTest, SuppressionPiecesAreReportedFromFour) {
    struct Case {
        const char* pingbi;
        const char* pieces;  // the four reported pieces after "start_pingbi", or "" for none
    };
    // Empty pieces count: "1;2;3;" splits into four, the last one empty, and is reported, while
    // "1;2;3" has three and isn't. With more than four, the rest is left out of the single pieces.
    const Case cases[] = {
        {"1;2;3", ""},
        {"1;2;3;",
         R"(,"start_pingbi_level_enable":"1","start_pingbi_level_count":"2","start_pingbi_time_enable":"3","start_pingbi_time_minutes":"")"},
        {";;;",
         R"(,"start_pingbi_level_enable":"","start_pingbi_level_count":"","start_pingbi_time_enable":"","start_pingbi_time_minutes":"")"},
        {"1;;30;45;x;",
         R"(,"start_pingbi_level_enable":"1","start_pingbi_level_count":"","start_pingbi_time_enable":"30","start_pingbi_time_minutes":"45")"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pingbi);
        sdk->userProperties.clear();
        Reply(std::string("{\"start_pingbi\":\"") + c.pingbi + "\"}");
        ASSERT_EQ(sdk->userProperties.size(), 1u);
        // A control value missing from the reply is reported as -1, which keeps it apart from a 0
        // that was really sent.
        EXPECT_EQ(
            sdk->userProperties[0],
            std::string(
                R"({"load_remote_config":1,"inter_delay":0,"special_control":-1,"review_control":"","start_pingbi":")") +
                c.pingbi + "\"" + c.pieces + "}");
    }
}

TEST_F(RemoteConfigTest, EmptyNewOrderChangesNothing) {
    const auto before = Order();
    Reply("{\"new_game_sort\":{\"level_order_v2\":[]}}");
    EXPECT_EQ(Order(), before);
    // The older key's name is contained in the newer one, so this one search shows that neither
    // was reported.
    EXPECT_EQ(sdk->userProperties[0].find("game_sort"), std::string::npos);
}

TEST_F(RemoteConfigTest, ThreeFailedTriesThreeSecondsApart) {
    // No reply at all: 8 s time-out, 3 s pause, three tries, then "load_remote_config" = 0.
    engine.RunSeconds(8.1);
    EXPECT_EQ(TrackPoint::Instance()->notGetFirebase, 1);
    EXPECT_EQ(TrackPoint::Instance()->firebaseNum, 1);
    // The second try starts at 11 s and times out at 19 s, the third runs from 22 s to 30 s. 8.1 +
    // 23 = 31.1 s is just past that, and the failure is reported only once, at the end.
    engine.RunSeconds(23);
    EXPECT_EQ(TrackPoint::Instance()->notGetFirebase, 3);
    EXPECT_EQ(TrackPoint::Instance()->firebaseNum, 2);
    EXPECT_EQ(sdk->userProperties, (std::vector<std::string>{"{\"load_remote_config\":0}"}));
    int requests = 0;
    for (const auto& c : sdk->calls) requests += c == "RequestRemoteConfig";
    EXPECT_EQ(requests, 3);
}

TEST_F(RemoteConfigTest, HostileRepliesApplyNothing) {
    // Covers broken JSON, a wrong type at the top or inside a key, text that is only partly a
    // number, a number beyond the range of a double and very deep nesting. "null" is valid JSON
    // without any data: it fails as well, but without the parse warning.
    const std::vector<std::string> replies = {
        "{",
        "[1,2]",
        "\"text\"",
        "{\"inter_delay\":\"12abc\"}",
        "{\"special_control\":{\"x\":1}}",
        "{\"game_sort\":{\"level_order\":[\"a\"]}}",
        "{\"game_sort\":[1]}",
        "{\"new_game_sort\":{\"level_order_v2\":[1,{}]}}",
        "{\"start_pingbi\":[\"1;3;1;5\"]}",
        "{\"inter_delay\":1e400}",
        std::string(50000, '{'),
        "null",
    };
    const auto order = Order();
    for (size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(replies[i].substr(0, 40));
        // A new tracking object for each reply starts its failure count at zero; otherwise the
        // expected 1 would hold only for the first.
        TrackPoint::ResetForTesting();
        engine::LogCapture cap;
        auto* tp = TrackPoint::Instance();
        // Set by hand so that the reply arrives as the answer to a pending request.
        tp->isRequesting = true;
        tp->OnRemoteConfig(replies[i]);
        EXPECT_EQ(tp->notGetFirebase, 1);
        EXPECT_EQ(tp->firebaseNum, 1);  // retried later
        if (replies[i] != "null") {
            EXPECT_TRUE(cap.Contains(engine::LogType::Warning, "[TrackPoint] 云控JSON解析异常: ZJson"));
        }
        EXPECT_TRUE(sdk->userProperties.empty());
        EXPECT_EQ(Order(), order);
        EXPECT_FALSE(AdBlockManager::Instance()->IsAdBlocked());
        // Either no data object exists yet or it still has its default delay; both mean that
        // nothing was taken over.
        EXPECT_TRUE(!TrackPoint::firebaseData || TrackPoint::firebaseData->inter_delay == 0);
        engine::DestroyImmediate(tp->gameObject());
    }
}

TEST(LevelOrderV2Test, Names) {
    // The prefix may be in either case and may lack its underscore. h gives a horizontal level; n,
    // c, r or no letter gives a plain one. Digits are copied as text, so "r_05" keeps its zero.
    // Spaces around a name are cut and an empty name is dropped, which turns eleven inputs into
    // ten. Names with another prefix or without digits pass unchanged.
    const std::vector<std::string> source = {"h_12", "H7",     "N7", "c_3", "r_05", "15",
                                             " 8 ",  "Boss_A", "",   "H_",  "X_1"};
    std::vector<std::string> out;
    TrackPoint::ParseLevelOrderV2(source, out);
    EXPECT_EQ(out, (std::vector<std::string>{"Level_Horizontal_12", "Level_Horizontal_7", "Level7", "Level3",
                                             "Level05", "Level15", "Level8", "Boss_A", "H_", "X_1"}));
    std::vector<std::string> huge;
    // The digits are never turned into an integer, so their number can't overflow: the five
    // letters of "Level" plus 200000 digits.
    TrackPoint::ParseLevelOrderV2({std::string(200000, '7')}, huge);
    EXPECT_EQ(huge[0].size(), 200005u);
}

}  // namespace
