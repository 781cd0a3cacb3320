/*
 * Receives native messages through a method registered by name and hands the non-empty ones to the
 * router, having asked for the Java message pump on waking.
 */
#include "game/Lib/LumioSdk/LumioSdkBridge.h"

#include "engine/core/TypeRegistry.h"
#include "engine/jni/JavaMessages.h"
#include "game/Lib/LumioSdk/LumioSdkEventRouter.h"

namespace Zandro {

void LumioSdkBridge::Awake() {
    engine::jni::JavaMessages::EnsurePump();
}

void LumioSdkBridge::OnNativeEvent(const std::string& json) {
    if (!_router || json.empty()) return;
    _router->HandleNativeEvent(json);
}

}  // namespace Zandro

REGISTER_COMPONENT(Zandro::LumioSdkBridge) {
    t.Method("OnNativeEvent", &Zandro::LumioSdkBridge::OnNativeEvent);
}
