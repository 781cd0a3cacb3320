#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Collider;
class Rigidbody;

// The bodies and colliders below this object (inactive objects included, this object excluded),
// switched together: active = bodies dynamic and colliders enabled; inactive = bodies kinematic
// and colliders disabled.
class Ragdoll : public Component {
public:
    void SetRagdollActive(bool active);
    bool IsRagdollActive() const noexcept { return active_; }

    std::vector<Rigidbody*> Bodies() const;
    std::vector<Collider*> Colliders() const;

private:
    bool active_ = false;
};

}  // namespace engine
