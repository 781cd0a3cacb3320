#pragma once

#include "engine/core/math/Vector3.h"

namespace engine {
class Rigidbody;
}

// The impulse used when the hero, an enemy, a breakable object or a crate flies apart.
class PhysicsUtils {
public:
    // Impulse of `force` along `direction` plus a random point in the unit ball scaled by `randomness`.
    static void ApplyHitForce(engine::Rigidbody* rb, engine::Vector3 direction, float force = 5.f,
                              float randomness = 1.f);
};
