/*
 * Gives a platform adapter its fallback behaviour, so a derived SDK class need only replace what
 * its platform offers. A typical call writes a log line, then reports "not available" through its
 * return value or runs an outcome callback before returning; a few do real work through the
 * engine, HttpApi, ToastGUI or a ZHttpClient held by the object. L handles the logging and Fire
 * the callbacks. Some methods that take callbacks never run one, so a caller must not wait on them
 * without checking the method.
 */
#include "game/Runtime/Sdk/Interface/BaseSdk.h"

#include <set>

#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "game/Runtime/Sdk/CommonTool.h"
#include "game/Runtime/Sdk/HttpApi.h"
#include "game/Runtime/Sdk/ToastGUI.h"
#include "game/Runtime/Sdk/ZandroSdk.h"
#include "game/Runtime/ZHttpClient.h"

namespace Zandro {

namespace {
// Builds the prefixed line only while LOG_MODE is on. The argument itself is built by the caller
// either way, so costly text is still formatted when logging is off.
void L(std::string_view s) {
    if (!ZandroSdk::LOG_MODE.load()) return;
    std::string line = "[BaseSdk] ";
    line += s;
    ZandroSdk::Log(line);
}
// Runs a callback only if one was given, so callers may pass an empty one. The call is direct, so
// the callback finishes before the adapter method returns, and its arguments are evaluated even
// when the callback is empty.
template <typename F, typename... A>
void Fire(const F& f, A&&... a) {
    if (f) f(std::forward<A>(a)...);
}
// Null gives "" and an empty list gives "[]", so the log tells a missing list from an empty one.
// The comma goes before each element but the first: two values become "[v0,v1]".
std::string ListJson(const std::vector<KVValue>* v) {
    if (!v) return "";
    std::string out = "[";
    for (size_t i = 0; i < v->size(); ++i) out += (i ? "," : "") + KVValueJson((*v)[i]);
    return out + "]";
}
// A null set gives "", so event methods may be called without items.
std::string ItemsJson(const KVItems* items) {
    return items ? items->ToJson() : "";
}
// Goes through KVValueText rather than std::to_string, which would print six decimals, such as
// "1.500000" for 1.5.
std::string F(float f) {
    return KVValueText(KVValue(f));
}
}  // namespace

// Reduces asset paths to their bundle file names, keeping the order of first appearance. The paths
// a/x.bundle, b\x.bundle and a/readme.txt together give just x.bundle.
std::vector<std::string> BundleFileNames(const std::vector<std::string>& entries) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& e : entries) {
        // Either slash counts and the last one wins; a path that ends in a slash leaves an empty
        // name, which the suffix test drops.
        const size_t slash = e.find_last_of("/\\");
        std::string name = slash == std::string::npos ? e : e.substr(slash + 1);
        // The length is tested first because name.size() - 7 would wrap around for a shorter name.
        // The match is case-sensitive, and ".bundle" alone, exactly 7 characters, passes.
        if (name.size() < 7 || name.compare(name.size() - 7, 7, ".bundle") != 0) continue;
        if (seen.insert(name).second) out.push_back(std::move(name));
    }
    return out;
}

// Returns an empty list for any directory, so by default GetAndroidAssetsFiles and
// GetAAAndroidBundleFiles below return empty lists too.
std::vector<std::string> ListAndroidAssets(const std::string&) {
    return {};
}

// Creates the client on first use and stores it in httpClient_. The handle is tested on each call,
// so if it yields null again a new client takes its place; callers should fetch the pointer here
// rather than keep it.
ZHttpClient* BaseSdk::HttpClient() {
    if (ZHttpClient* c = httpClient_.Get()) return c;
    ZHttpClient* c = ZHttpClient::CreateInstance();
    httpClient_ = c;
    return c;
}

// Signs in as a guest: success gets the device identifier as its first value and the fixed text
// "Guest" as its second. The failure callback is never used.
void BaseSdk::LoginGoogle(Callback<const std::string&, const std::string&> success, Action) {
    L("LoginGoogle 空实现 触发成功回调");
    Fire(success, GetDeviceUniqueID(), std::string("Guest"));
}
void BaseSdk::Login(Action success, Action) {
    L("Login 空实现 触发成功回调");
    Fire(success);
}
// The first callback is unnamed and never runs; a caller that waits for either outcome still gets
// fail.
void BaseSdk::ShowVideo(const std::string& sceneName, Action, Action fail) {
    L("ShowVideo 空实现！sceneName：" + sceneName + " 触发失败回调");
    Fire(fail);
}
bool BaseSdk::HasVideo() {
    L("HasVideo 默认返回:false");
    return false;
}
bool BaseSdk::IsClickTriggerVideo() {
    L("IsClickTriggerVideo 默认返回:false");
    return false;
}
bool BaseSdk::HasInters() {
    L("HasInters 默认返回:false");
    return false;
}
bool BaseSdk::CanShowInters() {
    L("CanShowInters 默认返回:true");
    return true;
}
// Runs onClose at once, as if an ad had been shown and closed, so a game that resumes in onClose
// does not stay paused.
void BaseSdk::ShowInters(const std::string& scene, Action onClose) {
    L("ShowInters  空实现！ sceneName：" + scene);
    L("ShowInters  触发onclose");
    Fire(onClose);
}
// Order matters to callers that pause in onShow and resume in onClose; the reverse would leave
// them paused.
void BaseSdk::ShowInterstitial(const std::string& sceneName, Action onShow, Action onClose) {
    L("ShowInterstitial 空实现！ sceneName：" + sceneName + " 触发onShow与onClose");
    Fire(onShow);
    Fire(onClose);
}
void BaseSdk::ShowBanner(BannerType bannerType) {
    L(std::string("ShowBanner  空实现！ bannerType：") + EnumName(bannerType));
}
void BaseSdk::HideBanner() {
    L("HideBanner  空实现！");
}
bool BaseSdk::HasBigNative() {
    L("HasBigNative 默认返回:false");
    return false;
}
void BaseSdk::HideBigNative() {
    L("HideBigNative 空实现！");
}
void BaseSdk::ShowBigNative(const std::string& scene) {
    L("ShowBigNative 空实现！ scene：" + scene);
}
bool BaseSdk::HasNative() {
    L("HasNative 默认返回:false");
    return false;
}
void BaseSdk::ShowNativeAd(const std::string& scene) {
    L("ShowNativeAd 空实现！ scene：" + scene);
}
void BaseSdk::ShowNativeAd(const std::string& scene, Action onClose) {
    L("ShowNativeAd 空实现！ scene：" + scene + " 触发onClose");
    Fire(onClose);
}
void BaseSdk::HideNative() {
    L("HideNative 空实现！");
}
void BaseSdk::ShowFloatIconAd(float posX, float posY) {
    L("ShowFloatIconAd 空实现！ pos：" + F(posX) + "," + F(posY));
}
void BaseSdk::HideFloatIcon() {
    L("HideFloatIcon 空实现！");
}
bool BaseSdk::GetTemplateAdFlag() {
    L("GetTemplateAdFlag 默认返回:false");
    return false;
}
void BaseSdk::ShowTemplateAd(const std::string& scene) {
    L("ShowTemplateAd 空实现！ scene：" + scene);
}
void BaseSdk::HideTemplateAd() {
    L("HideTemplateAd 空实现！");
}
bool BaseSdk::GetNativeIconFlag() {
    L("GetNativeIconFlag 默认返回:false");
    return false;
}
void BaseSdk::ShowNativeIcon(const std::string& scene, float spx, float spy) {
    L("ShowNativeIcon 空实现！ scene：" + scene + " pos：" + F(spx) + "," + F(spy));
}
void BaseSdk::HideNativeIcon() {
    L("HideNativeIcon 空实现！");
}
bool BaseSdk::GetNativeIcon2Flag() {
    L("GetNativeIcon2Flag 默认返回:false");
    return false;
}
void BaseSdk::ShowNativeIcon2(const std::string& scene, float spx, float spy) {
    L("ShowNativeIcon2 空实现！ scene：" + scene + " pos：" + F(spx) + "," + F(spy));
}
void BaseSdk::HideNativeIcon2() {
    L("HideNativeIcon2 空实现！");
}
bool BaseSdk::GetBlockFlag() {
    L("GetBlockFlag 默认返回:false");
    return false;
}
void BaseSdk::ShowBlock(const std::string& scene) {
    L("ShowBlock 空实现！ scene：" + scene);
}
void BaseSdk::HideBlock() {
    L("HideBlock 空实现！");
}
bool BaseSdk::GetPatchAdFlag() {
    L("GetPatchAdFlag 默认返回:false");
    return false;
}
void BaseSdk::ShowPatchAd(const std::string& scene, PatchAdType type, float x, float y, float w, float h) {
    L("ShowPatchAd 空实现！ scene：" + scene + " type：" + std::to_string(static_cast<int>(type)) +
      " rect：" + F(x) + "," + F(y) + "," + F(w) + "," + F(h));
}
void BaseSdk::HidePatchAd() {
    L("HidePatchAd 空实现！");
}
bool BaseSdk::IsSupportExitRetention() {
    L("IsSupportExitRetention 默认返回:false");
    return false;
}
void BaseSdk::PopUpExitRetention() {
    L("PopUpExitRetention 空实现！");
}
bool BaseSdk::HasExit() {
    L("HasExit 默认返回:true");
    return true;
}
// Unlike the empty defaults around it, this has a real effect: it asks the engine to quit, with no
// confirmation and no callback.
void BaseSdk::Exit() {
    L("Exit 退出应用");
    engine::Application::Quit();
}
ChannelName BaseSdk::GetChannelName() {
    L("GetChannelName 未实现！  默认返回:Unknown");
    return ChannelName::Unknown;
}
bool BaseSdk::HasGameCounsel() {
    L("HasGameCounsel 默认返回:false");
    return false;
}
void BaseSdk::OpenReview() {
    L("OpenReview 不支持！空实现");
}
void BaseSdk::OpenNativeReview() {
    L("OpenNativeReview 不支持！空实现");
}
void BaseSdk::OpenStore(const std::string& pkm) {
    L("OpenStore 不支持！空实现 pkm：" + pkm);
}
std::string BaseSdk::GetNetWorkCountryIso() {
    L("GetNetWorkCountryIso 默认返回:unknown");
    return "unknown";
}
// Compares the engine's platform name exactly, so only "Android" and "iOS" are recognised and
// everything else, a desktop for example, becomes UnKnown.
DeviceType BaseSdk::GetDeviceType() {
    const std::string p = engine::Application::Platform();
    const DeviceType t = p == "Android" ? DeviceType::Android
                         : p == "iOS"   ? DeviceType::Ios
                                        : DeviceType::UnKnown;
    L(std::string("GetDeviceType result：") + EnumName(t));
    return t;
}
// Tells only offline from not offline: NotReachable gives NO, without a log line, and any other
// state gives UnKnown, because the kind of connection is not examined.
NetworkType BaseSdk::GetNetworkType() {
    if (engine::Application::InternetReachability() == engine::NetworkReachability::NotReachable)
        return NetworkType::NO;
    L(std::string("GetNetworkType result：") + EnumName(NetworkType::UnKnown));
    return NetworkType::UnKnown;
}
// This, GetSdkUID and GetDeviceUniqueID return the same engine identifier, so by default the user
// identity is tied to the device rather than to an account.
std::string BaseSdk::GetSDKUserID() {
    L("GetSDKUserID 默认返回设备ID");
    return engine::Application::DeviceUniqueIdentifier();
}
std::string BaseSdk::GetSdkUID() {
    L("GetSdkUID 默认返回设备ID");
    return engine::Application::DeviceUniqueIdentifier();
}
std::string BaseSdk::GetSDKUserPicUrl() {
    L("GetSDKUserPicUrl 默认返回空");
    return "";
}
std::string BaseSdk::GetDeviceUniqueID() {
    L("GetDeviceUniqueID 默认返回设备ID");
    return engine::Application::DeviceUniqueIdentifier();
}
ScreenSize BaseSdk::GetMiniGameScreenSize() {
    ScreenSize s{static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
    L("GetMiniGameScreenSize=(" + F(s.x) + ", " + F(s.y) + ")");
    return s;
}
bool BaseSdk::CanRecord() {
    L("CanRecord 默认返回:false");
    return false;
}
bool BaseSdk::StartRecord() {
    L("StartRecord 默认返回:false");
    return false;
}
bool BaseSdk::StopRecord() {
    L("StopRecord 默认返回:false");
    return false;
}
float BaseSdk::GetRecordDuration() {
    L("GetRecordDuration 默认返回:0");
    return 0.f;
}
bool BaseSdk::CanShareRecord() {
    L("CanShareRecord 默认返回:false");
    return false;
}
// Only fail runs, with the text "no support"; several sibling methods send "not support" instead,
// so callers should not rely on one fixed wording.
void BaseSdk::ShareRecord(Action, Callback<const std::string&> fail, Action, const std::string& title,
                          const std::vector<std::string>&) {
    L("ShareRecord 不支持！ title：" + title + " 触发失败回调");
    Fire(fail, std::string("no support"));
}
void BaseSdk::ClearRecord() {
    L("ClearRecord 空实现！");
}
void BaseSdk::OpenCustomerServiceConversation(Action, Action fail) {
    L("OpenCustomerServiceConversation 不支持！ 触发失败回调");
    Fire(fail);
}
bool BaseSdk::HasCustomerServiceConversation() {
    L("HasCustomerServiceConversation 默认返回:false");
    return false;
}
void BaseSdk::OpenCustomerService(Action, Action fail) {
    L("OpenCustomerService 不支持！ 触发失败回调");
    Fire(fail);
}
bool BaseSdk::HasCustomerService() {
    L("HasCustomerService 默认返回:false");
    return false;
}
bool BaseSdk::IsSupportShortcut() {
    L("IsSupportShortcut 默认返回:false");
    return false;
}
// Fails at once, which matches IsSupportShortcut answering false; AddCommonUse and
// IsSupportCommonUse work the same way.
void BaseSdk::CreateShortcut(Action, Action fail) {
    L("CreateShortcut 不支持！ 触发失败回调");
    Fire(fail);
}
bool BaseSdk::IsSupportCommonUse() {
    L("IsSupportCommonUse 默认返回:false");
    return false;
}
void BaseSdk::AddCommonUse(Action, Action fail) {
    L("AddCommonUse 不支持！ 触发失败回调");
    Fire(fail);
}
// The three DotEvent overloads differ in how the value becomes text: a string is used as it is, an
// integer goes through std::to_string and a float through F. None of them sends the event.
void BaseSdk::DotEvent(const std::string& eventName, const std::string& field, const std::string& value,
                       EventLevel level) {
    L("DotEvent 未实现！ eventName：" + eventName + " " + field + "=" + value + " level：" + EnumName(level));
}
void BaseSdk::DotEvent(const std::string& eventName, const std::string& field, int32_t value,
                       EventLevel level) {
    L("DotEvent 未实现！ eventName：" + eventName + " " + field + "=" + std::to_string(value) + " level：" +
      EnumName(level));
}
void BaseSdk::DotEvent(const std::string& eventName, const std::string& field, float value,
                       EventLevel level) {
    L("DotEvent 未实现！ eventName：" + eventName + " " + field + "=" + F(value) + " level：" +
      EnumName(level));
}
void BaseSdk::DoEventMultipleWithLevel(const std::string& eventName, EventLevel level,
                                       const std::vector<KVValue>* keyValues) {
    L("DoEventMultipleWithLevel 未实现！ eventName：" + eventName + " level：" + EnumName(level) +
      " keyValues：" + ListJson(keyValues));
}
void BaseSdk::DoEventMultiple(const std::string& eventName, const std::vector<KVValue>* keyValues) {
    L("DoEventMultiple 未实现！ eventName：" + eventName + " keyValues：" + ListJson(keyValues));
}
void BaseSdk::DoEventMultiple(const std::string& eventName, const KVItems* items, EventLevel level) {
    L("DoEventMultiple 未实现！ eventName：" + eventName + " items：" + ItemsJson(items) + " level：" +
      EnumName(level));
}
void BaseSdk::SetUserProperty(const std::vector<KVValue>* data) {
    L("SetUserProperty 未实现！ data：" + ListJson(data));
}
void BaseSdk::SetUserProperty(const KVItems* items) {
    L("SetUserProperty 未实现！ items：" + ItemsJson(items));
}
void BaseSdk::TrackUserProperty(const KVItems* items) {
    L("TrackUserProperty  未实现！  items：" + ItemsJson(items));
}
void BaseSdk::Track(const std::string& eventName, const KVItems* items, EventLevel level) {
    L("Track  未实现！ eventName：" + eventName + " items：" + ItemsJson(items) + " level：" +
      EnumName(level));
}
// The event is logged by number, since EnumName has no overload for SpecialEventName here.
void BaseSdk::TrackSpecial(SpecialEventName eventName, const KVItems* items, EventLevel level) {
    L("TrackSpecial 未实现！ eventName：" + std::to_string(static_cast<int>(eventName)) + " items：" +
      ItemsJson(items) + " level：" + EnumName(level));
}
// Fails with code -1 and a message. shareParams may be null, hence the test before dump(); the
// success callback and the last one never run.
void BaseSdk::Share(const ValueMap* shareParams, Callback<const ValueMap&>,
                    Callback<int32_t, const std::string&> fail, Action) {
    L("Share 不支持！ shareParams：" + (shareParams ? shareParams->dump() : std::string()) + " 触发失败回调");
    Fire(fail, -1, std::string("不支持分享"));
}
// Registers nothing: the supplied function is never asked for share content and none of the three
// callbacks runs.
void BaseSdk::OnShareMessage(std::function<ValueMap(const ValueMap&)>, Callback<const ValueMap&>,
                             Callback<int32_t, const std::string&>, Action) {
    L("OnShareMessage 空实现！");
}
// The Callback<bool> is never run, so a caller waiting for a share result gets none;
// ShareAppWithQuery and ShareAppWithTask leave their callback unused too.
void BaseSdk::ShareApp(const std::string& title, const std::string& imageUrl, const std::string& imageUrlId,
                       Callback<bool>) {
    L("ShareApp 空实现！ title：" + title + " imageUrl：" + imageUrl + " imageUrlId：" + imageUrlId);
}
void BaseSdk::SetShareStyle(const std::string& title, const std::string& imageUrl,
                            const std::string& imageUrlId) {
    L("SetShareStyle 空实现！ title：" + title + " imageUrl：" + imageUrl + " imageUrlId：" + imageUrlId);
}
void BaseSdk::ShareAppWithQuery(const std::string& title, const std::string& imageUrl,
                                const std::string& imageUrlId, const std::string& query, Action) {
    L("ShareAppWithQuery 空实现！ title：" + title + " imageUrl：" + imageUrl + " imageUrlId：" + imageUrlId +
      " query：" + query);
}
void BaseSdk::ShareAppWithTask(const std::string& title, const std::string& imageUrl,
                               const std::string& imageUrlId, const std::string& taskId,
                               const std::string& ext, Action) {
    L("ShareAppWithTask 空实现！ title：" + title + " imageUrl：" + imageUrl + " imageUrlId：" + imageUrlId +
      " taskId：" + taskId + " ext：" + ext);
}
// Hands back a SimpleGameClubBtn instead of null, so callers can use the returned button without a
// null test. The rectangle and image only reach the log.
std::shared_ptr<IGameClubBtn> BaseSdk::CreateGameClubButton(int32_t left, int32_t top, int32_t width,
                                                            int32_t height, const std::string& imageUrl) {
    L("CreateGameClubButton 空实现！ rect：" + std::to_string(left) + "," + std::to_string(top) + "," +
      std::to_string(width) + "," + std::to_string(height) + " imageUrl：" + imageUrl);
    return std::make_shared<SimpleGameClubBtn>();
}
void BaseSdk::GetGameClubData(const std::vector<std::pair<int64_t, std::string>>&,
                              Callback<const std::vector<GameClubDataByType>*>,
                              Callback<const std::string&> fail) {
    L("GetGameClubData 不支持！ 触发失败回调");
    Fire(fail, std::string("no support"));
}
void BaseSdk::UploadShareTask(const std::string& taskId, const std::string&, const std::string&, Action,
                              Callback<const std::string&> fail) {
    L("UploadShareTask 不支持！ taskId：" + taskId);
    Fire(fail, std::string("not support"));
}
void BaseSdk::GetShareTaskDetail(const std::string& taskId, Callback<const std::vector<ShareTaskDetailInfo>&>,
                                 Callback<const std::string&> fail) {
    L("GetShareTaskDetail 不支持！ taskId：" + taskId);
    Fire(fail, std::string("not support"));
}
void BaseSdk::GetRankData(const RankData& rankData, Callback<const std::vector<RankResponseInfo>&>,
                          Callback<const std::string&> fail) {
    L("GetRankData 不支持！ rankId：" + rankData.rankId);
    Fire(fail, std::string("no support"));
}
void BaseSdk::UploadUserRankData(const UpScore& upScore, Action, Callback<const std::string&> fail) {
    L("UploadUserRankData 不支持！ rankId：" + upScore.rankId);
    Fire(fail, std::string("no support"));
}
// There is no failure callback, so an empty string is the sign that no configuration came; callers
// must handle it before parsing. RequestCampaignType and RequestAttributionInfo report the same
// way.
void BaseSdk::RequestRemoteConfig(Callback<const std::string&> complete) {
    L("RequestRemoteConfig  不支持！ 返回空");
    Fire(complete, std::string());
}
// The answer is whatever RequestRemoteConfig gives, by default an empty string; the callback is
// moved on and not run here.
void BaseSdk::RequestRemoteConfigMulti(Callback<const std::string&> complete) {
    L("RequestRemoteConfigMulti 转到 RequestRemoteConfig");
    RequestRemoteConfig(std::move(complete));
}
void BaseSdk::RequestCampaignType(Callback<const std::string&> complete) {
    L("RequestCampaignType 不支持！ 返回空");
    Fire(complete, std::string());
}
void BaseSdk::RequestAttributionInfo(Callback<const std::string&> complete) {
    L("RequestAttributionInfo 不支持！ 返回空");
    Fire(complete, std::string());
}
// Hands the request to this object's ZHttpClient, which HttpClient() creates if needed. The
// callbacks are moved on, and the header pointer and timeout pass through unchanged; the outcome
// is reported by the client, not through Fire.
void BaseSdk::HttpPost(const std::string& url, const std::string& data,
                       Callback<const HttpPostSuccessResult&> success, Callback<const std::string&> fail,
                       const std::vector<std::pair<std::string, std::string>>* header, int32_t timeOut) {
    L("HttpPost url：" + url + " data：" + data);
    HttpClient()->Post(url, data, std::move(success), std::move(fail), header, timeOut);
}
void BaseSdk::HttpGet(const std::string& url, Callback<const HttpGetSuccessResult&> success,
                      Callback<const std::string&> fail,
                      const std::vector<std::pair<std::string, std::string>>* header, int32_t timeOut) {
    L("HttpGet url：" + url);
    HttpClient()->Get(url, std::move(success), std::move(fail), header, timeOut);
}
// The LOG_MODE test here avoids building the text and formatting the duration when logging is off.
// The unnamed flag is not passed on; the result is the number ToastGUI returns.
int32_t BaseSdk::ShowToast(const std::string& text, bool, float duration) {
    if (ZandroSdk::LOG_MODE.load()) L("ShowToast text:" + text + " duration:" + F(duration));
    return ToastGUI::Instance()->ShowToast(text, duration);
}
// Succeeds although the key and data reads below fail, so a successful initialisation is no sign
// that cloud saves exist; the caller learns that from CloudArchive_GetKeys or
// CloudArchive_GetData.
void BaseSdk::CloudArchive_Initialize(Action success, Callback<const std::string&>) {
    L("CloudArchive_Initialize 空实现！ 触发成功回调");
    Fire(success);
}
void BaseSdk::CloudArchive_GetKeys(Callback<const CloudArchiveGetKeysResult&>,
                                   Callback<const std::string&> fail) {
    L("CloudArchive_GetKeys 不支持！");
    Fire(fail, std::string("no support"));
}
void BaseSdk::CloudArchive_GetData(const std::string& key, Callback<const CloudArchiveGetDateResult&>,
                                   Callback<const std::string&> fail) {
    L("CloudArchive_GetData 不支持！ key：" + key);
    Fire(fail, std::string("no support"));
}
// Has no callback, so the caller gets no sign that nothing was stored. The third argument is left
// out of the log, which shows only key and version.
void BaseSdk::CloudArchive_SetData(const std::string& key, int64_t version, const std::string&) {
    L("CloudArchive_SetData 空实现！ key：" + key + " version：" + std::to_string(version));
}
void BaseSdk::CloudArchive_UploadSync() {
    L("CloudArchive_UploadSync 空实现！");
}
void BaseSdk::GetGameArchive(Callback<const std::string&, bool>, Callback<const std::string&> fail) {
    L("GetGameArchive 不支持！");
    Fire(fail, std::string("not support"));
}
void BaseSdk::SyncGameArchive(const std::string&, Action, Callback<const std::string&> fail) {
    L("SyncGameArchive 不支持！");
    Fire(fail, std::string("not support"));
}
void BaseSdk::ClearGameArchive(Action, Callback<const std::string&> fail) {
    L("ClearGameArchive 不支持！");
    Fire(fail, std::string("not support"));
}
bool BaseSdk::GetAdSwitchByKey(const std::string& key) {
    L("GetAdSwitchByKey 默认返回:false key：" + key);
    return false;
}
// Asks CommonTool, which compares AppConfig::CHANNEL() with LumioSdk on each call, so a channel
// override set later changes the answer. CommonTool logs its own line as well.
bool BaseSdk::IsSeaApp() {
    const bool sea = CommonTool::IsSeaApp();
    L(std::string("IsSeaApp flag = ") + (sea ? "True" : "False"));
    return sea;
}
// success gets whole seconds, taken from ServerInfo::serverTimeSeconds, not milliseconds. With no
// endpoint configured, fail runs.
void BaseSdk::GetNTP(Callback<int64_t> success, Callback<const std::string&> fail) {
    L("GetNTP");
    HttpApi::GetNTP(std::move(success), std::move(fail));
}
// Uses the fallback variant, so an empty address, as on an overseas build, reaches success as the
// loopback address rather than as empty text. A failed lookup still goes to fail.
void BaseSdk::GetIp(Callback<const std::string&> success, Callback<const std::string&> fail) {
    L("GetIp");
    HttpApi::GetIpWithFallback(std::move(success), std::move(fail));
}
bool BaseSdk::HasMoreGame() {
    L("HasMoreGame 默认返回:false");
    return false;
}
void BaseSdk::OpenMoreGame() {
    L("OpenMoreGame 空实现！");
}
bool BaseSdk::GetSpecialGameSwitch() {
    L("GetSpecialGameSwitch 默认返回:false");
    return false;
}
bool BaseSdk::IsEnterFromSidebar() {
    L("IsEnterFromSidebar 默认返回:false");
    return false;
}
bool BaseSdk::IsSupportSidebar() {
    L("IsSupportSidebar 默认返回:false");
    return false;
}
void BaseSdk::NavigateToSidebar(Action, Callback<const std::string&> fail) {
    L("NavigateToSidebar 不支持！");
    Fire(fail, std::string("not support"));
}
void BaseSdk::SkipSubscribePage() {
    L("SkipSubscribePage 空实现！");
}
std::vector<std::string> BaseSdk::GetAAAndroidBundleFiles() {
    return BundleFileNames(GetAndroidAssetsFiles("aa/Android"));
}
std::vector<std::string> BaseSdk::GetAndroidAssetsFiles(const std::string& dir) {
    return ListAndroidAssets(dir);
}
void BaseSdk::ShowPrivacy() {
    L("ShowPrivacy 空实现！");
}
void BaseSdk::ShowUserAgreement() {
    L("ShowUserAgreement 空实现！");
}
// Reports "agreePrivacy" at once whatever the two flags say, because no dialog is shown; a caller
// that waits for this answer before going on is not held up.
void BaseSdk::SetPrivacyConfig(bool hasPrivacy, bool onlyPrivacy, Callback<const std::string&> callback) {
    L(std::string("SetPrivacyConfig 空实现！ hasPrivacy：") + (hasPrivacy ? "True" : "False") +
      " onlyPrivacy：" + (onlyPrivacy ? "True" : "False"));
    Fire(callback, std::string("agreePrivacy"));
}
void BaseSdk::SetPrivacyCompany(const std::string& company) {
    L("SetPrivacyCompany 空实现！ company：" + company);
}
bool BaseSdk::IsEURegion() {
    L("IsEURegion 默认返回:false");
    return false;
}
// The callback is unnamed and never runs; a caller must not make its progress depend on it.
void BaseSdk::GetGameJson(const std::string& matchVersion, Callback<const std::string&>) {
    L("GetGameJson 空实现！ matchVersion：" + matchVersion);
}
bool BaseSdk::IsSupportPrivacyBtn() {
    L("IsSupportPrivacyBtn 默认返回:false");
    return false;
}
void BaseSdk::OpenWifiSettings() {
    L("OpenWifiSettings 空实现！");
}
void BaseSdk::OpenPhoneSettings() {
    L("OpenPhoneSettings 空实现！");
}
void BaseSdk::PhoneVibrate(const std::string&) {
    L("Vibrate 空实现!");
}
void BaseSdk::GetFeatureWhitelist(Callback<const std::vector<std::string>&>, Action fail) {
    L("GetFeatureWhitelist 不支持！ 触发失败回调");
    Fire(fail);
}
void BaseSdk::SetImRankData(const ImRankData&, Callback<bool, const std::string&> action) {
    L("SetImRankData 空实现!");
    Fire(action, false, std::string("SetImRankData 空实现!"));
}
void BaseSdk::ShowImRankList(const ImRankListInfo&, Callback<bool, const std::string&> action) {
    L("ShowImRankList 空实现!");
    Fire(action, false, std::string("ShowImRankList 空实现!"));
}
// Reports an empty code and a default AssetDeliveryData. The pointer refers to a local object, so
// it is valid only while the callback runs; a callback that needs the data later must copy it.
void BaseSdk::RequestAssetDelivery(const std::string& packName,
                                   Callback<const std::string&, const AssetDeliveryData*> action) {
    L("RequestAssetDelivery 不支持！ packName：" + packName);
    AssetDeliveryData empty;
    Fire(action, std::string(), &empty);
}
// Joins the names with ';' and hands the result to the single-name overload. {"a", " ", "b"}
// becomes "a;b"; a null list or one with only blank names becomes "", and the request is still
// made so that the callback gets an answer.
void BaseSdk::RequestAssetDelivery(const std::vector<std::string>* packNames,
                                   Callback<const std::string&, const AssetDeliveryData*> action) {
    std::string joined;
    if (packNames)
        for (const auto& n : *packNames) {
            if (n.find_first_not_of(" \t\r\n\f\v") == std::string::npos) continue;
            // Testing joined rather than an index keeps a skipped first name from leaving a
            // leading ';'.
            if (!joined.empty()) joined += ';';
            joined += n;
        }
    RequestAssetDelivery(joined, std::move(action));
}
// Serves callers that want only the raw text: it wraps their callback and passes on data->rawData.
// The wrapper's explicit Callback type selects the pointer overload; the lambda copies action, so
// it may also run after this call has returned.
void BaseSdk::RequestAssetDelivery(const std::string& packName,
                                   Callback<const std::string&, const std::string&> action) {
    RequestAssetDelivery(packName, Callback<const std::string&, const AssetDeliveryData*>(
                                       [action](const std::string& code, const AssetDeliveryData* data) {
                                           // A null data pointer becomes "", so the wrapped
                                           // callback never has to deal with null.
                                           if (action) action(code, data ? data->rawData : std::string());
                                       }));
}
std::string BaseSdk::GetAssetPath(const std::string& packName) {
    L("GetAssetPath 默认返回空 packName：" + packName);
    return "";
}
void BaseSdk::RemovePack(const std::string& packName) {
    L("RemovePack 空实现！ packName：" + packName);
}
void BaseSdk::CancelPack(const std::string& packName) {
    L("CancelPack 空实现！ packName：" + packName);
}
// Both spellings, GAID and gaid, get the engine's device identifier, so code reading either one
// sees the same value; the other fields keep their defaults.
DeviceInfo BaseSdk::GetDeviceInfo() {
    L("GetDeviceInfo 默认返回设备ID");
    DeviceInfo d;
    d.GAID = d.gaid = engine::Application::DeviceUniqueIdentifier();
    return d;
}
// Copies the engine's rectangle in the order x, y, width, height, which must match the member
// order of SafeAreaRect.
SafeAreaRect BaseSdk::GetSafeArea() {
    const auto a = engine::Screen::SafeArea();
    SafeAreaRect r{a.x, a.y, a.width, a.height};
    L("GetSafeArea=(x:" + F(r.x) + ", y:" + F(r.y) + ", width:" + F(r.width) + ", height:" + F(r.height) +
      ")");
    return r;
}
void BaseSdk::ShowRewardInters(const std::string& sceneName, Action, Action fail) {
    L("ShowRewardInters 空实现！ sceneName：" + sceneName + " 触发失败回调");
    Fire(fail);
}
bool BaseSdk::HasRewardInters() {
    L("HasRewardInters 默认返回:false");
    return false;
}
// Success and failure share one callback, so the code tells them apart: LoginNot here and in the
// snapshot calls, LoginAuthFailed in IsAuthenticatedGooglePlayGame. failMsg carries the reason as
// text.
void BaseSdk::LoginGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback) {
    L("LoginGooglePlayGame 不支持！");
    LoginGooglePlayGameResult r;
    r.code = GooglePlayGameCode::LoginNot;
    r.failMsg = "login no pass";
    Fire(callback, r);
}
void BaseSdk::IsAuthenticatedGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback) {
    L("IsAuthenticatedGooglePlayGame 不支持！");
    LoginGooglePlayGameResult r;
    r.code = GooglePlayGameCode::LoginAuthFailed;
    r.failMsg = "no login";
    Fire(callback, r);
}
void BaseSdk::LoadSnapshot(Callback<const LoadSnapshotResult&> callback) {
    L("LoadSnapshot 不支持！");
    LoadSnapshotResult r;
    r.code = GooglePlayGameCode::LoginNot;
    r.failMsg = "login no pass";
    Fire(callback, r);
}
void BaseSdk::SaveSnapshot(const std::string&, Callback<const SaveSnapshotResult&> callback) {
    L("SaveSnapshot 不支持！");
    SaveSnapshotResult r;
    r.code = GooglePlayGameCode::LoginNot;
    r.failMsg = "login no pass";
    Fire(callback, r);
}
void BaseSdk::SubmitScore(const std::string& leaderboardId, int64_t score) {
    L("SubmitScore 空实现！ leaderboardId：" + leaderboardId + " score：" + std::to_string(score));
}
void BaseSdk::ShowLeaderboard(const std::string& leaderboardId) {
    L("ShowLeaderboard 空实现！ leaderboardId：" + leaderboardId);
}
// The result callback never runs, here and in LoadTopScores, so a leaderboard view must not wait
// for it before it opens.
void BaseSdk::LoadCurrentPlayerLeaderboardScore(const std::string& leaderboardId, LeaderboardTimeSpan,
                                                LeaderboardCollection,
                                                Callback<const CurrentPlayerLeaderboardScoreLoadResult&>) {
    L("LoadCurrentPlayerLeaderboardScore 空实现！ leaderboardId：" + leaderboardId);
}
void BaseSdk::LoadTopScores(const std::string& leaderboardId, LeaderboardTimeSpan, LeaderboardCollection,
                            int32_t, bool, Callback<const TopScoresLoadResult&>) {
    L("LoadTopScores 空实现！ leaderboardId：" + leaderboardId);
}
void BaseSdk::ShowAchievements() {
    L("ShowAchievements 空实现！");
}
void BaseSdk::UnlockAchievement(const std::string& achievementId) {
    L("UnlockAchievement 空实现！ id：" + achievementId);
}
void BaseSdk::IncrementAchievement(const std::string& achievementId, int32_t incrementValue) {
    L("IncrementAchievement 空实现！ id：" + achievementId + " value：" + std::to_string(incrementValue));
}
bool BaseSdk::IsRequirePushPermission() {
    L("IsRequirePushPermission 默认返回:false");
    return false;
}
void BaseSdk::OpenPush() {
    L("OpenPush 空实现！");
}
std::string BaseSdk::GetPushRewardMessage(const std::string& key) {
    L("GetPushRewardMessage 默认返回空 key：" + key);
    return "";
}
std::vector<CrossInfo> BaseSdk::GetCrossList(const std::string& type, int32_t count) {
    L("GetCrossList 默认返回空列表 type：" + type + " count：" + std::to_string(count));
    return {};
}
void BaseSdk::CrossAction(CrossActionType action, const CrossInfo& crossInfo, const std::string& sceneId) {
    L("CrossAction 空实现！ action：" + std::to_string(static_cast<int>(action)) + " name：" +
      crossInfo.name + " sceneId：" + sceneId);
}
std::string BaseSdk::GetCrossRewardMessage(const std::string& key) {
    L("GetCrossRewardMessage 默认返回空 key：" + key);
    return "";
}
bool BaseSdk::IsAvailableNewVersion() {
    L("IsAvailableNewVersion 默认返回:false");
    return false;
}
void BaseSdk::StartUpdateNewVersion() {
    L("StartUpdateNewVersion 空实现！");
}
void BaseSdk::RequestSubscribeMessage(const std::vector<std::string>& tmplIds,
                                      Callback<const std::map<std::string, std::string>&>,
                                      Callback<int32_t, const std::string&>) {
    L("RequestSubscribeMessage 空实现！ count：" + std::to_string(tmplIds.size()));
}
// nullopt says that there is no such launch, so callers test the optional before reading it.
// GetLaunchOptionsSync follows the same rule.
std::optional<FeedDirectPlayInfo> BaseSdk::GetLaunchInfoForFeedDirectPlay() {
    L("GetLaunchInfoForFeedDirectPlay 默认返回空");
    return std::nullopt;
}
void BaseSdk::ReportGameReadyForFeedDirectPlay(int64_t costTimeMs) {
    L("ReportGameReadyForFeedDirectPlay 空实现！ costTimeMs：" + std::to_string(costTimeMs));
}
// This call, RequestSubscribeForFeedDirectPlay and StoreFeedDataForFeedDirectPlay run none of
// their callbacks, so a caller gets neither a result nor an error.
void BaseSdk::CheckSubscribeStatusForFeedDirectPlay(FeedDirectPlayInfo::GameScene, bool, Callback<bool>,
                                                    Callback<int32_t, const std::string&>) {
    L("CheckSubscribeStatusForFeedDirectPlay 空实现！");
}
void BaseSdk::RequestSubscribeForFeedDirectPlay(FeedDirectPlayInfo::GameScene,
                                                const std::vector<std::string>&, bool, Callback<bool>,
                                                Callback<int32_t, const std::string&>) {
    L("RequestSubscribeForFeedDirectPlay 空实现！");
}
void BaseSdk::StoreFeedDataForFeedDirectPlay(FeedDirectPlayInfo::GameScene, const std::string& contentId,
                                             int32_t, const std::string&, const std::string&,
                                             const std::string&, const ValueMap*, Action,
                                             Callback<int32_t, const std::string&>) {
    L("StoreFeedDataForFeedDirectPlay 空实现！ contentId：" + contentId);
}
// The callback is dropped rather than stored, so it never fires later; OnMiniGameShow and
// OnMiniGameHide do the same.
void BaseSdk::SetInOutCallback(Callback<const std::string&>) {
    L("SetInOutCallback 空实现！");
}
std::optional<ValueMap> BaseSdk::GetLaunchOptionsSync() {
    L("GetLaunchOptionsSync 默认返回空");
    return std::nullopt;
}
void BaseSdk::OnMiniGameShow(Callback<const ValueMap&>) {
    L("OnMiniGameShow 空实现！");
}
void BaseSdk::OnMiniGameHide(Callback<const ValueMap&>) {
    L("OnMiniGameHide 空实现！");
}

const char* EnumName(BannerType v) {
    return v == BannerType::Top ? "Top" : "Bottom";
}
// The table is indexed by the numeric value, so its order must follow DeviceType: 2 gives
// "Android". A value outside 0 to 7, such as 9, gives "UnKnown" instead of reading past the end;
// the 8 in the range test must grow with the table.
const char* EnumName(DeviceType v) {
    static const char* n[] = {"UnKnown", "Window", "Android", "Ios", "Mac", "Devtools", "Ohos", "OhosPC"};
    const int i = static_cast<int>(v);
    return i >= 0 && i < 8 ? n[i] : "UnKnown";
}
// Same scheme with 7 names: 5 gives "NO", while 7 is already out of range and gives "UnKnown".
const char* EnumName(NetworkType v) {
    static const char* n[] = {"WIFI", "_5G", "_4G", "_3G", "_2G", "NO", "UnKnown"};
    const int i = static_cast<int>(v);
    return i >= 0 && i < 7 ? n[i] : "UnKnown";
}
// Has 11 names, for 0 to 10. An unlisted level falls back to "Level_0", so in a log that name can
// also mean an out-of-range value.
const char* EnumName(EventLevel v) {
    static const char* n[] = {"Level_0", "Level_1", "Level_2", "Level_3", "Level_4", "Level_5",
                              "Level_6", "Level_7", "Level_8", "Level_9", "Level_10"};
    const int i = static_cast<int>(v);
    return i >= 0 && i < 11 ? n[i] : "Level_0";
}
// Separates only Unknown from the rest, so the log cannot show which channel "Other" was.
const char* EnumName(ChannelName v) {
    return v == ChannelName::Unknown ? "Unknown" : "Other";
}

}  // namespace Zandro
