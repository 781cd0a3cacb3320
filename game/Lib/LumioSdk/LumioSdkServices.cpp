// Play Games, attribution, privacy, review, haptics, device information.
#include <charconv>

#include "game/Lib/LumioSdk/LumioSdk.h"
#include "game/Lib/LumioSdk/LumioSdkJava.h"

namespace Zandro {

namespace {
// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters pass
// through unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
std::string MessageOr(const LumioSdkErrorInfo& e, const char* fallback) {
    return e.message.empty() ? std::string(fallback) : e.message;
}
// Fills the fields of an answered request. failMsg keeps its default; the failure paths build
// their result themselves to set it.
LoginGooglePlayGameResult Result(GooglePlayGameCode code, const std::string& id, const std::string& name) {
    LoginGooglePlayGameResult r;
    r.code = code;
    r.playerId = id;
    r.playerName = name;
    r.playerIcon = "";
    return r;
}
}  // namespace

// ---------------------------------------------------------------- Play Games

bool LumioSdk::SignedInNow(std::string& state) const {
    // Written before anything is decided, so callers can go on to test or log the state whatever
    // this returns.
    state = LumioSdkJava::GetPlayGamesSignInState();
    // Either sign is enough: the yes/no query, or a state that reads "signed_in" in any letter
    // case.
    return LumioSdkJava::IsPlayGamesSignedIn() || Lower(state) == "signed_in";
}

// True while the sign-in outcome is still open. A failed state query gives empty text and so
// counts as pending too; a state such as "signed_out" is settled.
bool LumioSdk::ProbePending(const std::string& state) {
    const std::string s = Lower(state);
    return s.empty() || s == "unknown" || s == "signing_in";
}

// Keeps one callback: a second login request replaces the first, whose callback is then not
// called.
void LumioSdk::LoginGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback) {
    _loginGooglePlayGameCallback = std::move(callback);
    std::string state;
    // SignedInNow must run first because it fills the state that ProbePending reads. Any settled
    // state asks for the player, even a signed-out one, and the answer arrives as an event;
    // "unknown" or "signing_in" only waits for the sign-in event.
    if (SignedInNow(state) || !ProbePending(state)) {
        // Set before the call, because OnPgsFailEvent drops failures while it is false.
        _waitingForCurrentPlayer = true;
        LumioSdkJava::GetCurrentPlayer();
    } else {
        _waitingForSignInProbe = true;
        Log("LoginGooglePlayGame wait probe state=" + state);
    }
}

// Unlike the login, a settled state that is not signed in is answered at once, so the callback can
// run before this returns.
void LumioSdk::IsAuthenticatedGooglePlayGame(Callback<const LoginGooglePlayGameResult&> callback) {
    _authGooglePlayGameCallback = std::move(callback);
    std::string state;
    if (SignedInNow(state)) {
        _waitingForCurrentPlayer = true;
        LumioSdkJava::GetCurrentPlayer();
    } else if (ProbePending(state)) {
        _waitingForSignInProbe = true;
        Log("IsAuthenticatedGooglePlayGame wait probe state=" + state);
    } else {
        // The member is emptied before the call, so a callback that starts a new check does not
        // have its new callback wiped afterwards.
        auto cb = std::exchange(_authGooglePlayGameCallback, nullptr);
        LoginGooglePlayGameResult r;
        r.code = GooglePlayGameCode::LoginAuthFailed;
        r.failMsg = "not signed in";
        if (cb) cb(r);
    }
}

// Takes no callback: the answer updates the stored player, and also completes a login or check
// that is still waiting.
void LumioSdk::RequestCurrentPlayer() {
    _waitingForCurrentPlayer = true;
    LumioSdkJava::GetCurrentPlayer();
}

// The id from the last player event; an event with an empty id clears it again.
std::string LumioSdk::GetSDKUserID() {
    return _pgsPlayerId;
}
std::string LumioSdk::GetSdkUID() {
    return _pgsPlayerId;
}

void LumioSdk::SubmitScore(const std::string& leaderboardId, int64_t score) {
    Log("SubmitScore " + leaderboardId + "=" + std::to_string(score));
    LumioSdkJava::SubmitScore(leaderboardId, score);
}

void LumioSdk::ShowAchievements() {
    Log("ShowAchievements");
    LumioSdkJava::ShowAchievementsUi();
}

// Ends both kinds of waiting and answers both held callbacks from one event. The id and name are
// stored first, so a callback that asks for the user id already gets the new one.
void LumioSdk::OnPgsPlayerEvent(const LumioSdkPgsPlayerPayload& p) {
    _waitingForCurrentPlayer = false;
    _waitingForSignInProbe = false;
    _pgsPlayerId = p.playerId;
    _pgsDisplayName = p.displayName;
    // A player event without an id counts as not signed in: the login gets LoginNot and the check
    // LoginAuthFailed.
    const bool hasId = !_pgsPlayerId.empty();
    if (auto cb = std::exchange(_loginGooglePlayGameCallback, nullptr))
        cb(Result(hasId ? GooglePlayGameCode::LoginPass : GooglePlayGameCode::LoginNot, _pgsPlayerId,
                  _pgsDisplayName));
    if (auto cb = std::exchange(_authGooglePlayGameCallback, nullptr))
        cb(Result(hasId ? GooglePlayGameCode::LoginAuthPass : GooglePlayGameCode::LoginAuthFailed,
                  _pgsPlayerId, _pgsDisplayName));
}

// Answers whichever callbacks are held, each with its own failure code and the same reason. The
// waiting flags are left to the caller.
void LumioSdk::FailPlayGames(const LumioSdkErrorInfo& e) {
    const std::string reason = MessageOr(e, "pgs fail");
    if (auto cb = std::exchange(_loginGooglePlayGameCallback, nullptr)) {
        LoginGooglePlayGameResult r;
        r.code = GooglePlayGameCode::LoginNot;
        r.failMsg = reason;
        cb(r);
    }
    if (auto cb = std::exchange(_authGooglePlayGameCallback, nullptr)) {
        LoginGooglePlayGameResult r;
        r.code = GooglePlayGameCode::LoginAuthFailed;
        r.failMsg = reason;
        cb(r);
    }
}

void LumioSdk::OnPgsSignInFailedEvent(const LumioSdkErrorInfo& e) {
    // Accepted when a probe is awaited or either callback is held; otherwise nobody asked, and the
    // failure is only logged.
    if (_waitingForSignInProbe || _loginGooglePlayGameCallback || _authGooglePlayGameCallback) {
        _waitingForSignInProbe = false;
        FailPlayGames(e);
    } else {
        Log("Ignore unsolicited pgs.onSignInFailed: " + MessageOr(e, "unknown"));
    }
}

void LumioSdk::OnPgsFailEvent(const LumioSdkErrorInfo& e) {
    // Only a failure that answers a player request may end the held callbacks; any other is logged
    // and they keep waiting.
    if (_waitingForCurrentPlayer) {
        _waitingForCurrentPlayer = false;
        FailPlayGames(e);
    } else {
        Log("Ignore pgs.onFail (not waiting player): " + MessageOr(e, "unknown"));
    }
}

// ---------------------------------------------------------------- attribution

void LumioSdk::RequestCampaignType(Callback<const std::string&> complete) {
    _campaignTypeResult = std::move(complete);
    Log("RequestCampaignType");
    LumioSdkJava::RequestAttributionInfo();
}

// Maps a raw name to one of four fixed labels, ignoring case: "Store_US" gives "store" and
// "VO-abc" gives "video-only". "organic" must match whole, so "organic_x" gives "other", as do
// null and empty names.
std::string LumioSdk::NormalizeCampaignName(const std::string* name) {
    if (!name || name->empty()) return "other";
    const std::string s = Lower(*name);
    if (s == "organic") return "organic";
    if (s.rfind("store", 0) == 0) return "store";
    if (s.rfind("vo-", 0) == 0 || s.rfind("vo_", 0) == 0) return "video-only";
    return "other";
}

void LumioSdk::OnAttributionInfoEvent(const ValueMap& info) {
    // Starts as empty text for a missing member and becomes nullopt for a JSON null; both end as
    // "other". A value that is not a string is turned into text first, so 12 is judged as "12".
    std::optional<std::string> value = std::string();
    if (info.is_object())
        if (auto it = info.find("campaign_name"); it != info.end())
            value =
                it->is_null() ? std::nullopt : std::optional<std::string>(LumioSdkEventRouter::TextOf(*it));
    const std::string normalised = NormalizeCampaignName(value ? &*value : nullptr);
    if (auto cb = std::exchange(_campaignTypeResult, nullptr)) cb(normalised);
}

// Answers with "", which NormalizeCampaignName never returns, so the receiver can tell a failure
// from "other".
void LumioSdk::OnAttributionFailEvent(const LumioSdkErrorInfo& e) {
    Log("attribution.onFail: " + MessageOr(e, "unknown"));
    if (auto cb = std::exchange(_campaignTypeResult, nullptr)) cb("");
}

// ---------------------------------------------------------------- privacy, review, network

void LumioSdk::ShowPrivacy() {
    Log("ShowPrivacy");
    LumioSdkJava::ShowPrivacyOptions();
}
// Takes its answer from whether privacy options are required, not from a location. A failed query
// also gives false.
bool LumioSdk::IsEURegion() {
    return LumioSdkJava::IsPrivacyOptionsRequired();
}
bool LumioSdk::IsSupportPrivacyBtn() {
    return IsEURegion();
}
void LumioSdk::OpenReview() {
    OpenStore("");
}
void LumioSdk::OpenNativeReview() {
    Log("OpenNativeReview");
    LumioSdkJava::RequestInAppReview();
}
void LumioSdk::OpenStore(const std::string& pkm) {
    Log("OpenStore pkm=" + pkm);
    LumioSdkJava::OpenPlayStore(pkm);
}
// WIFI says only that Java reports a connection, not which kind; a failed query reads as NO.
NetworkType LumioSdk::GetNetworkType() {
    return LumioSdkJava::IsInternetAvailable() ? NetworkType::WIFI : NetworkType::NO;
}
void LumioSdk::SetInOutCallback(Callback<const std::string&> callback) {
    _inOutCallback = std::move(callback);
}

// ---------------------------------------------------------------- haptics

void LumioSdk::PhoneVibrate(const std::string& type) {
    int32_t ms = 0;
    auto r = std::from_chars(type.data(), type.data() + type.size(), ms);
    // The whole text must be a positive number to count as milliseconds: "40" vibrates for 40 ms
    // at amplitude 200. "40ms", "0", "-5" and a number too big for int32_t go to Java as preset
    // names.
    if (!type.empty() && r.ec == std::errc() && r.ptr == type.data() + type.size() && ms > 0)
        LumioSdkJava::VibrateHapticCustom(ms, 200);
    else
        LumioSdkJava::TriggerHapticPreset(type);
}

// ---------------------------------------------------------------- device information

}  // namespace Zandro

// Has to come before GetDeviceInfo, whose FromJson call uses it, and is closed off from the
// namespace block so that it can be written with qualified names.
template <>
struct Zandro::ZJsonFields<Zandro::DeviceInfo> {
    static auto Get() {
        using D = Zandro::DeviceInfo;
        // "GAID" and "gaid" are two separate JSON members that differ only in case.
        return std::make_tuple(ZField{"GAID", &D::GAID}, ZField{"gaid", &D::gaid},
                               ZField{"availRuntimeMemory", &D::availRuntimeMemory},
                               ZField{"systemRuntimeMemory", &D::systemRuntimeMemory},
                               ZField{"gameVersion", &D::gameVersion}, ZField{"gameCode", &D::gameCode},
                               ZField{"gamePackage", &D::gamePackage}, ZField{"gameSHA1", &D::gameSHA1},
                               ZField{"country", &D::country});
    }
};

namespace Zandro {

// Does not throw on bad JSON: empty or unreadable text gives a default record.
DeviceInfo LumioSdk::GetDeviceInfo() {
    DeviceInfo info;
    try {
        const std::string text = LumioSdkJava::GetDeviceInfo();
        if (!text.empty()) info = ZJson::FromJson<DeviceInfo>(text);
    } catch (const std::exception& e) {
        Log(std::string("GetDeviceInfo failed: ") + e.what());
        info = DeviceInfo{};
    }
    // Both spellings are overwritten with the cached id, whatever the JSON held and also after a
    // failure, so they agree with each other.
    info.gaid = _cachedGaid;
    info.GAID = _cachedGaid;
    return info;
}

}  // namespace Zandro
