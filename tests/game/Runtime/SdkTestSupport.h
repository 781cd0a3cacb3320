/*
 * Replaces the platform adapter with one that writes down what reaches it and answers as a test
 * has scripted. The fixture resets the static managers, installs a factory for this adapter and
 * keeps the record in its sdk member. Game code reaches the adapter through ZandroSdk, while the
 * test reads and scripts the same record from the other side. Scripted answers are looked up at
 * the moment of a call, so they can be changed between two calls.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/Resources.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/MySDKManager.h"
#include "game/Managers/SlowMotionManager.h"
#include "game/Managers/TrackPoint.h"
#include "game/Runtime/Sdk/AppConfig.h"
#include "game/Runtime/Sdk/DemoSdk.h"
#include "game/Runtime/Sdk/HttpApi.h"
#include "game/Runtime/Sdk/ZandroSdk.h"
#include "tests/game/GameTestSupport.h"

namespace korvane_test {

// The demo adapter with a record of what reached it and scriptable answers.
class RecordingSdk : public Zandro::DemoSdk {
public:
    // Held through a shared pointer apart from the adapter, because ZandroSdk owns the adapter and
    // may drop or recreate it while the test still needs the record.
    struct Shared {
        std::vector<std::string> calls;   // "Track level {...}", "Vibrate 60", "ShowBanner", ...
        std::vector<std::string> events;  // "name {json}" of Track only
        std::vector<std::string> userProperties;
        bool videoReady = true;
        bool interReady = true;
        bool initSucceeds = true;
        std::function<void(Zandro::Action, Zandro::Action)> videoOutcome;        // default: success at once
        std::function<void(Zandro::Callback<const std::string&>)> remoteConfig;  // default: never replies
        int createCount = 0;
    };
    explicit RecordingSdk(std::shared_ptr<Shared> s) : s_(std::move(s)) {}

    void InitSdk(Zandro::Action success, Zandro::Action fail) override {
        s_->calls.push_back("InitSdk");
        // The answer comes before InitSdk returns, so the caller's callback runs inside its own
        // call. Null callbacks are accepted.
        if (s_->initSucceeds) {
            if (success) success();
        } else if (fail) {
            fail();
        }
    }
    // Login has no scripted failure; its second callback is ignored.
    void Login(Zandro::Action success, Zandro::Action) override {
        s_->calls.push_back("Login");
        if (success) success();
    }
    // An event goes into both lists, the second time with a prefix. Tracking "level" without items
    // gives "level null" in events and "Track level null" in calls.
    void Track(const std::string& name, const Zandro::KVItems* items, Zandro::EventLevel) override {
        const std::string e = name + " " + (items ? items->ToJson() : std::string("null"));
        s_->events.push_back(e);
        s_->calls.push_back("Track " + e);
    }
    // These go to a list of their own and do not appear in calls.
    void TrackUserProperty(const Zandro::KVItems* items) override {
        s_->userProperties.push_back(items ? items->ToJson() : "null");
    }
    void PhoneVibrate(const std::string& type) override { s_->calls.push_back("Vibrate " + type); }
    void ShowBanner(Zandro::BannerType) override { s_->calls.push_back("ShowBanner"); }
    void HideBanner() override { s_->calls.push_back("HideBanner"); }
    bool HasVideo() override { return s_->videoReady; }
    bool HasInters() override { return s_->interReady; }
    void ShowVideo(const std::string& scene, Zandro::Action success, Zandro::Action fail) override {
        // Recorded before the outcome runs, so a callback that looks at calls already finds this
        // one. A scripted outcome takes over both callbacks and may keep them for later.
        s_->calls.push_back("ShowVideo " + scene);
        if (s_->videoOutcome)
            s_->videoOutcome(std::move(success), std::move(fail));
        else if (success)
            success();
    }
    // The completion callback is dropped, so code that waits for the interstitial to close hears
    // nothing.
    void ShowInters(const std::string& scene, Zandro::Action) override {
        s_->calls.push_back("ShowInters " + scene);
    }
    void RequestRemoteConfig(Zandro::Callback<const std::string&> complete) override {
        s_->calls.push_back("RequestRemoteConfig");
        if (s_->remoteConfig) s_->remoteConfig(std::move(complete));
    }
    void OpenReview() override { s_->calls.push_back("OpenReview"); }

protected:
    // Counts the adapters made, which shows whether the platform layer was built again.
    void OnCreate() override { ++s_->createCount; }

private:
    std::shared_ptr<Shared> s_;
};

// A running engine with a fresh store, fresh platform-layer state and a recording adapter.
class SdkTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The root is global, so the old value is kept here and put back in TearDown.
        previousRoot_ = engine::Resources::Root();
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");  // the shipped configuration
        // Drops any existing adapter before the factory is set, so the next use of ZandroSdk has
        // to build a recording one.
        ResetLayer();
        sdk = std::make_shared<RecordingSdk::Shared>();
        // The factory captures this copy and not the fixture, so an adapter made from it keeps the
        // record alive by itself.
        auto shared = sdk;
        Zandro::ZandroSdk::SetAdapterFactoryForTesting(
            [shared] { return std::make_unique<RecordingSdk>(shared); });
    }
    void TearDown() override {
        // The recording adapter is released first and its factory removed after that, leaving
        // nothing of it for the next test.
        ResetLayer();
        Zandro::ZandroSdk::SetAdapterFactoryForTesting(nullptr);
        engine::Resources::SetRoot(previousRoot_);
        GameTest::TearDown();
    }
    // Run at both ends of a test, so state left by a different fixture does not get in and none of
    // this one's gets out. A new static manager in this layer needs its reset added here.
    static void ResetLayer() {
        MySDKManager::ResetForTesting();
        Zandro::ZandroSdk::SetInstanceNull();
        Zandro::ZandroSdk::LOG_MODE = false;
        Zandro::ZandroSdk::UserPropertyIsEnable = true;
        Zandro::AppConfig::SetChannelOverride(std::nullopt);
        Zandro::HttpApi::ResetForTesting();
        TrackPoint::ResetForTesting();
        AdBlockManager::ResetForTesting();
        AdBlockManager::SetClockForTesting(nullptr);
        Korvane::Managers::GameStateManager::ResetForTesting();
        Korvane::Managers::LevelManager::ResetForTesting();
        Korvane::Managers::SlowMotionManager::ResetForTesting();
    }
    // The record shared with the adapter; a new one per test, so calls and scripts start out
    // empty.
    std::shared_ptr<RecordingSdk::Shared> sdk;

private:
    std::string previousRoot_;
};

}  // namespace korvane_test
