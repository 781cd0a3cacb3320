#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "game/Lib/LumioSdk/LumioSdkBridge.h"
#include "game/Lib/LumioSdk/LumioSdkEventRouter.h"
#include "game/Runtime/Sdk/ADResultHandler.h"
#include "game/Runtime/Sdk/Interface/BaseSdk.h"

namespace Zandro {

// The Android channel's adapter: every served operation becomes a call of the native entry class
// (LumioSdkJava); native events come back through the bridge and the router into the pending
// callbacks and the facade's ad-result hubs. Main thread (the asset copy runs on a worker).
class LumioSdk : public BaseSdk {
public:
    static constexpr const char* FullName = "Zandro.LumioSdk";
    // A rewarded video not settled within this many real seconds ends as a failure.
    static inline double RewardedTimeoutSeconds = 90.0;

    LumioSdk();
    ~LumioSdk() override;

    // Verbose log with the prefix "[LumioSdk] ". Any thread.
    static void Log(std::string_view content);

    // Start-up
    void InitSdk(Action success, Action fail = {}) override;
    // Ads
    void ShowVideo(const std::string& sceneName, Action success, Action fail = {}) override;
    bool HasVideo() override;
    bool HasInters() override;
    bool CanShowInters() override;
    void ShowInters(const std::string& sceneName = "unknown", Action onClose = {}) override;
    void ShowInterstitial(const std::string& sceneName, Action onShow, Action onClose = {}) override;
    void ShowBanner(BannerType bannerType) override;
    void HideBanner() override;
    bool HasBigNative() override;
    void HideBigNative() override;
    void ShowBigNative(const std::string& scene) override;
    bool HasNative() override;
    void ShowNativeAd(const std::string& scene) override;
    void ShowNativeAd(const std::string& scene, Action onClose) override;
    void HideNative() override;
    bool GetPatchAdFlag() override;
    void ShowPatchAd(const std::string& scene, PatchAdType type, float xNormalize, float yNormalize,
                     float widthNormalize, float heightNormalize) override;
    void HidePatchAd() override;
    // Review, store, network and user
    void OpenReview() override;
    void OpenNativeReview() override;
    void OpenStore(const std::string& pkm) override;
    NetworkType GetNetworkType() override;
    std::string GetSDKUserID() override;
    std::string GetSdkUID() override;
    // Analytics and remote configuration
    void TrackUserProperty(const KVItems* items) override;
    void Track(const std::string& eventName, const KVItems* items,
               EventLevel level = EventLevel::Level_0) override;
    void RequestRemoteConfig(Callback<const std::string&> complete) override;
    void RequestRemoteConfigMulti(Callback<const std::string&> complete) override;
    // Attribution, privacy, haptics
    void RequestCampaignType(Callback<const std::string&> complete) override;
    void ShowPrivacy() override;
    bool IsEURegion() override;
    bool IsSupportPrivacyBtn() override;
    void PhoneVibrate(const std::string& type) override;
    // Asset packs
    using BaseSdk::RequestAssetDelivery;
    void RequestAssetDelivery(const std::string& packName,
                              Callback<const std::string&, const AssetDeliveryData*> action) override;
    std::string GetAssetPath(const std::string& packName) override;
    void CancelPack(const std::string& packName) override;
    // Device, Play Games, scene listener
    DeviceInfo GetDeviceInfo() override;
    void LoginGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback) override;
    void IsAuthenticatedGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback) override;
    void SubmitScore(const std::string& leaderboardId, int64_t score) override;
    void ShowAchievements() override;
    void SetInOutCallback(Callback<const std::string&> callback) override;
    void RequestCurrentPlayer();

    // Helpers with their own rules (public for their tests).
    struct SceneParams {
        std::string scene, extraJson;
    };
    static SceneParams ResolveAdSceneParams(const std::string* sceneName);
    // The same into `out`, whose room is kept.
    static void ResolveAdSceneParams(const std::string* sceneName, SceneParams& out);
    static void ResolveDisplaySize(int& width, int& height);
    static std::string BuildPatchExtraJson(PatchAdType type, float xNormalize, float yNormalize,
                                           float widthNormalize, float heightNormalize,
                                           const std::string& baseExtraJson);
    static int RoundHalfEven(float product);
    static ValueMap KvItemsToDictionary(const KVItems* items);
    // The parameters' JSON as KvItemsToDictionary and ZJson::ToJson write it, into `out` (whose
    // room is kept); false, leaving them to those, where a text is not well-formed UTF-8.
    static bool WriteAnalyticsParams(const KVItems* items, std::string& out);
    static std::string ExtractRemoteConfigSnapshot(const std::string& payloadJson);
    static std::string NormalizeCampaignName(const std::string* name);
    static std::string ChangePackName(const std::string& packName);
    static std::string ChangePackNames(const std::string& packName);
    static std::string ToGamePackName(const std::string& internalPackName);
    // Copies "<from>/assets/**" to `to`, skipping files whose length and MD5 match; under the
    // copy lock. Throws on an I/O error.
    static void CopyFolderIfNoExistsOrMD5NoMatch(const std::string& from, const std::string& to);
    static bool PadFileIsMatch(const std::string& filePath1, const std::string& filePath2);

    LumioSdkEventRouter* Router() { return &_router; }
    LumioSdkBridge* Bridge() { return _bridge.Get(); }
    bool HasPendingVideo() const { return static_cast<bool>(_onVideoDelegate); }

protected:
    void OnCreate() override;

private:
    void BindRouter();
    IADResultHandlerInvoker* InvokerFor(const std::string& requestedType) const;
    void OnAdShownEvent(const LumioSdkAdPayload& p);
    void OnAdClickedEvent(const LumioSdkAdPayload& p);
    void OnAdClosedEvent(const LumioSdkAdPayload& p);
    void OnAdFailedEvent(const LumioSdkAdPayload& p);
    void NotifyAdCloseDelegates(const std::string& kind, std::optional<bool> outcome);
    void ShowFailed(const std::string& kind);
    engine::Routine RewardedTimeout(uint64_t generation);
    void OnRemoteFetchEvent(const std::string& payload);
    void OnRemoteFailEvent(const LumioSdkErrorInfo& e);
    void OnPgsPlayerEvent(const LumioSdkPgsPlayerPayload& p);
    void OnPgsSignInFailedEvent(const LumioSdkErrorInfo& e);
    void OnPgsFailEvent(const LumioSdkErrorInfo& e);
    void FailPlayGames(const LumioSdkErrorInfo& e);
    void OnAttributionInfoEvent(const ValueMap& info);
    void OnAttributionFailEvent(const LumioSdkErrorInfo& e);
    void OnPadProgressEvent(const LumioSdkPadProgressPayload& p);
    void OnPadCompleteEvent(const LumioSdkPadCompletePayload& p);
    void OnPadFailEvent(const LumioSdkPadFailPayload& p);
    void OnPadCancelledEvent(const LumioSdkPadNamePayload& p);
    engine::Routine CopyPadAssetsThenInvoke(std::string code, AssetDeliveryData parsed, std::string from,
                                            std::string to);
    void CallAssetListener(const std::string& code, const AssetDeliveryData& data);
    bool SignedInNow(std::string& state) const;
    static bool ProbePending(const std::string& state);

    // The adapter as its timed sequences see it: cleared when the adapter goes away.
    struct Liveness {
        LumioSdk* sdk = nullptr;
    };
    std::shared_ptr<Liveness> _life;
    LumioSdkEventRouter _router;
    engine::Ref<LumioSdkBridge> _bridge;
    Callback<bool> _onVideoDelegate;
    bool _videoRewardFlag = false;
    uint64_t _videoGeneration = 0;
    Action _intersShowDelegate, _intersCloseDelegate, _nativeCloseDelegate;
    IADResultHandlerInvoker* _bannerInvoker = nullptr;
    IADResultHandlerInvoker* _intersInvoker = nullptr;
    IADResultHandlerInvoker* _videoInvoker = nullptr;
    IADResultHandlerInvoker* _bigNativeInvoker = nullptr;
    Callback<const std::string&> _remoteConfigResult, _remoteConfigMultiResult;
    Callback<const std::string&> _campaignTypeResult, _inOutCallback;
    Callback<const LoginGooglePlayGameResult&> _loginGooglePlayGameCallback, _authGooglePlayGameCallback;
    bool _waitingForCurrentPlayer = false, _waitingForSignInProbe = false;
    std::string _pgsPlayerId, _pgsDisplayName, _cachedGaid;
    Callback<const std::string&, const AssetDeliveryData*> _requestAssetDeliveryResult;

public:
    // Serialises asset copies (worker and main-thread fallback alike).
    static std::mutex PadCopyLock;
};

}  // namespace Zandro
