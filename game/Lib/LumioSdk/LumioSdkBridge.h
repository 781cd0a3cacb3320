#pragma once

#include <string>

#include "engine/core/Component.h"

namespace Zandro {

class LumioSdkEventRouter;

// The scene object the Java side addresses ("LumioSdkBridge"."OnNativeEvent"): hands each message
// to the router. Messages before a router is set, and empty ones, are dropped silently. It also
// hosts the adapter's timed sequences.
class LumioSdkBridge : public engine::Component {
public:
    static constexpr const char* DefaultObjectName = "LumioSdkBridge";
    static constexpr const char* DefaultMethodName = "OnNativeEvent";

    void Initialize(LumioSdkEventRouter* router) { _router = router; }
    void OnNativeEvent(const std::string& json);

    LumioSdkEventRouter* _router = nullptr;

protected:
    void Awake() override;
};

}  // namespace Zandro
