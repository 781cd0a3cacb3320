#include "engine/net/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (IEquals(k, name)) return v;
    return std::nullopt;
}

struct HttpModule::Impl {
    struct Transfer {
        uint64_t id = 0;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        HttpRequest request;
        HttpCallback callback;
        HttpResponse response;
        std::string statusLine;
        bool tooLarge = false;
        std::string setupError;  // fails at the next poll without touching the network
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    CURLM* multi = nullptr;
    uint64_t nextId = 1;
    std::unordered_map<uint64_t, std::unique_ptr<Transfer>> transfers;
    std::vector<uint64_t> order;  // ids in start order, for setup failures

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
            t->response.headers[Trim(line.substr(0, colon))] = Trim(line.substr(colon + 1));
        }
        return len;
    }

    void Finish(Transfer& t, CURLcode code) {
        HttpResponse& r = t.response;
        if (code == CURLE_OK) {
            r.completed = true;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
            if (r.status >= 400)
                r.error = t.statusLine.empty() ? "HTTP " + std::to_string(r.status) : t.statusLine;
        } else {
            r.completed = false;
            r.body.clear();
            if (t.tooLarge)
                r.error = "response too large";
            else
                r.error = t.errorBuffer[0] ? std::string(t.errorBuffer) : curl_easy_strerror(code);
        }
    }

    void Release(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.headerList) {
            curl_slist_free_all(t.headerList);
            t.headerList = nullptr;
        }
    }

    std::string Setup(Transfer& t) {
        const HttpRequest& q = t.request;
        const bool http = q.url.rfind("http://", 0) == 0, https = q.url.rfind("https://", 0) == 0;
        if (!http && !https) return "unsupported URL: " + q.url;
        if (HasLineBreak(q.url)) return "invalid URL";
        for (const auto& [k, v] : q.headers)
            if (k.empty() || HasLineBreak(k) || HasLineBreak(v) || k.find(':') != std::string::npos)
                return "invalid header: " + k;
        t.easy = curl_easy_init();
        if (!t.easy) return "curl_easy_init failed";
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, q.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        if (q.timeoutSeconds > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(q.timeoutSeconds));
        bool hasContentType = false;
        for (const auto& [k, v] : q.headers) {
            hasContentType = hasContentType || IEquals(k, "Content-Type");
            const std::string line = v.empty() ? k + ";" : k + ": " + v;
            t.headerList = curl_slist_append(t.headerList, line.c_str());
        }
        if (q.method == HttpRequest::Method::Post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.data());
            if (!hasContentType)
                t.headerList = curl_slist_append(t.headerList, "Content-Type: application/octet-stream");
            t.headerList = curl_slist_append(t.headerList, "Expect:");
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        if (t.headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
        curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<uintptr_t>(t.id)));
        if (curl_multi_add_handle(multi, e) != CURLM_OK) return "curl_multi_add_handle failed";
        return {};
    }

    void Deliver(std::unique_ptr<Transfer> t) {
        Release(*t);
        if (t->callback) t->callback(t->response);
    }
};

HttpModule::HttpModule() : impl_(std::make_unique<Impl>()) {
    GlobalInit();
    impl_->multi = curl_multi_init();
}

HttpModule::~HttpModule() {
    OnShutdown();
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

HttpModule& HttpModule::Get() {
    return Engine::Current()->GetModule<HttpModule>();
}

uint64_t HttpModule::Send(HttpRequest request, HttpCallback callback) {
    auto t = std::make_unique<Impl::Transfer>();
    t->id = impl_->nextId++;
    t->request = std::move(request);
    t->callback = std::move(callback);
    t->setupError = impl_->Setup(*t);
    const uint64_t id = t->id;
    impl_->order.push_back(id);
    impl_->transfers.emplace(id, std::move(t));
    return id;
}

void HttpModule::Cancel(uint64_t id) {
    auto it = impl_->transfers.find(id);
    if (it == impl_->transfers.end()) return;
    impl_->Release(*it->second);
    impl_->transfers.erase(it);
    impl_->order.erase(std::remove(impl_->order.begin(), impl_->order.end(), id), impl_->order.end());
}

size_t HttpModule::PendingCount() const {
    return impl_->transfers.size();
}

void HttpModule::Poll() {
    if (impl_->transfers.empty()) return;
    // Requests that could not be set up fail first, in start order.
    std::vector<uint64_t> failed;
    for (uint64_t id : impl_->order) {
        auto it = impl_->transfers.find(id);
        if (it != impl_->transfers.end() && !it->second->setupError.empty()) failed.push_back(id);
    }
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    std::vector<std::pair<uint64_t, CURLcode>> done;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(impl_->multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &priv);
        done.emplace_back(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(priv)), m->data.result);
    }
    auto take = [this](uint64_t id) -> std::unique_ptr<Impl::Transfer> {
        auto it = impl_->transfers.find(id);
        if (it == impl_->transfers.end()) return nullptr;
        auto t = std::move(it->second);
        impl_->transfers.erase(it);
        impl_->order.erase(std::remove(impl_->order.begin(), impl_->order.end(), id), impl_->order.end());
        return t;
    };
    for (uint64_t id : failed)
        if (auto t = take(id)) {
            t->response.error = t->setupError;
            impl_->Deliver(std::move(t));
        }
    for (auto [id, code] : done)
        if (auto t = take(id)) {
            impl_->Finish(*t, code);
            impl_->Deliver(std::move(t));
        }
}

void HttpModule::WaitAndPoll(int milliseconds) {
    if (!impl_->transfers.empty()) curl_multi_poll(impl_->multi, nullptr, 0, milliseconds, nullptr);
    Poll();
}

void HttpModule::OnShutdown() {
    for (auto& [id, t] : impl_->transfers) impl_->Release(*t);
    impl_->transfers.clear();
    impl_->order.clear();
}

std::optional<int64_t> ParseHttpDate(const std::string& text) {
    const time_t t = curl_getdate(text.c_str(), nullptr);
    if (t == static_cast<time_t>(-1)) return std::nullopt;
    return static_cast<int64_t>(t);
}

}  // namespace engine
