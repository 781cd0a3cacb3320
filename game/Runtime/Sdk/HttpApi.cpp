/*
 * Finds the server time and the client's address by asking a queue of endpoints one after another
 * until one gives a usable answer. GetNTP and GetIp both start GetServerInfo, which builds the
 * queue; TryGetServerInfo takes the front URL, and ReadReply turns the reply into a ServerInfo or
 * a reason to try the next. The endpoint overrides and the cached address are state shared by the
 * whole file. An address found on a build that is not overseas is reused by later GetIp calls,
 * while GetNTP starts a new lookup each time.
 */
#include "game/Runtime/Sdk/HttpApi.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "engine/net/Http.h"
#include "game/Runtime/Sdk/CommonTool.h"
#include "game/Runtime/Sdk/ZandroSdk.h"

namespace Zandro {

namespace {
bool g_hasCacheIp = false;
std::string g_ip;
std::optional<std::vector<std::string>> g_seaUrls;
std::optional<std::vector<std::string>> g_hosts;  // mini, app, old

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Empty items are dropped but blanks are kept: "a,, b" gives "a" and " b".
std::vector<std::string> SplitList(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty()) out.push_back(item);
    return out;
}

std::vector<std::string> SeaUrls() {
    // An override counts even when it is an empty list, so SetSeaEndpoints({}) switches the
    // environment's queue off.
    return g_seaUrls ? *g_seaUrls : SplitList(Env("KORVANE_SERVER_TIME_SEA_URLS"));
}

// Gives exactly three hosts, empty where unset, because callers index h[0] to h[2] without a size
// check.
std::vector<std::string> Hosts() {
    if (g_hosts) return *g_hosts;
    return {Env("KORVANE_MINI_GAME_SERVER_HOST"), Env("KORVANE_APP_SERVER_HOST"),
            Env("KORVANE_OLD_SERVER_HOST")};
}

std::string Url(const std::string& host, const char* path) {
    // An empty host yields an empty URL rather than a bare path, which lets GetServerInfo leave
    // that endpoint out.
    return host.empty() ? std::string() : host + path;
}

std::optional<double> ParseSeconds(const std::string& s) {
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be one finite number: "12.5" passes, while "", "12s", " 12" and "inf"
    // give nullopt.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The answer of one reply, or none with `err` set.
std::optional<HttpApi::ServerInfo> ReadReply(bool isSea, const std::string& url, const std::string& miniUrl,
                                             const std::string& appUrl, const std::string& oldUrl,
                                             const HttpGetSuccessResult& r, std::string& err) {
    using ServerInfo = HttpApi::ServerInfo;
    if (isSea) {
        // The size test comes first because std::equal reads as many characters of "date" as the
        // key has. Letter case does not matter, so "Date" and "DATE" both match.
        for (const auto& [k, v] : r.Header)
            if (k.size() == 4 && std::equal(k.begin(), k.end(), "date", [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == b;
                })) {
                if (auto secs = engine::ParseHttpDate(v)) return ServerInfo{"", *secs * 1000, *secs};
                throw ZJsonError("Date header is not an HTTP date");
            }
        err = "header no  key:Date";
        return std::nullopt;
    }
    // The URL tells which reply format to expect. An empty body matches none of the three branches
    // and ends in the error at the bottom.
    if (url == miniUrl && !r.Data.empty()) {
        auto res = ZJson::FromJson<HttpApi::MiniServerInfoResult>(r.Data);
        if (res.data) return *res.data;
        err = "MiniServerInfoResult.data为空";
        return std::nullopt;
    }
    if (url == appUrl && !r.Data.empty()) {
        auto res = ZJson::FromJson<HttpApi::AppServerInfoResult>(r.Data);
        if (res.data) return *res.data;
        err = "AppServerInfoResult.data为空";
        return std::nullopt;
    }
    if (url == oldUrl && !r.Data.empty()) {
        const size_t bar = r.Data.find('|');
        std::optional<double> secs;
        if (bar != std::string::npos) secs = ParseSeconds(r.Data.substr(bar + 1));
        // The upper bound keeps the product with 1000 within int64_t: 1e15 seconds become 1e18,
        // below the limit of about 9.2e18. A reply "A|1700000000.5" gives clientIp "A",
        // 1700000000500 ms and 1700000000 s.
        if (!secs || *secs < 0 || *secs > 1e15) throw ZJsonError("legacy reply is not address|seconds");
        return ServerInfo{r.Data.substr(0, bar), static_cast<int64_t>(*secs * 1000.0),
                          static_cast<int64_t>(*secs)};
    }
    err = url + " 域名出错了";
    return std::nullopt;
}
}  // namespace

void HttpApi::SetSeaEndpoints(std::vector<std::string> urls) {
    g_seaUrls = std::move(urls);
}
void HttpApi::SetServerHosts(std::string miniGameHost, std::string appHost, std::string oldHost) {
    g_hosts = std::vector<std::string>{std::move(miniGameHost), std::move(appHost), std::move(oldHost)};
}
void HttpApi::ResetForTesting() {
    g_hasCacheIp = false;
    g_ip.clear();
    g_seaUrls.reset();
    g_hosts.reset();
}

void HttpApi::GetNTP(Callback<int64_t> success, Callback<const std::string&> fail) {
    GetServerInfo(
        [success](const ServerInfo& info) {
            if (success) success(info.serverTimeSeconds);
        },
        [fail](const std::string& e) {
            if (fail) fail(e);
        });
}

void HttpApi::GetIp(Callback<const std::string&> success, Callback<const std::string&> fail) {
    if (g_hasCacheIp) {
        if (success) success(g_ip);
        return;
    }
    // Overseas endpoints give no address, so an empty one is reported without a request.
    if (CommonTool::IsSeaApp()) {
        if (success) success("");
        return;
    }
    GetServerInfo(
        [success](const ServerInfo& info) {
            if (success) success(info.clientIp);
        },
        [fail](const std::string& e) {
            if (fail) fail(e);
        });
}

void HttpApi::GetIpWithFallback(Callback<const std::string&> success, Callback<const std::string&> fail) {
    GetIp(
        [success](const std::string& ip) {
            if (success) success(ip.empty() ? std::string("127.0.0.1") : ip);
        },
        std::move(fail));
}

void HttpApi::GetServerInfo(Callback<const ServerInfo&> success, Callback<const std::string&> fail) {
    ZandroSdk::Log("[HttpApi] GetServerInfo..");
    const bool isSea = CommonTool::IsSeaApp();
    auto urls = std::make_shared<std::vector<std::string>>();
    if (isSea) {
        *urls = SeaUrls();
    } else {
        const auto h = Hosts();
        for (auto u : {Url(h[0], MINI_GAME_SERVER_TIME_PATH), Url(h[1], APP_SERVER_TIME_PATH),
                       Url(h[2], OLD_SERVER_TIME_PATH)})
            if (!u.empty()) urls->push_back(u);
    }
    TryGetServerInfo(isSea, std::move(success), std::move(fail), urls,
                     urls->empty() ? "no server-time endpoint configured" : "");
}

void HttpApi::TryGetServerInfo(bool isSea, Callback<const ServerInfo&> success,
                               Callback<const std::string&> fail,
                               std::shared_ptr<std::vector<std::string>> urls, std::string error) {
    // An empty queue ends the lookup; fail gets only the reason of the last attempt, or the text
    // from GetServerInfo when no URL was queued.
    if (urls->empty()) {
        if (fail) fail(error);
        return;
    }
    const std::string url = urls->front();
    // Removed before the request, so each retry shortens the shared queue and the chain ends.
    urls->erase(urls->begin());
    const auto h = Hosts();
    const std::string miniUrl = Url(h[0], MINI_GAME_SERVER_TIME_PATH),
                      appUrl = Url(h[1], APP_SERVER_TIME_PATH), oldUrl = Url(h[2], OLD_SERVER_TIME_PATH);
    // Captures by copy, so it can also run after this call has returned; the copied shared_ptr
    // keeps the queue alive.
    auto next = [=](const std::string& e) { TryGetServerInfo(isSea, success, fail, urls, e); };
    ZandroSdk::Instance()->HttpGet(
        url,
        [=](const HttpGetSuccessResult& r) {
            ZandroSdk::Log("TryGetServerInfo code=" + std::to_string(r.StatusCode) + ", data=" + r.Data);
            std::string err;
            std::optional<ServerInfo> answer;
            try {
                answer = ReadReply(isSea, url, miniUrl, appUrl, oldUrl, r, err);
            } catch (const ZJsonError& e) {
                err = url + " 返回内容无法解析: " + e.what();
            }
            if (!answer) {
                next(err);
                return;
            }
            // Only a non-empty address is cached; a cached empty one would keep GetIp from asking
            // again.
            if (!answer->clientIp.empty() && !isSea) {
                g_hasCacheIp = true;
                g_ip = answer->clientIp;
            }
            if (success) success(*answer);
        },
        [next](const std::string& e) { next(e); }, nullptr, 60);
}

}  // namespace Zandro
