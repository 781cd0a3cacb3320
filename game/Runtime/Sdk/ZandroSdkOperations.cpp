/*
 * Routes the game's calls to the bound adapter and decides what happens when there is none. Simple
 * calls then do nothing or return a fixed value, some fire the fail callback, some turn to
 * HttpClient(), HttpApi or ToastGUI, and a later section uses the shared Defaults() object through
 * a macro. CloudArchive_ calls choose the local server before they look at the adapter. The
 * analytics overloads converge on a few that hand a KVItems bag over, and RequestRemoteConfig()
 * adds a pending table and a timer so that a request is answered once.
 */
#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/NumberedSlots.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "game/Runtime/Sdk/ActionHandler.h"
#include "game/Runtime/Sdk/CommonTool.h"
#include "game/Runtime/Sdk/HttpApi.h"
#include "game/Runtime/Sdk/ToastGUI.h"
#include "game/Runtime/Sdk/ZandroSdk.h"
#include "game/Runtime/ZHttpClient.h"

namespace Zandro {

namespace {
// Invoking an empty std::function throws std::bad_function_call, so optional callbacks go through
// this test. The arguments are still built by the caller when nothing runs.
template <typename F, typename... A>
void Fire(const F& f, A&&... a) {
    if (f) f(std::forward<A>(a)...);
}

// Both parameters are taken by value because the coroutine is still waiting after its caller has
// returned; a reference parameter would dangle by then.
engine::Routine WaitThen(double seconds, std::function<void()> fn) {
    co_await engine::WaitForSeconds(seconds);
    // Called without a test, so fn must not be empty. WaitTo() meets this by wrapping its callback
    // in a lambda, StartDelayedCallback() by returning early.
    fn();
}
}  // namespace

// ---------------------------------------------------------------- start-up, sign-in and ads

void ZandroSdk::InitSdk(Action success, Action fail) {
    // The callbacks are moved because the adapter is their last user here. When _sdk is null they
    // are destroyed with the parameters, unrun.
    if (_sdk) _sdk->InitSdk(std::move(success), std::move(fail));
}
void ZandroSdk::LoginGoogle(Callback<const std::string&, const std::string&> success, Action fail) {
    if (_sdk) _sdk->LoginGoogle(std::move(success), std::move(fail));
}
void ZandroSdk::Login(Action success, Action fail) {
    if (_sdk) _sdk->Login(std::move(success), std::move(fail));
}
void ZandroSdk::ShowVideo(const std::string& sceneName, Action success, Action fail) {
    if (_sdk) _sdk->ShowVideo(sceneName, std::move(success), std::move(fail));
}
bool ZandroSdk::HasVideo() {
    // Goes straight to the engine log rather than through Log(), so the notice appears on each
    // call whatever LOG_MODE says. HasInters() and HasBigNative() do the same.
    engine::Log::Info("[SDK调用成功] HasVideo 已过时 请改用 GetVideoFlag");
    return _sdk ? _sdk->HasVideo() : false;
}
bool ZandroSdk::GetVideoFlag() {
    return _sdk ? _sdk->HasVideo() : false;
}
bool ZandroSdk::IsClickTriggerVideo() {
    return _sdk ? _sdk->IsClickTriggerVideo() : false;
}
bool ZandroSdk::HasInters() {
    engine::Log::Info("[SDK调用成功] HasInters 已过时 请改用 GetIntersFlag");
    return _sdk ? _sdk->HasInters() : false;
}
bool ZandroSdk::GetIntersFlag() {
    return _sdk ? _sdk->HasInters() : false;
}
bool ZandroSdk::CanShowInters() {
    // The fallback is true here, while the availability checks around it fall back to false. A
    // caller that tests only this and then calls ShowInters() without an adapter gets no ad and no
    // onClose.
    return _sdk ? _sdk->CanShowInters() : true;
}
void ZandroSdk::ShowInters(const std::string& sceneName, Action onClose) {
    if (_sdk) _sdk->ShowInters(sceneName, std::move(onClose));
}
void ZandroSdk::ShowInterstitial(const std::string& sceneName, Action onShow, Action onClose) {
    if (_sdk) _sdk->ShowInterstitial(sceneName, std::move(onShow), std::move(onClose));
}
void ZandroSdk::ShowBanner(BannerType bannerType) {
    if (_sdk) _sdk->ShowBanner(bannerType);
}
void ZandroSdk::HideBanner() {
    if (_sdk) _sdk->HideBanner();
}
void ZandroSdk::PhoneVibrate(const std::string& type) {
    if (_sdk) _sdk->PhoneVibrate(type);
}
bool ZandroSdk::GetNativeFlag() {
    // The adapter has no separate flag call for this: the answer comes from its HasNative().
    return _sdk ? _sdk->HasNative() : false;
}
void ZandroSdk::ShowNativeAd(const std::string& scene, Action onClose) {
    if (!_sdk) return;
    // An empty onClose selects the adapter's call without that argument, so the adapter applies
    // its own default instead of being handed an empty callback.
    if (onClose)
        _sdk->ShowNativeAd(scene, std::move(onClose));
    else
        _sdk->ShowNativeAd(scene);
}
void ZandroSdk::HideNative() {
    if (_sdk) _sdk->HideNative();
}
bool ZandroSdk::HasBigNative() {
    engine::Log::Info("[SDK调用成功] HasBigNative 已过时,请改用GetBigNativeFlag");
    return _sdk ? _sdk->HasBigNative() : false;
}
bool ZandroSdk::GetBigNativeFlag() {
    return _sdk ? _sdk->HasBigNative() : false;
}
void ZandroSdk::ShowBigNative() {
    // Leaves the adapter check to the overload with a scene, so both forms behave alike when
    // nothing is bound.
    ShowBigNative("unknown");
}
void ZandroSdk::ShowBigNative(const std::string& scene) {
    if (_sdk) _sdk->ShowBigNative(scene);
}
void ZandroSdk::HideBigNative() {
    if (_sdk) _sdk->HideBigNative();
}
void ZandroSdk::ShowFloatIconAd(float posX, float posY) {
    if (_sdk) _sdk->ShowFloatIconAd(posX, posY);
}
void ZandroSdk::HideFloatIcon() {
    if (_sdk) _sdk->HideFloatIcon();
}
bool ZandroSdk::GetTemplateAdFlag() {
    return _sdk ? _sdk->GetTemplateAdFlag() : false;
}
bool ZandroSdk::GetNativeIconFlag() {
    return _sdk ? _sdk->GetNativeIconFlag() : false;
}
bool ZandroSdk::GetNativeIcon2Flag() {
    return _sdk ? _sdk->GetNativeIcon2Flag() : false;
}
bool ZandroSdk::GetBlockFlag() {
    return _sdk ? _sdk->GetBlockFlag() : false;
}
bool ZandroSdk::GetPatchAdFlag() {
    return _sdk ? _sdk->GetPatchAdFlag() : false;
}
void ZandroSdk::ShowTemplateAd(const std::string& scene) {
    if (_sdk) _sdk->ShowTemplateAd(scene);
}
void ZandroSdk::HideTemplateAd() {
    if (_sdk) _sdk->HideTemplateAd();
}
void ZandroSdk::ShowNativeIcon(const std::string& scene, float spx, float spy) {
    if (_sdk) _sdk->ShowNativeIcon(scene, spx, spy);
}
void ZandroSdk::HideNativeIcon() {
    if (_sdk) _sdk->HideNativeIcon();
}
void ZandroSdk::ShowNativeIcon2(const std::string& scene, float spx, float spy) {
    if (_sdk) _sdk->ShowNativeIcon2(scene, spx, spy);
}
void ZandroSdk::HideNativeIcon2() {
    if (_sdk) _sdk->HideNativeIcon2();
}
void ZandroSdk::ShowBlock(const std::string& scene) {
    if (_sdk) _sdk->ShowBlock(scene);
}
void ZandroSdk::HideBlock() {
    if (_sdk) _sdk->HideBlock();
}
void ZandroSdk::ShowPatchAd(const std::string& scene, PatchAdType type, float x, float y, float w, float h) {
    if (_sdk) _sdk->ShowPatchAd(scene, type, x, y, w, h);
}
void ZandroSdk::HidePatchAd() {
    if (_sdk) _sdk->HidePatchAd();
}

// ---------------------------------------------------------------- exit, channel, device and user

bool ZandroSdk::HasExit() {
    return _sdk ? _sdk->HasExit() : false;
}
bool ZandroSdk::IsSupportExitRetention() {
    return _sdk ? _sdk->IsSupportExitRetention() : false;
}
void ZandroSdk::Exit() {
    // Without an adapter this returns and the game keeps running; there is no fallback that quits
    // the application.
    if (_sdk) _sdk->Exit();
}
void ZandroSdk::PopUpExitRetention() {
    if (_sdk) _sdk->PopUpExitRetention();
}
ChannelName ZandroSdk::GetChannelName() {
    // Unknown is also what a caller sees when creating the bound adapter failed, so it does not
    // prove that the channel has no row in the table.
    return _sdk ? _sdk->GetChannelName() : ChannelName::Unknown;
}
bool ZandroSdk::HasGameCounsel() {
    return _sdk ? _sdk->HasGameCounsel() : false;
}

std::string ZandroSdk::GetVersionCode() {
    // Built from the build settings and the channel table, so it works without an adapter. With
    // version "1.2.0", build time "0007", the LumioSdk channel and build type "Release" the result
    // is "1.2.0.0007_g4_release"; a channel with no row gives "unknown" in place of "g4".
    auto it = SdkBindings().find(AppConfig::CHANNEL());
    std::string type = BuildTypeName(AppConfig::BUILD_TYPE());
    // std::tolower is undefined for negative values other than EOF, and a plain char can be
    // negative, hence the step through unsigned char.
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string code = AppConfig::VERSION() + "." + AppConfig::BUILD_DATE_TIME() + "_" +
                             (it == SdkBindings().end() ? std::string("unknown") : it->second.Abbreviation) +
                             "_" + type;
    Log("[SDK调用成功] GetVersionCode result：" + code);
    return code;
}
void ZandroSdk::OpenReview() {
    if (_sdk) _sdk->OpenReview();
}
void ZandroSdk::OpenNativeReview() {
    if (_sdk) _sdk->OpenNativeReview();
}
void ZandroSdk::OpenStore(const std::string& pkm) {
    if (_sdk) _sdk->OpenStore(pkm);
}
std::string ZandroSdk::GetNetWorkCountryIso() {
    // An empty string is the no-adapter answer, so callers have to treat it as "country not
    // known".
    return _sdk ? _sdk->GetNetWorkCountryIso() : "";
}
DeviceType ZandroSdk::GetDeviceType() {
    return _sdk ? _sdk->GetDeviceType() : DeviceType::UnKnown;
}
NetworkType ZandroSdk::GetNetworkType() {
    return _sdk ? _sdk->GetNetworkType() : NetworkType::UnKnown;
}
std::string ZandroSdk::GetSDKUserID() {
    // Both a missing adapter and an adapter with no user yet give an empty text here, and the next
    // line replaces either with the device identifier. The two id getters below work the same way.
    std::string id = _sdk ? _sdk->GetSDKUserID() : "";
    return id.empty() ? engine::Application::DeviceUniqueIdentifier() : id;
}
std::string ZandroSdk::GetSdkUID() {
    std::string id = _sdk ? _sdk->GetSdkUID() : "";
    return id.empty() ? engine::Application::DeviceUniqueIdentifier() : id;
}
std::string ZandroSdk::GetDeviceUniqueID() {
    std::string id = _sdk ? _sdk->GetDeviceUniqueID() : "";
    return id.empty() ? engine::Application::DeviceUniqueIdentifier() : id;
}
std::optional<std::string> ZandroSdk::GetSDKUserPicUrl() {
    if (!_sdk) return std::nullopt;
    return _sdk->GetSDKUserPicUrl();
}
ScreenSize ZandroSdk::GetMiniGameScreenSize() {
    if (_sdk) return _sdk->GetMiniGameScreenSize();
    // Braced initialisation rejects narrowing from integer to float, so the engine's width and
    // height are cast explicitly.
    return {static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
}
bool ZandroSdk::CanRecord() {
    return _sdk ? _sdk->CanRecord() : false;
}
bool ZandroSdk::StartRecord() {
    return _sdk ? _sdk->StartRecord() : false;
}
bool ZandroSdk::CanShareRecord() {
    return _sdk ? _sdk->CanShareRecord() : false;
}
bool ZandroSdk::StopRecord() {
    // Reports success without an adapter, although StartRecord() reports false in the same state.
    // A caller that stops unconditionally during clean-up therefore sees no error.
    return _sdk ? _sdk->StopRecord() : true;
}
float ZandroSdk::GetRecordDuration() {
    return _sdk ? _sdk->GetRecordDuration() : 0.f;
}
void ZandroSdk::ShareRecord(Action success, Callback<const std::string&> fail, Action cancel,
                            const std::string& title, const std::vector<std::string>& topics) {
    if (_sdk) _sdk->ShareRecord(std::move(success), std::move(fail), std::move(cancel), title, topics);
}
void ZandroSdk::ClearRecord() {
    if (_sdk) _sdk->ClearRecord();
}
void ZandroSdk::OpenCustomerServiceConversation(Action success, Action fail) {
    // The fail callback runs before this call returns when there is no adapter, so the caller's
    // state must be ready for it beforehand. OpenCustomerService() behaves the same way.
    if (_sdk)
        _sdk->OpenCustomerServiceConversation(std::move(success), std::move(fail));
    else
        Fire(fail);
}
void ZandroSdk::OpenCustomerService(Action success, Action fail) {
    if (_sdk)
        _sdk->OpenCustomerService(std::move(success), std::move(fail));
    else
        Fire(fail);
}
bool ZandroSdk::HasCustomerServiceConversation() {
    return _sdk ? _sdk->HasCustomerServiceConversation() : false;
}
bool ZandroSdk::HasCustomerService() {
    return _sdk ? _sdk->HasCustomerService() : false;
}
bool ZandroSdk::IsSupportShortcut() {
    return _sdk ? _sdk->IsSupportShortcut() : false;
}
bool ZandroSdk::IsSupportCommonUse() {
    return _sdk ? _sdk->IsSupportCommonUse() : false;
}
void ZandroSdk::CreateShortcut(Action success, Action fail) {
    // Unlike the customer service calls above, this one and AddCommonUse() do not fire fail
    // without an adapter. IsSupportShortcut() and IsSupportCommonUse() are false in that state and
    // can be asked first.
    if (_sdk) _sdk->CreateShortcut(std::move(success), std::move(fail));
}
void ZandroSdk::AddCommonUse(Action success, Action fail) {
    if (_sdk) _sdk->AddCommonUse(std::move(success), std::move(fail));
}

// ---------------------------------------------------------------- analytics

KVItems ZandroSdk::ObjectsToKvItems(const std::vector<KVValue>* keyValues) {
    KVItems bag;
    if (!keyValues) return bag;
    // Walks the flat list two entries at a time, name then value. The test on i + 1 drops a last
    // name that has no value: {"level", 3, "mode"} gives level = 3 and nothing else. Writing it as
    // size() - 1 would wrap around on an empty list, since size() is unsigned.
    for (size_t i = 0; i + 1 < keyValues->size(); i += 2) {
        const KVValue& k = (*keyValues)[i];
        // A pair whose name is unset is skipped as a whole, so its value is not mistaken for the
        // next name.
        if (std::holds_alternative<std::monostate>(k)) continue;
        // Names may be of another type than text, so the text form is used, and a name whose text
        // is empty is skipped too.
        const std::string key = KVValueText(k);
        if (key.empty()) continue;
        bag.Set(key, (*keyValues)[i + 1]);  // a repeated key keeps its last value
    }
    return bag;
}

void ZandroSdk::Track(const std::string& eventName, const KVItems* items, EventLevel level) {
    // A null items pointer is passed on as it is; it is not replaced by an empty bag, unlike in
    // the overloads that take a list.
    if (_sdk) _sdk->Track(eventName, items, level);
}
void ZandroSdk::DoEventMultiple(const std::string& eventName, const KVItems* items, EventLevel level) {
    Track(eventName, items, level);
}
void ZandroSdk::Track(const std::string& eventName, const std::string& field, KVValue value,
                      EventLevel level) {
    if (!_sdk) return;
    // A value that was left out arrives as monostate and becomes 1, so Track("open", "shop") sends
    // shop = 1 and can be summed as a count.
    if (std::holds_alternative<std::monostate>(value)) value = int32_t{1};
    KVItems bag;
    bag.Add(field, std::move(value));
    // The bag is a local, so the pointer is valid only during this call. An adapter that sends
    // later has to copy the contents first.
    _sdk->Track(eventName, &bag, level);
}
void ZandroSdk::DotEvent(const std::string& eventName, const std::string& field, const std::string& value,
                         EventLevel level) {
    // Wrapping the text explicitly makes it a real value even when it is empty, so the monostate
    // rule in Track() does not turn it into 1.
    Track(eventName, field, KVValue(value), level);
}
void ZandroSdk::DotEvent(const std::string& eventName, const std::string& field, int32_t value,
                         EventLevel level) {
    // Zero is sent as zero; only an unset value is replaced.
    Track(eventName, field, KVValue(value), level);
}
void ZandroSdk::DotEvent(const std::string& eventName, const std::string& field, float value,
                         EventLevel level) {
    Track(eventName, field, KVValue(value), level);
}
void ZandroSdk::DoEventMultipleWithLevel(const std::string& eventName, EventLevel level,
                                         const std::vector<KVValue>* keyValues) {
    // Tested before the list is converted, so no bag is built when there is nobody to receive it.
    if (!_sdk) return;
    // A null or empty list still sends the event, with an empty bag.
    KVItems bag = ObjectsToKvItems(keyValues);
    _sdk->Track(eventName, &bag, level);
}
void ZandroSdk::DoEventMultiple(const std::string& eventName, const std::vector<KVValue>* keyValues) {
    DoEventMultipleWithLevel(eventName, EventLevel::Level_0, keyValues);
}
void ZandroSdk::TrackUserProperty(const KVItems* items) {
    // The single place where the switch is enforced for all user property forms, since the other
    // overloads end in this one. The notice is written only while LOG_MODE is on.
    if (!UserPropertyIsEnable) {
        Log("[ZandroSdk] 用户属性开关已关闭，略过上报");
        return;
    }
    if (_sdk) _sdk->TrackUserProperty(items);
}
void ZandroSdk::TrackUserProperty(const std::string& property, KVValue value) {
    KVItems bag;
    bag.Add(property, std::move(value));
    // The switch and the adapter are tested in the overload called here, so this form needs no
    // checks of its own.
    TrackUserProperty(&bag);
}
void ZandroSdk::SetUserProperty(const KVItems* items) {
    TrackUserProperty(items);
}
void ZandroSdk::SetUserProperty(const std::vector<KVValue>* data) {
    // Repeats the switch test to avoid converting the list for nothing. As a result this form is
    // silent when switched off, while the others log the notice.
    if (!UserPropertyIsEnable) return;
    KVItems bag = ObjectsToKvItems(data);
    // Passes the bag's address, which selects the KVItems overload; the list overload is not
    // re-entered.
    TrackUserProperty(&bag);
}
void ZandroSdk::TrackSpecial(SpecialEventName eventName, const KVItems* items, EventLevel level) {
    if (_sdk) _sdk->TrackSpecial(eventName, items, level);
}

// ---------------------------------------------------------------- sharing, game club, rankings

void ZandroSdk::Share(Action success, Callback<int32_t, const std::string&> fail) {
    if (!_sdk) return;
    // The short form has no share parameters and no cancel callback, so null and an empty function
    // are passed. The lambda adapts the success types: it ignores the result map and fires the
    // plain action. It holds a copy of success because the reply may come after this call has
    // returned.
    _sdk->Share(nullptr, [success](const ValueMap&) { Fire(success); }, std::move(fail), {});
}
void ZandroSdk::Share(const ValueMap* shareParams, Callback<const ValueMap&> success,
                      Callback<int32_t, const std::string&> fail, Action cancel) {
    if (_sdk) _sdk->Share(shareParams, std::move(success), std::move(fail), std::move(cancel));
}
void ZandroSdk::OnShareMessage(std::function<ValueMap(const ValueMap&)> callback,
                               Callback<const ValueMap&> success, Callback<int32_t, const std::string&> fail,
                               Action cancel) {
    if (_sdk)
        _sdk->OnShareMessage(std::move(callback), std::move(success), std::move(fail), std::move(cancel));
}
void ZandroSdk::ShareApp(const std::string& title, const std::string& imageUrl, Callback<bool> success) {
    // Uses the adapter's four-argument call with an empty image id, so both ShareApp() forms end
    // in the same adapter method.
    if (_sdk) _sdk->ShareApp(title, imageUrl, "", std::move(success));
}
void ZandroSdk::ShareApp(const std::string& title, const std::string& imageUrl, const std::string& imageUrlId,
                         Callback<bool> result) {
    if (_sdk) _sdk->ShareApp(title, imageUrl, imageUrlId, std::move(result));
}
void ZandroSdk::SetShareStyle(const std::string& title, const std::string& imageUrl,
                              const std::string& imageUrlId) {
    if (_sdk) _sdk->SetShareStyle(title, imageUrl, imageUrlId);
}
void ZandroSdk::ShareAppWithQuery(const std::string& title, const std::string& imageUrl,
                                  const std::string& imageUrlId, const std::string& query, Action success) {
    if (_sdk) _sdk->ShareAppWithQuery(title, imageUrl, imageUrlId, query, std::move(success));
}
void ZandroSdk::ShareAppWithTask(const std::string& title, const std::string& imageUrl,
                                 const std::string& imageUrlId, const std::string& taskId,
                                 const std::string& ext, Action success) {
    if (_sdk) _sdk->ShareAppWithTask(title, imageUrl, imageUrlId, taskId, ext, std::move(success));
}
std::shared_ptr<IGameClubBtn> ZandroSdk::CreateGameClubButton(int32_t left, int32_t top, int32_t width,
                                                              int32_t height, const std::string& imageUrl) {
    std::shared_ptr<IGameClubBtn> b =
        _sdk ? _sdk->CreateGameClubButton(left, top, width, height, imageUrl) : nullptr;
    // Replaces a null from the adapter as well as the no-adapter case, so callers can use the
    // returned button without a null test.
    return b ? b : std::make_shared<SimpleGameClubBtn>();
}
void ZandroSdk::GetGameClubData(const std::vector<std::pair<int64_t, std::string>>& dataTypeList,
                                Callback<const std::vector<GameClubDataByType>*> success,
                                Callback<const std::string&> fail) {
    // The reply goes through fail here, before the call returns, whereas GetRankData() and
    // UploadUserRankData() below stay silent without an adapter.
    if (_sdk)
        _sdk->GetGameClubData(dataTypeList, std::move(success), std::move(fail));
    else
        Fire(fail, std::string("no support"));
}
void ZandroSdk::GameClubValue(int64_t dataType, Callback<int64_t> success,
                              Callback<const std::string&> fail) {
    // Asks for a list with one entry and picks the matching value out of the reply. For dataType 4
    // and a reply holding type 1 with value 7 and type 4 with value 12, success receives 12. Both
    // lambdas copy the callbacks they use, since the reply may arrive after this method has
    // returned.
    GetGameClubData(
        {{dataType, ""}},
        [dataType, success, fail](const std::vector<GameClubDataByType>* list) {
            // A null list and a list without the wanted type end in fail with different texts, so
            // a log shows which of the two happened.
            if (!list) {
                Fire(fail, std::string("返回数据为null"));
                return;
            }
            // The first entry of the wanted type wins, and the return after it keeps success from
            // firing twice and fail from firing after it.
            for (const auto& d : *list)
                if (d.dataType == dataType) {
                    Fire(success, d.value);
                    return;
                }
            Fire(fail, std::string("找不到匹配数据"));
        },
        [fail](const std::string& e) { Fire(fail, e); });
}
void ZandroSdk::GetGameClubDataJoinTime(Callback<int64_t> success, Callback<const std::string&> fail) {
    // The number is the data type that is both requested and searched for in the reply. The next
    // two methods differ from this one only in using 4 and 6.
    GameClubValue(1, std::move(success), std::move(fail));
}
void ZandroSdk::GetGameClubDataPostLikeNumber(Callback<int64_t> success, Callback<const std::string&> fail) {
    GameClubValue(4, std::move(success), std::move(fail));
}
void ZandroSdk::GetGameClubDataPostPublishNumber(Callback<int64_t> success,
                                                 Callback<const std::string&> fail) {
    GameClubValue(6, std::move(success), std::move(fail));
}
void ZandroSdk::UploadShareTask(const std::string& taskId, const std::string& fromUid, const std::string& ext,
                                Action success, Callback<const std::string&> fail) {
    // Callers hear back in both cases: from the adapter, or from fail at once.
    if (_sdk)
        _sdk->UploadShareTask(taskId, fromUid, ext, std::move(success), std::move(fail));
    else
        Fire(fail, std::string("not support"));
}
void ZandroSdk::GetShareTaskDetail(const std::string& taskId,
                                   Callback<const std::vector<ShareTaskDetailInfo>&> success,
                                   Callback<const std::string&> fail) {
    if (_sdk)
        _sdk->GetShareTaskDetail(taskId, std::move(success), std::move(fail));
    else
        Fire(fail, std::string("not support"));
}
void ZandroSdk::GetRankData(const RankData& rankData, Callback<const std::vector<RankResponseInfo>&> success,
                            Callback<const std::string&> fail) {
    if (_sdk) _sdk->GetRankData(rankData, std::move(success), std::move(fail));
}
void ZandroSdk::UploadUserRankData(const UpScore& upScore, Action success,
                                   Callback<const std::string&> fail) {
    if (_sdk) _sdk->UploadUserRankData(upScore, std::move(success), std::move(fail));
}

// ---------------------------------------------------------------- remote configuration, HTTP, toast

namespace {
// Remote-configuration requests waiting for their reply or their time-out, whichever comes first
// (main thread); the adapter's callback and the timer hold only the request's number.
engine::NumberedSlots<Callback<const std::string&>>& PendingRemoteConfigs() {
    // Static rather than a member, so a late reply can look up its number without holding a
    // pointer to the facade, which may be gone by then.
    static engine::NumberedSlots<Callback<const std::string&>> pending;
    return pending;
}

void SettleRemoteConfig(uint32_t serial, const std::string& reply) {
    // Take() empties the slot before the callback runs, so whoever comes second finds nothing and
    // does nothing. It also means the callback can start a new request without disturbing this
    // one.
    if (auto complete = PendingRemoteConfigs().Take(serial)) Fire(*complete, reply);
}

// Receives the number instead of the callback, so a timer that ends after the reply has nothing
// left to call.
engine::Routine RemoteConfigTimeout(double seconds, uint32_t serial) {
    co_await engine::WaitForSeconds(seconds);
    // The time-out answers with an empty text. A callback cannot tell this from an adapter that
    // replied with one, so it has to handle both alike.
    static const std::string kNone;
    SettleRemoteConfig(serial, kNone);
}
}  // namespace

void ZandroSdk::RequestRemoteConfig(Callback<const std::string&> complete, float timeOut) {
    if (!_sdk) {
        // Answers at once and starts no timer, so complete may run before RequestRemoteConfig()
        // returns.
        Fire(complete, std::string());
        return;
    }
    // Stored before the adapter is asked, because an adapter may reply inside the call; the slot
    // must already exist then or the reply would be lost.
    const uint32_t serial = PendingRemoteConfigs().Put(std::move(complete));
    // The lambda carries only the number. It may be called late or more than once: after the first
    // settlement it has no effect.
    _sdk->RequestRemoteConfig([serial](const std::string& reply) { SettleRemoteConfig(serial, reply); });
    // The timer is not cancelled by a reply. With the default of 8 seconds and a reply after 3, it
    // still ends at 8 and finds the slot empty. With a reply after 9, complete has already run
    // with an empty text and the reply is ignored.
    StartCoroutine(RemoteConfigTimeout(timeOut, serial));
}
void ZandroSdk::RequestRemoteConfigMulti(Callback<const std::string&> complete) {
    // Tested first because the no-adapter branch calls complete directly, without Fire().
    if (!complete) return;
    if (_sdk)
        _sdk->RequestRemoteConfigMulti(std::move(complete));
    else
        complete("");
}
void ZandroSdk::RequestCampaignType(Callback<const std::string&> complete) {
    // With an adapter the answer depends entirely on it: no timer is set here or in
    // RequestAttributionInfo(), so a reply that never comes leaves complete unrun.
    if (_sdk)
        _sdk->RequestCampaignType(std::move(complete));
    else
        Fire(complete, std::string());
}
void ZandroSdk::RequestAttributionInfo(Callback<const std::string&> complete) {
    if (_sdk)
        _sdk->RequestAttributionInfo(std::move(complete));
    else
        Fire(complete, std::string());
}
void ZandroSdk::HttpPost(const std::string& url, const std::string& data,
                         Callback<const HttpPostSuccessResult&> success, Callback<const std::string&> fail,
                         const Headers* header, int32_t timeOut) {
    // The facade's client is created only on the second branch. The callbacks go with the request
    // either way, so callers handle results alike on both routes.
    if (_sdk)
        _sdk->HttpPost(url, data, std::move(success), std::move(fail), header, timeOut);
    else
        HttpClient()->Post(url, data, std::move(success), std::move(fail), header, timeOut);
}
void ZandroSdk::HttpGet(const std::string& url, Callback<const HttpGetSuccessResult&> success,
                        Callback<const std::string&> fail, const Headers* header, int32_t timeOut) {
    if (_sdk)
        _sdk->HttpGet(url, std::move(success), std::move(fail), header, timeOut);
    else
        HttpClient()->Get(url, std::move(success), std::move(fail), header, timeOut);
}
int32_t ZandroSdk::ShowToast(const std::string& text, bool blocksRaycasts, float duration) {
    if (_sdk) return _sdk->ShowToast(text, blocksRaycasts, duration);
    // Here the number returned comes from ToastGUI, not from an adapter.
    return ToastGUI::Instance()->ShowToast(text, duration);
}

// ---------------------------------------------------------------- archives, switches, time

void ZandroSdk::CloudArchive_Initialize(Action success, Callback<const std::string&> fail) {
    // The local route has nothing left to prepare, so success fires before the call returns, and
    // fail is not used.
    if (UseLocalHostCloudArchiveServer()) {
        if (success) success();
    } else if (_sdk) {
        _sdk->CloudArchive_Initialize(std::move(success), std::move(fail));
    }
}
void ZandroSdk::CloudArchive_GetKeys(Callback<const CloudArchiveGetKeysResult&> success,
                                     Callback<const std::string&> fail) {
    // The route depends on the channel table and not on whether an adapter exists, so a bound
    // adapter is bypassed while its row has no cloud save. The other archive calls choose in the
    // same order, which keeps reads and writes in one store.
    if (UseLocalHostCloudArchiveServer())
        LocalServer()->GetKeys(std::move(success), std::move(fail));
    else if (_sdk)
        _sdk->CloudArchive_GetKeys(std::move(success), std::move(fail));
}
void ZandroSdk::CloudArchive_GetData(const std::string& key,
                                     Callback<const CloudArchiveGetDateResult&> success,
                                     Callback<const std::string&> fail) {
    if (UseLocalHostCloudArchiveServer())
        LocalServer()->GetData(key, std::move(success), std::move(fail));
    else if (_sdk)
        _sdk->CloudArchive_GetData(key, std::move(success), std::move(fail));
}
void ZandroSdk::CloudArchive_SetData(const std::string& key, int64_t version, const std::string& content) {
    // Takes no callbacks, so the caller learns nothing here about the outcome. On a cloud channel
    // without an adapter the data is dropped silently.
    if (UseLocalHostCloudArchiveServer())
        LocalServer()->SetData(key, version, content);
    else if (_sdk)
        _sdk->CloudArchive_SetData(key, version, content);
}
void ZandroSdk::CloudArchive_UploadSync() {
    if (UseLocalHostCloudArchiveServer())
        LocalServer()->UploadSync();
    else if (_sdk)
        _sdk->CloudArchive_UploadSync();
}
void ZandroSdk::GetGameArchive(Callback<const std::string&, bool> success,
                               Callback<const std::string&> fail) {
    // No local route here: without an adapter neither success nor fail runs, even though the local
    // server may be running.
    if (_sdk) _sdk->GetGameArchive(std::move(success), std::move(fail));
}
void ZandroSdk::SyncGameArchive(const std::string& archive, Action success,
                                Callback<const std::string&> fail) {
    if (_sdk) _sdk->SyncGameArchive(archive, std::move(success), std::move(fail));
}
void ZandroSdk::ClearGameArchive(Action success, Callback<const std::string&> fail) {
    if (_sdk) _sdk->ClearGameArchive(std::move(success), std::move(fail));
}
bool ZandroSdk::GetAdSwitchByKey(const std::string& key) {
    return _sdk ? _sdk->GetAdSwitchByKey(key) : false;
}
bool ZandroSdk::IsSeaApp() {
    // Has a real answer without an adapter, so the fallback is a query to CommonTool rather than a
    // plain false.
    return _sdk ? _sdk->IsSeaApp() : CommonTool::IsSeaApp();
}
void ZandroSdk::GetNTP(Callback<int64_t> success, Callback<const std::string&> fail) {
    // The time can be fetched without an adapter, so HttpApi takes over and the callbacks are
    // still served. GetIp() below follows the same plan.
    if (_sdk)
        _sdk->GetNTP(std::move(success), std::move(fail));
    else
        HttpApi::GetNTP(std::move(success), std::move(fail));
}
void ZandroSdk::GetIp(Callback<const std::string&> success, Callback<const std::string&> fail) {
    if (_sdk)
        _sdk->GetIp(std::move(success), std::move(fail));
    else
        HttpApi::GetIpWithFallback(std::move(success), std::move(fail));
}

// ---------------------------------------------------------------- mini-game, assets, privacy, device

bool ZandroSdk::HasMoreGame() {
    return _sdk ? _sdk->HasMoreGame() : false;
}
bool ZandroSdk::GetSpecialGameSwitch() {
    return _sdk ? _sdk->GetSpecialGameSwitch() : false;
}
bool ZandroSdk::IsEnterFromSidebar() {
    return _sdk ? _sdk->IsEnterFromSidebar() : false;
}
bool ZandroSdk::IsSupportSidebar() {
    return _sdk ? _sdk->IsSupportSidebar() : false;
}
void ZandroSdk::OpenMoreGame() {
    if (_sdk) _sdk->OpenMoreGame();
}
void ZandroSdk::NavigateToSidebar(Action success, Callback<const std::string&> fail) {
    if (_sdk) _sdk->NavigateToSidebar(std::move(success), std::move(fail));
}
void ZandroSdk::SkipSubscribePage() {
    // Uses Log(), so the line is written only in verbose mode, in contrast to the notices in
    // HasVideo() and HasInters().
    Log("[SDK调用成功] SkipSubscribePage");
    if (_sdk) _sdk->SkipSubscribePage();
}
std::vector<std::string> ZandroSdk::GetAAAndroidBundleFiles() {
    // Without an adapter the asset folder is listed and the list is then passed through
    // BundleFileNames(), whereas GetAndroidAssetsFiles() returns its listing as it is.
    return _sdk ? _sdk->GetAAAndroidBundleFiles() : BundleFileNames(ListAndroidAssets("aa/Android"));
}
std::vector<std::string> ZandroSdk::GetAndroidAssetsFiles(const std::string& dir) {
    return _sdk ? _sdk->GetAndroidAssetsFiles(dir) : ListAndroidAssets(dir);
}
void ZandroSdk::ShowPrivacy() {
    if (_sdk) _sdk->ShowPrivacy();
}
void ZandroSdk::ShowUserAgreement() {
    if (_sdk) _sdk->ShowUserAgreement();
}
void ZandroSdk::SetPrivacyConfig(bool hasPrivacy, bool onlyPrivacy, Callback<const std::string&> callback) {
    // The callback is dropped without an adapter, so no answer about the privacy setting arrives
    // in that case.
    if (_sdk) _sdk->SetPrivacyConfig(hasPrivacy, onlyPrivacy, std::move(callback));
}
void ZandroSdk::SetPrivacyCompany(const std::string& company) {
    if (_sdk) _sdk->SetPrivacyCompany(company);
}
bool ZandroSdk::IsEURegion() {
    // False without an adapter means "not known to be in the region", so it cannot be taken as a
    // located result.
    return _sdk ? _sdk->IsEURegion() : false;
}
bool ZandroSdk::IsSupportPrivacyBtn() {
    return _sdk ? _sdk->IsSupportPrivacyBtn() : false;
}

// The operations below need an adapter; without one they answer the contract's defaults.
#define ZANDRO_ADAPTER (_sdk ? *_sdk : Defaults())
void ZandroSdk::OpenWifiSettings() {
    // Both branches of the macro are BaseSdk lvalues, so the call dispatches virtually on the real
    // object and no copy is made. The macro is undefined again after the last method that uses it.
    ZANDRO_ADAPTER.OpenWifiSettings();
}
void ZandroSdk::OpenPhoneSettings() {
    ZANDRO_ADAPTER.OpenPhoneSettings();
}
void ZandroSdk::GetGameJson(const std::string& matchVersion, Callback<const std::string&> onDataReceived) {
    ZANDRO_ADAPTER.GetGameJson(matchVersion, std::move(onDataReceived));
}
void ZandroSdk::GetFeatureWhitelist(Callback<const std::vector<std::string>&> success, Action fail) {
    ZANDRO_ADAPTER.GetFeatureWhitelist(std::move(success), std::move(fail));
}
void ZandroSdk::SetImRankData(const ImRankData& imRankData, Callback<bool, const std::string&> action) {
    ZANDRO_ADAPTER.SetImRankData(imRankData, std::move(action));
}
void ZandroSdk::ShowImRankList(const ImRankListInfo& info, Callback<bool, const std::string&> action) {
    ZANDRO_ADAPTER.ShowImRankList(info, std::move(action));
}
void ZandroSdk::RequestAssetDelivery(const std::string& packName,
                                     Callback<const std::string&, const AssetDeliveryData*> action) {
    ZANDRO_ADAPTER.RequestAssetDelivery(packName, std::move(action));
}
void ZandroSdk::RequestAssetDelivery(const std::vector<std::string>* packNames,
                                     Callback<const std::string&, const AssetDeliveryData*> action) {
    // The list pointer is passed on untested, null included, so handling a null list is left to
    // the adapter.
    ZANDRO_ADAPTER.RequestAssetDelivery(packNames, std::move(action));
}
void ZandroSdk::RequestAssetDelivery(const std::string& packName,
                                     Callback<const std::string&, const std::string&> action) {
    ZANDRO_ADAPTER.RequestAssetDelivery(packName, std::move(action));
}
std::string ZandroSdk::GetAssetPath(const std::string& packName) {
    return ZANDRO_ADAPTER.GetAssetPath(packName);
}
void ZandroSdk::RemovePack(const std::string& packName) {
    ZANDRO_ADAPTER.RemovePack(packName);
}
void ZandroSdk::CancelPack(const std::string& packName) {
    ZANDRO_ADAPTER.CancelPack(packName);
}
DeviceInfo ZandroSdk::GetDeviceInfo() {
    // Does not use the macro because the no-adapter answer needs the device identifier, which is
    // filled in by hand below.
    if (_sdk) return _sdk->GetDeviceInfo();
    DeviceInfo d;
    // Both spellings of the field get the same value, so readers of either one see the identifier.
    // The remaining fields keep their initial values.
    d.GAID = d.gaid = engine::Application::DeviceUniqueIdentifier();
    return d;
}
SafeAreaRect ZandroSdk::GetSafeArea() {
    return ZANDRO_ADAPTER.GetSafeArea();
}
void ZandroSdk::ShowRewardInters(const std::string& sceneName, Action success, Action fail) {
    ZANDRO_ADAPTER.ShowRewardInters(sceneName, std::move(success), std::move(fail));
}
bool ZandroSdk::HasRewardInters() {
    return ZANDRO_ADAPTER.HasRewardInters();
}
bool ZandroSdk::GetRewardIntersFlag() {
    // Same adapter query as HasRewardInters(), so the two cannot disagree, and neither writes a
    // log line.
    return ZANDRO_ADAPTER.HasRewardInters();
}
void ZandroSdk::LoginGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback) {
    ZANDRO_ADAPTER.LoginGooglePlayGame(std::move(callback));
}
void ZandroSdk::IsAuthenticatedGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback) {
    ZANDRO_ADAPTER.IsAuthenticatedGooglePlayGame(std::move(callback));
}
void ZandroSdk::LoadSnapshot(Callback<const LoadSnapshotResult&> callback) {
    ZANDRO_ADAPTER.LoadSnapshot(std::move(callback));
}
void ZandroSdk::SaveSnapshot(const std::string& data, Callback<const SaveSnapshotResult&> callback) {
    ZANDRO_ADAPTER.SaveSnapshot(data, std::move(callback));
}
void ZandroSdk::SubmitScore(const std::string& leaderboardId, int64_t score) {
    ZANDRO_ADAPTER.SubmitScore(leaderboardId, score);
}
void ZandroSdk::ShowLeaderboard(const std::string& leaderboardId) {
    ZANDRO_ADAPTER.ShowLeaderboard(leaderboardId);
}
void ZandroSdk::LoadCurrentPlayerLeaderboardScore(
    const std::string& leaderboardId, LeaderboardTimeSpan span, LeaderboardCollection collection,
    Callback<const CurrentPlayerLeaderboardScoreLoadResult&> callback) {
    // With nothing bound, the callback goes to the shared defaults object, so whether and how it
    // is answered is set by BaseSdk and not by this class.
    ZANDRO_ADAPTER.LoadCurrentPlayerLeaderboardScore(leaderboardId, span, collection, std::move(callback));
}
void ZandroSdk::LoadTopScores(const std::string& leaderboardId, LeaderboardTimeSpan span,
                              LeaderboardCollection collection, int32_t maxResults, bool forceReload,
                              Callback<const TopScoresLoadResult&> callback) {
    ZANDRO_ADAPTER.LoadTopScores(leaderboardId, span, collection, maxResults, forceReload,
                                 std::move(callback));
}
void ZandroSdk::ShowAchievements() {
    ZANDRO_ADAPTER.ShowAchievements();
}
void ZandroSdk::UnlockAchievement(const std::string& achievementId) {
    ZANDRO_ADAPTER.UnlockAchievement(achievementId);
}
void ZandroSdk::IncrementAchievement(const std::string& achievementId, int32_t incrementValue) {
    ZANDRO_ADAPTER.IncrementAchievement(achievementId, incrementValue);
}
bool ZandroSdk::IsRequirePushPermission() {
    return ZANDRO_ADAPTER.IsRequirePushPermission();
}
void ZandroSdk::OpenPush() {
    ZANDRO_ADAPTER.OpenPush();
}
std::string ZandroSdk::GetPushRewardMessage(const std::string& key) {
    // The key's default comes from the header's declaration, so the adapter receives
    // "REWARD_PUSH_DATA" when the caller gives none.
    return ZANDRO_ADAPTER.GetPushRewardMessage(key);
}
std::vector<CrossInfo> ZandroSdk::GetCrossList(const std::string& type, int32_t count) {
    return ZANDRO_ADAPTER.GetCrossList(type, count);
}
void ZandroSdk::CrossAction(CrossActionType action, const CrossInfo& crossInfo, const std::string& sceneId) {
    ZANDRO_ADAPTER.CrossAction(action, crossInfo, sceneId);
}
std::string ZandroSdk::GetCrossRewardMessage(const std::string& key) {
    return ZANDRO_ADAPTER.GetCrossRewardMessage(key);
}
bool ZandroSdk::IsAvailableNewVersion() {
    return ZANDRO_ADAPTER.IsAvailableNewVersion();
}
void ZandroSdk::StartUpdateNewVersion() {
    ZANDRO_ADAPTER.StartUpdateNewVersion();
}
void ZandroSdk::RequestSubscribeMessage(const std::vector<std::string>& tmplIds,
                                        Callback<const std::map<std::string, std::string>&> success,
                                        Callback<int32_t, const std::string&> fail) {
    ZANDRO_ADAPTER.RequestSubscribeMessage(tmplIds, std::move(success), std::move(fail));
}
std::optional<FeedDirectPlayInfo> ZandroSdk::GetLaunchInfoForFeedDirectPlay() {
    return ZANDRO_ADAPTER.GetLaunchInfoForFeedDirectPlay();
}
void ZandroSdk::ReportGameReadyForFeedDirectPlay(int64_t costTimeMs) {
    ZANDRO_ADAPTER.ReportGameReadyForFeedDirectPlay(costTimeMs);
}
void ZandroSdk::CheckSubscribeStatusForFeedDirectPlay(FeedDirectPlayInfo::GameScene scene, bool isAllScene,
                                                      Callback<bool> success,
                                                      Callback<int32_t, const std::string&> failed) {
    ZANDRO_ADAPTER.CheckSubscribeStatusForFeedDirectPlay(scene, isAllScene, std::move(success),
                                                         std::move(failed));
}
void ZandroSdk::RequestSubscribeForFeedDirectPlay(FeedDirectPlayInfo::GameScene scene,
                                                  const std::vector<std::string>& contentIds, bool isAllScene,
                                                  Callback<bool> success,
                                                  Callback<int32_t, const std::string&> failed) {
    ZANDRO_ADAPTER.RequestSubscribeForFeedDirectPlay(scene, contentIds, isAllScene, std::move(success),
                                                     std::move(failed));
}
void ZandroSdk::StoreFeedDataForFeedDirectPlay(FeedDirectPlayInfo::GameScene scene,
                                               const std::string& contentId, int32_t status,
                                               const std::string& rightValue, const std::string& operatorType,
                                               const std::string& leftValue, const ValueMap* extra,
                                               Action success, Callback<int32_t, const std::string&> failed) {
    // extra may be null, its default, and is passed on as it is. The argument order is right
    // value, operator, left value, so a swapped pair of strings would still compile.
    ZANDRO_ADAPTER.StoreFeedDataForFeedDirectPlay(scene, contentId, status, rightValue, operatorType,
                                                  leftValue, extra, std::move(success), std::move(failed));
}
void ZandroSdk::SetInOutCallback(Callback<const std::string&> callback) {
    ZANDRO_ADAPTER.SetInOutCallback(std::move(callback));
}
std::optional<ValueMap> ZandroSdk::GetLaunchOptionsSync() {
    return ZANDRO_ADAPTER.GetLaunchOptionsSync();
}
void ZandroSdk::OnMiniGameShow(Callback<const ValueMap&> callback) {
    // Registers with whichever object is current at the moment of the call. A callback given to
    // the defaults object is not carried over to an adapter bound by a later facade.
    ZANDRO_ADAPTER.OnMiniGameShow(std::move(callback));
}
void ZandroSdk::OnMiniGameHide(Callback<const ValueMap&> callback) {
    ZANDRO_ADAPTER.OnMiniGameHide(std::move(callback));
}
#undef ZANDRO_ADAPTER

// ---------------------------------------------------------------- timed callbacks

void ZandroSdk::WaitTo(float time, Action callback) {
    // The lambda makes an empty callback acceptable: the coroutine runs its time and Fire() then
    // does nothing. It holds its own copy, so the caller's may be destroyed meanwhile.
    StartCoroutine(WaitThen(time, [callback] { Fire(callback); }));
}
void ZandroSdk::StartDelayedCallback(float delay, Action callback) {
    // Needed because the callback goes to WaitThen() unwrapped, which would throw on an empty one
    // after the delay. The message shows only while LOG_MODE is on.
    if (!callback) {
        Log("Callback is null. No action will be executed.");
        return;
    }
    // A delay of zero takes the same path through the coroutine as a longer one; there is no
    // shortcut that calls the callback directly.
    StartCoroutine(WaitThen(delay, std::move(callback)));
}

}  // namespace Zandro
