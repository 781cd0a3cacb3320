#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "game/Runtime/Sdk/Interface/SdkTypes.h"
#include "game/Runtime/ZJson.h"

namespace Zandro {

class ZHttpClient;

// The HTTP functions an adapter gives the archive client; they add the server's authentication.
using ApiGetDelegate =
    std::function<void(const std::string& url, Callback<const HttpGetSuccessResult&> success,
                       Callback<const std::string&> fail)>;
using ApiPostDelegate =
    std::function<void(const std::string& url, const std::string& body,
                       Callback<const HttpPostSuccessResult&> success, Callback<const std::string&> fail)>;
// An operation waiting for the comparison with the server.
using ArchiveComparisonCompleteTaskDelegate = std::function<void(bool success, const std::string& err)>;

// Client of the key-value cloud archive on the mini-game SDK server. The archive lives in memory
// and in the preference store (the cache); it is compared once with the server's copy (the newer
// WriteTime wins) before any operation touches it, and uploaded every 30 s of game time when it
// changed.
//
// - Operations wait in a queue until a comparison has succeeded. A comparison that fails
//   (refused, timed out, status other than 200, unreadable reply, `succeed` false) leaves the
//   status not compared: waiting GetKeys/GetData fail with the reason, writes and uploads keep
//   waiting, and the comparison is tried again after COMPARISON_RETRY_DELAY real seconds.
// - Nothing is uploaded before a comparison has succeeded.
// - The changed flag is cleared only when the server accepted an upload of that state; a failed
//   upload is tried again at the next tick.
// - Every request fails after `RequestTimeOut` real seconds whatever the HTTP functions do; the
//   frame never waits on the network.
// - Writes survive a crash: a write waiting for the comparison is journalled in the store, and
//   the changed flag is stored with the cache, so a restart uploads what the last run changed.
class ZSDKCloudArchive : public engine::Component {
public:
    struct ArchiveDataItem {
        std::string key;
        int64_t version = 0;
        std::string content;
    };
    struct CloudArchiveData {
        int64_t WriteTime = -1;  // milliseconds; -1 for a new record
        std::vector<ArchiveDataItem> Items;
    };
    struct GetGameArchiveRsp {
        struct DateItem {
            std::string archive;
            bool hasArchive = false;
        };
        bool succeed = false;
        int64_t code = 0;
        std::string codeMsg;
        std::shared_ptr<DateItem> data;
    };
    struct SyncGameArchiveRsp {
        bool succeed = false;
        int64_t code = 0;
        std::string codeMsg;
        nlohmann::ordered_json data;
    };
    enum class ComparisonStatus : int { None = 0, InComparison = 1, Success = 2 };

    static constexpr const char* PLAYER_PREF_CLOUD_ARCHIVE_KEY_CACHE_PREFIX =
        "ZSDK_PLAYER_PREF_CLOUD_ARCHIVE_KEY_CACHE";
    static constexpr double AUTO_UPLOAD_DELAY = 30.0;
    // Defaults of the two real-time limits below.
    static constexpr double REQUEST_TIME_OUT = 10.0;
    static constexpr double COMPARISON_RETRY_DELAY = 5.0;
    static constexpr const char* DOWNLOAD_PATH = "/api/game_user/get_game_archive";
    static constexpr const char* UPLOAD_PATH = "/api/game_user/sync_game_archive";

    // A new client on a new scene object "ZSDKCloudArchive". The game has one scene for the whole
    // run, so every instance outlives level loads whatever `neverDestroy` says.
    static ZSDKCloudArchive* CreateInstance(bool neverDestroy);

    // Must come first. `timeStamp` is the server's time in ms, `serviceArchiveVersion` the
    // WriteTime of the server's copy. Without `apiGet`/`apiPost` the client's own HTTP client is
    // used. An empty `hostUrl` keeps the default (KORVANE_MINI_GAME_SERVER_HOST, else none).
    void Initialize(const std::string& userId, int64_t timeStamp, int64_t serviceArchiveVersion,
                    ApiGetDelegate apiGet, ApiPostDelegate apiPost, Action syncBegin, Action syncEnd,
                    const std::string& hostUrl);
    void GetKeys(Callback<const CloudArchiveGetKeysResult&> success, Callback<const std::string&> fail);
    // A missing key answers {key, -1, ""}.
    void GetData(const std::string& key, Callback<const CloudArchiveGetDateResult&> success,
                 Callback<const std::string&> fail);
    void SetData(const std::string& key, int64_t version, const std::string& content);
    void UploadSync();

    // The server's clock in ms: offset + real time since start-up.
    int64_t DateNowTimeStampMillisecond() const;
    ComparisonStatus Status() const { return _comparisonStatus; }
    bool IsModified() const { return _modifyFlag; }
    size_t QueuedTaskCount() const { return _comparisonCompleteTaskQueue.size(); }
    std::string CacheKey() const;
    std::string DownloadUrl() const { return _hostUrl + DOWNLOAD_PATH; }
    std::string UploadUrl() const { return _hostUrl + UPLOAD_PATH; }
    // Store keys kept beside the cache: the changed flag, the journal of waiting writes and the
    // text of an unreadable cache.
    std::string ModifiedKey() const { return CacheKey() + "_MODIFIED"; }
    std::string PendingKey() const { return CacheKey() + "_PENDING"; }
    std::string UnreadableBackupKey() const { return CacheKey() + "_UNREADABLE_BACKUP"; }

    // Upload body: {"archive": <archive text>, "version": WriteTime}.
    static std::string BuildUploadBody(const CloudArchiveData& data);

    CloudArchiveData ArchiveData;
    // Real seconds a request may take; real seconds between a failed comparison and the next.
    double RequestTimeOut = REQUEST_TIME_OUT;
    double ComparisonRetryDelay = COMPARISON_RETRY_DELAY;

    void Update() override;

private:
    struct QueuedTask {
        ArchiveComparisonCompleteTaskDelegate run;
        bool keepOnFailure = false;  // writes and uploads wait for a later comparison
    };
    struct PendingWrite {
        uint64_t id = 0;
        ArchiveDataItem item;
    };
    struct Request {
        std::shared_ptr<bool> finished;
        double deadline = 0;
        std::function<void()> onTimeOut;
    };

    void Queue(ArchiveComparisonCompleteTaskDelegate task, bool keepOnFailure);
    void QueueWrite(ArchiveDataItem item);
    void Compare();
    void RunTasks();
    void EndComparison();
    void FailComparison(const std::string& err);
    void OnDownloadReply(const HttpGetSuccessResult& res);
    void StartUpload();
    void OnUploadReply(const HttpPostSuccessResult& res, uint64_t generation);
    void OnUploadFailed(const std::string& err);
    void FinishUpload();
    void WriteCache();
    void StoreState(bool withCache);
    std::string PendingJson() const;
    void LoadCache();
    engine::Routine AutoUpload();
    engine::Routine RetryComparison();
    void Track(std::shared_ptr<bool> finished, std::function<void()> onTimeOut);
    ZHttpClient* OwnHttpClient();

    std::string _hostUrl;
    std::string _userId;
    double _offsetTime = 0;
    ApiGetDelegate _apiGetDelegate;
    ApiPostDelegate _apiPostDelegate;
    std::vector<QueuedTask> _comparisonCompleteTaskQueue;
    ComparisonStatus _comparisonStatus = ComparisonStatus::None;
    bool _modifyFlag = false;
    Action _syncBeginDelegate, _syncEndDelegate;

    bool _initialized = false;
    bool _retryScheduled = false;
    bool _uploadInFlight = false;
    bool _uploadAgain = false;
    uint64_t _modifyGeneration = 0;
    uint64_t _nextWriteId = 1;
    std::vector<PendingWrite> _pendingWrites;
    std::vector<Request> _requests;
    engine::Coroutine _autoUpload;
    engine::Ref<ZHttpClient> _httpClient;
};

}  // namespace Zandro

template <>
struct Zandro::ZJsonFields<Zandro::ZSDKCloudArchive::ArchiveDataItem> {
    static auto Get() {
        using T = Zandro::ZSDKCloudArchive::ArchiveDataItem;
        return std::make_tuple(ZField{"key", &T::key}, ZField{"version", &T::version},
                               ZField{"content", &T::content});
    }
};
template <>
struct Zandro::ZJsonFields<Zandro::ZSDKCloudArchive::CloudArchiveData> {
    static auto Get() {
        using T = Zandro::ZSDKCloudArchive::CloudArchiveData;
        return std::make_tuple(ZField{"WriteTime", &T::WriteTime}, ZField{"Items", &T::Items});
    }
};
template <>
struct Zandro::ZJsonFields<Zandro::ZSDKCloudArchive::GetGameArchiveRsp::DateItem> {
    static auto Get() {
        using T = Zandro::ZSDKCloudArchive::GetGameArchiveRsp::DateItem;
        return std::make_tuple(ZField{"archive", &T::archive}, ZField{"hasArchive", &T::hasArchive});
    }
};
template <>
struct Zandro::ZJsonFields<Zandro::ZSDKCloudArchive::GetGameArchiveRsp> {
    static auto Get() {
        using T = Zandro::ZSDKCloudArchive::GetGameArchiveRsp;
        return std::make_tuple(ZField{"succeed", &T::succeed}, ZField{"code", &T::code},
                               ZField{"codeMsg", &T::codeMsg}, ZField{"data", &T::data});
    }
};
template <>
struct Zandro::ZJsonFields<Zandro::ZSDKCloudArchive::SyncGameArchiveRsp> {
    static auto Get() {
        using T = Zandro::ZSDKCloudArchive::SyncGameArchiveRsp;
        return std::make_tuple(ZField{"succeed", &T::succeed}, ZField{"code", &T::code},
                               ZField{"codeMsg", &T::codeMsg}, ZField{"data", &T::data});
    }
};
