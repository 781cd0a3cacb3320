/*
 * Connects the game to the Java SDK for ads, analytics and remote configuration. Requests go out
 * through LumioSdkJava, and outcomes come back through the bridge object to the router, whose
 * handlers settle the waiting callbacks and then tell the shared ad result handlers. OnCreate sets
 * up the router, the bridge and those handlers, so it has to run before ads are shown. Rewarded
 * videos also carry a generation number and a timeout, so that a replaced or unanswered request
 * still ends. A shared liveness record tells a waiting timeout whether the adapter still exists.
 */
#include "game/Lib/LumioSdk/LumioSdk.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/JsonTape.h"
#include "engine/core/Log.h"
#include "engine/core/Strings.h"
#include "engine/jni/Jvm.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "game/Lib/LumioSdk/LumioSdkJava.h"
#include "game/Runtime/Sdk/DemoSdk.h"
#include "game/Runtime/Sdk/ToastGUI.h"
#include "game/Runtime/Sdk/ZandroSdk.h"
#include "game/Runtime/ZJsonTape.h"

namespace Zandro {

using engine::Trim;

std::mutex LumioSdk::PadCopyLock;

namespace {
// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool IsBlank(const std::string& s) {
    // An empty text counts as blank. The character is taken as unsigned because isspace is
    // undefined for negative values.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The scene parameters of the ad calls (main thread), kept: each call reads them before anything
// it calls back can ask for another ad. The adapter gives them room when it starts.
LumioSdk::SceneParams g_sceneParams;
LumioSdk::SceneParams& KeptSceneParams() {
    return g_sceneParams;
}

// The tape ad scenes are read from; the adapter gives it room when it starts.
engine::JsonTape& SceneTape() {
    // One tape per thread, so the room reserved by the constructor belongs to the thread that made
    // the adapter.
    thread_local engine::JsonTape tape;
    return tape;
}

template <typename F>
F Take(F& slot) {
    F taken = std::move(slot);
    // A moved-from callable is not sure to be empty, so the slot is cleared by hand; later checks
    // of the slot depend on it.
    slot = nullptr;
    return taken;
}

// Creates the adapter when the Java side can be reached; otherwise the demo adapter serves.
std::unique_ptr<BaseSdk> CreateLumioSdk() {
    // Holds the reason the Java side can't be used; left empty, it selects the real adapter. The
    // helper class is looked for only after the VM has started.
    std::string why;
    if (!engine::jni::Jvm::Start())
        why = engine::jni::Jvm::StartError();
    else if (!LumioSdkJava::Helper())
        why = std::string("entry class ") + LumioSdkJava::JavaClass + " not found";
    if (!why.empty()) {
        engine::Log::Warning("[LumioSdk] native SDK unavailable (" + why +
                             "); the demo adapter serves this run");
        return std::make_unique<DemoSdk>();
    }
    return std::make_unique<LumioSdk>();
}
// Runs as a static initialiser, which makes the factory known under its name without a call from
// elsewhere.
[[maybe_unused]] const bool g_registered = SdkTypeRegistry::Register(LumioSdk::FullName, CreateLumioSdk);
}  // namespace

LumioSdk::LumioSdk() : _life(std::make_shared<Liveness>()) {
    _life->sdk = this;
    SceneTape().Reserve(64);
    KeptSceneParams().scene.reserve(64);
    KeptSceneParams().extraJson.reserve(256);
    _cachedGaid.reserve(64);  // the identifier arrives once, possibly during play
}

LumioSdk::~LumioSdk() {
    // Cleared first: a RewardedTimeout still waiting holds the record and finds null here once it
    // wakes.
    _life->sdk = nullptr;
    if (LumioSdkBridge* b = _bridge.Get()) {
        // The router is a member of this adapter, so the bridge must let go of it before the
        // adapter is gone.
        b->_router = nullptr;
        // A later adapter makes its own bridge; this one no longer answers to the name.
        if (engine::GameObject* go = b->gameObject()) {
            go->name = std::string(LumioSdkBridge::DefaultObjectName) + " (released)";
            engine::Destroy(go);
        }
    }
}

void LumioSdk::Log(std::string_view content) {
    // Returns before the line is put together. Callers that join long texts test LOG_MODE
    // themselves, as their argument would be built before this check.
    if (!ZandroSdk::LOG_MODE.load()) return;
    std::string line = "[LumioSdk] ";
    line += content;
    ZandroSdk::Log(line);
}

// ---------------------------------------------------------------- creation and start-up

namespace {
const std::string kRewardedToast = "Ad playing...";
const std::string kInterstitialToast = "Ad";
}  // namespace

void LumioSdk::OnCreate() {
    Log("OnCreate");
    // The handlers are set before the bridge receives the router, so no event can reach an unset
    // one.
    BindRouter();
    engine::GameObject* go = engine::CreateGameObject(LumioSdkBridge::DefaultObjectName);
    if (go) {
        LumioSdkBridge* bridge = go->AddComponent<LumioSdkBridge>();
        bridge->Initialize(&_router);
        _bridge = bridge;
        // One scene for the whole run: the object survives level loads without marking.
    }
    auto invoker = [](IADResultHandler& hub) -> IADResultHandlerInvoker* {
        // The cast gives null when a listener is of another type, which is why the invokers are
        // tested before each use.
        return dynamic_cast<ADResultHandler*>(&hub);
    };
    _bannerInvoker = invoker(ZandroADListener::BannerHandler);
    _intersInvoker = invoker(ZandroADListener::InterHandler);
    _videoInvoker = invoker(ZandroADListener::VideoHandler);
    _bigNativeInvoker = invoker(ZandroADListener::BigNativeHandler);
    LumioSdkJava::RequestGaid();
    Log("OnCreate Done");
}

void LumioSdk::BindRouter() {
    _router.OnAdShown = [this](const LumioSdkAdPayload& p) { OnAdShownEvent(p); };
    _router.OnAdClicked = [this](const LumioSdkAdPayload& p) { OnAdClickedEvent(p); };
    // The reward is only noted here; the video callback runs on the close event, which reads this
    // flag.
    _router.OnAdRewarded = [this](const LumioSdkAdPayload&) { _videoRewardFlag = true; };
    _router.OnAdClosed = [this](const LumioSdkAdPayload& p) { OnAdClosedEvent(p); };
    _router.OnAdFailed = [this](const LumioSdkAdPayload& p) { OnAdFailedEvent(p); };
    // A reached limit is handled like a failure, so the callback waiting for that ad still ends.
    _router.OnAdLimit = [this](const LumioSdkAdPayload& p) { OnAdFailedEvent(p); };
    _router.OnRemoteFetch = [this](const std::string& p) { OnRemoteFetchEvent(p); };
    _router.OnRemoteFail = [this](const LumioSdkErrorInfo& e) { OnRemoteFailEvent(e); };
    _router.OnPgsPlayer = [this](const LumioSdkPgsPlayerPayload& p) { OnPgsPlayerEvent(p); };
    _router.OnPgsSignedIn = [this](const LumioSdkPgsPlayerPayload& p) {
        // The sign-in has been answered, so the waiting state ends before the player data is
        // handled.
        _waitingForSignInProbe = false;
        OnPgsPlayerEvent(p);
    };
    _router.OnPgsSignInFailed = [this](const LumioSdkErrorInfo& e) { OnPgsSignInFailedEvent(e); };
    _router.OnPgsFail = [this](const LumioSdkErrorInfo& e) { OnPgsFailEvent(e); };
    _router.OnAttributionInfo = [this](const ValueMap& m) { OnAttributionInfoEvent(m); };
    _router.OnAttributionFail = [this](const LumioSdkErrorInfo& e) { OnAttributionFailEvent(e); };
    _router.OnInOutResult = [this](const LumioSdkInOutPayload& p) {
        // The callback stays in place after the call, so it can answer further results.
        if (_inOutCallback) _inOutCallback(p.scene);
    };
    _router.OnInstallGaid = [this](const LumioSdkGaidPayload& p) {
        _cachedGaid = p.gaid;
        if (ZandroSdk::LOG_MODE.load()) Log("install.onGaid gaid=" + _cachedGaid);
    };
    _router.OnInstallFail = [](const LumioSdkErrorInfo& e) {
        Log("install.onFail: " + (e.message.empty() ? std::string("unknown") : e.message));
    };
    _router.OnPadProgress = [this](const LumioSdkPadProgressPayload& p) { OnPadProgressEvent(p); };
    _router.OnPadComplete = [this](const LumioSdkPadCompletePayload& p) { OnPadCompleteEvent(p); };
    _router.OnPadFail = [this](const LumioSdkPadFailPayload& p) { OnPadFailEvent(p); };
    _router.OnPadCancelled = [this](const LumioSdkPadNamePayload& p) { OnPadCancelledEvent(p); };
}

void LumioSdk::InitSdk(Action success, Action) {
    Log("InitSdk");
    LumioSdkJava::NotifyGameReady();
    // The toasts standing for ads (OnAdShownEvent) get their font now, not on a frame of play.
    if (engine::Application::Platform() != "Android") {
        ToastGUI::Instance()->Prepare({kRewardedToast, kInterstitialToast});
    }
    // Success is reported at once, without waiting for an event from the Java side.
    if (success) success();
}

// ---------------------------------------------------------------- readiness, showing, hiding

bool LumioSdk::HasInters() {
    return LumioSdkJava::IsAdReady(std::string("interstitial"));
}
bool LumioSdk::CanShowInters() {
    return LumioSdkJava::IsCanShow(std::string("interstitial"));
}
bool LumioSdk::HasVideo() {
    return LumioSdkJava::IsAdReady(std::string("rewarded"));
}
bool LumioSdk::HasBigNative() {
    return LumioSdkJava::IsAdReady(std::string("native"));
}
bool LumioSdk::HasNative() {
    return LumioSdkJava::IsAdReady(std::string("native"));
}
bool LumioSdk::GetPatchAdFlag() {
    // Native, big native and patch ads share the readiness of one ad kind, "native".
    return LumioSdkJava::IsAdReady(std::string("native"));
}

void LumioSdk::ShowBanner(BannerType bannerType) {
    const std::string position = bannerType == BannerType::Top ? "top" : "bottom";
    Log("ShowBanner " + position);
    LumioSdkJava::ShowBanner(position);
}

void LumioSdk::HideBanner() {
    Log("HideBanner");
    LumioSdkJava::HideBanner();
}

void LumioSdk::ShowInters(const std::string& sceneName, Action onClose) {
    // Without this, the show callback of an earlier ShowInterstitial could run for this ad.
    _intersShowDelegate = nullptr;
    _intersCloseDelegate = std::move(onClose);
    SceneParams& p = KeptSceneParams();
    ResolveAdSceneParams(&sceneName, p);
    if (ZandroSdk::LOG_MODE.load()) Log("ShowInters scene=" + p.scene + " extraJson=" + p.extraJson);
    // A show call that returns false is settled on the spot, so the game does not wait for a close
    // event.
    if (!LumioSdkJava::ShowInterstitial(p.scene, p.extraJson)) ShowFailed("interstitial");
}

void LumioSdk::ShowInterstitial(const std::string& sceneName, Action onShow, Action onClose) {
    _intersShowDelegate = std::move(onShow);
    _intersCloseDelegate = std::move(onClose);
    SceneParams& p = KeptSceneParams();
    ResolveAdSceneParams(&sceneName, p);
    if (ZandroSdk::LOG_MODE.load()) Log("ShowInterstitial scene=" + p.scene + " extraJson=" + p.extraJson);
    if (!LumioSdkJava::ShowInterstitial(p.scene, p.extraJson)) ShowFailed("interstitial");
}

void LumioSdk::ShowVideo(const std::string& sceneName, Action success, Action fail) {
    // The new request takes the slot; the one it replaces is settled as a failure (its game pause
    // is released), not dropped.
    Callback<bool> replaced = std::exchange(_onVideoDelegate, [success, fail](bool ok) {
        if (ok) {
            if (success) success();
        } else if (fail) {
            fail();
        }
    });
    // A reward noted for an earlier video must not count for this one.
    _videoRewardFlag = false;
    // Marks this request. If the replaced callback below asks for a video itself, request 2 finds
    // the number at 3 when control returns and gives way to the newer one.
    const uint64_t generation = ++_videoGeneration;
    if (replaced) {
        Log("ShowVideo replaces a pending rewarded video: it ends as a failure");
        replaced(false);
        if (generation != _videoGeneration) return;  // a newer request was made meanwhile
    }
    SceneParams& p = KeptSceneParams();
    ResolveAdSceneParams(&sceneName, p);
    if (ZandroSdk::LOG_MODE.load()) Log("ShowVideo scene=" + p.scene + " extraJson=" + p.extraJson);
    if (!LumioSdkJava::ShowRewarded(p.scene, p.extraJson)) {
        ShowFailed("rewarded");
        return;
    }
    // Tested again because the outcome may have arrived during ShowRewarded; the slot is then
    // empty, or taken by a newer request, and this one needs no timer.
    if (LumioSdkBridge* b = _bridge.Get(); b && generation == _videoGeneration && _onVideoDelegate)
        b->StartCoroutine(RewardedTimeout(generation));
}

engine::Routine LumioSdk::RewardedTimeout(uint64_t generation) {
    // The record is copied before the wait because the adapter may be destroyed during it;
    // afterwards members are reached only through self.
    const std::shared_ptr<Liveness> life = _life;
    co_await engine::WaitForSecondsRealtime(RewardedTimeoutSeconds);
    LumioSdk* self = life->sdk;
    // Nothing is left to do when the adapter is gone, a newer video has taken over, or this one
    // has already been settled.
    if (!self || self->_videoGeneration != generation || !self->_onVideoDelegate) co_return;
    Log("ShowVideo got no outcome in time: it ends as a failure");
    self->NotifyAdCloseDelegates("rewarded", false);
    if (self->_videoInvoker) self->_videoInvoker->InvokeOnShowFail();
}

void LumioSdk::ShowFailed(const std::string& kind) {
    Log("show " + kind + " failed: it ends as a failure");
    // The request's own callback runs before the shared handler is told, the same order as in the
    // close and failure events.
    NotifyAdCloseDelegates(kind, false);
    if (IADResultHandlerInvoker* inv = InvokerFor(kind)) inv->InvokeOnShowFail();
}

void LumioSdk::ShowBigNative(const std::string& scene) {
    const SceneParams p = ResolveAdSceneParams(&scene);
    Log("ShowBigNative scene=" + p.scene + " extraJson=" + p.extraJson);
    LumioSdkJava::ShowNativeAd(p.scene, p.extraJson);
}

void LumioSdk::ShowNativeAd(const std::string& scene) {
    ShowBigNative(scene);
}

void LumioSdk::ShowNativeAd(const std::string& scene, Action onClose) {
    _nativeCloseDelegate = std::move(onClose);
    ShowBigNative(scene);
}

void LumioSdk::HideBigNative() {
    LumioSdkJava::HideNativeAd();
}
void LumioSdk::HideNative() {
    LumioSdkJava::HideNativeAd();
}

void LumioSdk::ShowPatchAd(const std::string& scene, PatchAdType type, float xNormalize, float yNormalize,
                           float widthNormalize, float heightNormalize) {
    const SceneParams p = ResolveAdSceneParams(&scene);
    // The placement is merged into the scene's own parameters, which therefore have to be resolved
    // first.
    const std::string patch =
        BuildPatchExtraJson(type, xNormalize, yNormalize, widthNormalize, heightNormalize, p.extraJson);
    const char* typeName = type == PatchAdType::Center   ? "Center"
                           : type == PatchAdType::Bottom ? "Bottom"
                                                         : "Custom";
    Log("ShowPatchAd scene=" + p.scene + " type=" + typeName + " extraJson=" + patch);
    LumioSdkJava::ShowNativePatchAd(p.scene, patch);
}

void LumioSdk::HidePatchAd() {
    Log("HidePatchAd");
    LumioSdkJava::HideNativePatchAd();
}

// ---------------------------------------------------------------- ad events

IADResultHandlerInvoker* LumioSdk::InvokerFor(const std::string& requestedType) const {
    // Case is ignored. An unknown kind gives null, as does a known one before OnCreate, so callers
    // test the result.
    const std::string kind = Lower(requestedType);
    if (kind == "banner") return _bannerInvoker;
    if (kind == "interstitial") return _intersInvoker;
    if (kind == "rewarded") return _videoInvoker;
    if (kind == "native") return _bigNativeInvoker;
    return nullptr;
}

void LumioSdk::OnAdShownEvent(const LumioSdkAdPayload& p) {
    const std::string kind = Lower(p.requestedType);
    if (kind == "interstitial")
        if (Action show = Take(_intersShowDelegate)) show();
    // On the desktop the stand-in SDK has no ad view of its own: the toast stands for it.
    if ((kind == "rewarded" || kind == "interstitial") && engine::Application::Platform() != "Android")
        ZandroSdk::Instance()->ShowToast(kind == "rewarded" ? kRewardedToast : kInterstitialToast, true,
                                         2.0f);
    if (IADResultHandlerInvoker* inv = InvokerFor(kind)) inv->InvokeOnShowSuccess();
}

void LumioSdk::OnAdClickedEvent(const LumioSdkAdPayload& p) {
    IADResultHandlerInvoker* inv = InvokerFor(p.requestedType);
    // Clicks are passed on only for interstitial and rewarded ads; those on banners and native ads
    // end here.
    if (inv && (inv == _intersInvoker || inv == _videoInvoker)) inv->InvokeOnAdClicked();
}

void LumioSdk::OnAdClosedEvent(const LumioSdkAdPayload& p) {
    // No outcome is given, so for a rewarded video the reward flag decides; a failure event passes
    // false instead.
    NotifyAdCloseDelegates(p.requestedType, std::nullopt);
    if (IADResultHandlerInvoker* inv = InvokerFor(p.requestedType)) inv->InvokeOnAdClosed();
}

void LumioSdk::OnAdFailedEvent(const LumioSdkAdPayload& p) {
    NotifyAdCloseDelegates(p.requestedType, false);
    if (IADResultHandlerInvoker* inv = InvokerFor(p.requestedType)) inv->InvokeOnShowFail();
}

void LumioSdk::NotifyAdCloseDelegates(const std::string& requestedType, std::optional<bool> outcome) {
    // Each slot is taken and cleared before its callback runs, so a request made from inside the
    // callback keeps its own.
    const std::string kind = Lower(requestedType);
    if (kind == "rewarded") {
        // A close after a reward event gives true and one without it gives false. An explicit
        // false wins even when the reward was already noted.
        const bool flag = outcome.value_or(_videoRewardFlag);
        Callback<bool> cb = Take(_onVideoDelegate);
        // Reset before the callback runs, so a video requested from inside it starts without a
        // reward.
        _videoRewardFlag = false;
        if (cb) cb(flag);
    } else if (kind == "interstitial") {
        // Close and failure both run this callback and the outcome is not passed on, so a game
        // waiting on it continues either way.
        if (Action cb = Take(_intersCloseDelegate)) cb();
    } else if (kind == "native") {
        if (Action cb = Take(_nativeCloseDelegate)) cb();
    }
}

// ---------------------------------------------------------------- scene, display, patch geometry

LumioSdk::SceneParams LumioSdk::ResolveAdSceneParams(const std::string* sceneName) {
    SceneParams out;
    ResolveAdSceneParams(sceneName, out);
    return out;
}

// Accepts a bare scene name or a JSON object that carries one. "shop" gives scene "shop" with
// parameters "{}"; {"ad_scene":"shop","k":1} gives scene "shop" with the whole object as
// parameters.
void LumioSdk::ResolveAdSceneParams(const std::string* sceneName, SceneParams& out) {
    // The name itself as the scene, no extra parameters.
    const auto plain = [&] {
        if (sceneName)
            out.scene.assign(*sceneName);
        else
            out.scene.clear();
        out.extraJson.assign("{}");
    };
    // A blank name is kept as it stands, spaces included; a null one gives an empty scene.
    if (!sceneName || sceneName->empty() || IsBlank(*sceneName)) return plain();
    const std::string_view trimmed = engine::TrimView(*sceneName);
    if (trimmed.size() < 2 || trimmed.front() != '{' || trimmed.back() != '}') return plain();
    // The usual forms (a text, boolean or no scene) are read from a kept tape; the rest as below.
    using Kind = engine::JsonTape::Kind;
    constexpr uint32_t npos = engine::JsonTape::npos;
    engine::JsonTape& tape = SceneTape();
    if (tape.Parse(trimmed) == engine::JsonTape::Status::Ok && tape.at(0).kind == Kind::Object) {
        // An object without keys holds no scene or parameters, so its text is treated like a bare
        // name.
        if (tape.FirstKey(0) == npos) return plain();
        uint32_t v = tape.Find(0, "ad_scene");
        // "scene" is consulted only if "ad_scene" is absent or null:
        // {"ad_scene":null,"scene":"menu"} gives "menu".
        if (v == npos || tape.at(v).kind == Kind::Null) v = tape.Find(0, "scene");
        const Kind kind = v == npos ? Kind::Null : tape.at(v).kind;
        // A number, list or object as the scene goes on to the full reader, where TextOf turns it
        // into text.
        if (kind == Kind::Null || kind == Kind::String || kind == Kind::Boolean) {
            out.scene.clear();
            if (kind == Kind::String)
                tape.Text(v, out.scene);
            else if (kind == Kind::Boolean)
                out.scene.assign(tape.at(v).truth ? "True" : "False");
            out.extraJson.assign(trimmed);
            return;
        }
    }
    try {
        const ValueMap map = LumioSdkEventRouter::Read<ValueMap>(std::string(trimmed));
        if (!map.is_object()) {
            if (map.is_null()) return plain();
            // Lands in the handler below, which logs it and falls back to the bare name.
            throw ZJsonError("ZJson: $: expected an object");
        }
        if (map.empty()) return plain();
        std::string scene;
        if (auto it = map.find("ad_scene"); it != map.end() && !it->is_null())
            scene = LumioSdkEventRouter::TextOf(*it);
        else if (auto s = map.find("scene"); s != map.end() && !s->is_null())
            scene = LumioSdkEventRouter::TextOf(*s);
        out.scene = std::move(scene);
        out.extraJson.assign(trimmed);
    } catch (const std::exception& e) {
        Log(std::string("ResolveAdSceneParams parse failed, use sceneName as scene: ") + e.what());
        plain();
    }
}

void LumioSdk::ResolveDisplaySize(int& width, int& height) {
    // The screen size is the fallback; an empty, unreadable or non-positive answer from Java
    // leaves it in place.
    width = engine::Screen::Width();
    height = engine::Screen::Height();
    try {
        const std::string text = LumioSdkJava::GetDisplayMetrics();
        if (text.empty()) return;
        const auto m = LumioSdkEventRouter::Read<LumioSdkDisplayMetricsPayload>(text);
        // Both values must be usable, so that width and height never come from different sources.
        if (m.widthPixels > 0 && m.heightPixels > 0) {
            width = m.widthPixels;
            height = m.heightPixels;
        }
    } catch (const std::exception& e) {
        Log(std::string("ResolveDisplaySize failed: ") + e.what());
    }
}

int LumioSdk::RoundHalfEven(float product) {
    // nearbyint rounds in the default mode: to nearest, a half to the even neighbour.
    const float r = std::nearbyint(product);
    // NaN and infinity can't be converted to int, so they become 0, which BuildPatchExtraJson then
    // treats as a missing size. For ordinary values, 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(r)) return 0;
    // As a float the largest int rounds up to 2147483648, so >= also stops that value, which would
    // overflow the cast.
    if (r >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (r <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

std::string LumioSdk::BuildPatchExtraJson(PatchAdType type, float xNormalize, float yNormalize,
                                          float widthNormalize, float heightNormalize,
                                          const std::string& baseExtraJson) {
    int W = 0, H = 0;
    ResolveDisplaySize(W, H);
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);
    int width = RoundHalfEven(fw * widthNormalize);
    int height = RoundHalfEven(fh * heightNormalize);
    // The width is settled first because a missing height is derived from it at 16:9. On a 1080 by
    // 1920 display with both sizes 0, the width becomes 864 and the height 486.
    if (width <= 0) width = RoundHalfEven(fw * 0.8f);
    if (height <= 0) height = RoundHalfEven(static_cast<float>(width) * 9.f / 16.f);
    int x = 0, y = 0;
    // Custom positions are taken as given and may lie outside the display.
    if (type == PatchAdType::Custom) {
        x = RoundHalfEven(fw * xNormalize);
        y = RoundHalfEven(fh * yNormalize);
    } else {
        // An ad larger than the display starts at 0 instead of a negative offset. With 864 by 486
        // on 1080 by 1920, x is 108 and y is 717 for Center or 1434 for Bottom.
        x = W - width < 0 ? 0 : (W - width) / 2;
        if (type == PatchAdType::Bottom)
            y = H - height < 0 ? 0 : H - height;
        else
            y = H - height < 0 ? 0 : (H - height) / 2;
    }
    ValueMap placement = ValueMap::object();
    placement["x"] = x;
    placement["y"] = y;
    placement["width"] = width;
    placement["height"] = height;
    ValueMap outer = ValueMap::object();
    if (!baseExtraJson.empty() && baseExtraJson != "{}") {
        try {
            ValueMap read = LumioSdkEventRouter::Read<ValueMap>(baseExtraJson);
            // A base that is valid JSON but not an object is dropped, since the placement needs a
            // map to go into.
            if (read.is_object()) outer = std::move(read);
        } catch (const std::exception&) {
            // an unreadable base starts a new map
        }
    }
    // Written last, so the computed placement replaces one the scene parameters may contain.
    outer["placement"] = placement;
    return ZJson::ToJson(outer);
}

// ---------------------------------------------------------------- analytics

ValueMap LumioSdk::KvItemsToDictionary(const KVItems* items) {
    ValueMap map = ValueMap::object();
    if (!items) return map;
    // An entry without a value counts as 1. Numbers that are not finite become text because JSON
    // can't express them, and booleans become text as well.
    for (const auto& [key, value] : *items) {
        std::visit(
            [&, k = key](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>)
                    map[k] = 1;
                else if constexpr (std::is_same_v<V, float>)
                    map[k] = std::isfinite(v) ? ValueMap(zjson_detail::FloatAsDouble(v))
                                              : ValueMap(KVValueText(value));
                else if constexpr (std::is_same_v<V, double>)
                    map[k] = std::isfinite(v) ? ValueMap(v) : ValueMap(KVValueText(value));
                else if constexpr (std::is_same_v<V, int32_t> || std::is_same_v<V, int64_t>)
                    map[k] = v;
                else
                    map[k] = KVValueText(value);
            },
            value);
    }
    return map;
}

namespace {

// A JSON string as the document writer writes it (well-formed UTF-8 kept as it is).
void AppendJsonString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        // Taken as unsigned so that the bytes of multi-byte characters are not mistaken for
        // control characters in the test below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void AppendJsonDouble(std::string& out, double d) {
    // The converter writes no terminating zero, so the text is appended up to the returned end. It
    // takes finite numbers only, which the caller checks.
    char buf[64];
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, end);
}
}  // namespace

// Writes the object straight into out without building a map: level=3 and ok=true give
// {"level":3,"ok":"True"}. When it returns false, out holds an unfinished text that must not be
// sent.
bool LumioSdk::WriteAnalyticsParams(const KVItems* items, std::string& out) {
    out.assign("{");
    if (items) {
        bool first = true;
        for (const auto& [key, value] : *items) {
            // Text is copied byte for byte, so malformed UTF-8 is refused here and left to the
            // map-based writer that Track falls back on.
            if (!engine::IsWellFormedUtf8(key)) return false;
            if (const auto* text = std::get_if<std::string>(&value); text && !engine::IsWellFormedUtf8(*text))
                return false;
            if (!first) out += ',';
            first = false;
            AppendJsonString(out, key);
            out += ':';
            const bool written = std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    // A 64-bit integer takes at most 20 characters with its sign, so the
                    // conversion can't run out of room.
                    char buf[32];
                    if constexpr (std::is_same_v<V, std::monostate>) {
                        out += '1';
                    } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
                        // Leaves before a value is appended; out then ends with the colon, and the
                        // text form is added after the visit.
                        if (!std::isfinite(v)) return false;  // as text, below
                        AppendJsonDouble(out, std::is_same_v<V, float> ? zjson_detail::FloatAsDouble(v)
                                                                       : static_cast<double>(v));
                    } else if constexpr (std::is_same_v<V, int32_t> || std::is_same_v<V, int64_t>) {
                        const auto r = std::to_chars(buf, buf + sizeof buf, v);
                        out.append(buf, r.ptr);
                    } else if constexpr (std::is_same_v<V, bool>) {
                        out += v ? "\"True\"" : "\"False\"";
                    } else {
                        AppendJsonString(out, v);
                    }
                    return true;
                },
                value);
            if (!written) {
                const std::string text = KVValueText(value);
                if (!engine::IsWellFormedUtf8(text)) return false;
                AppendJsonString(out, text);
            }
        }
    }
    out += '}';
    return true;
}

void LumioSdk::Track(const std::string& eventName, const KVItems* items, EventLevel) {
    // Kept per thread so that frequent events reuse its memory; each call starts by overwriting
    // it.
    thread_local std::string params;
    // The slower path replaces whatever the direct writer left behind.
    if (!WriteAnalyticsParams(items, params)) params = ZJson::ToJson(KvItemsToDictionary(items));
    LumioSdkJava::ReportEvent(eventName, params);
}

void LumioSdk::TrackUserProperty(const KVItems* items) {
    if (!items) return;
    // Properties go out one by one and always as text, unlike event parameters, which keep their
    // numbers.
    for (const auto& [key, value] : *items) LumioSdkJava::SetUserProperty(key, KVValueText(value));
}

// ---------------------------------------------------------------- remote configuration

void LumioSdk::RequestRemoteConfig(Callback<const std::string&> complete) {
    // Answered once, by the next fetch or failure event, and then cleared.
    _remoteConfigResult = std::move(complete);
    Log("RequestRemoteConfig");
    LumioSdkJava::FetchRemoteConfig();
}

void LumioSdk::RequestRemoteConfigMulti(Callback<const std::string&> complete) {
    if (!complete) return;
    // Stays set after an answer, so it also hears the results of fetches begun by
    // RequestRemoteConfig.
    _remoteConfigMultiResult = std::move(complete);
    LumioSdkJava::FetchRemoteConfig();
}

// Finds the configuration in a fetch event: {"config":{"a":1}} gives {"a":1}, {"a":1} is returned
// whole, and {"activated":true} gives an empty text.
std::string LumioSdk::ExtractRemoteConfigSnapshot(const std::string& payloadJson) {
    if (payloadJson.empty()) return "";
    // Read from a kept tape when no key names a configuration in any letter case (the record
    // read matches keys ignoring case): the text itself unless it says "activated".
    thread_local engine::JsonTape tape;
    if (tape.Parse(payloadJson) == engine::JsonTape::Status::Ok) {
        if (tape.at(0).kind != engine::JsonTape::Kind::Object) return "";
        bool config = false;
        // A key with escapes might spell "config" once decoded, so it counts as a possible match
        // and sends the text to the full reader.
        for (uint32_t k = tape.FirstKey(0); k != engine::JsonTape::npos; k = tape.NextKey(0, k))
            config = config || tape.at(k).escaped || zjson_detail::IEquals(tape.Raw(k), "config");
        if (!config) return tape.Find(0, "activated") != engine::JsonTape::npos ? "" : payloadJson;
    }
    try {
        try {
            const auto rec = LumioSdkEventRouter::Read<LumioSdkRemoteFetchPayload>(payloadJson);
            // Only an object is accepted from the record; another kind of value is looked at again
            // in the plain map below.
            if (rec.config.is_object()) return ZJson::ToJson(rec.config);
        } catch (const ZJsonError&) {
            // not that record: read as a plain map below
        }
        const ValueMap map = LumioSdkEventRouter::Read<ValueMap>(payloadJson);
        if (!map.is_object()) return "";
        // A configuration sent as a string is returned without its quotes; other values are
        // written back as JSON.
        if (auto it = map.find("config"); it != map.end() && !it->is_null())
            return it->is_string() ? it->get<std::string>() : ZJson::ToJson(*it);
        if (!map.contains("config") && !map.contains("activated")) return payloadJson;
        return "";
    } catch (const std::exception& e) {
        Log(std::string("ExtractRemoteConfigSnapshot failed: ") + e.what());
        return "";
    }
}

void LumioSdk::OnRemoteFetchEvent(const std::string& payload) {
    // The full set held on the Java side comes first; the event's own payload serves only when
    // that is empty.
    std::string config = LumioSdkJava::GetAllRemoteConfig();
    if (config.empty()) config = ExtractRemoteConfigSnapshot(payload);
    // Taken out before it runs, so the callback may request another fetch without losing its new
    // slot.
    if (auto cb = Take(_remoteConfigResult)) cb(config);
    if (_remoteConfigMultiResult) _remoteConfigMultiResult(config);
}

void LumioSdk::OnRemoteFailEvent(const LumioSdkErrorInfo& e) {
    if (ZandroSdk::LOG_MODE.load())
        Log("remote.onFail: " + (e.message.empty() ? std::string("unknown") : e.message));
    // Failure is reported as an empty text, so both kinds of waiting caller get an answer.
    if (auto cb = Take(_remoteConfigResult)) cb("");
    if (_remoteConfigMultiResult) _remoteConfigMultiResult("");
}

}  // namespace Zandro
