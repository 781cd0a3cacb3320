/*
 * Checks the ZandroSdk facade from its creation to the helpers around it. The facade picks an
 * adapter by channel, forwards calls to it, and answers with fixed fallbacks when there is none.
 * Most facade tests swap in a recording adapter through a factory and read what reached it from
 * the fixture's sdk object, while others use log capture to see messages. The remaining tests
 * cover the adapter defaults, one-shot handlers, ad event hubs, the ordered key-value bag and
 * numbered sessions. Several settings are static, so the order in which a test sets them and
 * creates the facade matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "game/Runtime/Sdk/ADResultHandler.h"
#include "game/Runtime/Sdk/ActionHandler.h"
#include "game/Runtime/Sdk/CommonTool.h"
#include "game/Runtime/Sdk/ToastGUI.h"
#include "tests/game/Runtime/SdkTestSupport.h"

using namespace Zandro;
using korvane_test::SdkTest;

namespace {

class FacadeTest : public SdkTest {
protected:
    // A facade whose adapter class could not be created (its first access throws).
    ZandroSdk* FacadeWithoutAdapter() {
        // With no test factory set, creating the facade goes through SdkTypeRegistry, which is
        // what lets the missing class take effect.
        ZandroSdk::SetAdapterFactoryForTesting(nullptr);
        AppConfig::SetChannelOverride(AppChannel::LumioSdk);  // bound, but its class is taken away
        const SdkTypeRegistry::Factory* real = SdkTypeRegistry::Find("Zandro.LumioSdk");
        // Find returns a pointer, so the factory is copied before Unregister takes the entry away.
        const SdkTypeRegistry::Factory saved = real ? *real : SdkTypeRegistry::Factory{};
        SdkTypeRegistry::Unregister("Zandro.LumioSdk");
        EXPECT_THROW(ZandroSdk::Instance(), std::runtime_error);
        if (saved) SdkTypeRegistry::Register("Zandro.LumioSdk", saved);
        // The failed first access still leaves the facade in place. This second call returns it
        // without trying the adapter again, so Adapter() stays null although the class is
        // registered once more.
        ZandroSdk* f = ZandroSdk::Instance();
        EXPECT_EQ(f->Adapter(), nullptr);
        return f;
    }
};

TEST_F(FacadeTest, CreatedOnceBoundByChannelAndRebuiltAfterDestroy) {
    ZandroSdk::SetAdapterFactoryForTesting(nullptr);
    AppConfig::SetChannelOverride(AppChannel::Unknown);
    engine::LogCapture cap;
    ZandroSdk* a = ZandroSdk::Instance();
    EXPECT_EQ(ZandroSdk::Instance(), a);
    EXPECT_EQ(a->gameObject()->name, "ZandroSdk");
    // A channel with no bound class falls back to DemoSdk and logs one error. The count of 1 below
    // also shows that the second Instance() call did not bind again.
    EXPECT_NE(dynamic_cast<DemoSdk*>(a->Adapter()), nullptr);
    EXPECT_TRUE(cap.Contains(engine::LogType::Log, "[ZandroSdk] Channel:Unknown"));
    EXPECT_TRUE(
        cap.Contains(engine::LogType::Error, "未绑定SDK Class Channel:Unknown 采用默认实现：DemoSdk"));
    EXPECT_EQ(cap.Count(engine::LogType::Error), 1u);

    // Destroying the game object clears the instance, so the next Instance() builds a new facade
    // and uses the factory set in between.
    engine::DestroyImmediate(a->gameObject());
    EXPECT_FALSE(ZandroSdk::HasInstance());
    ZandroSdk::SetAdapterFactoryForTesting(
        [s = sdk] { return std::make_unique<korvane_test::RecordingSdk>(s); });
    ZandroSdk* b = ZandroSdk::Instance();
    EXPECT_NE(b->Adapter(), nullptr);
    EXPECT_EQ(sdk->createCount, 1);
}

TEST_F(FacadeTest, RegisteredAdapterIsCreatedByFullName) {
    ZandroSdk::SetAdapterFactoryForTesting(nullptr);
    auto shared = sdk;
    // Copies the real factory before the registration below replaces it. It is put back as soon as
    // the facade exists, so later tests get the real adapter.
    const SdkTypeRegistry::Factory real = *SdkTypeRegistry::Find("Zandro.LumioSdk");
    SdkTypeRegistry::Register("Zandro.LumioSdk",
                              [shared] { return std::make_unique<korvane_test::RecordingSdk>(shared); });
    AppConfig::SetChannelOverride(AppChannel::LumioSdk);
    engine::LogCapture cap;
    ZandroSdk* f = ZandroSdk::Instance();
    SdkTypeRegistry::Register("Zandro.LumioSdk", real);
    EXPECT_NE(f->Adapter(), nullptr);
    EXPECT_EQ(sdk->createCount, 1);
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA_TOOL] 构建sdk实例 Zandro.LumioSdk"));
    EXPECT_TRUE(cap.Contains("[ZandroSdk] Channel:LumioSdk"));
    EXPECT_EQ(f->GetVersionCode(), "1.0.0.230830_g4_release");
    EXPECT_TRUE(CommonTool::IsSeaApp());
    // The channel is read on each call and not stored at creation: the same facade now answers
    // with "unknown" in place of "g4".
    AppConfig::SetChannelOverride(AppChannel::Unknown);
    EXPECT_EQ(f->GetVersionCode(), "1.0.0.230830_unknown_release");
    EXPECT_FALSE(CommonTool::IsSeaApp());
}

TEST_F(FacadeTest, OperationsWithoutAnAdapterAnswerTheirFallbacks) {
    ZandroSdk* f = FacadeWithoutAdapter();
    struct Case {
        const char* op;
        bool got, want;
    };
    // The calls run while this table is being built, and the loop only compares the answers.
    // CanShowInters and StopRecord fall back to true, the others to false.
    const Case bools[] = {
        {"GetVideoFlag", f->GetVideoFlag(), false},
        {"GetIntersFlag", f->GetIntersFlag(), false},
        {"CanShowInters", f->CanShowInters(), true},
        {"HasExit", f->HasExit(), false},
        {"StopRecord", f->StopRecord(), true},
        {"StartRecord", f->StartRecord(), false},
        {"IsEURegion", f->IsEURegion(), false},
        {"GetAdSwitchByKey", f->GetAdSwitchByKey("x"), false},
        {"HasRewardInters", f->HasRewardInters(), false},
        {"IsRequirePushPermission", f->IsRequirePushPermission(), false},
    };
    for (const auto& c : bools) EXPECT_EQ(c.got, c.want) << c.op;
    EXPECT_EQ(f->GetChannelName(), ChannelName::Unknown);
    EXPECT_EQ(f->GetNetworkType(), NetworkType::UnKnown);
    EXPECT_EQ(f->GetDeviceType(), DeviceType::UnKnown);
    EXPECT_EQ(f->GetNetWorkCountryIso(), "");
    // The missing picture address is an empty optional, unlike the country code above, which is an
    // empty string.
    EXPECT_FALSE(f->GetSDKUserPicUrl().has_value());
    EXPECT_EQ(f->GetSDKUserID(), engine::Application::DeviceUniqueIdentifier());
    EXPECT_EQ(f->GetDeviceInfo().GAID, engine::Application::DeviceUniqueIdentifier());
    EXPECT_EQ(f->GetRecordDuration(), 0.f);
    EXPECT_NE(f->CreateGameClubButton(0, 0, 1, 1), nullptr);

    // Nothing at all: no callback runs.
    int calls = 0;
    // The same counter serves as success, failure and close callback, so a total of 0 rules out
    // all of them.
    auto count = [&] { ++calls; };
    f->InitSdk(count, count);
    f->Login(count, count);
    f->ShowVideo("s", count, count);
    f->ShowInters("s", count);
    f->ShowInterstitial("s", count, count);
    f->CreateShortcut(count, count);
    EXPECT_EQ(calls, 0);

    // Failure or empty answers where the table gives them.
    std::vector<std::string> fails;
    auto fail = [&](const std::string& e) { fails.push_back(e); };
    // This is the only call here that is given count, and it takes the total from 0 to 1 through
    // its failure callback.
    f->OpenCustomerService(nullptr, count);
    f->GetGameClubData({{1, ""}}, nullptr, fail);
    f->GetGameClubDataJoinTime(nullptr, fail);
    f->UploadShareTask("t", "u", "e", nullptr, fail);
    // Starting from "unset" shows that the callback really ran with empty text and was not merely
    // skipped.
    std::string remote = "unset";
    f->RequestRemoteConfig([&](const std::string& t) { remote = t; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fails, (std::vector<std::string>{"no support", "no support", "not support"}));
    EXPECT_EQ(remote, "");

    // Operations that need an adapter answer the contract's defaults instead of failing.
    LoginGooglePlayGameResult login;
    f->LoginGooglePlayGame([&](const LoginGooglePlayGameResult& r) { login = r; });
    EXPECT_EQ(login.code, GooglePlayGameCode::LoginNot);
    EXPECT_EQ(login.failMsg, "login no pass");
    std::string rankText;
    f->SetImRankData({}, [&](bool ok, const std::string& t) { rankText = ok ? "ok" : t; });
    EXPECT_EQ(rankText, "SetImRankData 空实现!");
    std::string code = "unset", raw = "unset";
    f->RequestAssetDelivery(std::string("pack"), [&](const std::string& c, const std::string& r) {
        code = c;
        raw = r;
    });
    EXPECT_EQ(code, "");
    EXPECT_EQ(raw, "");
    EXPECT_EQ(f->GetSafeArea().width, engine::Screen::SafeArea().width);
    EXPECT_TRUE(f->GetCrossList("t", 3).empty());
}

TEST_F(FacadeTest, ForwardsToTheAdapterAndConvertsAnalyticsShapes) {
    ZandroSdk* f = ZandroSdk::Instance();
    // An event with a field but no value differs by method: Track sends the number 1, DotEvent
    // sends empty text.
    f->Track("a", "field");
    f->DotEvent("b", "field");
    f->DotEvent("c", "n", int32_t{3});
    // The list is read as key and value pairs. "k1" with 1 and "k3" with 2.5 survive, the pair
    // with the empty key is dropped, and the trailing "odd" has no value and is ignored. Seven
    // elements therefore give two items.
    const std::vector<KVValue> list = {std::string("k1"), int32_t{1}, std::string(""),   int32_t{2},
                                       std::string("k3"), 2.5f,       std::string("odd")};
    f->DoEventMultiple("d", &list);
    // The cast is needed to choose the overload, as a bare nullptr has no list type. A null list
    // still sends the event, with "{}" as its data.
    f->DoEventMultiple("e", static_cast<const std::vector<KVValue>*>(nullptr));
    EXPECT_EQ(sdk->events, (std::vector<std::string>{"a {\"field\":1}", "b {\"field\":\"\"}", "c {\"n\":3}",
                                                     "d {\"k1\":1,\"k3\":2.5}", "e {}"}));
    EXPECT_EQ(ZandroSdk::ObjectsToKvItems(&list).size(), 2u);

    f->TrackUserProperty("score", int32_t{5});
    // With the switch off, score 6 must not reach the adapter, so only the 5 sent before stays
    // recorded. LOG_MODE is on because the skip message is a verbose one.
    ZandroSdk::UserPropertyIsEnable = false;
    ZandroSdk::LOG_MODE = true;
    engine::LogCapture cap;
    f->TrackUserProperty("score", int32_t{6});
    f->SetUserProperty(&list);
    EXPECT_EQ(sdk->userProperties, (std::vector<std::string>{"{\"score\":5}"}));
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA] [ZandroSdk] 用户属性开关已关闭，略过上报"));
    EXPECT_EQ(cap.entries().size(), 1u);  // the list form writes nothing

    engine::LogCapture obsolete;
    // The notices for outdated calls must appear even with verbose logging off.
    ZandroSdk::LOG_MODE = false;
    f->HasVideo();
    f->HasInters();
    f->HasBigNative();
    EXPECT_TRUE(obsolete.Contains("[SDK调用成功] HasVideo 已过时 请改用 GetVideoFlag"));
    EXPECT_TRUE(obsolete.Contains("[SDK调用成功] HasInters 已过时 请改用 GetIntersFlag"));
    EXPECT_TRUE(obsolete.Contains("[SDK调用成功] HasBigNative 已过时,请改用GetBigNativeFlag"));
}

TEST_F(FacadeTest, RemoteConfigTimesOutOnGameTime) {
    ZandroSdk* f = ZandroSdk::Instance();
    std::vector<std::string> got;
    auto record = [&](const std::string& t) { got.push_back(t.empty() ? "<empty>" : t); };

    // Never replies: "" once after 8 s of game time; time scale 0 holds the timer.
    engine::Time::SetTimeScale(0.f);
    f->RequestRemoteConfig(record);
    engine.RunSeconds(20);
    EXPECT_TRUE(got.empty());
    engine::Time::SetTimeScale(1.f);
    // The 20 seconds at scale 0 counted for nothing. From here 7.9 s is still short of the 8 s
    // limit, and the next 0.2 s brings it to 8.1 s.
    engine.RunSeconds(7.9);
    EXPECT_TRUE(got.empty());
    engine.RunSeconds(0.2);
    EXPECT_EQ(got, (std::vector<std::string>{"<empty>"}));

    // Replies after 3 s: the reply, and nothing more at 8 s.
    got.clear();
    // Holds the adapter's callback so the test can choose when to reply. The second reply below
    // must be ignored, as the request is already settled.
    Callback<const std::string&> pending;
    sdk->remoteConfig = [&](Callback<const std::string&> c) { pending = std::move(c); };
    f->RequestRemoteConfig(record);
    engine.RunSeconds(3);
    pending("{\"a\":1}");
    pending("{\"again\":1}");
    engine.RunSeconds(10);
    EXPECT_EQ(got, (std::vector<std::string>{"{\"a\":1}"}));

    // Requests waiting together: each settles its own caller once, by reply or by time-out.
    got.clear();
    std::vector<Callback<const std::string&>> held;
    sdk->remoteConfig = [&](Callback<const std::string&> c) { held.push_back(std::move(c)); };
    // The tag is captured by copy because the returned lambda outlives this call, while got stays
    // a reference to the shared list.
    auto tagged = [&](const char* tag) {
        return [&got, tag](const std::string& t) { got.push_back(tag + (t.empty() ? "<empty>" : t)); };
    };
    // The first request starts at 0 s and the second at 4 s, which is answered at once. Another
    // 4.1 s brings the first to 8.1 s, so it times out and its late reply is dropped. The final 10
    // s would reveal a timer still running for the second or third request.
    f->RequestRemoteConfig(tagged("first:"));
    engine.RunSeconds(4);
    f->RequestRemoteConfig(tagged("second:"));
    held[1]("{\"b\":2}");
    engine.RunSeconds(4.1);  // the first one's time-out
    held[0]("{\"late\":1}");
    f->RequestRemoteConfig(tagged("third:"));
    held[2]("{\"c\":3}");
    engine.RunSeconds(10);
    EXPECT_EQ(got, (std::vector<std::string>{"second:{\"b\":2}", "first:<empty>", "third:{\"c\":3}"}));
}

TEST_F(FacadeTest, ContractDefaults) {
    DemoSdk demo;
    BaseSdk& d = demo;
    ZandroSdk::LOG_MODE = true;
    engine::LogCapture cap;
    std::vector<std::string> seq;
    d.ShowInters("lv", [&] { seq.push_back("close"); });
    d.ShowInterstitial(
        "x", [&] { seq.push_back("show"); }, [&] { seq.push_back("close2"); });
    d.ShowVideo("v", [&] { seq.push_back("success"); });  // no fail: only the log line
    EXPECT_EQ(seq, (std::vector<std::string>{"close", "show", "close2"}));
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA] [BaseSdk] ShowInters  空实现！ sceneName：lv"));
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA] [BaseSdk] ShowVideo 空实现！sceneName：v 触发失败回调"));

    std::string id, token;
    d.LoginGoogle([&](const std::string& a, const std::string& b) {
        id = a;
        token = b;
    });
    EXPECT_EQ(id, "67501594r6");
    EXPECT_EQ(token, "qmwtrdpx");
    int inits = 0;
    // Initialising twice runs the callback twice: the demo adapter keeps no record of having been
    // initialised.
    d.InitSdk([&] { ++inits; });
    d.InitSdk([&] { ++inits; });
    EXPECT_EQ(inits, 2);
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA] [DEMO_SDK] InitSdk 直接成功"));

    EXPECT_EQ(d.GetChannelName(), ChannelName::Unknown);
    EXPECT_EQ(d.GetNetWorkCountryIso(), "unknown");
    EXPECT_EQ(d.GetSDKUserPicUrl(), "");
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    // Clears what was captured so far, so the check below concerns only this call. Without a
    // network the answer is NO and nothing is logged, while a local network gives UnKnown.
    cap.Clear();
    EXPECT_EQ(d.GetNetworkType(), NetworkType::NO);
    EXPECT_FALSE(cap.Contains("GetNetworkType"));
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(d.GetNetworkType(), NetworkType::UnKnown);

    // Remote configuration: the Multi form reaches an adapter's own RequestRemoteConfig.
    std::string reply = "unset";
    // This adapter shares the fixture's sdk object, so the remoteConfig handler set on the next
    // line, after construction, still reaches it.
    korvane_test::RecordingSdk rec(sdk);
    sdk->remoteConfig = [](Callback<const std::string&> c) { c("cfg"); };
    static_cast<BaseSdk&>(rec).RequestRemoteConfigMulti([&](const std::string& t) { reply = t; });
    EXPECT_EQ(reply, "cfg");

    std::string joined = "unset";
    // Overrides only the single-string form, to catch what the list form passes on. The using line
    // keeps the other overloads visible, since the override would otherwise hide them by name.
    struct Capture : DemoSdk {
        std::string* out;
        void RequestAssetDelivery(const std::string& p,
                                  Callback<const std::string&, const AssetDeliveryData*>) override {
            *out = p;
        }
        using DemoSdk::RequestAssetDelivery;
    } capSdk;
    // The pointer has no initial value, so it must be set before any call reaches the override.
    capSdk.out = &joined;
    // Blank and empty names are skipped and the rest joined with ";", so these four entries give
    // "a;b". A null list gives an empty string and still reaches the adapter.
    const std::vector<std::string> packs = {"a", "  ", "", "b"};
    static_cast<BaseSdk&>(capSdk).RequestAssetDelivery(&packs, nullptr);
    EXPECT_EQ(joined, "a;b");
    static_cast<BaseSdk&>(capSdk).RequestAssetDelivery(static_cast<const std::vector<std::string>*>(nullptr),
                                                       nullptr);
    EXPECT_EQ(joined, "");
    // Paths are cut to the file name and duplicates merged, so the first two entries give one
    // "x.bundle". The suffix match is case-sensitive, which drops "z.BUNDLE".
    EXPECT_EQ(BundleFileNames({"aa/Android/x.bundle", "x.bundle", "y.txt", "z.BUNDLE", "w.bundle"}),
              (std::vector<std::string>{"x.bundle", "w.bundle"}));
    EXPECT_TRUE(d.GetAAAndroidBundleFiles().empty());
}

TEST_F(FacadeTest, VerboseLogAndDebugMarker) {
    engine::LogCapture cap;
    ZandroSdk::Log("hidden");
    EXPECT_FALSE(cap.Contains("hidden"));
    // The marker counts only on Android and only inside the application's own data folder.
    std::filesystem::create_directories(DataDir());
    // The temporary stream closes at the end of this statement, so the marker is on disk before
    // the facade is created.
    std::ofstream(DataDir() / "zandrosdk_debug.bin") << "1";
    ZandroSdk::Instance();
    EXPECT_FALSE(ZandroSdk::LOG_MODE.load());
    // The marker is looked for during creation, so the facade has to be destroyed before the
    // change of platform can have an effect.
    engine::DestroyImmediate(ZandroSdk::Instance()->gameObject());
    engine::Application::SetPlatform("Android");
    ZandroSdk::Instance();
    // Puts the platform back straight after creation. LOG_MODE stays on because it was set while
    // the facade was being built.
    engine::Application::SetPlatform("Desktop");
    EXPECT_TRUE(ZandroSdk::LOG_MODE.load());
    ZandroSdk::Log("shown");
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA] shown"));
}

TEST(ActionHandlerTest, OnceOnly) {
    int n = 0;
    ActionHandler<> once([&] { ++n; });
    // Invoke without an argument uses up the handler, so the second call does nothing and n stays
    // 1. Invoke(false) keeps it, which is how the repeat handler takes n from 1 to 3.
    once.Invoke();
    once.Invoke();
    EXPECT_EQ(n, 1);
    ActionHandler<> repeat([&] { ++n; });
    repeat.Invoke(false);
    repeat.Invoke(false);
    EXPECT_EQ(n, 3);
    repeat.Clear();
    repeat.Invoke();
    EXPECT_EQ(n, 3);
    std::string got;
    ActionHandler<std::string> text([&](std::string s) { got += s; });
    text.Invoke("a");
    text.Invoke("b");
    EXPECT_EQ(got, "a");
    // A handler built from null can be invoked and does nothing.
    ActionHandler<> empty(nullptr);
    EXPECT_NO_THROW(empty.Invoke());
}

TEST(ADResultHandlerTest, HubsCallSubscribersInOrder) {
    std::vector<int> order;
    IADResultHandler& inter = ZandroADListener::InterHandler;
    // Each Add returns an id that the matching Remove needs. The first event reaches both
    // subscribers in the order they were added, giving 1, 2; after the first is removed, the
    // second event adds only another 2.
    const int a = inter.AddOnAdClosed([&] { order.push_back(1); });
    const int b = inter.AddOnAdClosed([&] { order.push_back(2); });
    ZandroADListener::Invoker(inter).InvokeOnAdClosed();
    inter.RemoveOnAdClosed(a);
    ZandroADListener::Invoker(inter).InvokeOnAdClosed();
    // The hub is static and outlives this test, so a subscriber left behind would later write to a
    // destroyed local vector.
    inter.RemoveOnAdClosed(b);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));

    ZandroSdk::LOG_MODE = true;
    engine::LogCapture cap;
    ZandroADListener::Invoker(ZandroADListener::VideoHandler).InvokeOnShowSuccess();
    ZandroSdk::LOG_MODE = false;
    EXPECT_TRUE(cap.Contains("[ZANDRO_VESSA] VideoHandler OnShowSuccess"));
    const int t = ZandroADListener::FloatIconHandler.AddOnShowFail([] {});
    ZandroADListener::FloatIconHandler.RemoveOnShowFail(t);
}

TEST(KVItemsTest, OrderDuplicatesAndJson) {
    KVItems bag{{"s", std::string("a\"b")}, {"i", int32_t{3}}, {"f", 0.1f}, {"b", true}, {"n", KVValue{}}};
    // Entries keep their insertion order, quotes are escaped, 0.1f prints as 0.1 without float
    // noise, and a KVValue with no content becomes null.
    EXPECT_EQ(bag.ToJson(), "{\"s\":\"a\\\"b\",\"i\":3,\"f\":0.1,\"b\":true,\"n\":null}");
    // Add refuses a key that is already present, whereas Set replaces it and moves it to the end.
    EXPECT_THROW(bag.Add("i", int32_t{4}), std::invalid_argument);
    bag.Set("s", std::string("z"));
    EXPECT_EQ(bag[bag.size() - 1].first, "s");
    // After the Set above the order is i, f, b, n, s, so index 2 is "b" and index 3 is "n".
    // Converting for tracking turns the null of "n" into 1.
    auto dict = ToTrackDictionaryData(bag);
    EXPECT_EQ(KVValueText(dict[2].second), "true");  // "b"
    EXPECT_EQ(KVValueText(dict[3].second), "1");     // absent
    KVItems game(KVItems::GameItems{{"lv", 3}, {"name", std::string("x")}, {"t", 1.5f}});
    EXPECT_EQ(game.ToJson(), "{\"lv\":3,\"name\":\"x\",\"t\":1.5}");
}

TEST(KVItemsTest, RefilledBagHoldsOnlyItsNewEntries) {
    KVItems bag{{"a_key_longer_than_sixteen", std::string("a text longer than sixteen")},
                {"i", int32_t{1}},
                {"t", std::string("x")},
                {"gone", true}};
    // The four entries stay allocated for reuse, so size, lookup and JSON output must all go by
    // the live count.
    bag.Clear();
    EXPECT_TRUE(bag.empty());
    EXPECT_FALSE(bag.ContainsKey("i"));
    EXPECT_EQ(bag.ToJson(), "{}");
    // Kept entries of other kinds take the new ones; the old values show nowhere.
    bag.Add("i", 2.5f);
    bag.AddText("k", "another text longer than sixteen");
    bag.AddText("t2", "y");
    EXPECT_EQ(bag.ToJson(), "{\"i\":2.5,\"k\":\"another text longer than sixteen\",\"t2\":\"y\"}");
    EXPECT_FALSE(bag.ContainsKey("gone"));
    EXPECT_THROW(bag.AddText("k", "again"), std::invalid_argument);
    // The live order i, k, t2 becomes k, t2, i. "gone" then takes the fourth kept place, and "new"
    // is the fifth entry where only four were kept.
    bag.Set("i", std::string("z"));  // moved last among the live entries
    bag.Set("gone", int32_t{7});     // a kept entry's key is not live: appended
    bag.Set("new", KVValue{});       // past the kept room
    const std::string json =
        "{\"k\":\"another text longer than sixteen\",\"t2\":\"y\",\"i\":\"z\",\"gone\":7,\"new\":null}";
    EXPECT_EQ(bag.ToJson(), json);
    bag.Clear();
    bag.AddText("only", "one");
    bag.Reserve(8, 40);  // room past the live entry, which stays as it is
    EXPECT_EQ(bag.size(), 1u);
    EXPECT_EQ(bag.ToJson(), "{\"only\":\"one\"}");
    // Copied while the bag still holds spare entries from before Clear: the copy must show only
    // the live one.
    KVItems copy = bag;
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.ToJson(), "{\"only\":\"one\"}");
    KVItems moved = std::move(copy);
    EXPECT_TRUE(copy.empty());  // NOLINT: the moved-from bag reads as empty
    EXPECT_EQ(moved.ToJson(), "{\"only\":\"one\"}");
    // A moved-from bag can be assigned to and used again. Adding "two" must then extend this bag's
    // own content.
    copy = moved;
    copy.Add("two", int32_t{2});
    EXPECT_EQ(copy.ToJson(), "{\"only\":\"one\",\"two\":2}");
}

TEST(SessionItemTest, NumbersAndDelivery) {
    // Session numbers come from shared state. The reset makes them start at 1, and the one at the
    // end keeps callbacks that refer to got from staying registered.
    SessionItem::ResetForTesting();
    std::vector<std::string> got;
    SessionItem a("m", 1, [&](const std::string& j) { got.push_back("a" + j); });
    SessionItem b("m", 2, nullptr);
    SessionItem c("m", 3, [&](const std::string& j) { got.push_back("c" + j); });
    EXPECT_EQ(a.GetSession(), 1);
    EXPECT_EQ(b.GetSession(), 2);
    EXPECT_EQ(c.GetSession(), 3);
    // A session delivers once, so "y" is dropped. Session 2 has no callback and ignores "z", and
    // disposing of c before its message keeps "w" out, which leaves only "ax".
    SessionItem::Invoke(1, "x");
    SessionItem::Invoke(1, "y");
    SessionItem::Invoke(2, "z");
    c.Dispose();
    SessionItem::Invoke(3, "w");
    EXPECT_EQ(got, (std::vector<std::string>{"ax"}));
    SessionItem::ResetForTesting();
}

}  // namespace
