/*
 * Puts the services of a platform SDK, from ads and analytics to sharing, archives and rankings,
 * behind one virtual interface that each platform adapter derives from. Answers travel in three
 * ways: queries return a value directly, requests report through callbacks, and plain actions
 * report nothing back. Many features pair a query with an action, so callers ask whether something
 * is available before showing or opening it. The only state held here is the HTTP client, which
 * adapters reach through HttpClient(). Two free functions at the end hold file listing logic that
 * adapters can share.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/Runtime/Sdk/Interface/KVItems.h"
#include "game/Runtime/Sdk/Interface/SdkTypes.h"

namespace Zandro {

// A forward declaration is enough for the pointer and the Ref below; code that calls into the
// client needs its full definition.
class ZHttpClient;

// The contract between the facade and one platform adapter. Every operation but OnCreate and
// InitSdk has a harmless default: queries answer neutral values, actions log, operations with
// callbacks answer at once (as a rule through their failure callback). Absent callbacks are
// skipped. Main thread only.
class BaseSdk {
public:
    // Virtual, so that deleting an adapter through a BaseSdk pointer also runs the adapter's own
    // destructor.
    virtual ~BaseSdk() = default;
    // Copying is ruled out because a copy would share the HTTP client reference and stand as a
    // second adapter for the same platform.
    BaseSdk(const BaseSdk&) = delete;
    BaseSdk& operator=(const BaseSdk&) = delete;

    // Lifecycle
    virtual void InitSdk(Action success, Action fail = {}) = 0;
    // Sign-in
    virtual void LoginGoogle(Callback<const std::string&, const std::string&> success = {}, Action fail = {});
    // Default arguments come from the static type of the call, not from the override. A call
    // through BaseSdk uses the defaults written in this class, so an adapter that declares
    // different ones has no effect on such callers.
    virtual void Login(Action success = {}, Action fail = {});
    // Rewarded video
    virtual void ShowVideo(const std::string& sceneName, Action success, Action fail = {});
    // Answers for the moment of the call; an ad can still fail to show afterwards, so callers of
    // ShowVideo should handle the failure callback even after a true result.
    virtual bool HasVideo();
    virtual bool IsClickTriggerVideo();
    // Interstitial
    virtual bool HasInters();
    virtual bool CanShowInters();
    // Reports only the closing of the ad, whereas ShowInterstitial also takes a callback for its
    // appearance. Code that pauses the game until onClose should allow for an adapter that shows
    // nothing.
    virtual void ShowInters(const std::string& scene = "unknown", Action onClose = {});
    virtual void ShowInterstitial(const std::string& sceneName, Action onShow, Action onClose = {});
    // Banner
    virtual void ShowBanner(BannerType bannerType);
    virtual void HideBanner();
    // Big native ad
    virtual bool HasBigNative();
    virtual void HideBigNative();
    virtual void ShowBigNative(const std::string& scene);
    // Native ad
    virtual bool HasNative();
    virtual void ShowNativeAd(const std::string& scene);
    // onClose has no default on purpose of overload choice: with one, a call that passes just a
    // scene would match both ShowNativeAd forms and fail to compile. An adapter that overrides one
    // form hides the other in its own scope unless it adds a using declaration.
    virtual void ShowNativeAd(const std::string& scene, Action onClose);
    virtual void HideNative();
    // Floating icon ad
    virtual void ShowFloatIconAd(float posX, float posY);
    virtual void HideFloatIcon();
    // Template ad
    virtual bool GetTemplateAdFlag();
    virtual void ShowTemplateAd(const std::string& scene);
    virtual void HideTemplateAd();
    // Native icon ads
    virtual bool GetNativeIconFlag();
    // The second icon has its own flag, show and hide calls, so hiding one icon is a separate step
    // from hiding the other.
    virtual void ShowNativeIcon(const std::string& scene, float spx, float spy);
    virtual void HideNativeIcon();
    virtual bool GetNativeIcon2Flag();
    virtual void ShowNativeIcon2(const std::string& scene, float spx, float spy);
    virtual void HideNativeIcon2();
    // Block ad
    virtual bool GetBlockFlag();
    virtual void ShowBlock(const std::string& scene);
    virtual void HideBlock();
    // Patch ad (fractions of the screen's size)
    virtual bool GetPatchAdFlag();
    // Position and size scale with the screen: a widthNormalize of 0.5 on a screen 1080 pixels
    // wide covers 540 pixels. Passing pixel values here would ask for an area many times larger
    // than the screen.
    virtual void ShowPatchAd(const std::string& scene, PatchAdType type, float xNormalize, float yNormalize,
                             float widthNormalize, float heightNormalize);
    virtual void HidePatchAd();
    // Exit
    virtual bool IsSupportExitRetention();
    virtual void PopUpExitRetention();
    virtual bool HasExit();
    virtual void Exit();
    // Channel
    virtual ChannelName GetChannelName();
    virtual bool HasGameCounsel();
    // Review and store
    virtual void OpenReview();
    virtual void OpenNativeReview();
    virtual void OpenStore(const std::string& pkm);
    // Device and user
    virtual std::string GetNetWorkCountryIso();
    virtual DeviceType GetDeviceType();
    virtual NetworkType GetNetworkType();
    // GetSDKUserID and GetSdkUID are two separate virtuals despite their similar names; overriding
    // one leaves the other at its inherited behaviour.
    virtual std::string GetSDKUserID();
    virtual std::string GetSdkUID();
    virtual std::string GetSDKUserPicUrl();
    virtual std::string GetDeviceUniqueID();
    virtual ScreenSize GetMiniGameScreenSize();
    // Screen recording
    virtual bool CanRecord();
    virtual bool StartRecord();
    virtual bool StopRecord();
    virtual float GetRecordDuration();
    virtual bool CanShareRecord();
    // The three outcomes have separate callbacks, so state that must be restored after sharing has
    // to be restored in success, fail and cancel alike. They precede the title and topics, unlike
    // in the other sharing calls.
    virtual void ShareRecord(Action success, Callback<const std::string&> fail, Action cancel,
                             const std::string& title, const std::vector<std::string>& topics);
    virtual void ClearRecord();
    // Customer service
    virtual void OpenCustomerServiceConversation(Action success = {}, Action fail = {});
    virtual bool HasCustomerServiceConversation();
    virtual void OpenCustomerService(Action success = {}, Action fail = {});
    virtual bool HasCustomerService();
    // Shortcut and favourites
    virtual bool IsSupportShortcut();
    virtual void CreateShortcut(Action success, Action fail = {});
    virtual bool IsSupportCommonUse();
    virtual void AddCommonUse(Action success, Action fail = {});
    // Analytics (lists alternate keys and values; absent lists and bags are null)
    virtual void DotEvent(const std::string& eventName, const std::string& field,
                          const std::string& value = "", EventLevel level = EventLevel::Level_0);
    virtual void DotEvent(const std::string& eventName, const std::string& field, int32_t value,
                          EventLevel level = EventLevel::Level_0);
    // The literal needs its suffix: 1.5f selects this overload, while a plain 1.5 is a double that
    // converts equally well to int32_t and float, which makes the call ambiguous. An int64_t value
    // has the same problem and needs a cast.
    virtual void DotEvent(const std::string& eventName, const std::string& field, float value,
                          EventLevel level = EventLevel::Level_0);
    // Two pairs take four elements, in the order key, value, key, value. The level stands before
    // the list here, but after the items in the KVItems form of DoEventMultiple.
    virtual void DoEventMultipleWithLevel(const std::string& eventName, EventLevel level,
                                          const std::vector<KVValue>* keyValues);
    virtual void DoEventMultiple(const std::string& eventName, const std::vector<KVValue>* keyValues);
    // A bare nullptr as the second argument fits both this overload and the list overload, so it
    // does not compile; pass a typed null pointer instead. SetUserProperty has the same
    // restriction.
    virtual void DoEventMultiple(const std::string& eventName, const KVItems* items,
                                 EventLevel level = EventLevel::Level_0);
    virtual void SetUserProperty(const std::vector<KVValue>* data);
    virtual void SetUserProperty(const KVItems* items);
    virtual void TrackUserProperty(const KVItems* items);
    virtual void Track(const std::string& eventName, const KVItems* items,
                       EventLevel level = EventLevel::Level_0);
    // Takes an enum value instead of free text, so the set of special events is fixed at compile
    // time and the adapter can map each to its platform's event.
    virtual void TrackSpecial(SpecialEventName eventName, const KVItems* items = nullptr,
                              EventLevel level = EventLevel::Level_0);
    // Sharing
    virtual void Share(const ValueMap* shareParams, Callback<const ValueMap&> success = {},
                       Callback<int32_t, const std::string&> fail = {}, Action cancel = {});
    // Here callback supplies data instead of receiving an outcome: it is given a ValueMap and must
    // return one. The outcome of the share is reported through the three callbacks after it.
    virtual void OnShareMessage(std::function<ValueMap(const ValueMap&)> callback,
                                Callback<const ValueMap&> success = {},
                                Callback<int32_t, const std::string&> fail = {}, Action cancel = {});
    // Both outcomes arrive through the one bool callback. The query and task variants below take
    // just a success callback, so their callers have no way to learn of a failure.
    virtual void ShareApp(const std::string& title, const std::string& imageUrl,
                          const std::string& imageUrlId, Callback<bool> result);
    virtual void SetShareStyle(const std::string& title, const std::string& imageUrl,
                               const std::string& imageUrlId);
    virtual void ShareAppWithQuery(const std::string& title, const std::string& imageUrl,
                                   const std::string& imageUrlId, const std::string& query, Action success);
    virtual void ShareAppWithTask(const std::string& title, const std::string& imageUrl,
                                  const std::string& imageUrlId, const std::string& taskId,
                                  const std::string& ext, Action success);
    // Game club
    virtual std::shared_ptr<IGameClubBtn> CreateGameClubButton(
        int32_t left, int32_t top, int32_t width, int32_t height,
        const std::string& imageUrl = "images/game_club_btn.png");
    // success receives a pointer, not a reference as in most list callbacks here, so the receiver
    // must check it for null before reading.
    virtual void GetGameClubData(const std::vector<std::pair<int64_t, std::string>>& dataTypeList,
                                 Callback<const std::vector<GameClubDataByType>*> success,
                                 Callback<const std::string&> fail);
    // Share tasks
    virtual void UploadShareTask(const std::string& taskId, const std::string& fromUid,
                                 const std::string& ext, Action success, Callback<const std::string&> fail);
    virtual void GetShareTaskDetail(const std::string& taskId,
                                    Callback<const std::vector<ShareTaskDetailInfo>&> success,
                                    Callback<const std::string&> fail);
    // Rankings
    virtual void GetRankData(const RankData& rankData, Callback<const std::vector<RankResponseInfo>&> success,
                             Callback<const std::string&> fail);
    virtual void UploadUserRankData(const UpScore& upScore, Action success,
                                    Callback<const std::string&> fail);
    // Remote configuration and attribution
    virtual void RequestRemoteConfig(Callback<const std::string&> complete);
    virtual void RequestRemoteConfigMulti(Callback<const std::string&> complete);
    virtual void RequestCampaignType(Callback<const std::string&> complete);
    virtual void RequestAttributionInfo(Callback<const std::string&> complete);
    // HTTP (through the adapter's own client)
    virtual void HttpPost(const std::string& url, const std::string& data,
                          Callback<const HttpPostSuccessResult&> success, Callback<const std::string&> fail,
                          const std::vector<std::pair<std::string, std::string>>* header = nullptr,
                          int32_t timeOut = 60);
    virtual void HttpGet(const std::string& url, Callback<const HttpGetSuccessResult&> success,
                         Callback<const std::string&> fail,
                         const std::vector<std::pair<std::string, std::string>>* header = nullptr,
                         int32_t timeOut = 60);
    // Toast: returns the overlay's id for it
    virtual int32_t ShowToast(const std::string& text, bool blocksRaycasts = false, float duration = 1.5f);
    // Cloud archive
    virtual void CloudArchive_Initialize(Action success, Callback<const std::string&> fail);
    virtual void CloudArchive_GetKeys(Callback<const CloudArchiveGetKeysResult&> success,
                                      Callback<const std::string&> fail);
    virtual void CloudArchive_GetData(const std::string& key,
                                      Callback<const CloudArchiveGetDateResult&> success,
                                      Callback<const std::string&> fail);
    // Neither this call nor CloudArchive_UploadSync returns a value or takes a callback, so a
    // caller cannot conclude from their return that the data reached the cloud.
    virtual void CloudArchive_SetData(const std::string& key, int64_t version, const std::string& content);
    virtual void CloudArchive_UploadSync();
    // success gets a bool along with the archive text, so both have to be looked at before the
    // text is used.
    virtual void GetGameArchive(Callback<const std::string&, bool> success,
                                Callback<const std::string&> fail);
    virtual void SyncGameArchive(const std::string& archive, Action success,
                                 Callback<const std::string&> fail);
    virtual void ClearGameArchive(Action success, Callback<const std::string&> fail);
    // Switches
    virtual bool GetAdSwitchByKey(const std::string& key);
    virtual bool IsSeaApp();
    // Server time and client address
    virtual void GetNTP(Callback<int64_t> success, Callback<const std::string&> fail);
    virtual void GetIp(Callback<const std::string&> success, Callback<const std::string&> fail);
    // More games and sidebar
    virtual bool HasMoreGame();
    virtual void OpenMoreGame();
    virtual bool GetSpecialGameSwitch();
    virtual bool IsEnterFromSidebar();
    virtual bool IsSupportSidebar();
    virtual void NavigateToSidebar(Action success, Callback<const std::string&> fail);
    virtual void SkipSubscribePage();
    // Packaged Android assets
    virtual std::vector<std::string> GetAAAndroidBundleFiles();
    virtual std::vector<std::string> GetAndroidAssetsFiles(const std::string& dir);
    // Privacy and device settings
    virtual void ShowPrivacy();
    virtual void ShowUserAgreement();
    // Two adjacent bools are easy to swap without a compile error; keep hasPrivacy first and
    // onlyPrivacy second.
    virtual void SetPrivacyConfig(bool hasPrivacy, bool onlyPrivacy,
                                  Callback<const std::string&> callback = {});
    virtual void SetPrivacyCompany(const std::string& company);
    virtual bool IsEURegion();
    virtual void GetGameJson(const std::string& matchVersion, Callback<const std::string&> onDataReceived);
    virtual bool IsSupportPrivacyBtn();
    virtual void OpenWifiSettings();
    virtual void OpenPhoneSettings();
    virtual void PhoneVibrate(const std::string& type);
    virtual void GetFeatureWhitelist(Callback<const std::vector<std::string>&> success, Action fail);
    // Social rank
    virtual void SetImRankData(const ImRankData& imRankData, Callback<bool, const std::string&> action);
    virtual void ShowImRankList(const ImRankListInfo& imRankListInfo,
                                Callback<bool, const std::string&> action);
    // Asset delivery
    virtual void RequestAssetDelivery(const std::string& packName,
                                      Callback<const std::string&, const AssetDeliveryData*> action);
    virtual void RequestAssetDelivery(const std::vector<std::string>* packNames,
                                      Callback<const std::string&, const AssetDeliveryData*> action);
    // Differs from the first overload only in the callback's second parameter. Give the lambda
    // explicit parameter types; an empty {} or a lambda with auto parameters can match both
    // overloads and be ambiguous.
    virtual void RequestAssetDelivery(const std::string& packName,
                                      Callback<const std::string&, const std::string&> action);
    virtual std::string GetAssetPath(const std::string& packName);
    virtual void RemovePack(const std::string& packName);
    virtual void CancelPack(const std::string& packName);
    // Device info and safe area
    virtual DeviceInfo GetDeviceInfo();
    virtual SafeAreaRect GetSafeArea();
    // Reward interstitial
    virtual void ShowRewardInters(const std::string& sceneName, Action success, Action fail = {});
    virtual bool HasRewardInters();
    // Play Games
    virtual void LoginGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback);
    virtual void IsAuthenticatedGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback);
    virtual void LoadSnapshot(Callback<const LoadSnapshotResult&> callback);
    virtual void SaveSnapshot(const std::string& data, Callback<const SaveSnapshotResult&> callback);
    // Returns nothing and takes no callback, so a rejected score is not visible to the caller.
    virtual void SubmitScore(const std::string& leaderboardId, int64_t score);
    virtual void ShowLeaderboard(const std::string& leaderboardId);
    virtual void LoadCurrentPlayerLeaderboardScore(
        const std::string& leaderboardId, LeaderboardTimeSpan span,
        LeaderboardCollection leaderboardCollection,
        Callback<const CurrentPlayerLeaderboardScoreLoadResult&> callback);
    virtual void LoadTopScores(const std::string& leaderboardId, LeaderboardTimeSpan span,
                               LeaderboardCollection leaderboardCollection, int32_t maxResults,
                               bool forceReload, Callback<const TopScoresLoadResult&> callback);
    virtual void ShowAchievements();
    virtual void UnlockAchievement(const std::string& achievementId);
    virtual void IncrementAchievement(const std::string& achievementId, int32_t incrementValue);
    // Push
    virtual bool IsRequirePushPermission();
    virtual void OpenPush();
    virtual std::string GetPushRewardMessage(const std::string& key = "REWARD_PUSH_DATA");
    // Cross promotion
    virtual std::vector<CrossInfo> GetCrossList(const std::string& type, int32_t count);
    // Takes an entry such as GetCrossList returns, together with the action, so the adapter can
    // handle it without a lookup by index.
    virtual void CrossAction(CrossActionType action, const CrossInfo& crossInfo, const std::string& sceneId);
    virtual std::string GetCrossRewardMessage(const std::string& key = "REWARD_CROSS_DATA");
    // In-app update
    virtual bool IsAvailableNewVersion();
    virtual void StartUpdateNewVersion();
    // Subscription messages
    virtual void RequestSubscribeMessage(const std::vector<std::string>& tmplIds,
                                         Callback<const std::map<std::string, std::string>&> success,
                                         Callback<int32_t, const std::string&> fail);
    // Feed direct play
    virtual std::optional<FeedDirectPlayInfo> GetLaunchInfoForFeedDirectPlay();
    virtual void ReportGameReadyForFeedDirectPlay(int64_t costTimeMs);
    // success means that the status could be fetched; its bool carries the answer. A caller that
    // treats any call of success as subscribed would be wrong when the bool is false.
    virtual void CheckSubscribeStatusForFeedDirectPlay(FeedDirectPlayInfo::GameScene scene, bool isAllScene,
                                                       Callback<bool> success,
                                                       Callback<int32_t, const std::string&> failed);
    virtual void RequestSubscribeForFeedDirectPlay(FeedDirectPlayInfo::GameScene scene,
                                                   const std::vector<std::string>& contentIds,
                                                   bool isAllScene, Callback<bool> success,
                                                   Callback<int32_t, const std::string&> failed);
    // The three condition strings read in the opposite order to their parameters: with the
    // defaults, a rightValue of "5000" states timeStampMs >= 5000. To pass success, a caller must
    // also spell out operatorType, leftValue and extra.
    virtual void StoreFeedDataForFeedDirectPlay(FeedDirectPlayInfo::GameScene scene,
                                                const std::string& contentId, int32_t status,
                                                const std::string& rightValue,
                                                const std::string& operatorType = ">=",
                                                const std::string& leftValue = "timeStampMs",
                                                const ValueMap* extra = nullptr, Action success = {},
                                                Callback<int32_t, const std::string&> failed = {});
    // Mini-game lifecycle
    virtual void SetInOutCallback(Callback<const std::string&> callback);
    // An empty optional means there are no launch options to report, which callers can tell apart
    // from options that are present but hold no entries.
    virtual std::optional<ValueMap> GetLaunchOptionsSync();
    virtual void OnMiniGameShow(Callback<const ValueMap&> callback);
    virtual void OnMiniGameHide(Callback<const ValueMap&> callback);

protected:
    // Protected, so that only derived adapters can be constructed.
    BaseSdk() = default;
    // Called once by the facade after it created the adapter.
    virtual void OnCreate() = 0;
    // The adapter's own HTTP client, created on first use and kept across scene loads.
    ZHttpClient* HttpClient();

private:
    // Lets the facade call the protected OnCreate through a BaseSdk pointer. That step cannot move
    // into the constructor, where a virtual call would not yet reach the adapter's override.
    friend class ZandroSdk;
    // Holds the reference that keeps the client alive between requests; go through HttpClient()
    // instead of reading it directly, since it is not filled before first use.
    engine::Ref<ZHttpClient> httpClient_;
};

// Shared listing logic: file names ending in ".bundle", first occurrence order, no repeats.
std::vector<std::string> BundleFileNames(const std::vector<std::string>& entries);
// Names directly inside `dir` of the Android application's assets; empty off Android (no native
// listing exists on this platform layer yet).
std::vector<std::string> ListAndroidAssets(const std::string& dir);

}  // namespace Zandro
