/*
 * Sends HTTP POST and GET requests and reports each outcome through a success or a fail callback.
 * Post and Get fill in a request and start RunRequest as a coroutine on the component. RunRequest
 * sends it, waits until the shared response slot is filled, then passes the response back to the
 * lambda that picks the callback.
 */
#include "game/Runtime/ZHttpClient.h"

#include <memory>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/net/Http.h"

namespace Zandro {

namespace {

// Cancels the request when its sequence ends before the answer (owner destroyed).
struct RequestGuard {
    RequestGuard(uint64_t i, std::shared_ptr<std::optional<engine::HttpResponse>> r)
        : id(i), result(std::move(r)) {}
    // A copy would run the destructor twice for one id and could cancel a request still being
    // waited on.
    RequestGuard(const RequestGuard&) = delete;
    RequestGuard& operator=(const RequestGuard&) = delete;
    uint64_t id;
    std::shared_ptr<std::optional<engine::HttpResponse>> result;
    ~RequestGuard() {
        // A filled slot means the answer arrived, so nothing is left to cancel.
        if (result->has_value()) return;
        if (engine::Engine* e = engine::Engine::Current())
            if (auto* http = e->FindModule<engine::HttpModule>()) http->Cancel(id);
    }
};

engine::Routine RunRequest(engine::HttpRequest q, std::function<void(const engine::HttpResponse&)> done) {
    auto result = std::make_shared<std::optional<engine::HttpResponse>>();
    // The callback holds its own reference to the slot, so a late answer still has valid memory to
    // write to after the coroutine is gone.
    const uint64_t id = engine::HttpModule::Get().Send(
        std::move(q), [result](const engine::HttpResponse& r) { *result = r; });
    RequestGuard guard(id, result);
    // The condition holds a plain pointer: GCC 12 destroys temporaries of a co_await operand twice.
    const std::optional<engine::HttpResponse>* slot = result.get();
    // The raw pointer stays valid across the suspension because result lives in the coroutine
    // frame.
    co_await engine::WaitUntil([slot] { return slot->has_value(); });
    done(**result);
}

}  // namespace

ZHttpClient* ZHttpClient::CreateInstance() {
    engine::GameObject* go = engine::CreateGameObject("ZHttpClient");
    return go->AddComponent<ZHttpClient>();
}

void ZHttpClient::Post(const std::string& url, const std::string& postData,
                       Callback<const HttpPostSuccessResult&> success, Callback<const std::string&> fail,
                       const Headers* header, int32_t timeOut) {
    engine::HttpRequest q;
    q.method = engine::HttpRequest::Method::Post;
    q.url = url;
    q.body = postData;
    q.timeoutSeconds = timeOut;
    if (header) q.headers = *header;
    // Both callbacks are captured by value because the coroutine can outlive this call.
    StartCoroutine(RunRequest(std::move(q), [success, fail](const engine::HttpResponse& r) {
        if (!r.Succeeded()) {
            if (fail) fail(r.error);
        } else if (success) {
            success(HttpPostSuccessResult(r.body, r.headers, r.status));
        }
    }));
}

void ZHttpClient::Get(const std::string& url, Callback<const HttpGetSuccessResult&> success,
                      Callback<const std::string&> fail, const Headers* header, int32_t timeOut) {
    engine::HttpRequest q;
    // The method is left at the HttpRequest default, unlike in Post.
    q.url = url;
    q.timeoutSeconds = timeOut;
    if (header) q.headers = *header;
    StartCoroutine(RunRequest(std::move(q), [success, fail](const engine::HttpResponse& r) {
        if (!r.Succeeded()) {
            // Without a fail callback the error is dropped; success is not called instead.
            if (fail) fail(r.error);
        } else if (success) {
            success(HttpGetSuccessResult(r.body, r.headers, r.status));
        }
    }));
}

}  // namespace Zandro
