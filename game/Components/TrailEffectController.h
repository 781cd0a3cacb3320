#pragma once

// Switches the object's trail off on low-end devices.
#include "engine/core/Component.h"
#include "engine/render/LineRenderer.h"

namespace Korvane::Components {

class TrailEffectController : public engine::Component {
public:
    bool disableOnLowEnd = true;

protected:
    void Awake() override;

private:
    engine::Ref<engine::TrailRenderer> trailRenderer;
};

}  // namespace Korvane::Components
