/*
 * Defines the plain data types the SDK layer passes around: numbered enums, records for requests
 * and results, and callback aliases. The records own their strings and carry default values for
 * their numbers, flags and enums, so a default-constructed one is fully initialised. Results that
 * carry a GooglePlayGameCode start at LoginNot, which keeps an unfilled result from looking like a
 * completed one. The enum numbers are written out explicitly, some with gaps, so treat them as
 * fixed values and not as array indices.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/Runtime/Sdk/Interface/KVItems.h"

namespace Zandro {

// A JSON-like map of values (objects keep their member order).
using ValueMap = nlohmann::ordered_json;

using Action = std::function<void()>;
// Callback<> with no arguments is the same type as Action. Calling an empty one throws
// std::bad_function_call, so test it first when it may be unset.
template <typename... A>
using Callback = std::function<void(A...)>;

enum class BannerType : int { Bottom = 0, Top = 1 };
// Bottom is 1 here but 0 in BannerType, so the two must not be converted into each other through
// int.
enum class PatchAdType : int { Center = 0, Bottom = 1, Custom = 2 };
enum class DeviceType : int {
    UnKnown = 0,
    Window = 1,
    Android = 2,
    Ios = 3,
    Mac = 4,
    Devtools = 5,
    Ohos = 6,
    OhosPC = 7
};
// The unknown value is 6, not 0 as in DeviceType; a zero-initialised NetworkType therefore reads
// as WIFI.
enum class NetworkType : int { WIFI = 0, _5G = 1, _4G = 2, _3G = 3, _2G = 4, NO = 5, UnKnown = 6 };
// Unnumbered members count up from 0, so Level_n has the value n; inserting one in the middle
// would shift those after it.
enum class EventLevel : int {
    Level_0 = 0,
    Level_1,
    Level_2,
    Level_3,
    Level_4,
    Level_5,
    Level_6,
    Level_7,
    Level_8,
    Level_9,
    Level_10
};
// Starts at 1, so a zero-initialised value matches no member.
enum class SpecialEventName : int {
    ShareAction = 1,
    TutorialFinish = 2,
    GameReady = 3,
    ClickVideo = 4,
    TutorialStart = 5,
    LoadingFirstFrame = 6,
    LevelEnter = 7,
    LevelExit = 8,
    LevelLose = 9,
    LevelPass = 10,
    AdPlacementShow = 11,
    AdVideoFinish = 12
};
// Failures lie in 1001 to 1009, the LoginNot and LoginPass pair at 2000 and 2001, and completions
// in the 8000s, where 8002 has no member. LoginNot is larger than the failure codes, so compare
// with exact members and not with a threshold such as "above 1009".
enum class GooglePlayGameCode : int {
    LoginNot = 2000,
    LoginPass = 2001,
    OpenFailed = 1001,
    ReadFailed = 1002,
    NotFind = 1003,
    SaveEmpty = 1004,
    SaveError = 1005,
    ActiveEventLoadCompletedFailed = 1006,
    CurrentPlayerLeaderboardScoreLoadFailed = 1007,
    TopScoresLoadFailed = 1008,
    LoginAuthFailed = 1009,
    LoadCompleted = 8000,
    SaveCompleted = 8001,
    ActiveEventLoadCompleted = 8003,
    CurrentPlayerLeaderboardScoreLoadCompleted = 8004,
    TopScoresLoadCompleted = 8005,
    LoginAuthPass = 8006
};
enum class LeaderboardTimeSpan : int { Daily = 0, Weekly = 1, AllTime = 2 };
// Friends is 3, with nothing at 1 or 2, so don't loop over the range or index a table by it.
enum class LeaderboardCollection : int { Public = 0, Friends = 3 };
enum class CrossActionType : int { Show = 0, Click = 1 };
// Only Unknown is named, but the fixed int32_t base lets a cast carry any other 32-bit channel
// number with a defined result.
enum class ChannelName : int32_t { Unknown = -1 };

// These overloads cover five of the enums. Scoped enums don't convert implicitly, so passing
// another one fails to compile instead of picking a wrong overload.
const char* EnumName(BannerType v);
const char* EnumName(DeviceType v);
const char* EnumName(NetworkType v);
const char* EnumName(EventLevel v);
const char* EnumName(ChannelName v);

struct DeviceInfo {
    // GAID and gaid are two separate fields that differ only in case; setting one leaves the other
    // as it was.
    std::string GAID, gaid;
    double availRuntimeMemory = 0;
    std::string systemRuntimeMemory, gameVersion;
    int32_t gameCode = 0;
    std::string gamePackage, gameSHA1, country;
};
struct CrossInfo {
    std::string type, name, package, pic, desc;
    int32_t weight = 0;
    bool isInstall = false;
};
struct RankData {
    std::string rankId, rankCategory, groupId;
    int32_t maxRank = 0;
};
// Has the same fields as RankData but is a distinct type, so converting between them means copying
// field by field.
struct RankingInfo {
    std::string rankId, rankCategory, groupId;
    int32_t maxRank = 0;
};
// The score is text here, while UpScore holds it as a 32-bit integer.
struct RankResponseInfo {
    std::string userId, score, rankId, extra;
};
struct UpScore {
    std::string rankId, rankCategory, groupId;
    int32_t score = 0;
    std::string extra;
};
struct GameClubDataByType {
    int64_t dataType = 0, value = 0;
};
struct ShareTaskDetailInfo {
    std::string uid, ext, datetime;
};
struct ImRankData {
    int32_t dataType = 0;
    std::string value;
    int32_t priority = 0;
    std::string zoneId, extra;
};
struct ImRankListInfo {
    std::string rankType;
    int32_t dataType = 0;
    std::string relationType, suffix, rankTitle, zoneId;
};
struct FeedDirectPlayInfo {
    // Has no member for 0, which is why gameScene below is given an explicit default.
    enum class GameScene : int { OfflineEarnings = 1, StaminaRecovery = 2, ImportantEventDrops = 3 };
    GameScene gameScene = GameScene::OfflineEarnings;
    std::string extra, contentId, channel;
};
struct LoadSnapshotResult {
    GooglePlayGameCode code = GooglePlayGameCode::LoginNot;
    std::string failMsg, data;
};
struct SaveSnapshotResult {
    GooglePlayGameCode code = GooglePlayGameCode::LoginNot;
    std::string failMsg;
};
// Every field is text, the numeric ones included. Convert rank or rawScore before comparing: as
// strings, "10" sorts before "9".
struct LeaderboardScoreInfo {
    std::string rank, rawScore, timestampMillis, displayRank, displayScore, scoreHolderDisplayName,
        scoreHolderIconImageUrl;
};
struct CurrentPlayerLeaderboardScoreLoadResult {
    GooglePlayGameCode code = GooglePlayGameCode::LoginNot;
    std::string leaderboardId;
    // Daily and Public are also valid answers, so these defaults don't show whether the result was
    // filled in; look at code for that.
    LeaderboardTimeSpan span = LeaderboardTimeSpan::Daily;
    LeaderboardCollection leaderboardCollection = LeaderboardCollection::Public;
    LeaderboardScoreInfo info;
    std::string failMsg;
};
struct TopScoresLoadResult {
    GooglePlayGameCode code = GooglePlayGameCode::LoginNot;
    std::string leaderboardId;
    LeaderboardTimeSpan span = LeaderboardTimeSpan::Daily;
    LeaderboardCollection leaderboardCollection = LeaderboardCollection::Public;
    std::vector<LeaderboardScoreInfo> infos;
    std::string failMsg;
};
struct HttpGetSuccessResult {
    std::string Data;
    // Holds one value per header name, and names are matched case-sensitively: "Content-Type" and
    // "content-type" are different keys.
    std::map<std::string, std::string> Header;
    int64_t StatusCode = 0;
    // Needed because the constructor below would otherwise suppress the implicit default one.
    HttpGetSuccessResult() = default;
    HttpGetSuccessResult(std::string data, std::map<std::string, std::string> header, int64_t statusCode)
        : Data(std::move(data)), Header(std::move(header)), StatusCode(statusCode) {}
};
struct HttpPostSuccessResult {
    std::string Data;
    std::map<std::string, std::string> Header;
    // Called StateCode here and StatusCode in the GET result, so code templated over both types
    // can't use one name.
    int64_t StateCode = 0;
    HttpPostSuccessResult() = default;
    HttpPostSuccessResult(std::string data, std::map<std::string, std::string> header, int64_t stateCode)
        : Data(std::move(data)), Header(std::move(header)), StateCode(stateCode) {}
};
struct ArchiveKeyInfo {
    std::string key;
    int64_t version = 0;
    ArchiveKeyInfo() = default;
    // Takes the key by value and moves it, so passing a temporary string costs no copy.
    ArchiveKeyInfo(std::string k, int64_t v) : key(std::move(k)), version(v) {}
};
struct CloudArchiveGetDateResult {
    std::string Key;
    int64_t Version = 0;
    std::string Content;
};
struct CloudArchiveGetKeysResult {
    std::vector<ArchiveKeyInfo> KeyVersion;
};
struct LoginGooglePlayGameResult {
    GooglePlayGameCode code = GooglePlayGameCode::LoginNot;
    std::string playerId, playerName, playerIcon, failMsg;
};
struct AssetDeliveryData {
    // Byte counts and percentage stay as text, so callers convert them before doing arithmetic.
    std::string totalBytesToDownload, bytesDownloaded, transferProgressPercentage, packName, rawData;

    // Status text "{packName=pad_a;pad_b, totalBytesToDownload=100, ...}" as a record.
    static AssetDeliveryData Parse(const std::string& data);
    // One call per pack name of the parsed text (one call when it names at most one).
    static void ParseEach(const std::string& data,
                          const std::function<void(const AssetDeliveryData&)>& callback);
    static std::string NormalizePackNameValue(const std::string& value);
    static std::string ToGamePackName(const std::string& internalPackName);
};
// Status codes handed to asset-delivery listeners.
struct AssetDeliveryStatusCode {
    // These are C strings: comparing two of them with == compares addresses. Compare through
    // std::string or strcmp.
    static constexpr const char* UNKNOWN = "0";
    static constexpr const char* PENDING = "1";
    static constexpr const char* DOWNLOADING = "2";
    static constexpr const char* TRANSFERRING = "3";
    static constexpr const char* COMPLETED = "4";
    static constexpr const char* FAILED = "5";
    static constexpr const char* CANCELED = "6";
    static constexpr const char* WAITING_FOR_WIFI = "7";
    static constexpr const char* NOT_INSTALLED = "8";
    static constexpr const char* REQUIRES_USER_CONFIRMATION = "9";
    static constexpr const char* PAD_RESOURCE_NOT_FOUND = "-100";
    static constexpr const char* PAD_PLUGIN_NOT_INSERTED = "-200";
};
struct SafeAreaRect {
    float x = 0, y = 0, width = 0, height = 0;
};
struct ScreenSize {
    float x = 0, y = 0;
};

class IGameClubBtn {
public:
    // Virtual so that a button can be deleted through an interface pointer.
    virtual ~IGameClubBtn() = default;
    virtual void Hide() = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
};

// Does nothing on each call, so code that expects a button can hold one without special cases.
// SetShareStyle is not part of IGameClubBtn and is reachable only through this type.
class SimpleGameClubBtn : public IGameClubBtn {
public:
    void Hide() override {}
    void Show() override {}
    void Destroy() override {}
    void SetShareStyle(const std::string&, const std::string&, const std::string&) {}
};

}  // namespace Zandro
