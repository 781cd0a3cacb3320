#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zandro {

// Subscriber list whose list is replaced atomically; raised on the caller's thread, in
// subscription order.
class SdkEvent {
public:
    using Fn = std::function<void()>;
    int Add(Fn fn);
    void Remove(int token);
    void Invoke() const;
    bool HasSubscribers() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<std::pair<int, Fn>>> list_ =
        std::make_shared<std::vector<std::pair<int, Fn>>>();
    int next_ = 1;
};

class IADResultHandler {
public:
    virtual ~IADResultHandler() = default;
    virtual int AddOnShowSuccess(SdkEvent::Fn fn) = 0;
    virtual void RemoveOnShowSuccess(int token) = 0;
    virtual int AddOnShowFail(SdkEvent::Fn fn) = 0;
    virtual void RemoveOnShowFail(int token) = 0;
    virtual int AddOnAdClicked(SdkEvent::Fn fn) = 0;
    virtual void RemoveOnAdClicked(int token) = 0;
    virtual int AddOnAdClosed(SdkEvent::Fn fn) = 0;
    virtual void RemoveOnAdClosed(int token) = 0;
};

class IADResultHandlerInvoker {
public:
    virtual ~IADResultHandlerInvoker() = default;
    virtual void InvokeOnShowSuccess() = 0;
    virtual void InvokeOnShowFail() = 0;
    virtual void InvokeOnAdClicked() = 0;
    virtual void InvokeOnAdClosed() = 0;
};

// One ad kind's hub: four events; firing writes a verbose line, then calls the subscribers.
// A failing subscriber's error reaches the firing code; later subscribers are not called.
class ADResultHandler : public IADResultHandler, public IADResultHandlerInvoker {
public:
    explicit ADResultHandler(std::string name) : _handlerName(std::move(name)) {}

    SdkEvent OnShowSuccess, OnShowFail, OnAdClicked, OnAdClosed;

    int AddOnShowSuccess(SdkEvent::Fn fn) override { return OnShowSuccess.Add(std::move(fn)); }
    void RemoveOnShowSuccess(int token) override { OnShowSuccess.Remove(token); }
    int AddOnShowFail(SdkEvent::Fn fn) override { return OnShowFail.Add(std::move(fn)); }
    void RemoveOnShowFail(int token) override { OnShowFail.Remove(token); }
    int AddOnAdClicked(SdkEvent::Fn fn) override { return OnAdClicked.Add(std::move(fn)); }
    void RemoveOnAdClicked(int token) override { OnAdClicked.Remove(token); }
    int AddOnAdClosed(SdkEvent::Fn fn) override { return OnAdClosed.Add(std::move(fn)); }
    void RemoveOnAdClosed(int token) override { OnAdClosed.Remove(token); }

    void InvokeOnShowSuccess() override;
    void InvokeOnShowFail() override;
    void InvokeOnAdClicked() override;
    void InvokeOnAdClosed() override;

private:
    std::string _handlerName = "unknown";
};

// The five static hubs.
struct ZandroADListener {
    static IADResultHandler& BannerHandler;
    static IADResultHandler& VideoHandler;
    static IADResultHandler& InterHandler;
    static IADResultHandler& BigNativeHandler;
    static IADResultHandler& FloatIconHandler;
    // The firing side of a hub (adapters take it this way).
    static ADResultHandler& Invoker(IADResultHandler& hub) { return static_cast<ADResultHandler&>(hub); }
};

}  // namespace Zandro
