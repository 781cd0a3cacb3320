/*
 * Checks how errors turn into game_error events, whether they come from the engine log through the
 * registered listener or straight through ReportJsError. An error gets a location from its stack
 * text, counts against a limit per time window, and leaves a marker in Preferences that keeps it
 * from being sent again under the same version. One reported before SDKInitialize waits in a
 * queue. The tests read what arrived in sdk->events and imitate a restart with ResetLayer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"
#include "tests/game/Runtime/SdkTestSupport.h"

using engine::Preferences;

namespace {

class ErrorReportTest : public korvane_test::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        // The version is part of the marker keys and is read when the listener is registered, so
        // it has to be set first.
        engine::Application::SetVersion("1.0.0");
        MySDKManager::RegisterErrorListener();
    }
    void TearDown() override {
        engine::Application::SetVersion("1.0.0");
        SdkTest::TearDown();
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match at the start only, so an event that merely
        // mentions game_error is left out.
        for (const auto& e : sdk->events)
            if (e.rfind("game_error ", 0) == 0) out.push_back(e);
        return out;
    }
    // Drops the events that start-up itself produces but keeps every game_error, so errors sent in
    // an earlier run of the same test stay in the count.
    void Start() {
        MySDKManager::SDKInitialize();
        sdk->events.erase(std::remove_if(sdk->events.begin(), sdk->events.end(),
                                         [](const std::string& e) { return e.rfind("game_error ", 0) != 0; }),
                          sdk->events.end());
    }
    engine::LogCapture quiet;
};

TEST_F(ErrorReportTest, FingerprintFromTheStackText) {
    struct Case {
        const char* message;
        const char* stack;
        const char* file;
        const char* line;
    };
    const Case cases[] = {
        {"boom", "Foo.Bar () (at Assets/Game/Foo:42)", "Assets/Game/Foo", "42"},
        {"boom", "Foo.Bar () (at <0123abcd>:0)", "Foo.Bar", "0"},
        {"[LevelLoader] missing asset", "", "LevelLoader", "0"},
        {"plain", "", "unknown", "0"},
        {"x", "void Run() (at game/Managers/A.cpp:17)\nvoid Other() (at b.cpp:3)\n", "game/Managers/A.cpp",
         "17"},
        {"x", "Foo.Bar () (at <0123abcd>:0)\nBaz.Q () (at src/q.cpp:9)", "src/q.cpp", "9"},
        {"x", "(at nothing", "unknown", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stack);
        auto [file, line] = MySDKManager::ErrorLocation(c.message, c.stack);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(line, c.line);
    }
    // The hash ends up in a stored key, so equal text has to give an equal result.
    EXPECT_EQ(MySDKManager::StableHash("boom"), MySDKManager::StableHash("boom"));
    EXPECT_NE(MySDKManager::StableHash("boom"), MySDKManager::StableHash("boom!"));
}

TEST_F(ErrorReportTest, EngineErrorsBecomeOneEventEach) {
    Start();
    for (int i = 0; i < 2; ++i)
        engine::Log::Error("[LevelLoader] missing asset");  // same place and text: once
    engine::Log::Warning("only a warning");
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"error\":\"[LevelLoader] missing asset\""), std::string::npos);
    // The place of the Log::Error call is known here, so it takes precedence over the
    // [LevelLoader] tag in the message.
    EXPECT_NE(errors[0].find("\"file\":\"tests/game/Managers/error_report_test.cpp\""), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find("\"report_platform\":\"trelvox\"}"), std::string::npos);

    MySDKManager::ReportJsError("[Tag] no stack", "", "Error");
    EXPECT_NE(Errors().back().find(
                  "\"file\":\"Tag\",\"line\":\"0\",\"error\":\"[Tag] no stack\",\"err_msg\":\"Error\""),
              std::string::npos);
    EXPECT_NE(Errors().back().find("\"err_msg\":\"Error\""), std::string::npos);
}

TEST_F(ErrorReportTest, RateWindowCountsIgnoredOnes) {
    Start();
    engine::Log::Error("EGL_BAD_SURFACE once");  // ignored but uses one of the ten
    for (int i = 0; i < 11; ++i) engine::Log::Error("distinct " + std::to_string(i));
    // The ignored error and distinct 0 to 8 fill the window of ten, so 9 events go out and
    // distinct 9 and 10 are dropped.
    EXPECT_EQ(Errors().size(), 9u);
    engine.RunSeconds(6);  // a new window
    engine::Log::Error("after the window");
    // One more than before: the two dropped errors are not sent late when the new window opens.
    EXPECT_EQ(Errors().size(), 10u);
    EXPECT_NE(Errors().back().find("after the window"), std::string::npos);
}

TEST_F(ErrorReportTest, StoredMarkerSurvivesARestartUntilTheVersionChanges) {
    Start();
    MySDKManager::ReportJsError("boom", "Foo.Bar () (at a.cpp:1)", "Error");
    EXPECT_EQ(Errors().size(), 1u);

    // A new run of the same version: not sent again.
    ResetLayer();
    Reopen();
    MySDKManager::RegisterErrorListener();
    Start();
    MySDKManager::ReportJsError("boom", "Foo.Bar () (at a.cpp:1)", "Error");
    // Still the event of the first run. The marker outlived the restart, so this report added
    // nothing.
    EXPECT_EQ(Errors().size(), 1u);

    // A new version: sent again under a new key.
    ResetLayer();
    engine::Application::SetVersion("1.0.1");
    MySDKManager::RegisterErrorListener();
    EXPECT_EQ(Preferences::GetString(MySDKManager::LAST_ERROR_CLEANUP_VERSION_KEY), "1.0.1");
    Start();
    MySDKManager::ReportJsError("boom", "Foo.Bar () (at a.cpp:1)", "Error");
    EXPECT_EQ(Errors().size(), 2u);
    // The key is made of version, file, line and message hash, which is why a new version makes a
    // known error count as new.
    EXPECT_TRUE(Preferences::HasKey("JsErr_1.0.1_a.cpp_1_" + MySDKManager::StableHash("boom")));
}

TEST_F(ErrorReportTest, AnErrorBeforeStartUpIsQueuedNotLost) {
    MySDKManager::ReportJsError("early", "F () (at e.cpp:5)", "Error");
    const std::string key = "JsErr_1.0.0_e.cpp_5_" + MySDKManager::StableHash("early");
    EXPECT_FALSE(Preferences::HasKey(key));  // not handed over yet
    EXPECT_TRUE(Errors().empty());
    MySDKManager::SDKInitialize();
    ASSERT_EQ(Errors().size(), 1u);
    // The marker is written at the hand-over, not at the report; otherwise an error still queued
    // when a run ends would count as sent.
    EXPECT_TRUE(Preferences::HasKey(key));
}

}  // namespace
