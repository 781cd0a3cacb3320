/*
 * Fires ad results to subscribers through a small copy-on-write event list. Game code subscribes
 * through the ZandroADListener references, and adapters fire the same hub objects through the
 * InvokeOn methods. Each Add or Remove publishes a new list under the mutex, while Invoke walks
 * whichever list was current when it began.
 */
#include "game/Runtime/Sdk/ADResultHandler.h"

#include <string_view>

#include "game/Runtime/Sdk/ZandroSdk.h"

namespace Zandro {

int SdkEvent::Add(Fn fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The published list is never edited in place, since an Invoke on another thread or further up
    // the stack may still be walking it.
    auto next = std::make_shared<std::vector<std::pair<int, Fn>>>(*list_);
    const int token = next_++;
    next->emplace_back(token, std::move(fn));
    list_ = std::move(next);
    return token;
}

void SdkEvent::Remove(int token) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto next = std::make_shared<std::vector<std::pair<int, Fn>>>(*list_);
    std::erase_if(*next, [&](const auto& e) { return e.first == token; });
    list_ = std::move(next);
}

void SdkEvent::Invoke() const {
    std::shared_ptr<const std::vector<std::pair<int, Fn>>> snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        snapshot = list_;
    }
    // Runs with the mutex released, so a subscriber can call Add or Remove here without
    // deadlocking. Such changes show from the next Invoke; one removed midway is still called in
    // this round.
    for (const auto& [token, fn] : *snapshot)
        if (fn) fn();
}

bool SdkEvent::HasSubscribers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !list_->empty();
}

namespace {
// A hub's verbose line, built only while the SDK log is on.
void HubLog(const std::string& hub, std::string_view what) {
    if (!ZandroSdk::LOG_MODE.load()) return;
    std::string line = hub;
    line += what;
    ZandroSdk::Log(line);
}
}  // namespace

void ADResultHandler::InvokeOnShowSuccess() {
    HubLog(_handlerName, " OnShowSuccess");
    OnShowSuccess.Invoke();
}
void ADResultHandler::InvokeOnShowFail() {
    HubLog(_handlerName, " OnShowFail");
    OnShowFail.Invoke();
}
void ADResultHandler::InvokeOnAdClicked() {
    HubLog(_handlerName, " OnAdClicked");
    OnAdClicked.Invoke();
}
void ADResultHandler::InvokeOnAdClosed() {
    HubLog(_handlerName, " OnAdClosed");
    OnAdClosed.Invoke();
}

namespace {
ADResultHandler& Hub(int i) {
    // Built on first use, so the references below bind to finished hubs during static
    // initialisation. Their indices must follow this order.
    static ADResultHandler hubs[] = {ADResultHandler("BannerHandler"), ADResultHandler("VideoHandler"),
                                     ADResultHandler("InterHandler"), ADResultHandler("BigNativeHandler"),
                                     ADResultHandler("FloatIconHandler")};
    return hubs[i];
}
}  // namespace

IADResultHandler& ZandroADListener::BannerHandler = Hub(0);
IADResultHandler& ZandroADListener::VideoHandler = Hub(1);
IADResultHandler& ZandroADListener::InterHandler = Hub(2);
IADResultHandler& ZandroADListener::BigNativeHandler = Hub(3);
IADResultHandler& ZandroADListener::FloatIconHandler = Hub(4);

}  // namespace Zandro
