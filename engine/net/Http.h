#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string url;  // absolute http:// or https:// URL
    // Sent in this order. A POST without a Content-Type is sent as application/octet-stream.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;        // POST only, sent byte for byte
    int timeoutSeconds = 0;  // whole request; 0 or less: HttpLimits::timeoutSeconds
};

// Limits every request gets (a request's own time-out replaces `timeoutSeconds`).
struct HttpLimits {
    int timeoutSeconds = 60;          // whole request
    int connectTimeoutSeconds = 10;   // name lookup, connect and TLS handshake
    long lowSpeedBytesPerSecond = 1;  // slower than this ...
    int lowSpeedSeconds = 30;         // ... for this long fails the request
};

struct HttpResponse {
    // True when a complete HTTP response arrived (whatever its status).
    bool completed = false;
    long status = 0;
    std::string body;
    // Headers of the final response; a repeated name keeps its last value.
    std::map<std::string, std::string> headers;
    // Transport failure text, or the status line ("HTTP/1.1 404 Not Found") for status >= 400.
    std::string error;

    bool Succeeded() const { return completed && status < 400; }
    // Case-insensitive header lookup.
    std::optional<std::string> Header(std::string_view name) const;
};

using HttpCallback = std::function<void(const HttpResponse&)>;

// HTTP on libcurl's multi interface. Transfers run on the module's own thread (started with the
// first request), which alone drives libcurl, so no connection or TLS set-up lands in a frame;
// each poll (input phase) takes the finished requests and calls their callbacks on the main
// thread. Peer and host verification stay on for HTTPS; only http and https are allowed,
// redirects are not followed. The CA bundle is read once and its certificate store kept for
// later requests, and TLS sessions are shared.
class HttpModule : public EngineModule {
public:
    HttpModule();
    ~HttpModule() override;
    // The running engine's module.
    static HttpModule& Get();

    int Order() const override { return -50; }

    // Starts a request; returns its id (never 0). An invalid request fails on the next poll.
    uint64_t Send(HttpRequest request, HttpCallback callback);
    // Drops a request without calling its callback.
    void Cancel(uint64_t id);
    size_t PendingCount() const;

    // Drives transfers and delivers finished ones.
    void Poll();
    // Waits up to `milliseconds` for a request to finish (tests and idle loops), then polls.
    void WaitAndPoll(int milliseconds);

    // The limits of requests sent from now on.
    void SetLimits(const HttpLimits& limits);
    const HttpLimits& Limits() const;

    // Largest body kept; a bigger response fails with "response too large".
    static constexpr size_t kMaxBodyBytes = 16u << 20;

    void OnInput() override { Poll(); }
    void OnShutdown() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Parses an HTTP date ("Tue, 14 Nov 2023 22:13:20 GMT") to seconds since the Unix epoch (UTC).
std::optional<int64_t> ParseHttpDate(const std::string& text);

}  // namespace engine
