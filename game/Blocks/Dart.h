#pragma once

// A dart in flight: straight at constant speed, spinning, through portals, for its lifetime.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class BoxCollider;
}

namespace Korvane::Blocks {

class DartLauncher;

class Dart : public engine::Component {
public:
    float rotationSpeed = 360.f;

    void SetLauncher(DartLauncher* launcher);
    void Launch(engine::Vector3 velocity, float lifetime);
    // Moves the dart to the exit and turns its flight, unless its portal cooldown runs.
    bool TryTeleport(engine::Vector3 targetPosition, float exitRotationZ, float cooldown);
    engine::Vector3 Velocity() const { return _velocity; }

protected:
    void Awake() override;
    void Update() override;

private:
    bool TryTeleportThroughPortal(engine::Vector3 displacement);
    void Recycle();

    engine::Vector3 _velocity;
    float _lifetime = 0.f;
    float _timer = 0.f;
    double _portalCooldownUntil = 0.0;
    engine::Ref<DartLauncher> _launcher;
    engine::Ref<engine::BoxCollider> _collider;
    int _portalLayerMask = 0;
};

}  // namespace Korvane::Blocks
