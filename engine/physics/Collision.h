#pragma once

#include <vector>

#include "engine/core/math/Vector3.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// One point of a contact, seen from the receiving side.
struct ContactPoint {
    Vector3 point;
    Vector3 normal;          // from the other collider toward this one
    float separation = 0.f;  // negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// Contact information handed to OnCollisionEnter/Stay/Exit. The pointers are valid for the call.
class Collision {
public:
    Collider* collider = nullptr;        // the other side's collider
    Collider* thisCollider = nullptr;    // the receiver's own collider
    Rigidbody* rigidbody = nullptr;      // the other side's body (null for a static collider)
    GameObject* gameObject = nullptr;    // the other side's object
    Transform* transform = nullptr;      // the other side's transform
    std::vector<ContactPoint> contacts;  // empty on exit
    Vector3 relativeVelocity;            // other's velocity minus the receiver's
    Vector3 impulse;                     // total impulse the solver applied to the receiver this step
};

}  // namespace engine
