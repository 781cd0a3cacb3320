/*
 * Passes analytics events, ads and a few device calls on to ZandroSdk. SDKInitialize starts the
 * SDK, and its success callback sets isSdkInitialized, replays the events queued until then, shows
 * the banner and logs in. The Track forms build or forward a bag and end in SendTrack, which adds
 * the platform key. Showing an ad first asks AdBlockManager, and a rewarded video can hold the
 * game paused through SlowMotionManager until one of its callbacks arrives. The state is static
 * and unlocked, and the error reporter uses the same start-up flag and queue.
 */
#include "game/Managers/MySDKManager.h"

#include <charconv>
#include <exception>

#include "engine/core/Kept.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/SlowMotionManager.h"
#include "game/Managers/TrackPoint.h"
#include "game/Runtime/Sdk/ZandroSdk.h"

using engine::Preferences;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;
using Korvane::Managers::SlowMotionManager;
using Q_GameFramework::GameDebug;
using Zandro::KVItems;
using Zandro::ZandroSdk;

namespace {
constexpr const char* kPlatformKey = "report_platform";
constexpr const char* kPlatformValue = "trelvox";

AdBlockManager* ExistingAdBlock() {
    AdBlockManager* ab = nullptr;
    AdBlockManager::TryGet(ab);
    return ab;
}
// Without a manager the answer is no, so ads go ahead.
bool AdsBlocked() {
    AdBlockManager* ab = ExistingAdBlock();
    return ab && ab->IsAdBlocked();
}
SlowMotionManager* ExistingSlowMotion() {
    SlowMotionManager* s = nullptr;
    SlowMotionManager::TryGet(s);
    return s;
}
// The kept room of the in-place events' bag and of the interstitial's placement text, made at
// start-up (SDKInitialize).
engine::Kept<KVItems> g_keptBag;
engine::Kept<std::string> g_keptScene;
void Toast(const std::string& text) {
    ZandroSdk::Instance()->ShowToast(text, false, 1.5f);
}
}  // namespace

// ---------------------------------------------------------------- start-up chain

void MySDKManager::SDKInitialize() {
    g_keptBag.Value().Reserve(16, 32);
    g_keptScene.Value().reserve(256);
    // Static, so that onInitSuccess can use the login callbacks without capturing them and they
    // outlive this call.
    static const std::function<void()> onLoginSuccess = [] {
        if (TrackPoint* tp = TrackPoint::Instance()) tp->GetFireBase();
    };
    static const std::function<void()> onLoginFail = [] {};
    static const std::function<void()> onInitSuccess = [] {
        const bool synced = s_BannerVisibilitySynced;
        // Set before the replay, because a queued call goes through Track again and would just
        // queue itself once more while the flag is false.
        isSdkInitialized = true;
        // A repeated successful start must not subscribe again, or one change of the block state
        // would update the banner twice.
        if (!synced) {
            s_BannerVisibilitySynced = true;
            AdBlockManager::OnAdBlockStateChanged.Add([] { UpdateBannerVisibility(); });
        }
        // The queue is moved to a local, so nothing can append to the list being walked; events go
        // out in the order they were made. A moved-from deque has unspecified contents, hence the
        // clear().
        auto queued = std::move(pendingTrackEvents);
        pendingTrackEvents.clear();
        for (auto& call : queued) call();
        ShowBanner();
        ZandroSdk::Instance()->Login(onLoginSuccess, onLoginFail);
    };
    static const std::function<void()> onInitFail = [] {};
    ZandroSdk::Instance()->InitSdk(onInitSuccess, onInitFail);
}

// ---------------------------------------------------------------- analytics

void MySDKManager::SendTrack(const std::string& eventName, KVItems* items) {
    // A bag that already carries the platform key gets it replaced (and moved last).
    if (items) items->Set(kPlatformKey, std::string(kPlatformValue));
    ZandroSdk::Instance()->Track(eventName, items, Zandro::EventLevel::Level_0);
}

void MySDKManager::Track(const std::string& eventName, std::shared_ptr<KVItems> items) {
    if (!isSdkInitialized) {
        // The queue shares the caller's bag, so changes made to it before the SDK starts are sent
        // as well.
        pendingTrackEvents.push_back([eventName, items] { Track(eventName, items); });
        return;
    }
    if (GameDebug::needDebugLogShow) GameDebug::Log("事件上报(多项): " + eventName);
    SendTrack(eventName, items.get());
}

void MySDKManager::Track(const std::string& eventName, KVItems items) {
    if (!isSdkInitialized) {
        // Moves the bag into shared ownership, so that it lives on in the queue after this call
        // returns.
        Track(eventName, std::make_shared<KVItems>(std::move(items)));
        return;
    }
    if (GameDebug::needDebugLogShow) GameDebug::Log("事件上报(多项): " + eventName);
    SendTrack(eventName, &items);
}

void MySDKManager::Track(const std::string& eventName, std::initializer_list<Field> fields) {
    // The kept bag; a report made while it is being sent (from a log listener) fills its own.
    engine::Kept<KVItems>::Lease lease(g_keptBag);
    KVItems& bag = *lease;
    bag.Clear();
    for (const Field& f : fields) {
        // The variant holds a text, an int or a float, so the get in the last branch cannot throw.
        if (const auto* text = std::get_if<std::string_view>(&f.value.value))
            bag.AddText(f.key, *text);
        else if (const int* i = std::get_if<int>(&f.value.value))
            bag.Add(f.key, int32_t{*i});
        else
            bag.Add(f.key, std::get<float>(f.value.value));
    }
    if (!isSdkInitialized) {
        // The next report clears the kept bag, so the queued call needs a copy of its own.
        Track(eventName, std::make_shared<KVItems>(bag));
        return;
    }
    if (GameDebug::needDebugLogShow) GameDebug::Log("事件上报(多项): " + eventName);
    SendTrack(eventName, &bag);
}

void MySDKManager::Track(const std::string& eventName, const std::string& key) {
    if (!isSdkInitialized) {
        // Captured by value, since the caller's strings may be gone by the time of the replay.
        pendingTrackEvents.push_back([eventName, key] { Track(eventName, key); });
        return;
    }
    if (GameDebug::needDebugLogShow) GameDebug::Log("事件上报: " + eventName + ", " + key);
    KVItems bag;
    bag.Add(key, std::string());
    SendTrack(eventName, &bag);
}

void MySDKManager::Track(const std::string& eventName, const std::string& key, const std::string& value) {
    if (!isSdkInitialized) {
        pendingTrackEvents.push_back([eventName, key, value] { Track(eventName, key, value); });
        return;
    }
    KVItems bag;
    bag.Add(key, value);
    SendTrack(eventName, &bag);
}

void MySDKManager::Track(const std::string& eventName, const std::string& key, float value) {
    if (!isSdkInitialized) {
        pendingTrackEvents.push_back([eventName, key, value] { Track(eventName, key, value); });
        return;
    }
    KVItems bag;
    bag.Add(key, value);
    SendTrack(eventName, &bag);
}

void MySDKManager::Track(const std::string& eventName, const std::string& key, int value) {
    if (!isSdkInitialized) {
        pendingTrackEvents.push_back([eventName, key, value] { Track(eventName, key, value); });
        return;
    }
    KVItems bag;
    bag.Add(key, int32_t{value});
    SendTrack(eventName, &bag);
}

// ---------------------------------------------------------------- ads

std::string MySDKManager::GetAdSceneJsonString(const std::string& originalScene) {
    std::string out;
    WriteAdSceneJson(originalScene, out);
    return out;
}

// The scene name is inserted without escaping, so it must already be valid inside a JSON string.
// It must not view `out` either, which is overwritten before the name is appended.
void MySDKManager::WriteAdSceneJson(std::string_view originalScene, std::string& out) {
    std::string_view mode = "normal";
    int id = 1;
    GameStateManager* gsm = nullptr;
    if (GameStateManager::TryGet(gsm)) {
        LevelManager* lm = nullptr;
        // Vertical mode reports "special" with level 0. If a manager needed here is not found,
        // "normal" and 1 stay in place.
        if (gsm->IsVerticalModeContextActive()) {
            mode = "special";
            id = 0;
        } else if (LevelManager::TryGet(lm)) {
            // Outside Victory, index 4 is reported as level 5. In Victory the index is used
            // without the +1, so 4 stays 4, and 0 is raised to 1.
            const int index = lm->CurrentLevelIndex();
            id = gsm->CurrentGameState() == GameStateManager::GameState::Victory ? std::max(index, 1)
                                                                                 : index + 1;
        }
    }
    // The longest 32-bit int, -2147483648, takes 11 characters. to_chars writes no terminator,
    // which is why the digits are appended only up to `end`.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    out.assign("{\"scene\":\"");
    out.append(originalScene);
    out.append("\",\"lv_mode\":\"");
    out.append(mode);
    out.append("\",\"lv_id\":");
    out.append(digits, end);
    out.push_back('}');
}

// A video that is blocked, not ready or stopped by an exception is reported through onFailure;
// only the blocked case shows the player no toast. Both callbacks may be empty.
void MySDKManager::ShowVideo(const std::string& SceneName, std::function<void()> onSuccess,
                             std::function<void()> onFailure, bool pauseGameDuringAd) {
    if (AdsBlocked()) {
        GameDebug::Log("[MySDKManager] 广告屏蔽生效，拦截激励视频: " + SceneName);
        if (onFailure) onFailure();
        return;
    }
    const std::string scene = GetAdSceneJsonString(SceneName);
    ZandroSdk* sdk = ZandroSdk::Instance();
    if (!sdk->GetVideoFlag()) {
        Toast("Ad not ready!");
        if (onFailure) onFailure();
        return;
    }
    // Shared by both callbacks and the catch block, so only the request that paused the game
    // resumes it, and only once. When an earlier ad already holds the pause this stays false, and
    // resume does nothing.
    auto didPauseGame = std::make_shared<bool>(false);
    if (pauseGameDuringAd && !s_IsGamePausedForAd)
        if (SlowMotionManager* slow = ExistingSlowMotion()) {
            slow->PauseGame();
            s_IsGamePausedForAd = true;
            *didPauseGame = true;
        }
    auto resume = [didPauseGame] {
        if (!*didPauseGame) return;
        *didPauseGame = false;
        if (SlowMotionManager* slow = ExistingSlowMotion()) {
            slow->ResumeGame();
            s_IsGamePausedForAd = false;
        }
    };
    try {
        sdk->ShowVideo(
            scene,
            [resume, onSuccess] {
                // Resuming comes before the caller's callback, so a pause made inside onSuccess is
                // not lifted again right after it.
                resume();
                if (onSuccess) onSuccess();
            },
            [resume, onFailure] {
                resume();
                Toast("Ad incomplete!");
                if (onFailure) onFailure();
            });
    } catch (const std::exception& e) {
        GameDebug::LogError(std::string("[MySDKManager] ShowVideo异常: ") + e.what());
        // After an exception the SDK may never call back, so the pause is lifted here. Should a
        // callback still come, didPauseGame is already false and the game is not resumed twice.
        resume();
        Toast("Ad error!");
        if (onFailure) onFailure();
    }
}

// Unlike ShowVideo, a blocked or unready interstitial is dropped silently, and the game is not
// paused for one that is shown.
void MySDKManager::ShowInters(const std::string& SceneName) {
    if (AdsBlocked()) return;
    ZandroSdk* sdk = ZandroSdk::Instance();
    if (!sdk->GetIntersFlag()) return;
    // The placement text in kept room; a request made from inside the call writes its own.
    engine::Kept<std::string>::Lease lease(g_keptScene);
    std::string& scene = *lease;
    WriteAdSceneJson(SceneName, scene);
    sdk->ShowInters(scene, {});
}

void MySDKManager::ShowBanner() {
    if (AdsBlocked()) return;
    ZandroSdk::Instance()->ShowBanner(Zandro::BannerType::Bottom);
}

void MySDKManager::HideBanner() {
    ZandroSdk::Instance()->HideBanner();
}

void MySDKManager::UpdateBannerVisibility() {
    // A change of the block state before start-up can be skipped, because onInitSuccess calls
    // ShowBanner, which checks the block itself.
    if (!isSdkInitialized) return;
    if (AdsBlocked())
        HideBanner();
    else
        ShowBanner();
}

void MySDKManager::PhoneVibrate(const std::string& milliseconds) {
    ZandroSdk::Instance()->PhoneVibrate(milliseconds);
}

void MySDKManager::OpenReview() {
    ZandroSdk::Instance()->OpenReview();
}

void MySDKManager::ResetForTesting() {
    UnregisterErrorListener();
    isSdkInitialized = false;
    pendingTrackEvents.clear();
    s_BannerVisibilitySynced = false;
    s_IsGamePausedForAd = false;
    s_ReportedErrorsThisSession.clear();
    s_LastErrorTime = 0.f;
    s_ErrorCountInWindow = 0;
    // Goes together with resetting s_BannerVisibilitySynced: with the flag alone reset, the next
    // start would add a second banner handler. Handlers that other code added to this event are
    // dropped too.
    AdBlockManager::OnAdBlockStateChanged.Clear();
}
