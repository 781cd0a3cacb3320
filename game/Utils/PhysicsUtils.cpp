/*
 * Applies a push of set strength whose direction is scattered at random.
 */
#include "game/Utils/PhysicsUtils.h"

#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"

void PhysicsUtils::ApplyHitForce(engine::Rigidbody* rb, engine::Vector3 direction, float force,
                                 float randomness) {
    if (!rb) return;
    const engine::Vector3 d = direction + engine::Random::InsideUnitSphere() * randomness;
    const float length = d.Magnitude();
    // Dividing by the length lets randomness bend the direction without changing the strength; a
    // sum near zero gives a zero impulse.
    if (length > 1e-5f)
        rb->AddForce(d / length * force, engine::ForceMode::Impulse);
    else
        rb->AddForce(engine::Vector3::Zero(), engine::ForceMode::Impulse);
}
