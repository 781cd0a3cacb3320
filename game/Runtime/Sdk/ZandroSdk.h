/*
 * Declares the facade the game calls and the registry that makes its adapters by name. The build's
 * channel selects a row in SdkBindings(), the row's class name is looked up in SdkTypeRegistry,
 * and the resulting adapter is owned by _sdk. A typical operation passes straight to that adapter,
 * while archive calls may go to a local server instead. Without an adapter the outcome depends on
 * the operation: silence, a fixed value, the fail callback or a substitute service. Logging, the
 * events and the channel queries are static and need no facade object.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "game/Runtime/CloudArchive/LocalHostCloudArchiveServer.h"
#include "game/Runtime/Sdk/ADResultHandler.h"
#include "game/Runtime/Sdk/AppConfig.h"
#include "game/Runtime/Sdk/Interface/BaseSdk.h"

namespace Zandro {

// Only pointers and a Ref to the client appear in this header, so a declaration is enough and
// includers do not pull in its definition.
class ZHttpClient;

// Adapters creatable by their full name ("Zandro.LumioSdk"); an adapter's .cpp registers itself
// with REGISTER_SDK_ADAPTER(Type, "Full.Name").
class SdkTypeRegistry {
public:
    using Factory = std::function<std::unique_ptr<BaseSdk>()>;
    // Names are compared exactly, including case. The result is true for duplicates too, so it
    // does not tell whether the name was new; it exists to give the macro below something to
    // initialise.
    static bool Register(const std::string& fullName, Factory factory);
    // Destroys the stored factory, so a pointer that Find() returned for this name must not be
    // used afterwards. Unknown names are ignored, and adapters already built are not touched.
    static void Unregister(const std::string& fullName);
    // The factory of that class, or none.
    static const Factory* Find(const std::string& fullName);
};
// The static bool exists to run Register() during static initialisation. Its name contains the
// line number, so one file can register several adapters as long as each use is on its own line.
// Type needs a default constructor and must derive from BaseSdk. When an adapter lives in a static
// library, the linker may leave out an object file that nothing refers to, and its name is then
// never registered.
#define REGISTER_SDK_ADAPTER(Type, FullName)                                    \
    [[maybe_unused]] static const bool KORVANE_CAT(zandro_adapter_, __LINE__) = \
        ::Zandro::SdkTypeRegistry::Register(FullName, [] { return std::make_unique<Type>(); })

// The game's single entry to the platform: a component on its own scene object, created on
// first use, bound to the adapter of the build's channel (DemoSdk when the channel has none).
class ZandroSdk : public engine::Component {
public:
    // One row of the channel table. ClassFullName must equal the text given to
    // REGISTER_SDK_ADAPTER character for character, otherwise creating the facade throws on that
    // channel.
    struct SDKBindingItem {
        std::string ClassFullName;
        // False sends the CloudArchive_ calls to the local server even when an adapter is bound.
        bool IsSupportCloudArchive = false;
        // Ends up in GetVersionCode(), between the build time and the build type.
        std::string Abbreviation;
        // The strings are taken by value and moved into place, so the temporaries made from the
        // table's literals are not copied again.
        SDKBindingItem(std::string cls, bool cloud, std::string abbr)
            : ClassFullName(std::move(cls)), IsSupportCloudArchive(cloud), Abbreviation(std::move(abbr)) {}
    };
    using Headers = std::vector<std::pair<std::string, std::string>>;

    // Creates the facade on first access. When the bound adapter class cannot be created, the
    // first access throws; the facade then stays without an adapter.
    static ZandroSdk* Instance();
    // Tests the reference and never creates anything, which suits shutdown code that must not
    // bring the facade back.
    static bool HasInstance();
    // Drops the reference without destroying the component. The next Instance() then creates
    // another scene object with its own adapter, even if the old one still exists.
    static void SetInstanceNull();
    static AppChannel Channel() { return AppConfig::CHANNEL(); }
    // Verbose log: "[ZANDRO_VESSA] " + text at information level while LOG_MODE is on. Any thread.
    static void Log(std::string_view text);

    // Atomic because Log() reads it on whatever thread it is called from. Start-up may turn it on
    // but does not turn it off, so a value set earlier survives.
    static inline std::atomic<bool> LOG_MODE{false};
    // Gates the user property calls: when false they return before reaching the adapter. Track()
    // and the other event calls ignore it.
    static inline bool UserPropertyIsEnable = true;
    // Static, so subscriptions do not depend on a facade object and remain when one is replaced.
    static inline SdkEvent OnVideoRewardSuccessEvent, OnCloudArchiveSyncBeginEvent,
        OnCloudArchiveSyncEndEvent;
    // Does nothing when the event has no subscribers, so it can be called at any sync without a
    // check. The same goes for the matching end call.
    static void InvokeOnCloudArchiveSyncBegin();
    static void InvokeOnCloudArchiveSyncEnd();
    // Calls the subscribers one after another on the calling thread, in the order in which they
    // were added.
    static void InvokeIOSPauseEvent(bool isPause);
    // Subscribers of the iOS pause event (one bool, true = pause).
    static int AddOnIOSPauseGameEvent(std::function<void(bool)> fn);
    // Takes the number that AddOnIOSPauseGameEvent() returned. Numbers start at 1 and rise by one,
    // so 0 can stand for "not subscribed". An unknown or already removed number changes nothing.
    static void RemoveOnIOSPauseGameEvent(int token);

    // Built on the first call and constant afterwards. Adding a channel takes a row in this table
    // and an adapter registered under the same name.
    static const std::map<AppChannel, SDKBindingItem>& SdkBindings();
    // The table has a single row and its flag is false, so this is currently true on every
    // channel: LumioSdk through the flag, the others because they have no row.
    static bool UseLocalHostCloudArchiveServer();

    // The facade keeps ownership, so callers must not delete the pointer or keep it longer than
    // the facade. It is null when creation threw or a factory returned null.
    BaseSdk* Adapter() const { return _sdk.get(); }
    // The local archive server while the channel has no cloud save (started at Init), else none.
    LocalHostCloudArchiveServer* LocalHostCloudArchiveServerInUse() const {
        return _localHostCloudArchiveServer.Get();
    }
    // The facade's own HTTP client, created on first use and kept across scene loads.
    ZHttpClient* HttpClient();

    // Start-up, sign-in and ads
    void InitSdk(Action success, Action fail = {});
    // Without an adapter neither callback runs, here and in InitSdk(), Login() and ShowVideo(), so
    // a caller that waits for one of them needs another way to go on.
    void LoginGoogle(Callback<const std::string&, const std::string&> success = {}, Action fail = {});
    void Login(Action success = {}, Action fail = {});
    void ShowVideo(const std::string& sceneName, Action success, Action fail = {});
    bool HasVideo();
    // Asks the adapter the same question as HasVideo(), without the log line that call writes.
    bool GetVideoFlag();
    bool IsClickTriggerVideo();
    bool HasInters();
    bool GetIntersFlag();
    bool CanShowInters();
    void ShowInters(const std::string& sceneName = "unknown", Action onClose = {});
    void ShowInterstitial(const std::string& sceneName, Action onShow, Action onClose = {});
    void ShowBanner(BannerType bannerType);
    void HideBanner();
    void PhoneVibrate(const std::string& type);
    bool GetNativeFlag();
    void ShowNativeAd(const std::string& scene, Action onClose = {});
    void HideNative();
    bool HasBigNative();
    bool GetBigNativeFlag();
    void ShowBigNative();
    void ShowBigNative(const std::string& scene);
    void HideBigNative();
    void ShowFloatIconAd(float posX, float posY);
    void HideFloatIcon();
    bool GetTemplateAdFlag();
    bool GetNativeIconFlag();
    bool GetNativeIcon2Flag();
    bool GetBlockFlag();
    bool GetPatchAdFlag();
    void ShowTemplateAd(const std::string& scene);
    void HideTemplateAd();
    void ShowNativeIcon(const std::string& scene, float spx, float spy);
    void HideNativeIcon();
    void ShowNativeIcon2(const std::string& scene, float spx, float spy);
    void HideNativeIcon2();
    void ShowBlock(const std::string& scene);
    void HideBlock();
    // The four floats reach the adapter unscaled, in the order x, y, width, height.
    void ShowPatchAd(const std::string& scene, PatchAdType type, float xNormalize, float yNormalize,
                     float widthNormalize, float heightNormalize);
    void HidePatchAd();
    // Exit, channel, review, device and user
    bool HasExit();
    bool IsSupportExitRetention();
    void Exit();
    void PopUpExitRetention();
    ChannelName GetChannelName();
    bool HasGameCounsel();
    std::string GetVersionCode();
    void OpenReview();
    void OpenNativeReview();
    void OpenStore(const std::string& pkm);
    std::string GetNetWorkCountryIso();
    DeviceType GetDeviceType();
    NetworkType GetNetworkType();
    // This id and the two after it become the engine's device identifier when there is no adapter
    // or it answers with an empty string. They can therefore be equal, and a non-empty result does
    // not prove that a user has signed in.
    std::string GetSDKUserID();
    std::string GetSdkUID();
    std::string GetDeviceUniqueID();
    // Empty without an adapter; unlike the ids above, there is no substitute value.
    std::optional<std::string> GetSDKUserPicUrl();
    ScreenSize GetMiniGameScreenSize();
    bool CanRecord();
    bool StartRecord();
    bool CanShareRecord();
    bool StopRecord();
    float GetRecordDuration();
    void ShareRecord(Action success, Callback<const std::string&> fail, Action cancel,
                     const std::string& title, const std::vector<std::string>& topics);
    void ClearRecord();
    void OpenCustomerServiceConversation(Action success = {}, Action fail = {});
    void OpenCustomerService(Action success = {}, Action fail = {});
    bool HasCustomerServiceConversation();
    bool HasCustomerService();
    bool IsSupportShortcut();
    bool IsSupportCommonUse();
    void CreateShortcut(Action success, Action fail = {});
    void AddCommonUse(Action success, Action fail = {});
    // Analytics
    void Track(const std::string& eventName, const KVItems* items, EventLevel level = EventLevel::Level_0);
    void DoEventMultiple(const std::string& eventName, const KVItems* items,
                         EventLevel level = EventLevel::Level_0);
    // Sends one field with the event. When value is left out, the field carries the integer 1.
    void Track(const std::string& eventName, const std::string& field, KVValue value = {},
               EventLevel level = EventLevel::Level_0);
    // The only DotEvent() overload whose value can be left out. It then sends an empty string, not
    // the 1 that Track() would put in.
    void DotEvent(const std::string& eventName, const std::string& field, const std::string& value = "",
                  EventLevel level = EventLevel::Level_0);
    void DotEvent(const std::string& eventName, const std::string& field, int32_t value,
                  EventLevel level = EventLevel::Level_0);
    // A double literal such as 0.5 converts equally well to int32_t and float, so the call is
    // ambiguous and does not compile; write 0.5f.
    void DotEvent(const std::string& eventName, const std::string& field, float value,
                  EventLevel level = EventLevel::Level_0);
    void DoEventMultipleWithLevel(const std::string& eventName, EventLevel level,
                                  const std::vector<KVValue>* keyValues);
    // Same as DoEventMultipleWithLevel() at Level_0. The list alternates names and values, as in
    // {"level", 3, "mode", "hard"}.
    void DoEventMultiple(const std::string& eventName, const std::vector<KVValue>* keyValues);
    void TrackUserProperty(const KVItems* items);
    void TrackUserProperty(const std::string& property, KVValue value);
    void SetUserProperty(const KVItems* items);
    void SetUserProperty(const std::vector<KVValue>* data);
    void TrackSpecial(SpecialEventName eventName, const KVItems* items = nullptr,
                      EventLevel level = EventLevel::Level_0);
    static KVItems ObjectsToKvItems(const std::vector<KVValue>* keyValues);
    // Sharing, game club, share tasks and rankings
    void Share(Action success, Callback<int32_t, const std::string&> fail);
    void Share(const ValueMap* shareParams, Callback<const ValueMap&> success = {},
               Callback<int32_t, const std::string&> fail = {}, Action cancel = {});
    void OnShareMessage(std::function<ValueMap(const ValueMap&)> callback,
                        Callback<const ValueMap&> success = {},
                        Callback<int32_t, const std::string&> fail = {}, Action cancel = {});
    void ShareApp(const std::string& title, const std::string& imageUrl, Callback<bool> success);
    void ShareApp(const std::string& title, const std::string& imageUrl, const std::string& imageUrlId,
                  Callback<bool> result);
    void SetShareStyle(const std::string& title, const std::string& imageUrl, const std::string& imageUrlId);
    void ShareAppWithQuery(const std::string& title, const std::string& imageUrl,
                           const std::string& imageUrlId, const std::string& query, Action success);
    void ShareAppWithTask(const std::string& title, const std::string& imageUrl,
                          const std::string& imageUrlId, const std::string& taskId, const std::string& ext,
                          Action success);
    std::shared_ptr<IGameClubBtn> CreateGameClubButton(
        int32_t left, int32_t top, int32_t width, int32_t height,
        const std::string& imageUrl = "images/game_club_btn.png");
    void GetGameClubData(const std::vector<std::pair<int64_t, std::string>>& dataTypeList,
                         Callback<const std::vector<GameClubDataByType>*> success,
                         Callback<const std::string&> fail);
    void GetGameClubDataJoinTime(Callback<int64_t> success, Callback<const std::string&> fail);
    void GetGameClubDataPostLikeNumber(Callback<int64_t> success, Callback<const std::string&> fail);
    void GetGameClubDataPostPublishNumber(Callback<int64_t> success, Callback<const std::string&> fail);
    // Virtual, as are GetShareTaskDetail(), SaveSnapshot() and StoreFeedDataForFeedDirectPlay(),
    // so a subclass can replace these four. Instance() itself adds a plain ZandroSdk.
    virtual void UploadShareTask(const std::string& taskId, const std::string& fromUid,
                                 const std::string& ext, Action success, Callback<const std::string&> fail);
    virtual void GetShareTaskDetail(const std::string& taskId,
                                    Callback<const std::vector<ShareTaskDetailInfo>&> success,
                                    Callback<const std::string&> fail);
    void GetRankData(const RankData& rankData, Callback<const std::vector<RankResponseInfo>&> success,
                     Callback<const std::string&> fail);
    void UploadUserRankData(const UpScore& upScore, Action success, Callback<const std::string&> fail);
    // Remote configuration (timeOut in seconds of game time), HTTP, toast, archives, time
    void RequestRemoteConfig(Callback<const std::string&> complete, float timeOut = 8.f);
    // Returns at once when complete is empty, without contacting the adapter. There is no time-out
    // here, unlike in RequestRemoteConfig().
    void RequestRemoteConfigMulti(Callback<const std::string&> complete);
    void RequestCampaignType(Callback<const std::string&> complete);
    void RequestAttributionInfo(Callback<const std::string&> complete);
    // The header pointer is optional and null by default. It and timeOut are passed on unchanged,
    // to the adapter or to the facade's own client.
    void HttpPost(const std::string& url, const std::string& data,
                  Callback<const HttpPostSuccessResult&> success, Callback<const std::string&> fail,
                  const Headers* header = nullptr, int32_t timeOut = 60);
    void HttpGet(const std::string& url, Callback<const HttpGetSuccessResult&> success,
                 Callback<const std::string&> fail, const Headers* header = nullptr, int32_t timeOut = 60);
    // blocksRaycasts matters only with an adapter; the ToastGUI fallback takes just the text and
    // the duration.
    int32_t ShowToast(const std::string& text, bool blocksRaycasts = false, float duration = 1.5f);
    void CloudArchive_Initialize(Action success, Callback<const std::string&> fail);
    void CloudArchive_GetKeys(Callback<const CloudArchiveGetKeysResult&> success,
                              Callback<const std::string&> fail);
    void CloudArchive_GetData(const std::string& key, Callback<const CloudArchiveGetDateResult&> success,
                              Callback<const std::string&> fail);
    void CloudArchive_SetData(const std::string& key, int64_t version, const std::string& content);
    void CloudArchive_UploadSync();
    // This archive group, with SyncGameArchive() and ClearGameArchive(), goes to the adapter
    // alone. The local server that backs the CloudArchive_ calls is not consulted.
    void GetGameArchive(Callback<const std::string&, bool> success, Callback<const std::string&> fail);
    void SyncGameArchive(const std::string& archive, Action success, Callback<const std::string&> fail);
    void ClearGameArchive(Action success, Callback<const std::string&> fail);
    bool GetAdSwitchByKey(const std::string& key);
    bool IsSeaApp();
    void GetNTP(Callback<int64_t> success, Callback<const std::string&> fail);
    void GetIp(Callback<const std::string&> success, Callback<const std::string&> fail);
    // Mini-game services, Android assets, privacy and device settings
    bool HasMoreGame();
    bool GetSpecialGameSwitch();
    bool IsEnterFromSidebar();
    bool IsSupportSidebar();
    void OpenMoreGame();
    void NavigateToSidebar(Action success, Callback<const std::string&> fail);
    void SkipSubscribePage();
    std::vector<std::string> GetAAAndroidBundleFiles();
    std::vector<std::string> GetAndroidAssetsFiles(const std::string& dir);
    void ShowPrivacy();
    void ShowUserAgreement();
    void SetPrivacyConfig(bool hasPrivacy, bool onlyPrivacy, Callback<const std::string&> callback = {});
    void SetPrivacyCompany(const std::string& company);
    bool IsEURegion();
    bool IsSupportPrivacyBtn();
    void OpenWifiSettings();
    void OpenPhoneSettings();
    void GetGameJson(const std::string& matchVersion, Callback<const std::string&> onDataReceived);
    void GetFeatureWhitelist(Callback<const std::vector<std::string>&> success, Action fail);
    void SetImRankData(const ImRankData& imRankData, Callback<bool, const std::string&> action);
    void ShowImRankList(const ImRankListInfo& imRankListInfo, Callback<bool, const std::string&> action);
    void RequestAssetDelivery(const std::string& packName,
                              Callback<const std::string&, const AssetDeliveryData*> action);
    void RequestAssetDelivery(const std::vector<std::string>* packNames,
                              Callback<const std::string&, const AssetDeliveryData*> action);
    // Differs from the first overload only in the callback's second parameter, text here and a
    // data pointer there. A lambda must therefore spell that type out: one with an auto parameter
    // could match both.
    void RequestAssetDelivery(const std::string& packName,
                              Callback<const std::string&, const std::string&> action);
    std::string GetAssetPath(const std::string& packName);
    void RemovePack(const std::string& packName);
    void CancelPack(const std::string& packName);
    DeviceInfo GetDeviceInfo();
    SafeAreaRect GetSafeArea();
    void ShowRewardInters(const std::string& sceneName, Action success, Action fail = {});
    bool HasRewardInters();
    bool GetRewardIntersFlag();
    // Play Games, push, cross promotion, update, subscriptions, feed and mini-game lifecycle
    void LoginGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback);
    void IsAuthenticatedGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback);
    void LoadSnapshot(Callback<const LoadSnapshotResult&> callback);
    virtual void SaveSnapshot(const std::string& data, Callback<const SaveSnapshotResult&> callback);
    void SubmitScore(const std::string& leaderboardId, int64_t score);
    void ShowLeaderboard(const std::string& leaderboardId = "");
    void LoadCurrentPlayerLeaderboardScore(const std::string& leaderboardId, LeaderboardTimeSpan span,
                                           LeaderboardCollection leaderboardCollection,
                                           Callback<const CurrentPlayerLeaderboardScoreLoadResult&> callback);
    void LoadTopScores(const std::string& leaderboardId, LeaderboardTimeSpan span,
                       LeaderboardCollection leaderboardCollection, int32_t maxResults, bool forceReload,
                       Callback<const TopScoresLoadResult&> callback);
    void ShowAchievements();
    void UnlockAchievement(const std::string& achievementId);
    void IncrementAchievement(const std::string& achievementId, int32_t incrementValue);
    bool IsRequirePushPermission();
    void OpenPush();
    std::string GetPushRewardMessage(const std::string& key = "REWARD_PUSH_DATA");
    std::vector<CrossInfo> GetCrossList(const std::string& type, int32_t count);
    void CrossAction(CrossActionType action, const CrossInfo& crossInfo, const std::string& sceneId);
    std::string GetCrossRewardMessage(const std::string& key = "REWARD_CROSS_DATA");
    bool IsAvailableNewVersion();
    void StartUpdateNewVersion();
    void RequestSubscribeMessage(const std::vector<std::string>& tmplIds,
                                 Callback<const std::map<std::string, std::string>&> success,
                                 Callback<int32_t, const std::string&> fail);
    std::optional<FeedDirectPlayInfo> GetLaunchInfoForFeedDirectPlay();
    void ReportGameReadyForFeedDirectPlay(int64_t costTimeMs);
    // isAllScene comes second here but third in RequestSubscribeForFeedDirectPlay(), where the
    // content ids stand before it.
    void CheckSubscribeStatusForFeedDirectPlay(FeedDirectPlayInfo::GameScene scene, bool isAllScene,
                                               Callback<bool> success,
                                               Callback<int32_t, const std::string&> failed);
    void RequestSubscribeForFeedDirectPlay(FeedDirectPlayInfo::GameScene scene,
                                           const std::vector<std::string>& contentIds, bool isAllScene,
                                           Callback<bool> success,
                                           Callback<int32_t, const std::string&> failed);
    // Default arguments of a virtual method are taken from the static type at the call, so an
    // override has to repeat the same ones to behave alike through either type.
    virtual void StoreFeedDataForFeedDirectPlay(FeedDirectPlayInfo::GameScene scene,
                                                const std::string& contentId, int32_t status,
                                                const std::string& rightValue,
                                                const std::string& operatorType = ">=",
                                                const std::string& leftValue = "timeStampMs",
                                                const ValueMap* extra = nullptr, Action success = {},
                                                Callback<int32_t, const std::string&> failed = {});
    void SetInOutCallback(Callback<const std::string&> callback);
    std::optional<ValueMap> GetLaunchOptionsSync();
    void OnMiniGameShow(Callback<const ValueMap&> callback);
    void OnMiniGameHide(Callback<const ValueMap&> callback);
    // Timed callbacks in seconds of game time
    void WaitTo(float time, Action callback);
    // An empty callback starts no coroutine here, whereas WaitTo() accepts one and lets the time
    // pass without effect.
    void StartDelayedCallback(float delay, Action callback);

    // Test seam: the adapter used by the next facade instead of the channel's binding.
    static void SetAdapterFactoryForTesting(std::function<std::unique_ptr<BaseSdk>()> factory);

protected:
    void OnDestroy() override;

private:
    // Called by Instance() once for each facade it creates, while the creation lock is held and
    // after _instance is set.
    void Init();
    void InitializeLocalHostCloudArchiveServer();
    void TryOpenDebugMode();
    // Throws std::runtime_error when the channel's class name is not registered, and _sdk then
    // stays null.
    void BuildSdkInstance();
    // The contract's defaults, for operations that need an adapter when none could be bound.
    static BaseSdk& Defaults();
    // Requests one data type through GetGameClubData() and reduces the returned list to a single
    // number for the three public getters.
    void GameClubValue(int64_t dataType, Callback<int64_t> success, Callback<const std::string&> fail);
    // The started local archive server (started again when its object is gone).
    LocalHostCloudArchiveServer* LocalServer();

    // Null until the last step of Init(), so a facade call made during the earlier steps takes its
    // no-adapter path.
    std::unique_ptr<BaseSdk> _sdk;
    // Set by Init() or by LocalServer(). Get() may be null later on, so internal code goes through
    // LocalServer() rather than reading this directly.
    engine::Ref<LocalHostCloudArchiveServer> _localHostCloudArchiveServer;
    // Filled by the first HttpClient() call. HttpGet() and HttpPost() make that call only when
    // there is no adapter.
    engine::Ref<ZHttpClient> _httpClient;

    // The one reference behind Instance(). OnDestroy() clears it only when it points at the object
    // being destroyed.
    static inline engine::Ref<ZandroSdk> _instance;
};

}  // namespace Zandro
