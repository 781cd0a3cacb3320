#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace Zandro {

class CommonTool {
public:
    // True for an overseas build (the channel LumioSdk).
    static bool IsSeaApp();
};

class SdkToast {
public:
    static int Toast(const std::string& text, bool blocksRaycasts, float duration);
};

// Pending requests by session number, for replies that arrive later as text. Main thread only.
class SessionItem {
public:
    SessionItem(std::string method, std::any sendData, std::function<void(const std::string&)> cb);
    int64_t GetSession() const { return SessionId; }
    const std::any& SendData() const { return state_->sendData; }
    const std::function<void(const std::string&)>& OnExecute() const { return state_->onExecute; }
    // Forgets the data and callback; the session stays registered until Invoke or KillSession.
    void Dispose();

    static void Invoke(int64_t session, const std::string& json);
    static void KillSession(int64_t session);
    static void ResetForTesting();

    const int64_t SessionId;
    const std::string MethodName;

    struct State {
        std::any sendData;
        std::function<void(const std::string&)> onExecute;
    };

private:
    std::shared_ptr<State> state_;
};

// Adds the mini-game platform's touch input on its channels; on this program's channels it does
// nothing.
class WXTouchInputAdapter : public engine::Component {
protected:
    void Awake() override;
};

}  // namespace Zandro
