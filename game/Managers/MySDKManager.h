#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/core/Log.h"
#include "game/Runtime/Sdk/Interface/KVItems.h"

// The game's one entry to the platform services: the SDK start-up chain, analytics (queued until
// the SDK has started), rewarded videos and interstitials under the new-player ad suppression,
// the banner, vibration, store review, and error reports from the engine log. Main thread only.
class MySDKManager {
public:
    using Items = Zandro::KVItems::GameItems;

    static void SDKInitialize();

    // The bag itself is sent (not a copy) with "report_platform" = "trelvox" as its last entry;
    // a null bag is sent as null. Before the SDK has started the call is queued and replayed.
    static void Track(const std::string& eventName, std::shared_ptr<Zandro::KVItems> items);
    static void Track(const std::string& eventName, Zandro::KVItems items);
    static void Track(const std::string& eventName, const std::string& key);
    static void Track(const std::string& eventName, const std::string& key, const std::string& value);
    static void Track(const std::string& eventName, const std::string& key, float value);
    static void Track(const std::string& eventName, const std::string& key, int value);
    // A field given in place: a text (viewed, not copied), an integer or a float.
    struct FieldValue {
        FieldValue(std::string_view t) : value(t) {}  // NOLINT: fields are written as braced lists
        FieldValue(const char* t) : value(std::string_view(t)) {}         // NOLINT
        FieldValue(const std::string& t) : value(std::string_view(t)) {}  // NOLINT
        FieldValue(int i) : value(i) {}                                   // NOLINT
        FieldValue(float f) : value(f) {}                                 // NOLINT
        FieldValue(bool) = delete;  // the bag forms send a boolean as "True"/"False"
        std::variant<std::string_view, int, float> value;
    };
    struct Field {
        std::string_view key;
        FieldValue value;
    };
    // As the bag forms, with the bag filled from `fields` into a kept one (no allocation once
    // its room has been reached).
    static void Track(const std::string& eventName, std::initializer_list<Field> fields);

    static void ShowVideo(const std::string& SceneName, std::function<void()> onSuccess,
                          std::function<void()> onFailure, bool pauseGameDuringAd);
    static void ShowInters(const std::string& SceneName);
    static void ShowBanner();
    static void HideBanner();
    static void UpdateBannerVisibility();
    static std::string GetAdSceneJsonString(const std::string& originalScene);
    // The same text into `out` (its room kept).
    static void WriteAdSceneJson(std::string_view originalScene, std::string& out);
    static void PhoneVibrate(const std::string& milliseconds);
    static void OpenReview();

    // Error reporting from the engine log.
    static constexpr const char* LAST_ERROR_CLEANUP_VERSION_KEY = "JsErr_LastCleanupVersion";
    static constexpr float ERROR_WINDOW_SECONDS = 5.0f;
    static constexpr int MAX_ERRORS_PER_WINDOW = 10;
    static void RegisterErrorListener();
    static void UnregisterErrorListener();
    static void CleanupOldVersionErrorRecords();
    static void OnLogMessageReceived(const std::string& condition, const std::string& stackTrace,
                                     engine::LogType type);
    static bool ShouldIgnoreError(const std::string& errorMessage);
    static void ReportJsError(const std::string& errorMessage, const std::string& stackTrace,
                              const std::string& source);
    // The file and line found in a stack text ("unknown", "0" when none), as the report uses.
    static std::pair<std::string, std::string> ErrorLocation(const std::string& message,
                                                             const std::string& stackTrace);
    // Stable 32-bit hash of a text, as a signed decimal.
    static std::string StableHash(const std::string& text);
    static std::string GetCurrentVersion();

    static bool IsSdkInitialized() { return isSdkInitialized; }
    static bool IsGamePausedForAd() { return s_IsGamePausedForAd; }
    static size_t PendingTrackCount() { return pendingTrackEvents.size(); }
    // Test seam: a fresh run's state (listener detached, queue emptied).
    static void ResetForTesting();

private:
    static void SendTrack(const std::string& eventName, Zandro::KVItems* items);

    static inline bool isSdkInitialized = false;
    static inline std::deque<std::function<void()>> pendingTrackEvents;
    static inline bool s_BannerVisibilitySynced = false;
    static inline bool s_IsGamePausedForAd = false;

    static inline bool s_IsErrorListenerRegistered = false;
    static inline std::set<std::string> s_ReportedErrorsThisSession;
    static inline float s_LastErrorTime = 0.f;
    static inline int s_ErrorCountInWindow = 0;
    static inline engine::EventToken s_logToken{};
};
