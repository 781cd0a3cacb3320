#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Zandro {

// The only road to the native SDK's Java entry class: one static wrapper per Java method. No
// null text reaches Java (each wrapper puts its fixed replacement in). Every call checks and
// clears Java exceptions; a failure writes "[LumioSdkJava] <method> failed: <exception>" at error
// level and the call returns its default. Main thread.
class LumioSdkJava {
public:
    static constexpr const char* JavaClass = "com.lumio.sdk.helper.vessa.VessaHelper";

    // A text argument that may be null (nullopt); read during the call only.
    using Text = std::optional<std::string_view>;
    // An argument, read during the call only: no copies, so a call makes nothing of its own.
    using Arg = std::variant<std::string_view, int32_t, int64_t>;
    using Args = std::initializer_list<Arg>;

    // The entry class's global handle, looked up once and kept for the process; null when it
    // cannot be found (no Java VM or no such class).
    static jclass Helper();
    // Method ids a call had to ask the VM for: those of methods no wrapper calls (the wrappers'
    // are looked up with the entry class).
    static size_t MethodLookupsOnCall();
    // True where the Java side is there to answer queries; replaceable at run time.
    static bool IsAndroidPlayer();
    static void SetIsAndroidPlayer(bool value);

    // Calls the static void method; false when the call failed (logged).
    static bool CallStatic(std::string_view method, Args args = {});
    // Calls the static method returning T (bool, int32_t, std::string); the default of T without
    // calling when IsAndroidPlayer is false, and on failure (logged). A null String is nullopt.
    template <typename T>
    static T CallStaticReturn(std::string_view method, Args args = {});
    static std::optional<std::string> CallStaticText(std::string_view method, Args args = {});

    // The wrappers. Show calls answer whether the call reached Java.
    static void SetCallbackTarget(const Text& objectName, const Text& methodName);
    static void NotifyGameReady();
    static void RequestGaid();
    static void ShowBanner(const Text& position);
    static void HideBanner();
    static bool IsAdReady(const Text& type);
    static bool IsCanShow(const Text& type);
    static bool ShowInterstitial(const Text& scene, const Text& extraJson);
    static bool ShowRewarded(const Text& scene, const Text& extraJson);
    static bool ShowNativeAd(const Text& scene, const Text& extraJson);
    static void HideNativeAd();
    static void ShowNativePatchAd(const Text& scene, const Text& extraJson);
    static void HideNativePatchAd();
    static std::string GetDisplayMetrics();
    static void ReportEvent(const Text& name, const Text& paramsJson);
    static void SetUserProperty(const Text& key, const Text& value);
    static void FetchRemoteConfig();
    static std::string GetAllRemoteConfig();
    static std::string GetRemoteConfig(const Text& key, const Text& def);
    static void RequestAttributionInfo();
    static void ShowPrivacyOptions();
    static bool IsPrivacyOptionsRequired();
    static void GetCurrentPlayer();
    static bool IsPlayGamesSignedIn();
    static std::string GetPlayGamesSignInState();
    static std::string GetPlayGamesSignInInfo();
    static void ShowAchievementsUi();
    static void SubmitScore(const Text& leaderboardId, int64_t score);
    static void FetchAssetPack(const Text& assetPackName);
    static std::string GetAssetPackPath(const Text& assetPackName);
    static int32_t GetAssetPackStatus(const Text& assetPackName);
    static void CancelAssetPack(const Text& assetPackName);
    static std::string GetDeviceInfo();
    static bool IsInternetAvailable();
    static void TriggerHapticPreset(const Text& type);
    static void VibrateHapticCustom(int32_t durationMs, int32_t amplitude);
    static void RequestInAppReview();
    static void OpenPlayStore(const Text& packageName);
};

template <>
bool LumioSdkJava::CallStaticReturn<bool>(std::string_view method, Args args);
template <>
int32_t LumioSdkJava::CallStaticReturn<int32_t>(std::string_view method, Args args);
template <>
std::string LumioSdkJava::CallStaticReturn<std::string>(std::string_view method, Args args);

}  // namespace Zandro
