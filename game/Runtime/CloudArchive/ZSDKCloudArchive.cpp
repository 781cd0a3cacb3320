/*
 * Keeps a local copy of one user's archive and reconciles it with the server's copy by write time.
 * Initialize comes first; later reads, writes and uploads pass through one queue, which runs once
 * the comparison with the server has succeeded or was not needed. A failed comparison fails the
 * waiting reads but keeps writes and uploads for a retry. Applied writes set _modifyFlag, which
 * AutoUpload watches and an accepted upload clears. StoreState saves the flag and the waiting
 * writes, and the archive when asked, so the next run can carry on. Update settles requests whose
 * deadline has passed.
 */
#include "game/Runtime/CloudArchive/ZSDKCloudArchive.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "game/Runtime/CloudArchive/ArchiveBackup.h"
#include "game/Runtime/ZHttpClient.h"

namespace Zandro {

namespace {

using engine::Log;
using engine::Preferences;
using Json = nlohmann::ordered_json;

constexpr const char* kTag = "[ZSDKCloudArchive] ";

std::string DefaultHostUrl() {
    const char* v = std::getenv("KORVANE_MINI_GAME_SERVER_HOST");
    // getenv gives null for an unset variable, from which no std::string may be built; the host is
    // then empty.
    return v ? std::string(v) : std::string();
}

double RealNow() {
    return engine::Time::RealtimeSinceStartupAsDouble();
}

std::string Dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ReplyJson(const HttpGetSuccessResult& r) {
    Json j = Json::object();
    j["Data"] = r.Data;
    Json h = Json::object();
    for (const auto& [k, v] : r.Header) h[k] = v;
    j["Header"] = std::move(h);
    j["StatusCode"] = r.StatusCode;
    return Dump(j);
}

// A reply whose body says "succeed": false was refused, whatever its status.
bool BodyRefuses(const std::string& body) {
    const Json j = Json::parse(body, nullptr, false);
    // An empty body, one that is not JSON or one without a boolean "succeed" does not refuse,
    // which leaves the decision to the status code.
    if (j.is_discarded() || !j.is_object()) return false;
    const Json* s = zjson_detail::FindKey(j, "succeed");
    return s && s->is_boolean() && !s->get<bool>();
}

}  // namespace

ZSDKCloudArchive* ZSDKCloudArchive::CreateInstance(bool /*neverDestroy*/) {
    engine::GameObject* go = engine::CreateGameObject("ZSDKCloudArchive");
    if (!go) throw std::logic_error("ZSDKCloudArchive needs a running scene");
    return go->AddComponent<ZSDKCloudArchive>();
}

std::string ZSDKCloudArchive::CacheKey() const {
    // The user id keeps the archives of several users on one device apart, so _userId has to be
    // set before anything is loaded or stored.
    return std::string(PLAYER_PREF_CLOUD_ARCHIVE_KEY_CACHE_PREFIX) + "_" + _userId;
}

int64_t ZSDKCloudArchive::DateNowTimeStampMillisecond() const {
    // Runs on from the time given to Initialize, so changing the device clock during the run does
    // not move it. Given 1000000 at 10 s after startup, the offset is 990 s; at 15 s the result is
    // 1005000.
    return static_cast<int64_t>((_offsetTime + RealNow()) * 1000.0);
}

std::string ZSDKCloudArchive::BuildUploadBody(const CloudArchiveData& data) {
    Json j = Json::object();
    // The archive travels as a JSON text inside the JSON body, the same shape in which a download
    // delivers it.
    j["archive"] = ZJson::ToJson(data);
    j["version"] = data.WriteTime;
    return Dump(j);
}

ZHttpClient* ZSDKCloudArchive::OwnHttpClient() {
    // Added on first need, so a caller that supplies both delegates gets no client component.
    if (ZHttpClient* c = _httpClient.Get()) return c;
    ZHttpClient* c = gameObject()->AddComponent<ZHttpClient>();
    _httpClient = c;
    return c;
}

void ZSDKCloudArchive::Initialize(const std::string& userId, int64_t timeStamp, int64_t serviceArchiveVersion,
                                  ApiGetDelegate apiGet, ApiPostDelegate apiPost, Action syncBegin,
                                  Action syncEnd, const std::string& hostUrl) {
    // A second call would swap the user and the delegates under tasks that are queued and requests
    // still in flight.
    if (_initialized) {
        Log::Warning(std::string(kTag) + "Initialize called again; ignored");
        return;
    }
    _hostUrl = hostUrl.empty() ? DefaultHostUrl() : hostUrl;
    _syncBeginDelegate = std::move(syncBegin);
    _syncEndDelegate = std::move(syncEnd);
    _userId = userId;
    _apiGetDelegate = std::move(apiGet);
    _apiPostDelegate = std::move(apiPost);
    // Whole seconds, rounded up and at least 1: 2.3 becomes 3, and 0.2 becomes 1. It is worked out
    // for each request, so a later change of RequestTimeOut takes effect.
    const auto timeOutSeconds = [this] {
        return static_cast<int32_t>(std::max(1.0, std::ceil(RequestTimeOut)));
    };
    if (!_apiGetDelegate)
        _apiGetDelegate = [this, timeOutSeconds](const std::string& url,
                                                 Callback<const HttpGetSuccessResult&> success,
                                                 Callback<const std::string&> fail) {
            OwnHttpClient()->Get(url, std::move(success), std::move(fail), nullptr, timeOutSeconds());
        };
    if (!_apiPostDelegate)
        _apiPostDelegate = [this, timeOutSeconds](const std::string& url, const std::string& body,
                                                  Callback<const HttpPostSuccessResult&> success,
                                                  Callback<const std::string&> fail) {
            OwnHttpClient()->Post(url, body, std::move(success), std::move(fail), nullptr, timeOutSeconds());
        };
    // Has to be in place before the restored writes below, since applying one stamps the archive
    // with this clock.
    _offsetTime = static_cast<double>(timeStamp) / 1000.0 - RealNow();

    LoadCache();
    _comparisonStatus = ComparisonStatus::None;
    // A local copy at least as new as the server's needs no download. Local 200 against server 200
    // or 150 goes straight to Success; against 300 the status stays None and the first queued
    // operation starts the comparison.
    if (ArchiveData.WriteTime >= serviceArchiveVersion) {
        Log::Info(std::string(kTag) + "跳过存档比对 本地版本：" + std::to_string(ArchiveData.WriteTime) +
                  " > 服务器版本:" + std::to_string(serviceArchiveVersion) + "...");
        _comparisonStatus = ComparisonStatus::Success;
    }
    _initialized = true;
    _autoUpload = StartCoroutine(AutoUpload());

    // Writes an earlier run journalled wait for the comparison like new ones.
    std::vector<ArchiveDataItem> restored;
    // Read out whole before the first QueueWrite, which leads to this key being rewritten or
    // deleted.
    const std::string pending = Preferences::GetString(PendingKey());
    if (!pending.empty()) {
        try {
            restored = ZJson::FromJson<std::vector<ArchiveDataItem>>(pending);
        } catch (const std::exception& e) {
            Log::Warning(std::string(kTag) + "journal of waiting writes unreadable, kept under " +
                         KeepUnreadableText(PendingKey() + "_UNREADABLE_BACKUP", pending) + ": " + e.what());
        }
    }
    for (auto& item : restored) {
        Log::Info(std::string(kTag) + "SetData key:" + item.key + " version:" + std::to_string(item.version) +
                  " (restored)...");
        QueueWrite(std::move(item));
    }
}

void ZSDKCloudArchive::LoadCache() {
    ArchiveData = CloudArchiveData{};
    const std::string text = Preferences::GetString(CacheKey());
    if (!text.empty()) {
        try {
            ArchiveData = ZJson::FromJson<CloudArchiveData>(text);
            Log::Info(std::string(kTag) + "解析存档到 CloudArchiveData 成功");
        } catch (const std::exception& e) {
            // A failed parse falls back to a new archive, and the text is kept under the backup
            // key before a later store replaces it.
            ArchiveData = CloudArchiveData{};
            Log::Warning(std::string(kTag) + "解析存档到 CloudArchiveData 失败，创建新档  error：" +
                         e.what());
            KeepUnreadableText(UnreadableBackupKey(), text);
        }
    }
    // The flag outlives the run, so changes applied earlier but not yet accepted by the server
    // still get uploaded.
    _modifyFlag = Preferences::GetInt(ModifiedKey(), 0) != 0;
    _pendingWrites.clear();
}

// ---------------------------------------------------------------- operations

void ZSDKCloudArchive::GetKeys(Callback<const CloudArchiveGetKeysResult&> success,
                               Callback<const std::string&> fail) {
    if (!_initialized) {
        Log::Error(std::string(kTag) + "GetKeys before Initialize");
        if (fail) fail("not initialized");
        return;
    }
    Log::Info(std::string(kTag) + "GetKeys...");
    // The callback runs before this call returns if the comparison has already succeeded,
    // otherwise when it ends. The false below means that a failed comparison answers the read with
    // fail instead of keeping it.
    Queue(
        [this, success = std::move(success), fail = std::move(fail)](bool ok, const std::string& err) {
            if (!ok) {
                if (fail) fail(err);
                return;
            }
            Log::Info(std::string(kTag) + "GetKeys 成功！");
            CloudArchiveGetKeysResult result;
            for (const auto& item : ArchiveData.Items) result.KeyVersion.emplace_back(item.key, item.version);
            if (success) success(result);
        },
        false);
}

void ZSDKCloudArchive::GetData(const std::string& key, Callback<const CloudArchiveGetDateResult&> success,
                               Callback<const std::string&> fail) {
    if (!_initialized) {
        Log::Error(std::string(kTag) + "GetData before Initialize");
        if (fail) fail("not initialized");
        return;
    }
    Queue(
        [this, key, success = std::move(success), fail = std::move(fail)](bool ok, const std::string& err) {
            if (!ok) {
                if (fail) fail(err);
                return;
            }
            // An unknown key is a success with version -1 and empty content, not a failure.
            CloudArchiveGetDateResult result{key, -1, ""};
            for (const auto& item : ArchiveData.Items)
                if (item.key == key) {
                    result = {item.key, item.version, item.content};
                    break;
                }
            if (success) success(result);
        },
        false);
}

void ZSDKCloudArchive::SetData(const std::string& key, int64_t version, const std::string& content) {
    if (!_initialized) {
        Log::Error(std::string(kTag) + "SetData before Initialize; key:" + key + " not written");
        return;
    }
    Log::Info(std::string(kTag) + "SetData key:" + key + " version:" + std::to_string(version) +
              " content:" + content + "...");
    QueueWrite({key, version, content});
}

void ZSDKCloudArchive::UploadSync() {
    if (!_initialized) {
        Log::Error(std::string(kTag) + "UploadSync before Initialize");
        return;
    }
    // Called at the request, before any comparison. The end delegate follows an accepted upload
    // alone, and requests made during an upload are merged, so begins and ends need not pair up.
    if (_syncBeginDelegate) _syncBeginDelegate();
    Log::Info(std::string(kTag) + "UploadSync...");
    Queue(
        [this](bool ok, const std::string&) {
            if (!ok) return;
            Log::Info(std::string(kTag) + "UploadSync 成功!");
            StartUpload();
        },
        true);
}

// Lists the write as pending and queues its application. If the comparison has already succeeded,
// Queue applies and stores it before returning, and the check at the end finds nothing left to
// journal.
void ZSDKCloudArchive::QueueWrite(ArchiveDataItem item) {
    // Two writes to the same key can wait together, so a write is told apart by its own id and not
    // by its key.
    const uint64_t id = _nextWriteId++;
    _pendingWrites.push_back({id, item});
    Queue(
        [this, id, item = std::move(item)](bool ok, const std::string&) {
            if (!ok) return;
            Log::Info(std::string(kTag) + "SetData 成功");
            // The write applied last wins whatever the versions say; a new key goes to the end.
            auto it = std::find_if(ArchiveData.Items.begin(), ArchiveData.Items.end(),
                                   [&](const ArchiveDataItem& e) { return e.key == item.key; });
            if (it != ArchiveData.Items.end()) {
                it->content = item.content;
                it->version = item.version;
            } else {
                ArchiveData.Items.push_back(item);
            }
            _modifyFlag = true;
            // Lets OnUploadReply see whether the archive changed after an upload was sent, which
            // the flag alone cannot show.
            ++_modifyGeneration;
            // Taken off the list before WriteCache, so the same store that gains the write in the
            // cache loses it from the journal.
            std::erase_if(_pendingWrites, [id](const PendingWrite& w) { return w.id == id; });
            WriteCache();
        },
        true);
    // Still waiting for the comparison: journal it so that a crash does not lose it.
    if (std::any_of(_pendingWrites.begin(), _pendingWrites.end(),
                    [id](const PendingWrite& w) { return w.id == id; }))
        StoreState(false);
}

// ---------------------------------------------------------------- queue and comparison

void ZSDKCloudArchive::Queue(ArchiveComparisonCompleteTaskDelegate task, bool keepOnFailure) {
    // Goes through the queue even after a successful comparison, so new work and waiting work take
    // the same path.
    _comparisonCompleteTaskQueue.push_back({std::move(task), keepOnFailure});
    Compare();
}

void ZSDKCloudArchive::Compare() {
    switch (_comparisonStatus) {
        case ComparisonStatus::Success:
            RunTasks();
            return;
        case ComparisonStatus::InComparison:
            // The download already under way releases the queue when it is settled.
            return;
        case ComparisonStatus::None:
            break;
    }
    // Set before the delegate is called, because it may answer at once and its result must not be
    // overwritten afterwards.
    _comparisonStatus = ComparisonStatus::InComparison;
    Log::Info(std::string(kTag) + "拉取云存档...");
    // Shared by the reply, the failure, the time-out and the catch below. Whichever sets it first
    // settles the request, so a reply arriving after the time-out is ignored.
    auto finished = std::make_shared<bool>(false);
    // The callbacks may outlive this component, so they reach it through a Ref that can turn up
    // empty.
    const engine::Ref<ZSDKCloudArchive> self(this);
    Track(finished, [this] { FailComparison("time-out"); });
    try {
        _apiGetDelegate(
            DownloadUrl(),
            [finished, self](const HttpGetSuccessResult& r) {
                if (*finished) return;
                *finished = true;
                if (ZSDKCloudArchive* me = self.Get()) me->OnDownloadReply(r);
            },
            [finished, self](const std::string& e) {
                if (*finished) return;
                *finished = true;
                if (ZSDKCloudArchive* me = self.Get()) me->FailComparison(e.empty() ? "request failed" : e);
            });
    } catch (const std::exception& e) {
        // The delegate may have called back before it threw, in which case the request is already
        // settled.
        if (!*finished) {
            *finished = true;
            FailComparison(e.what());
        }
    }
}

void ZSDKCloudArchive::RunTasks() {
    std::vector<QueuedTask> tasks;
    // Swapped out first, because a task may queue another and change the vector during the loop.
    // Such a new task runs inside its own Queue call, ahead of those still left here.
    tasks.swap(_comparisonCompleteTaskQueue);
    for (auto& t : tasks) t.run(true, std::string());
}

void ZSDKCloudArchive::EndComparison() {
    // Set before the tasks run, so that work they queue is carried out instead of starting another
    // download.
    _comparisonStatus = ComparisonStatus::Success;
    RunTasks();
}

void ZSDKCloudArchive::FailComparison(const std::string& err) {
    Log::Warning(std::string(kTag) + "存档比对失败，稍后重试 error：" + err);
    // Back to None before the failing callbacks, so an operation they start can begin a new
    // comparison.
    _comparisonStatus = ComparisonStatus::None;
    std::vector<QueuedTask> tasks;
    tasks.swap(_comparisonCompleteTaskQueue);
    std::vector<QueuedTask> failing;
    // Keeps the order within each group. From a queued write, a GetData and an UploadSync, the
    // write and the UploadSync go back to the queue and the GetData receives the error.
    for (auto& t : tasks) (t.keepOnFailure ? _comparisonCompleteTaskQueue : failing).push_back(std::move(t));
    for (auto& t : failing) t.run(false, err);
    // Tested after the callbacks, which may have started a comparison themselves. At most one
    // retry is armed, and just when tasks wait or changes are still to be uploaded.
    if (_comparisonStatus == ComparisonStatus::None && !_retryScheduled &&
        (!_comparisonCompleteTaskQueue.empty() || _modifyFlag)) {
        _retryScheduled = true;
        // Refused on an inactive object: the next operation or tick tries instead.
        if (!StartCoroutine(RetryComparison())) _retryScheduled = false;
    }
}

engine::Routine ZSDKCloudArchive::RetryComparison() {
    co_await engine::WaitForSecondsRealtime(ComparisonRetryDelay);
    // Cleared before Compare, so a comparison that fails at once can arm the next retry.
    _retryScheduled = false;
    // Tested again after the wait, during which another operation may have started or finished a
    // comparison.
    if (_comparisonStatus == ComparisonStatus::None && (!_comparisonCompleteTaskQueue.empty() || _modifyFlag))
        Compare();
}

void ZSDKCloudArchive::OnDownloadReply(const HttpGetSuccessResult& res) {
    Log::Info(std::string(kTag) + "拉取云存档 响应成功 res:" + ReplyJson(res));
    if (res.StatusCode != 200) {
        Log::Warning(std::string(kTag) + "获取云存档失败 StatusCode=" + std::to_string(res.StatusCode) + " ");
        FailComparison("StatusCode=" + std::to_string(res.StatusCode));
        return;
    }
    // The outcome is noted here and acted on after the try, so an exception thrown by a queued
    // task is not taken for a parsing error.
    std::string failure;
    bool adopt = false;
    CloudArchiveData server;
    try {
        const auto rsp = ZJson::FromJson<GetGameArchiveRsp>(res.Data);
        if (!rsp.succeed) {
            Log::Warning(std::string(kTag) + "拉取云存档 失败 succeed=False");
            failure = "succeed=False code=" + std::to_string(rsp.code) + " " + rsp.codeMsg;
        } else {
            // A reply that claims success without data is a failure and is retried, unlike one
            // that says there is no archive.
            if (!rsp.data) throw ZJsonError("ZJson: .data: missing");
            // No archive on the server, or one that cannot be read: the local copy stays.
            if (rsp.data->hasArchive) {
                try {
                    server = ZJson::FromJson<CloudArchiveData>(rsp.data->archive);
                } catch (const std::exception&) {
                    server = CloudArchiveData{};
                }
            }
            // The server's copy has to be strictly newer: local 100 against 200 adopts it, 200
            // against 200 keeps the local one.
            adopt = ArchiveData.WriteTime < server.WriteTime;
        }
    } catch (const std::exception& e) {
        Log::Warning(std::string(kTag) + "拉取云存档 解析数据失败！" + e.what());
        failure = e.what();
    }
    if (!failure.empty()) {
        FailComparison(failure);
        return;
    }
    if (adopt) {
        Log::Info(std::string(kTag) + "本地版本 " + std::to_string(ArchiveData.WriteTime) +
                  " < 云端版本:" + std::to_string(server.WriteTime) + "，采用云端版本");
        ArchiveData = std::move(server);
        // Storing stamps the adopted archive with the present time in place of the server's
        // WriteTime.
        WriteCache();
    }
    // Waiting writes are applied now, on top of whichever copy won, so adopting the server's copy
    // does not discard them.
    EndComparison();
}

// ---------------------------------------------------------------- upload

void ZSDKCloudArchive::StartUpload() {
    // One upload runs at a time. However many requests arrive meanwhile, they lead to one more
    // upload afterwards.
    if (_uploadInFlight) {
        _uploadAgain = true;
        return;
    }
    _uploadInFlight = true;
    // Names the state sent in the body below. If an upload leaves at 4 and a write raises the
    // generation to 5, the reply finds 4 and leaves _modifyFlag set.
    const uint64_t generation = _modifyGeneration;
    auto finished = std::make_shared<bool>(false);
    const engine::Ref<ZSDKCloudArchive> self(this);
    Track(finished, [this] { OnUploadFailed("time-out"); });
    try {
        _apiPostDelegate(
            UploadUrl(), BuildUploadBody(ArchiveData),
            [finished, self, generation](const HttpPostSuccessResult& r) {
                if (*finished) return;
                *finished = true;
                if (ZSDKCloudArchive* me = self.Get()) me->OnUploadReply(r, generation);
            },
            [finished, self](const std::string& e) {
                if (*finished) return;
                *finished = true;
                if (ZSDKCloudArchive* me = self.Get()) me->OnUploadFailed(e.empty() ? "request failed" : e);
            });
    } catch (const std::exception& e) {
        if (!*finished) {
            *finished = true;
            OnUploadFailed(e.what());
        }
    }
}

void ZSDKCloudArchive::OnUploadReply(const HttpPostSuccessResult& res, uint64_t generation) {
    if (res.StateCode != 200 || BodyRefuses(res.Data)) {
        // Limits the part of the body that reaches the log to 200 bytes; a shorter body is taken
        // whole.
        OnUploadFailed("StatusCode=" + std::to_string(res.StateCode) + " " + res.Data.substr(0, 200));
        return;
    }
    Log::Info(std::string(kTag) + "触发同步成功!");
    // A write made while the upload was under way keeps the flag for the next one.
    if (_modifyFlag && generation == _modifyGeneration) {
        _modifyFlag = false;
        // Just the flag has changed, so the cached archive is not rewritten and its WriteTime
        // stays the one that was uploaded.
        StoreState(false);
    }
    if (_syncEndDelegate) _syncEndDelegate();
    FinishUpload();
}

void ZSDKCloudArchive::OnUploadFailed(const std::string& err) {
    Log::Warning(std::string(kTag) + "UploadSync 失败，下次自动上传时重试 error：" + err);
    // _modifyFlag is left as it was, so unsent changes are picked up by a later tick of
    // AutoUpload.
    FinishUpload();
}

void ZSDKCloudArchive::FinishUpload() {
    // Cleared before the follow-up, or StartUpload would merely note another request and return.
    _uploadInFlight = false;
    if (_uploadAgain) {
        _uploadAgain = false;
        StartUpload();
    }
}

engine::Routine ZSDKCloudArchive::AutoUpload() {
    for (;;) {
        co_await engine::WaitForSeconds(AUTO_UPLOAD_DELAY);
        // With changes waiting, a tick uploads after a successful comparison or starts one when
        // none is running or scheduled. During a comparison it does nothing and leaves the upload
        // to a later tick.
        if (!_modifyFlag) continue;
        if (_comparisonStatus == ComparisonStatus::Success) {
            if (!_uploadInFlight) UploadSync();
        } else if (_comparisonStatus == ComparisonStatus::None && !_retryScheduled) {
            // Starts the comparison alone; the upload follows on a later tick once that has
            // succeeded.
            Compare();
        }
    }
}

// ---------------------------------------------------------------- store and time-outs

void ZSDKCloudArchive::WriteCache() {
    // This stamp, not the versions of the single items, is what the comparison with the server
    // looks at.
    ArchiveData.WriteTime = DateNowTimeStampMillisecond();
    StoreState(true);
}

std::string ZSDKCloudArchive::PendingJson() const {
    std::vector<ArchiveDataItem> items;
    items.reserve(_pendingWrites.size());
    for (const auto& w : _pendingWrites) items.push_back(w.item);
    return ZJson::ToJson(items);
}

void ZSDKCloudArchive::StoreState(bool withCache) {
    // Left out when just the flag or the journal has changed, which spares writing the whole
    // archive again.
    if (withCache) Preferences::SetString(CacheKey(), ZJson::ToJson(ArchiveData));
    // A cleared flag is stored as a missing key, which LoadCache reads as 0.
    if (_modifyFlag)
        Preferences::SetInt(ModifiedKey(), 1);
    else
        Preferences::DeleteKey(ModifiedKey());
    if (_pendingWrites.empty())
        Preferences::DeleteKey(PendingKey());
    else
        Preferences::SetString(PendingKey(), PendingJson());
    if (!Preferences::Save()) Log::Warning(std::string(kTag) + "cache not saved yet; kept for the next save");
}

void ZSDKCloudArchive::Track(std::shared_ptr<bool> finished, std::function<void()> onTimeOut) {
    // The deadline is on the real-time clock: a request made at 100 s with a time-out of 8 s is
    // due at 108 s.
    _requests.push_back({std::move(finished), RealNow() + RequestTimeOut, std::move(onTimeOut)});
}

void ZSDKCloudArchive::Update() {
    if (_requests.empty()) return;
    const double now = RealNow();
    // Handlers are collected and called after the loop, because one can start a new request and
    // add to _requests while it is being walked.
    std::vector<std::function<void()>> due;
    for (auto& r : _requests)
        if (!*r.finished && now >= r.deadline) {
            *r.finished = true;
            due.push_back(std::move(r.onTimeOut));
        }
    // Removes answered requests as well as those that have just timed out, before the handlers add
    // new ones.
    std::erase_if(_requests, [](const Request& r) { return *r.finished; });
    for (auto& f : due) f();
}

}  // namespace Zandro
