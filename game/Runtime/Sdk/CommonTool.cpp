/*
 * Answers whether the build is the overseas one, forwards toasts to ZandroSdk, and keeps a
 * registry that matches late text replies to their callbacks. A SessionItem with a callback enters
 * the registry under its number; Invoke runs that callback and then removes the entry through
 * KillSession. Item and registry share one State, so clearing it through either is seen by both.
 */
#include "game/Runtime/Sdk/CommonTool.h"

#include <memory>

#include "game/Runtime/Sdk/AppConfig.h"
#include "game/Runtime/Sdk/ZandroSdk.h"

namespace Zandro {

bool CommonTool::IsSeaApp() {
    const bool sea = AppConfig::CHANNEL() == AppChannel::LumioSdk;
    ZandroSdk::Log(std::string("[CommonTool] IsSeaApp flag = ") + (sea ? "True" : "False"));
    return sea;
}

int SdkToast::Toast(const std::string& text, bool blocksRaycasts, float duration) {
    return ZandroSdk::Instance()->ShowToast(text, blocksRaycasts, duration);
}

namespace {
int64_t g_sessionId = 0;
std::map<int64_t, std::shared_ptr<SessionItem::State>>& Sessions() {
    static std::map<int64_t, std::shared_ptr<SessionItem::State>> m;
    return m;
}
}  // namespace

SessionItem::SessionItem(std::string method, std::any sendData, std::function<void(const std::string&)> cb)
    : SessionId(++g_sessionId),
      MethodName(std::move(method)),
      state_(std::make_shared<State>(State{std::move(sendData), std::move(cb)})) {
    // An item without a callback is never registered, so Invoke with its number returns without
    // effect.
    if (state_->onExecute) Sessions()[SessionId] = state_;
}

// Empties the shared State, so a later Invoke finds no callback and just removes the entry.
void SessionItem::Dispose() {
    state_->sendData.reset();
    state_->onExecute = nullptr;
}

void SessionItem::Invoke(int64_t session, const std::string& json) {
    auto it = Sessions().find(session);
    if (it == Sessions().end()) return;
    std::shared_ptr<State> state = it->second;
    if (state->onExecute) state->onExecute(json);  // a throw leaves the session registered
    KillSession(session);
}

void SessionItem::KillSession(int64_t session) {
    auto it = Sessions().find(session);
    if (it == Sessions().end()) return;
    it->second->sendData.reset();
    it->second->onExecute = nullptr;
    Sessions().erase(it);
}

void SessionItem::ResetForTesting() {
    Sessions().clear();
    g_sessionId = 0;
}

void WXTouchInputAdapter::Awake() {
    // No channel of this program belongs to the mini-game platform.
}

}  // namespace Zandro
