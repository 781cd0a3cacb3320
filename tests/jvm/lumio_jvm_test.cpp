// The native bridge against a real Java VM and the Java stand-in of the native SDK. Each test
// runs in its own process (ctest), so each has one VM.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Process.h"
#include "engine/platform/Screen.h"
#include "game/Autoplay/AutoPlayer.h"
#include "game/Lib/LumioSdk/AndroidVessaPlayerInstance.h"
#include "game/Lib/LumioSdk/LumioSdk.h"
#include "game/Lib/LumioSdk/LumioSdkJava.h"
#include "game/Lib/LumioSdk/PlayAssetDeliveryPaths.h"
#include "game/Managers/CoinManager.h"
#include "game/Panels/RewardSliderSystem.h"
#include "game/Panels/VictoryPanel.h"
#include "tests/game/Runtime/SdkTestSupport.h"
#include "tests/jvm/StandIn.h"

using namespace Zandro;
using Korvane::Managers::SlowMotionManager;
using korvane_test::StandIn;

namespace {

// The shipped channel's facade over the real adapter and the stand-in.
class JvmTest : public korvane_test::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        ZandroSdk::SetAdapterFactoryForTesting(nullptr);
        AppConfig::SetChannelOverride(AppChannel::LumioSdk);
        StandIn::Reset();
        engine::jni::JavaMessages::Clear();
        // Without this the query wrappers answer their defaults and do not reach Java.
        LumioSdkJava::SetIsAndroidPlayer(true);
        PlayAssetDeliveryPaths::ResetForTesting();
        LumioSdk::RewardedTimeoutSeconds = 90.0;
        engine::Screen::SetSize(540, 960);
    }
    LumioSdk* Adapter() {
        auto* a = dynamic_cast<LumioSdk*>(ZandroSdk::Instance()->Adapter());
        EXPECT_NE(a, nullptr);
        return a;
    }
    template <typename P>
    bool Pump(P&& pred, double seconds = 5.0) {
        return StandIn::PumpUntil(engine, std::forward<P>(pred), seconds);
    }
    // Lets every answer the stand-in has scheduled arrive and be delivered.
    void Settle() {
        // The LL suffix picks the jlong overload that the J signature needs; a plain 2000 would be
        // passed as a jint. After the drain the messages still wait in a queue, so the frames
        // below hand them over on this thread.
        StandIn::Call("drain", "(J)V", 2000LL);
        for (int i = 0; i < 3; ++i) engine.Frame(engine.FrameSeconds());
    }
};

TEST_F(JvmTest, EveryWrapperReachesTheEntryClassWithItsArgumentsAndNullReplacements) {
    using J = LumioSdkJava;
    const std::nullopt_t null = std::nullopt;
    struct Row {
        std::function<void()> call;
        std::string line;
    };
    // Some rows test the values as well as the call. 1 << 40 is 1099511627776, which only survives
    // if the score stays 64 bits wide. The last row's emoji lies outside the basic plane, where
    // JNI's modified UTF-8 differs from standard UTF-8, so it tests the conversion in both
    // directions.
    const std::vector<Row> rows = {
        {[] { J::SetCallbackTarget("Obj", "Method"); }, "setCallbackTarget(Obj,Method)"},
        {[] { J::NotifyGameReady(); }, "notifyGameReady()"},
        {[] { J::RequestGaid(); }, "requestGaid()"},
        {[&] { J::ShowBanner(null); }, "showBanner(bottom)"},
        {[] { J::ShowBanner("top"); }, "showBanner(top)"},
        {[] { J::HideBanner(); }, "hideBanner()"},
        {[&] { EXPECT_TRUE(J::IsAdReady(null)); }, "isAdReady()"},
        {[] { EXPECT_TRUE(J::IsCanShow("interstitial")); }, "isCanShow(interstitial)"},
        {[&] { J::ShowInterstitial(null, null); }, "showInterstitial(,{})"},
        {[] { J::ShowRewarded("s", "{\"a\":1}"); }, "showRewarded(s,{\"a\":1})"},
        {[&] { J::ShowNativeAd("n", null); }, "showNativeAd(n,{})"},
        {[] { J::HideNativeAd(); }, "hideNativeAd()"},
        {[&] { J::ShowNativePatchAd(null, null); }, "showNativePatchAd(,{})"},
        {[] { J::HideNativePatchAd(); }, "hideNativePatchAd()"},
        {[] { EXPECT_EQ(J::GetDisplayMetrics(), ""); }, "getDisplayMetrics()"},
        {[&] { J::ReportEvent(null, null); }, "reportEvent(,{})"},
        {[&] { J::SetUserProperty(null, null); }, "setUserProperty(,)"},
        {[] { J::FetchRemoteConfig(); }, "fetchRemoteConfig()"},
        {[] { EXPECT_EQ(J::GetAllRemoteConfig(), "{}"); }, "getAllRemoteConfig()"},
        {[] { EXPECT_EQ(J::GetRemoteConfig("k", "def"), "def"); }, "getRemoteConfig(k,def)"},
        {[&] { EXPECT_EQ(J::GetRemoteConfig(null, null), ""); }, "getRemoteConfig(,)"},
        {[] { J::RequestAttributionInfo(); }, "requestAttributionInfo()"},
        {[] { J::ShowPrivacyOptions(); }, "showPrivacyOptions()"},
        {[] { EXPECT_FALSE(J::IsPrivacyOptionsRequired()); }, "isPrivacyOptionsRequired()"},
        {[] { J::GetCurrentPlayer(); }, "getCurrentPlayer()"},
        {[] { EXPECT_TRUE(J::IsPlayGamesSignedIn()); }, "isPlayGamesSignedIn()"},
        {[] { EXPECT_EQ(J::GetPlayGamesSignInState(), "SIGNED_IN"); }, "getPlayGamesSignInState()"},
        {[] { EXPECT_EQ(J::GetPlayGamesSignInInfo(), "{\"state\":\"SIGNED_IN\"}"); },
         "getPlayGamesSignInInfo()"},
        {[] { J::ShowAchievementsUi(); }, "showAchievementsUI()"},
        {[] { J::SubmitScore("lb", int64_t{1} << 40); }, "submitScore(lb,1099511627776)"},
        {[&] { J::SubmitScore(null, -1); }, "submitScore(,-1)"},
        {[&] { J::FetchAssetPack(null); }, "fetchAssetPack()"},
        {[] { EXPECT_EQ(J::GetAssetPackPath("pad_x"), ""); }, "getAssetPackPath(pad_x)"},
        {[] { EXPECT_EQ(J::GetAssetPackStatus("pad_x"), 8); }, "getAssetPackStatus(pad_x)"},
        {[&] { J::CancelAssetPack(null); }, "cancelAssetPack()"},
        {[] { EXPECT_NE(J::GetDeviceInfo().find("\"gamePackage\""), std::string::npos); }, "getDeviceInfo()"},
        {[] { EXPECT_TRUE(J::IsInternetAvailable()); }, "isInternetAvailable()"},
        {[&] { J::TriggerHapticPreset(null); }, "triggerHapticPreset()"},
        {[] { J::VibrateHapticCustom(60, 200); }, "vibrateHapticCustom(60,200)"},
        {[] { J::RequestInAppReview(); }, "requestInAppReview()"},
        {[&] { J::OpenPlayStore(null); }, "openPlayStore()"},
        {[] { J::ReportEvent("名字😀", "{\"k\":\"é\"}"); }, "reportEvent(名字😀,{\"k\":\"é\"})"},
    };
    engine::LogCapture cap;
    // Read before the loop and compared after it, so a lookup made during any row shows up.
    const size_t lookups = J::MethodLookupsOnCall();
    for (const Row& r : rows) {
        // Clearing per row lets the comparison ask for the whole record, which also catches an
        // extra call.
        StandIn::ClearCalls();
        r.call();
        EXPECT_EQ(StandIn::Calls(), r.line);
    }
    EXPECT_EQ(cap.Count(engine::LogType::Error), 0u);
    // Each wrapper's method id was ready before its first call (its lookup allocates in the VM).
    EXPECT_EQ(J::MethodLookupsOnCall(), lookups);
}

// Three methods are told to throw and a fourth does not exist. Each wrapper has to take the
// exception from the VM, log one error and return its default, since a pending exception would
// spoil the next JNI call.
TEST_F(JvmTest, JavaExceptionsAreCaughtLoggedAndAnswerTheDefault) {
    StandIn::FailOn("fetchRemoteConfig", "boom");
    StandIn::FailOn("isAdReady", "no ads");
    StandIn::FailOn("getDeviceInfo", "gone");
    engine::LogCapture cap;
    LumioSdkJava::FetchRemoteConfig();
    EXPECT_FALSE(LumioSdkJava::IsAdReady("rewarded"));
    EXPECT_EQ(LumioSdkJava::GetDeviceInfo(), "");
    EXPECT_FALSE(LumioSdkJava::CallStatic("noSuchMethod"));
    EXPECT_TRUE(
        cap.Contains(engine::LogType::Error,
                     "[LumioSdkJava] fetchRemoteConfig failed: java.lang.IllegalStateException: boom"));
    EXPECT_TRUE(cap.Contains(engine::LogType::Error,
                             "[LumioSdkJava] isAdReady failed: java.lang.IllegalStateException: no ads"));
    EXPECT_TRUE(cap.Contains(engine::LogType::Error,
                             "[LumioSdkJava] noSuchMethod failed: java.lang.NoSuchMethodError"));
    // One error per failing call, the three scripted ones and the absent method; getDeviceInfo's
    // log line is covered by this count alone.
    EXPECT_EQ(cap.Count(engine::LogType::Error), 4u);
    // The VM is usable afterwards: nothing is left pending.
    EXPECT_TRUE(LumioSdkJava::IsCanShow("interstitial"));
}

TEST_F(JvmTest, WithoutTheAndroidPlayerQueriesAnswerDefaultsAndVoidCallsStillGo) {
    LumioSdkJava::SetIsAndroidPlayer(false);
    EXPECT_FALSE(LumioSdkJava::IsAdReady("rewarded"));
    EXPECT_EQ(LumioSdkJava::GetAllRemoteConfig(), "");
    EXPECT_EQ(LumioSdkJava::GetAssetPackStatus("pad_x"), 0);
    LumioSdkJava::HideBanner();
    EXPECT_EQ(StandIn::Calls(), "hideBanner()");
}

TEST_F(JvmTest, EventsFromAJavaThreadArriveOnTheMainThreadInOrder) {
    LumioSdk* sdk = Adapter();
    ASSERT_NE(sdk, nullptr);
    std::vector<std::string> scenes;
    std::vector<std::thread::id> threads;
    sdk->Router()->OnAdClicked = [&](const LumioSdkAdPayload& p) {
        scenes.push_back(p.scene);
        threads.push_back(std::this_thread::get_id());
    };
    std::vector<std::string> messages, expected;
    for (int i = 0; i < 200; ++i) {
        messages.push_back("{\"event\":\"ad.onClicked\",\"payload\":{\"scene\":\"s" + std::to_string(i) +
                           "\"}}");
        expected.push_back("s" + std::to_string(i));
        // Goes in at i = 0, 50, 100 and 150: four unreadable messages among 204, which must be
        // passed over without holding up or reordering the rest.
        if (i % 50 == 0) messages.push_back("not json at all");
    }
    StandIn::Send(messages);
    ASSERT_TRUE(Pump([&] { return scenes.size() == expected.size(); }));
    EXPECT_EQ(scenes, expected);
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// ---------------------------------------------------------------- ads through MySDKManager

class AdFlowTest : public JvmTest {
protected:
    // The record is cleared last, after a frame with the new object, so a test starts with the
    // calls of its own requests.
    void SetUp() override {
        JvmTest::SetUp();
        slow = engine::CreateGameObject("SlowMotionManager")->AddComponent<SlowMotionManager>();
        engine.RunFrames(1);
        StandIn::ClearCalls();
    }
    // One rewarded video through the game's manager with the game paused; the outcome.
    void Show(const char* placement) {
        // Both callbacks append to one list, so an absent, doubled or wrong answer changes the
        // list.
        MySDKManager::ShowVideo(
            placement, [this] { outcomes.push_back("success"); }, [this] { outcomes.push_back("fail"); },
            true);
    }
    // The game's pause as the next frame applies it.
    bool Paused() {
        // Advances the game by a frame, so a call can also deliver waiting answers. Both the
        // manager's flag and the zero time scale are required, because the flag changes at once
        // and the time scale follows in a frame.
        engine.RunFrames(1);
        return MySDKManager::IsGamePausedForAd() && engine::Time::TimeScale() == 0.f;
    }
    SlowMotionManager* slow = nullptr;
    std::vector<std::string> outcomes;
};

TEST_F(AdFlowTest, ARewardedVideoPausesTheGameAndPaysWhenRewardedBeforeClosed) {
    Show("skill_video");
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(StandIn::Called(
        "showRewarded(skill_video,{\"scene\":\"skill_video\",\"lv_mode\":\"normal\",\"lv_id\":1})"));
    ASSERT_TRUE(Pump([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector<std::string>{"success"});
    EXPECT_FALSE(MySDKManager::IsGamePausedForAd());
    engine.RunFrames(1);
    EXPECT_EQ(engine::Time::TimeScale(), 1.f);
}

// Skipping, failing, hitting the limit and a throwing show call must all end in exactly one fail.
// In the last case the outcome would be a reward, so only the exception can be the reason for the
// failure.
TEST_F(AdFlowTest, EveryUnpaidEndFailsAndResumesTheGame) {
    struct Case {
        const char* outcome;
        const char* failingCall;  // a show call that throws on the Java side
    };
    for (const Case& c : {Case{"skip", nullptr}, Case{"fail", nullptr}, Case{"limit", nullptr},
                          Case{"reward", "showRewarded"}}) {
        SCOPED_TRACE(std::string(c.outcome) + (c.failingCall ? " with a failing show call" : ""));
        outcomes.clear();
        StandIn::SetAdOutcome("rewarded", c.outcome);
        StandIn::FailOn("showRewarded", c.failingCall ? "show failed" : nullptr);
        Show("skill_video");
        ASSERT_TRUE(Pump([&] { return !outcomes.empty(); }));
        // Waits for answers still on their way, so a late second callback would be in the list
        // when it is compared.
        Settle();
        EXPECT_EQ(outcomes, std::vector<std::string>{"fail"});
        EXPECT_FALSE(MySDKManager::IsGamePausedForAd());
        engine.RunFrames(1);
        EXPECT_EQ(engine::Time::TimeScale(), 1.f);
    }
}

TEST_F(AdFlowTest, AReplacedRequestEndsAsAFailureAndTheSecondIsPaid) {
    // The first request gets no answer, so it is still pending when the second arrives.
    StandIn::SetAdOutcome("rewarded", "never");
    Show("first");
    EXPECT_TRUE(Paused());
    StandIn::SetAdOutcome("rewarded", "reward");
    Show("second");
    // No frame has run since the second Show, so the first request is failed inside that call.
    EXPECT_EQ(outcomes, std::vector<std::string>{"fail"});
    EXPECT_FALSE(Paused());  // the first request's pause is released
    ASSERT_TRUE(Pump([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"fail", "success"}));
    engine.RunFrames(1);
    EXPECT_EQ(engine::Time::TimeScale(), 1.f);
}

TEST_F(AdFlowTest, AVideoThatNeverAnswersTimesOutAndResumes) {
    LumioSdk::RewardedTimeoutSeconds = 3.0;
    StandIn::SetAdOutcome("rewarded", "never");
    Show("skill_video");
    EXPECT_TRUE(Paused());
    engine.RunSeconds(2.5);  // unscaled time passes while the game is paused
    EXPECT_TRUE(outcomes.empty());
    // The total is now just over 3.5 s, beyond the 3 s limit; the check above sat at about 2.5 s,
    // short of it.
    engine.RunSeconds(1.0);
    EXPECT_EQ(outcomes, std::vector<std::string>{"fail"});
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(Adapter()->HasPendingVideo());
}

TEST_F(AdFlowTest, ARequestMadeInsideTheCallbackKeepsItsOwnCallback) {
    MySDKManager::ShowVideo(
        "first",
        [this] {
            outcomes.push_back("first");
            // The second request starts while the first one's callback is still running. If the
            // pending callback were cleared after that call instead of before it, this new one
            // would be wiped and neither second nor lost would appear.
            MySDKManager::ShowVideo(
                "second", [this] { outcomes.push_back("second"); }, [this] { outcomes.push_back("lost"); },
                false);
        },
        {}, false);
    ASSERT_TRUE(Pump([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"first", "second"}));
}

TEST_F(AdFlowTest, InterstitialCallbacksAndHubs) {
    std::vector<std::string> seen;
    // The hub's handler lists are static and these lambdas capture a local, so both are removed
    // again by the ids returned here.
    const int shown = ZandroADListener::InterHandler.AddOnShowSuccess([&] { seen.push_back("hub shown"); });
    const int closed = ZandroADListener::InterHandler.AddOnAdClosed([&] { seen.push_back("hub closed"); });
    Adapter()->ShowInterstitial(
        "endPanel_inter", [&] { seen.push_back("shown"); }, [&] { seen.push_back("closed"); });
    ASSERT_TRUE(Pump([&] { return seen.size() == 4; }));
    ZandroADListener::InterHandler.RemoveOnShowSuccess(shown);
    ZandroADListener::InterHandler.RemoveOnAdClosed(closed);
    // For each stage the request's own callback comes first, then the hub's listener.
    EXPECT_EQ(seen, (std::vector<std::string>{"shown", "hub shown", "closed", "hub closed"}));
}

// ---------------------------------------------------------------- remote configuration, services

TEST_F(JvmTest, RemoteConfigurationReachesTrackPoint) {
    // Scripted before initialisation, because that is what starts the fetch.
    StandIn::Call("setRemote", "(Ljava/lang/String;Ljava/lang/String;)V", "fetch",
                  "{\"inter_delay\":45,\"special_control\":0}");
    MySDKManager::SDKInitialize();
    TrackPoint* tp = TrackPoint::Instance();
    // 2 means that the fetch is over, not that it worked: the failing test below waits for the
    // same value. The load_remote_config property tells them apart, with 1 here and 0 there.
    ASSERT_TRUE(Pump([&] { return tp->firebaseNum == 2; }));
    ASSERT_NE(tp->firebaseData, nullptr);
    EXPECT_EQ(tp->firebaseData->inter_delay, 45);
    EXPECT_TRUE(StandIn::Called("setUserProperty(load_remote_config,1)"));
    EXPECT_TRUE(StandIn::Called("notifyGameReady()"));
    EXPECT_TRUE(StandIn::Called("showBanner(bottom)"));
}

TEST_F(JvmTest, FailedRemoteConfigurationIsRetriedThenReported) {
    StandIn::Call("setRemote", "(Ljava/lang/String;Ljava/lang/String;)V", "fail", "");
    MySDKManager::SDKInitialize();
    TrackPoint* tp = TrackPoint::Instance();
    ASSERT_TRUE(Pump(
        [&] {
            // Each turn moves engine time on by another 0.2 s, so waits between the attempts pass
            // quickly in real time.
            engine.RunSeconds(0.2);
            return tp->firebaseNum == 2;
        },
        20.0));
    EXPECT_TRUE(StandIn::Called("setUserProperty(load_remote_config,0)"));
}

TEST_F(JvmTest, PlayGamesAttributionDeviceAndHaptics) {
    // Set before the adapter is asked for, so its start-up already finds this player.
    StandIn::Call("setPlayGames", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", "SIGNED_IN",
                  "p-1", "Ann");
    LumioSdk* sdk = Adapter();
    Settle();  // the advertising identifier arrives
    LoginGooglePlayGameResult login;
    sdk->LoginGooglePlayGame([&](const LoginGooglePlayGameResult& r) { login = r; });
    std::string campaign;
    sdk->RequestCampaignType([&](const std::string& c) { campaign = c; });
    ASSERT_TRUE(Pump([&] { return !campaign.empty() && !login.playerId.empty(); }));
    EXPECT_EQ(login.code, GooglePlayGameCode::LoginPass);
    EXPECT_EQ(login.playerName, "Ann");
    EXPECT_EQ(campaign, "organic");
    EXPECT_EQ(sdk->GetSDKUserID(), "p-1");
    const DeviceInfo info = sdk->GetDeviceInfo();
    EXPECT_EQ(info.gaid, "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(info.GAID, info.gaid);
    EXPECT_EQ(info.gamePackage, "com.korvane.game");
    EXPECT_EQ(sdk->GetNetworkType(), NetworkType::WIFI);

    // A numeric string goes to the custom vibration with that number as its first argument, and a
    // name goes to the preset call. OpenReview leads to the store page, not to requestInAppReview.
    StandIn::ClearCalls();
    MySDKManager::PhoneVibrate("60");
    sdk->PhoneVibrate("light");
    MySDKManager::OpenReview();
    EXPECT_EQ(StandIn::CallLines(),
              (std::vector<std::string>{"vibrateHapticCustom(60,200)", "triggerHapticPreset(light)",
                                        "openPlayStore()"}));
}

TEST_F(JvmTest, PlayGamesSignInStates) {
    LumioSdk* sdk = Adapter();
    Settle();
    // Changes the state and leaves the player's id and name empty, so an id seen later must come
    // from an event.
    auto setState = [](const char* state) {
        StandIn::Call("setPlayGames", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", state, "",
                      "");
    };
    std::vector<LoginGooglePlayGameResult> login, auth;
    auto onLogin = [&](const LoginGooglePlayGameResult& r) { login.push_back(r); };
    auto onAuth = [&](const LoginGooglePlayGameResult& r) { auth.push_back(r); };

    // Signed out: the authentication probe answers at once, without asking Java for a player.
    setState("SIGNED_OUT");
    StandIn::ClearCalls();
    sdk->IsAuthenticatedGooglePlayGame(onAuth);
    // No frame has run since the request, so the callback was called inside it.
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(auth[0].code, GooglePlayGameCode::LoginAuthFailed);
    EXPECT_EQ(auth[0].failMsg, "not signed in");
    EXPECT_FALSE(StandIn::Called("getCurrentPlayer()"));

    // Signing in (any letter case): the login waits for the probe; a failure of the player
    // request is not awaited then and is ignored; the signed-in event answers it.
    setState("signing_in");
    sdk->LoginGooglePlayGame(onLogin);
    EXPECT_FALSE(StandIn::Called("getCurrentPlayer()"));
    // The failure is sent first: were it taken as the login's answer, login[0] would hold a
    // failure code instead of p-7.
    StandIn::Send({R"({"event":"pgs.onFail","payload":{"error":{"message":"nope"}}})",
                   R"({"event":"pgs.onSignedIn","payload":{"playerId":"p-7","displayName":"Bo"}})"});
    ASSERT_TRUE(Pump([&] { return !login.empty(); }));
    EXPECT_EQ(login[0].code, GooglePlayGameCode::LoginPass);
    EXPECT_EQ(login[0].playerId, "p-7");
    EXPECT_EQ(login[0].playerName, "Bo");

    // A player without an id: login 2000, authentication 1009, and no user id.
    setState("SIGNED_IN");
    login.clear();
    auth.clear();
    // Both requests are pending together here, and the same empty id gives each its own code.
    sdk->LoginGooglePlayGame(onLogin);
    sdk->IsAuthenticatedGooglePlayGame(onAuth);
    ASSERT_TRUE(Pump([&] { return !login.empty() && !auth.empty(); }));
    EXPECT_EQ(login[0].code, GooglePlayGameCode::LoginNot);
    EXPECT_EQ(auth[0].code, GooglePlayGameCode::LoginAuthFailed);
    EXPECT_EQ(sdk->GetSDKUserID(), "");
    Settle();  // the second request's answer arrives too

    // A sign-in failure fails both pending requests with its reason.
    setState("UNKNOWN");
    login.clear();
    auth.clear();
    sdk->LoginGooglePlayGame(onLogin);
    sdk->IsAuthenticatedGooglePlayGame(onAuth);
    // The nested error's message becomes failMsg. Its code 5 is not passed on: each kind of
    // request reports its own failure code.
    StandIn::Send({R"({"event":"pgs.onSignInFailed","payload":{"error":{"code":5,"message":"cancelled"}}})"});
    ASSERT_TRUE(Pump([&] { return !login.empty() && !auth.empty(); }));
    EXPECT_EQ(login[0].code, GooglePlayGameCode::LoginNot);
    EXPECT_EQ(login[0].failMsg, "cancelled");
    EXPECT_EQ(auth[0].code, GooglePlayGameCode::LoginAuthFailed);
    EXPECT_EQ(auth[0].failMsg, "cancelled");
}

TEST_F(JvmTest, RemoteFailAndAttributionFailWithoutARequestAreHarmless) {
    LumioSdk* sdk = Adapter();
    std::vector<std::string> multi;
    // One registration is answered by each later fetch event, so the callback stays in place after
    // its first answer.
    sdk->RequestRemoteConfigMulti([&](const std::string& c) { multi.push_back(c); });
    ASSERT_TRUE(Pump([&] { return multi.size() == 1; }));  // the fetch it started
    StandIn::Send({R"({"event":"remote.onFail","payload":{"error":{"message":"x"}}})",
                   R"({"event":"attribution.onFail","payload":{}})",
                   R"({"event":"remote.onFetch","payload":{"activated":true}})"});
    ASSERT_TRUE(Pump([&] { return multi.size() == 3; }));
    // The failed fetch gives an empty string between the two {} results, and the attribution
    // failure adds no entry.
    EXPECT_EQ(multi, (std::vector<std::string>{"{}", "", "{}"}));
    // Starts as unset because the expected answer is an empty string, which an untouched variable
    // could not be told from.
    std::string campaign = "unset";
    // A Java null as the campaign name still has to produce an answer, as an empty string.
    StandIn::Call("setCampaignName", "(Ljava/lang/String;)V", static_cast<const char*>(nullptr));
    sdk->RequestCampaignType([&](const std::string& c) { campaign = c; });
    ASSERT_TRUE(Pump([&] { return campaign != "unset"; }));
    EXPECT_EQ(campaign, "");
}

TEST_F(JvmTest, PlayerAccessCallsTheActivity) {
    AndroidVessaPlayerInstance player;
    EXPECT_EQ(player.CallReturn<std::string>("getPackageName"), "com.korvane.game");
    EXPECT_EQ(player.CallReturn<int32_t>("addNumbers", int32_t{2}, int32_t{40}), 42);
    player.Call("setTitle", std::string("标题"));
    player.CallStatic("describe", std::string("x"));
    JNIEnv* env = engine::jni::Jvm::Env();
    jclass activity = engine::jni::FindClassGlobal(env, "com.korvane.engine.KorvaneActivity");
    jmethodID calls = env->GetStaticMethodID(activity, "calls", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(activity, calls));
    EXPECT_EQ(engine::jni::ToUtf8(env, text),
              "getPackageName()\naddNumbers(2,40)\nsetTitle(标题)\nstatic describe(x)");
    env->DeleteLocalRef(text);
    // Unlike the LumioSdkJava wrappers, which log and return a default, a failed call here throws
    // to the caller.
    EXPECT_THROW(player.Call("noSuchMethod"), std::runtime_error);
}

// ---------------------------------------------------------------- asset packs

TEST_F(JvmTest, AssetPackCopyReportsProgressSkipsUnchangedFilesAndFailsWithFive) {
    namespace fs = std::filesystem;
    // A pack is a folder whose assets directory holds what gets copied; beside.txt lies outside it
    // and must stay behind.
    const fs::path packs = DataDir() / "packs";
    fs::create_directories(packs / "pad_levelpack" / "assets" / "aa");
    std::ofstream(packs / "pad_levelpack" / "assets" / "aa" / "catalog.json") << "{\"v\":1}";
    std::ofstream(packs / "pad_levelpack" / "beside.txt") << "not copied";
    StandIn::Call("setPackRoot", "(Ljava/lang/String;Z)V", packs.string().c_str(), false);
    ZandroSdk::LOG_MODE = true;
    LumioSdk* sdk = Adapter();
    std::vector<std::string> codes;
    std::vector<AssetDeliveryData> data;
    // Copies the data, so the pointer is not kept beyond the callback. Both lists grow together,
    // so one index serves both.
    auto listener = [&](const std::string& code, const AssetDeliveryData* d) {
        codes.push_back(code);
        data.push_back(*d);
    };
    // The list is split at semicolons, and the final one adds no pack. Names are lower-cased, lose
    // their spaces and get the pad_ prefix unless they have it: Level Pack becomes pad_levelpack
    // and PAD_missing becomes pad_missing. The listener gets the names without the prefix.
    sdk->RequestAssetDelivery("Level Pack;PAD_missing;", listener);
    ASSERT_TRUE(Pump([&] { return codes.size() == 4; }));
    EXPECT_TRUE(StandIn::Called("fetchAssetPack(pad_levelpack)"));
    EXPECT_TRUE(StandIn::Called("fetchAssetPack(pad_missing)"));
    EXPECT_TRUE(StandIn::Called("getAssetPackPath(pad_levelpack)"));  // no localPath in the event
    // The two packs may finish in either order, so the codes are compared sorted.
    std::vector<std::string> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"2", "2", "4", "5"}));
    // Code 5 belongs to the pack that was not found; both 2 entries and the 4 must come from
    // levelpack.
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == "5") {
            EXPECT_EQ(data[i].packName, "missing");
            EXPECT_EQ(data[i].rawData, "code=-2 message=pack not found");
        } else {
            EXPECT_EQ(data[i].packName, "levelpack");
        }
    }
    const fs::path root = PlayAssetDeliveryPaths::RuntimePathRoot();
    EXPECT_EQ(root, DataDir() / "pad_assets");
    EXPECT_TRUE(fs::exists(root / "aa" / "catalog.json"));
    EXPECT_FALSE(fs::exists(root / "beside.txt"));

    // A second completion copies nothing and still reports "4".
    codes.clear();
    engine::LogCapture cap;
    sdk->RequestAssetDelivery("levelpack", listener);
    // Progress reports may come first, so the wait is for a final 4.
    ASSERT_TRUE(Pump([&] { return !codes.empty() && codes.back() == "4"; }));
    EXPECT_TRUE(cap.Contains("[PAD][文件一致，跳过复制]"));
    EXPECT_FALSE(cap.Contains("[PAD][复制文件]"));

    // A copy that cannot write reports "5" with the reason.
    fs::remove_all(root);
    // A directory that is not empty now has the file's name, so the file cannot be written there.
    fs::create_directories(root / "aa" / "catalog.json" / "in-the-way");
    codes.clear();
    data.clear();
    sdk->RequestAssetDelivery("levelpack", listener);
    // Any code but the progress code 2 ends the wait, so an unexpected success fails the check
    // below and not by a timeout.
    ASSERT_TRUE(Pump([&] { return !codes.empty() && codes.back() != "2"; }));
    EXPECT_EQ(codes.back(), "5");
    EXPECT_FALSE(data.back().rawData.empty());
}

// ---------------------------------------------------------------- the shipped start-up

TEST_F(JvmTest, TheShippedChannelStartsTheAdapterWithoutAnErrorLine) {
    // Takes back the channel forced in SetUp, so the built-in default is what gets tested.
    AppConfig::SetChannelOverride(std::nullopt);
    EXPECT_EQ(AppConfig::CHANNEL(), AppChannel::LumioSdk);
    engine::LogCapture cap;
    MySDKManager::SDKInitialize();
    // Errors can also come from answers that arrive later, so these are let in before the log is
    // judged.
    Settle();
    EXPECT_NE(dynamic_cast<LumioSdk*>(ZandroSdk::Instance()->Adapter()), nullptr);
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA_TOOL] 构建sdk实例 Zandro.LumioSdk"));
    EXPECT_EQ(cap.Count(engine::LogType::Error), 0u);
    // GAID and player ids stay out of the log outside verbose mode.
    EXPECT_FALSE(cap.Contains("00000000-0000-0000-0000-000000000000"));
}

}  // namespace

namespace {

using namespace Korvane::Autoplay;
using Korvane::Panels::RewardSliderSystem;

// The whole game over the shipped channel: level 1 won with its stored launches, then the
// victory panel's slider locked with the pointer; the stand-in "plays" the video and the locked
// multiple is paid.
TEST(ShippedGame, AVictorysMultipliedClaimIsPaidAfterTheStandInsVideo) {
    if (engine::jni::Jvm::IsRunning())
        GTEST_SKIP() << "needs a process without a Java VM yet (run it through ctest)";
    // The game runs in isolation and hands back one string: paid, or a text about the step that
    // stopped it. The single comparison at the end then shows that text on failure.
    const std::string answer = engine::RunIsolated([]() -> std::string {
        GameSession s(1);
        std::string error;
        if (!s.Start(0, error)) return "start: " + error;
        auto solution = LoadSolution(LevelNames().at(0), &error);
        if (!solution) return error;
        bool won = false;
        // Stops at the winning launch; stored launches after it are not needed.
        for (const AutoLaunch& l : solution->launches)
            if (s.Launch(l).outcome == Outcome::Won) {
                won = true;
                break;
            }
        if (!won) return "level 1 not won";
        if (!dynamic_cast<LumioSdk*>(ZandroSdk::Instance()->Adapter()))
            return "the shipped adapter is not LumioSdk";
        auto* gsm = Korvane::Managers::GameStateManager::Instance();
        // Each link may be null, so an absent manager, panel or slider ends at the same check.
        VictoryPanel* panel = gsm ? gsm->victoryPanel.Get() : nullptr;
        RewardSliderSystem* slider = panel ? panel->rewardSliderSystem.Get() : nullptr;
        if (!slider) return "no victory slider";
        auto* wallet = Korvane::Managers::CoinManager::Instance();
        // The press has to wait until the panel is open and the slider moving, since it locks the
        // multiple the slider is at.
        if (!StandIn::PumpUntil(
                s.Engine(), [&] { return panel->IsOpen() && slider->IsSliding(); }, 15.0))
            return "the victory slider never slid";
        s.Engine().RunSeconds(0.5);
        // Taken right before the press, so coins paid earlier do not count.
        const int before = wallet->CurrentCoins();
        if (!s.Press(slider->confirmSliderButton.Get(), 600)) return "the slider's button cannot be pressed";
        const bool paid = StandIn::PumpUntil(
            s.Engine(),
            [&] {
                // If the amount is still 0, the second condition already holds with no coin paid,
                // so the first one keeps the wait going.
                return slider->LockedRewardAmount() > 0 &&
                       wallet->CurrentCoins() >= before + slider->LockedRewardAmount();
            },
            15.0);
        const int locked = slider->LockedRewardAmount();
        if (!paid)
            return "not paid: " + std::to_string(wallet->CurrentCoins() - before) + " of " +
                   std::to_string(locked);
        // The wait accepts more than the locked amount, so the exact sum is checked apart: with
        // 100 before and 30 locked, 140 ends the wait but fails here.
        if (wallet->CurrentCoins() != before + locked) return "paid other than the locked amount";
        bool shown = false;
        // rfind from position 0 tests the start of the line alone, so the JSON after the placement
        // does not matter.
        for (const auto& line : StandIn::CallLines())
            shown = shown || line.rfind("showRewarded(double_coins,", 0) == 0;
        if (!shown) return "no rewarded video was shown";
        return "paid";
    });
    EXPECT_EQ(answer, "paid");
}

}  // namespace
