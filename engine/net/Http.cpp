/*
 * Sends HTTP requests through a libcurl opened at run time and reports each outcome to a callback
 * on the thread that polls. Send checks and configures a Transfer and queues it; the worker thread
 * adds it to the multi handle, runs it and puts it on the finished list, from which Poll takes it,
 * fills in the response and calls back. The main thread's table of transfers decides what is still
 * wanted: an id no longer in it gets no callback, whatever the worker does. Queues between the
 * threads are guarded by one mutex, and the worker is woken after they change.
 */
#include "engine/net/Http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Strings.h"

namespace engine {

namespace {

// libcurl is opened on the first request, not linked: a process that sends none (the game
// offline, the automatic player's forked copies) never maps it and the two dozen libraries it
// needs, and a fork copies every mapping.
struct CurlApi {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    // Variadic, so the compiler converts nothing to the type an option expects. Numeric options
    // must be passed as long, hence the L suffixes and casts at the calls.
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLSH* (*share_init)();
    CURLSHcode (*share_setopt)(CURLSH*, CURLSHoption, ...);
    CURLSHcode (*share_cleanup)(CURLSH*);
    time_t (*getdate)(const char*, const time_t*);
};

// The loaded and initialised library, or null with `error` set (the same answer every call).
const CurlApi* Curl(std::string* error = nullptr) {
    static CurlApi api;
    static std::string loadError;
    static bool loaded = false;
    static std::once_flag once;
    // Runs once per process, so a failed load is not retried. Threads arriving meanwhile wait
    // here, which makes the plain statics readable after it.
    std::call_once(once, [] {
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = ::dlerror();
            loadError = std::string("cannot load libcurl: ") + (why ? why : "unknown error");
            return;
        }
        bool ok = true;
        auto bind = [&](auto& fn, const char* name) {
            // The cast takes its type from the field being filled, so each field's declaration
            // must match the library's real signature; dlsym cannot check that. One missing symbol
            // turns ok false for good.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            ok = ok && fn != nullptr;
        };
        bind(api.global_init, "curl_global_init");
        bind(api.easy_init, "curl_easy_init");
        bind(api.easy_setopt, "curl_easy_setopt");
        bind(api.easy_getinfo, "curl_easy_getinfo");
        bind(api.easy_cleanup, "curl_easy_cleanup");
        bind(api.easy_strerror, "curl_easy_strerror");
        bind(api.slist_append, "curl_slist_append");
        bind(api.slist_free_all, "curl_slist_free_all");
        bind(api.multi_init, "curl_multi_init");
        bind(api.multi_add_handle, "curl_multi_add_handle");
        bind(api.multi_remove_handle, "curl_multi_remove_handle");
        bind(api.multi_perform, "curl_multi_perform");
        bind(api.multi_info_read, "curl_multi_info_read");
        bind(api.multi_poll, "curl_multi_poll");
        bind(api.multi_wakeup, "curl_multi_wakeup");
        bind(api.multi_cleanup, "curl_multi_cleanup");
        bind(api.share_init, "curl_share_init");
        bind(api.share_setopt, "curl_share_setopt");
        bind(api.share_cleanup, "curl_share_cleanup");
        bind(api.getdate, "curl_getdate");
        if (!ok) {
            loadError = "libcurl.so.4 lacks functions this build uses";
            return;
        }
        if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            loadError = "curl_global_init failed";
            return;
        }
        loaded = true;
    });
    if (!loaded && error) *error = loadError;
    return loaded ? &api : nullptr;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The casts to unsigned char matter: tolower is undefined for negative values, which a plain char
// can hold for bytes above 127.
bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Header names are case-insensitive in HTTP, so "content-type" finds "Content-Type". The scan
// looks at every entry rather than using a keyed lookup.
std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (IEquals(k, name)) return v;
    return std::nullopt;
}

// Transfers run on one thread of the module's own, which alone drives the multi handle, so the
// set-up of connections and TLS never lands in a frame; the main thread sets requests up, hands
// them over and, at each poll, takes the finished ones and calls their callbacks.
struct HttpModule::Impl {
    // Held by shared pointers from the main thread's table and from whichever queue or map has it
    // at the moment. libcurl keeps raw pointers to the object and its buffers, so it must stay at
    // one address while the easy handle lives.
    struct Transfer {
        uint64_t id = 0;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        HttpRequest request;
        HttpCallback callback;
        HttpResponse response;  // written by the transfer thread until the transfer is finished
        std::string statusLine;
        bool tooLarge = false;
        CURLcode result = CURLE_OK;
        std::string setupError;  // fails at the next poll without touching the network
        char errorBuffer[CURL_ERROR_SIZE] = {};

        // Runs on whichever thread drops the last pointer, which is the worker for a cancelled
        // running transfer. The easy handle goes first because it still refers to the header list.
        ~Transfer() {
            if (easy) Curl()->easy_cleanup(easy);  // never in the multi handle by now
            if (headerList) Curl()->slist_free_all(headerList);
        }
    };
    using TransferPtr = std::shared_ptr<Transfer>;

    const CurlApi* curl = nullptr;  // set with `multi` by the first request
    CURLM* multi = nullptr;
    CURLSH* share = nullptr;  // TLS sessions and DNS answers shared by every request
    HttpLimits limits;
    uint64_t nextId = 1;

    // Main thread only.
    std::unordered_map<uint64_t, TransferPtr> transfers;
    std::vector<TransferPtr> setupFailed;  // in start order

    // Shared with the transfer thread, under `mutex`.
    std::mutex mutex;
    std::condition_variable finishedSignal;
    std::vector<TransferPtr> toStart;
    std::vector<uint64_t> toCancel;
    std::vector<TransferPtr> finished;  // in the order libcurl finished them
    bool stopping = false;

    std::thread worker;
    // Transfer thread only.
    std::unordered_map<uint64_t, TransferPtr> active;

    // Called by libcurl with each piece of the body. A body of exactly the limit is accepted; the
    // first piece that would pass it sets the flag, from which Finish later tells this abort from
    // other write errors.
    static size_t OnBody(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t len = size * n;
        if (t->response.body.size() + len > kMaxBodyBytes) {
            t->tooLarge = true;
            return 0;  // aborts the transfer
        }
        t->response.body.append(data, len);
        return len;
    }

    static size_t OnHeader(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t len = size * n;
        std::string_view line(data, len);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new response (after 100 Continue, for example): start its headers afresh.
            t->response.headers.clear();
            t->statusLine = Trim(line);
        } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
            // A repeated header name replaces the earlier value, so the last one is kept. The
            // blank line that closes the headers has no colon and is passed over.
            t->response.headers[Trim(line.substr(0, colon))] = Trim(line.substr(colon + 1));
        }
        return len;
    }

    // Called by Poll once the worker has let go of the transfer. An HTTP error such as 404 still
    // counts as completed and keeps its body, with the status line as error; a transport failure
    // drops the partial body and takes libcurl's text for this transfer, or its general one if
    // there is none.
    void Finish(Transfer& t) {
        HttpResponse& r = t.response;
        if (t.result == CURLE_OK) {
            r.completed = true;
            curl->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
            if (r.status >= 400)
                r.error = t.statusLine.empty() ? "HTTP " + std::to_string(r.status) : t.statusLine;
        } else {
            r.completed = false;
            r.body.clear();
            if (t.tooLarge)
                r.error = "response too large";
            else
                r.error = t.errorBuffer[0] ? std::string(t.errorBuffer) : curl->easy_strerror(t.result);
        }
    }

    std::string Setup(Transfer& t) {
        const HttpRequest& q = t.request;
        const bool http = q.url.rfind("http://", 0) == 0, https = q.url.rfind("https://", 0) == 0;
        if (!http && !https) return "unsupported URL: " + q.url;
        if (HasLineBreak(q.url)) return "invalid URL";
        // A line break would turn one header into two, and a colon inside the name would move the
        // border between name and value.
        for (const auto& [k, v] : q.headers)
            if (k.empty() || HasLineBreak(k) || HasLineBreak(v) || k.find(':') != std::string::npos)
                return "invalid header: " + k;
        if (std::string error = Open(); !error.empty()) return error;
        t.easy = curl->easy_init();
        if (!t.easy) return "curl_easy_init failed";
        CURL* e = t.easy;
        curl->easy_setopt(e, CURLOPT_URL, q.url.c_str());
        curl->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are not followed: a 302 reaches the callback as an ordinary completed
        // response, with its Location among the headers.
        curl->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl->easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl->easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps libcurl from using signals for timeouts, which does not go together with running
        // transfers on a thread of their own.
        curl->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl->easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        curl->easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl->easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl->easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        curl->easy_setopt(e, CURLOPT_HEADERDATA, &t);
        // The certificate store is cached in the multi handle only when it comes from the bundle
        // alone: no CA folder (Debian's libcurl sets both by default).
        curl->easy_setopt(e, CURLOPT_CAPATH, nullptr);
        curl->easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 86400L);
        if (share) curl->easy_setopt(e, CURLOPT_SHARE, share);
        curl->easy_setopt(e, CURLOPT_TIMEOUT,
                          static_cast<long>(q.timeoutSeconds > 0 ? q.timeoutSeconds : limits.timeoutSeconds));
        curl->easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeoutSeconds));
        curl->easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
        curl->easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedSeconds));
        bool hasContentType = false;
        for (const auto& [k, v] : q.headers) {
            hasContentType = hasContentType || IEquals(k, "Content-Type");
            // libcurl reads "Name:" without a value as an order to leave that header out; "Name;"
            // is its form for sending the header empty.
            const std::string line = v.empty() ? k + ";" : k + ": " + v;
            t.headerList = curl->slist_append(t.headerList, line.c_str());
        }
        if (q.method == HttpRequest::Method::Post) {
            curl->easy_setopt(e, CURLOPT_POST, 1L);
            // An explicit size lets the body contain zero bytes, where libcurl would otherwise
            // measure it as a C string.
            curl->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
            // libcurl does not copy this data, so the request's body must not change or move until
            // the transfer is over. It lives in the Transfer for that reason.
            curl->easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.data());
            // Without this libcurl would label the body as form data. A Content-Type from the
            // caller, in any letter case, takes precedence.
            if (!hasContentType)
                t.headerList = curl->slist_append(t.headerList, "Content-Type: application/octet-stream");
            // Removes the "Expect: 100-continue" header that libcurl may add by itself, and with
            // it the wait for the server's go-ahead before the body is sent.
            t.headerList = curl->slist_append(t.headerList, "Expect:");
        } else {
            curl->easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        if (t.headerList) curl->easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
        // The worker finds a finished transfer in its map by this id, so no pointer to the
        // Transfer itself has to be carried through libcurl.
        curl->easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<uintptr_t>(t.id)));
        return {};
    }

    // Send calls this only after a successful Setup, so the curl and multi pointers are set before
    // the thread exists and it can read them without the lock.
    void StartWorker() {
        if (!worker.joinable()) worker = std::thread([this] { Run(); });
    }

    // The transfer thread: takes new and cancelled requests, drives libcurl, reports ends.
    void Run() {
        for (;;) {
            std::vector<TransferPtr> starts;
            std::vector<uint64_t> cancels;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                // Swapping empties the shared lists in one short step; the libcurl calls then run
                // without the lock, so Send and Cancel are not held up by network work.
                starts.swap(toStart);
                cancels.swap(toCancel);
            }
            for (TransferPtr& t : starts) {
                if (curl->multi_add_handle(multi, t->easy) != CURLM_OK) {
                    t->result = CURLE_FAILED_INIT;
                    std::snprintf(t->errorBuffer, sizeof t->errorBuffer, "curl_multi_add_handle failed");
                    std::lock_guard<std::mutex> lock(mutex);
                    finished.push_back(std::move(t));
                    continue;
                }
                active.emplace(t->id, std::move(t));
            }
            // Starts are handled before cancels: a request sent and cancelled between two passes
            // is in both lists, and the other order would miss it and let it run. An id that is
            // not active has already ended and is ignored.
            for (uint64_t id : cancels)
                if (auto it = active.find(id); it != active.end()) {
                    curl->multi_remove_handle(multi, it->second->easy);
                    active.erase(it);
                }
            int running = 0;
            curl->multi_perform(multi, &running);
            int left = 0;
            std::vector<TransferPtr> done;
            while (CURLMsg* m = curl->multi_info_read(multi, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                void* priv = nullptr;
                curl->easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &priv);
                // Copied out first, because the message is no longer valid once its handle is
                // removed from the multi handle.
                const CURLcode result = m->data.result;
                auto it = active.find(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(priv)));
                if (it == active.end()) continue;
                curl->multi_remove_handle(multi, it->second->easy);
                it->second->result = result;
                done.push_back(std::move(it->second));
                active.erase(it);
            }
            if (!done.empty()) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    for (TransferPtr& t : done) finished.push_back(std::move(t));
                }
                finishedSignal.notify_all();
            }
            // Sleeps until there is network activity, a wake-up or 100 ms have passed. A wake-up
            // sent just before this call is not lost, it makes the call return at once, so a
            // request queued after the lists were taken starts without delay.
            curl->multi_poll(multi, nullptr, 0, 100, nullptr);  // woken by curl_multi_wakeup
        }
        // Handles have to leave the multi handle before clearing the map, since that can destroy
        // the transfers and their easy handles.
        for (auto& [id, t] : active) curl->multi_remove_handle(multi, t->easy);
        active.clear();
    }

    void Wake() {
        if (multi) curl->multi_wakeup(multi);
    }

    // Opens libcurl and makes the multi and share handles (once); the error, or empty.
    std::string Open() {
        // The multi handle marks success. If creating it fails it stays null and the next request
        // tries again, unlike a failed library load, whose answer is kept.
        if (multi) return {};
        std::string error;
        const CurlApi* api = Curl(&error);
        if (!api) return error;
        if (!(multi = api->multi_init())) return "curl_multi_init failed";
        curl = api;
        // Handles are set up and freed on the main thread and run on the transfer thread: the
        // share is locked.
        if ((share = curl->share_init())) {
            curl->share_setopt(share, CURLSHOPT_USERDATA, &shareMutex);
            curl->share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::LockShare);
            curl->share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::UnlockShare);
            curl->share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            curl->share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        }
        return {};
    }

    // One mutex serves both TLS sessions and DNS answers. Being recursive, it lets a thread that
    // holds it for one kind of data take it again for the other.
    std::recursive_mutex shareMutex;
    static void LockShare(CURL*, curl_lock_data, curl_lock_access, void* user) {
        static_cast<std::recursive_mutex*>(user)->lock();
    }
    static void UnlockShare(CURL*, curl_lock_data, void* user) {
        static_cast<std::recursive_mutex*>(user)->unlock();
    }
};

HttpModule::HttpModule() : impl_(std::make_unique<Impl>()) {}

// The order matters: cancel everything, stop and join the worker, drop the transfers still queued,
// and only then free the multi and share handles. Easy handles refer to the share, which libcurl
// will not free while it is in use.
HttpModule::~HttpModule() {
    OnShutdown();
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    if (impl_->worker.joinable()) {
        impl_->Wake();
        impl_->worker.join();
    }
    impl_->toStart.clear();
    impl_->finished.clear();
    if (impl_->multi) impl_->curl->multi_cleanup(impl_->multi);
    if (impl_->share) impl_->curl->share_cleanup(impl_->share);
}

// Limits are read while a request is set up, so a change affects later requests and not those
// already sent.
void HttpModule::SetLimits(const HttpLimits& limits) {
    impl_->limits = limits;
}
const HttpLimits& HttpModule::Limits() const {
    return impl_->limits;
}

HttpModule& HttpModule::Get() {
    return Engine::Current()->GetModule<HttpModule>();
}

// The callback does not run inside this call. A request that fails its set-up still gets an id and
// is reported by the next Poll, so callers handle one path for every error.
uint64_t HttpModule::Send(HttpRequest request, HttpCallback callback) {
    auto t = std::make_shared<Impl::Transfer>();
    t->id = impl_->nextId++;
    t->request = std::move(request);
    t->callback = std::move(callback);
    t->setupError = impl_->Setup(*t);
    const uint64_t id = t->id;
    impl_->transfers.emplace(id, t);
    if (!t->setupError.empty()) {
        impl_->setupFailed.push_back(std::move(t));
        return id;
    }
    impl_->StartWorker();
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->toStart.push_back(std::move(t));
    }
    impl_->Wake();
    return id;
}

// Taking the id out of the table is what silences the callback; the worker is told only so that it
// stops the network work. An unknown or already reported id does nothing, so a callback may cancel
// its own request.
void HttpModule::Cancel(uint64_t id) {
    if (impl_->transfers.erase(id) == 0) return;
    std::erase_if(impl_->setupFailed, [id](const Impl::TransferPtr& t) { return t->id == id; });
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->toCancel.push_back(id);
    }
    impl_->Wake();
}

size_t HttpModule::PendingCount() const {
    return impl_->transfers.size();
}

// Callbacks run without the lock and over a local list, so they may send, cancel or poll again.
// Results of cancelled requests can stay on the finished list until a later Poll or the
// destructor.
void HttpModule::Poll() {
    if (impl_->transfers.empty()) return;
    std::vector<Impl::TransferPtr> ready;
    ready.swap(impl_->setupFailed);  // requests that could not be set up fail first, in start order
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        for (auto& t : impl_->finished) ready.push_back(std::move(t));
        impl_->finished.clear();
    }
    for (Impl::TransferPtr& t : ready) {
        // Erased before the callback runs, so PendingCount no longer includes this request. If one
        // callback cancels another request of the same batch, that one is skipped here.
        if (impl_->transfers.erase(t->id) == 0) continue;  // cancelled meanwhile
        if (t->setupError.empty())
            impl_->Finish(*t);
        else
            t->response.error = t->setupError;
        if (t->callback) t->callback(t->response);
    }
}

// Does not wait when nothing is pending or when a set-up failure is ready to report. The lock is
// released before Poll, which takes the same mutex.
void HttpModule::WaitAndPoll(int milliseconds) {
    if (!impl_->transfers.empty() && impl_->setupFailed.empty()) {
        std::unique_lock<std::mutex> lock(impl_->mutex);
        impl_->finishedSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                       [this] { return !impl_->finished.empty(); });
    }
    Poll();
}

// Drops all requests without calling back. The worker keeps running, so requests can still be sent
// afterwards; only the destructor ends it.
void HttpModule::OnShutdown() {
    if (impl_->transfers.empty()) return;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        for (const auto& [id, t] : impl_->transfers) impl_->toCancel.push_back(id);
    }
    impl_->transfers.clear();
    impl_->setupFailed.clear();
    impl_->Wake();
}

// Gives seconds since 1970 in UTC: "Thu, 01 Jan 1970 00:01:00 GMT" yields 60. The parser is
// libcurl's, so the result is also empty when the library cannot be loaded, and -1 is its sign for
// unreadable text.
std::optional<int64_t> ParseHttpDate(const std::string& text) {
    const CurlApi* curl = Curl();
    if (!curl) return std::nullopt;
    const time_t t = curl->getdate(text.c_str(), nullptr);
    if (t == static_cast<time_t>(-1)) return std::nullopt;
    return static_cast<int64_t>(t);
}

}  // namespace engine
