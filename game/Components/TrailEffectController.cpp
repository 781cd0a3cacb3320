/*
 * Looks up the trail renderer once, in Awake, and turns it off when the flag is set and the shared
 * device check reports low-end; nothing here turns it back on.
 */
#include "game/Components/TrailEffectController.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/Framework/DevicePerformanceChecker.h"
#include "game/Framework/GameDebug.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Components {

void TrailEffectController::Awake() {
    trailRenderer = GetComponent<engine::TrailRenderer>();
    engine::TrailRenderer* trail = trailRenderer.Get();
    if (!trail) {
        GameDebug::LogWarning("[TrailEffectController] 未找到 TrailRenderer 组件", this);
        return;
    }
    // The flag is tested first, so a component with it cleared does not trigger the device
    // scoring.
    if (disableOnLowEnd && Korvane::Framework::DevicePerformanceChecker::IsLowEndDevice()) {
        trail->SetEnabled(false);
        GameDebug::Log("[TrailEffectController] 低端设备，已禁用拖尾: " + gameObject()->name, this);
    }
}

}  // namespace Korvane::Components

REGISTER_COMPONENT(Korvane::Components::TrailEffectController) {
    t.Base<engine::Component>();
    t.Field("disableOnLowEnd", &Korvane::Components::TrailEffectController::disableOnLowEnd);
}
