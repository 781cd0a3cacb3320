#pragma once

#include <memory>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/physics/Collider.h"

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace engine {

enum class ForceMode {
    Force,           // mass * distance / time^2, over the step
    Acceleration,    // distance / time^2, over the step, mass ignored
    Impulse,         // mass * distance / time, at once
    VelocityChange,  // distance / time, at once, mass ignored
};

// Flags for Rigidbody::constraints (combine with |).
struct RigidbodyConstraints {
    enum Flags : int {
        None = 0,
        FreezePositionX = 1 << 1,
        FreezePositionY = 1 << 2,
        FreezePositionZ = 1 << 3,
        FreezeRotationX = 1 << 4,
        FreezeRotationY = 1 << 5,
        FreezeRotationZ = 1 << 6,
        FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
        FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
        FreezeAll = FreezePosition | FreezeRotation,
    };
};

// A body simulated by the physics world: dynamic, or kinematic (moved by its transform).
// The settings below are plain fields; they take effect at the next step or the next method call.
class Rigidbody : public Component {
public:
    float mass = 1.f;
    float drag = 0.f;           // each step the velocity is scaled by 1 / (1 + drag * step)
    float angularDrag = 0.05f;  // the same for the angular velocity
    bool useGravity = true;
    bool isKinematic = false;
    int constraints = RigidbodyConstraints::None;

    Rigidbody();
    ~Rigidbody() override;
    void OnEnable() override;
    void OnDisable() override;

    Vector3 Velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 AngularVelocity() const;  // radians per second
    void SetAngularVelocity(const Vector3& w);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // Pushes away from `position`, fading linearly to zero at `radius` (radius 0: no fading).
    // `upwardsModifier` moves the explosion point down by that much, lifting the push.
    void AddExplosionForce(float force, const Vector3& position, float radius, float upwardsModifier = 0.f,
                           ForceMode mode = ForceMode::Force);

    // Pose of the body (the transform's world pose between steps).
    Vector3 Position() const;
    Quaternion Rotation() const;
    // Teleports body and transform at once (no sweep, no velocity from the jump).
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    // Moves to the pose at the next step; a kinematic body gets the velocity of that motion.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

private:
    friend class PhysicsWorld;
    friend struct QueryAccess;
    void Apply();  // pushes changed settings to the world

    bool registered_ = false;
    detail::PhysicsHandle handle_;
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btCollisionShape> placeholder_;
    std::unique_ptr<btRigidBody> body_;
    // Pool blocks: a collider attached during play takes nothing from the C library.
    std::vector<Collider*, pool::Allocator<Collider*>> parts_;
    bool partsDirty_ = true;
    // The body's one collider, at its origin, is its shape (not a compound of one child).
    bool direct_ = false;
    // Settings as last applied.
    float appliedMass_ = -1.f;
    bool appliedKinematic_ = false;
    bool appliedGravity_ = false;
    int appliedConstraints_ = -1;
    // Velocity held while kinematic (handed to the body when it turns dynamic).
    Vector3 velocity_;
    Vector3 angularVelocity_;
    Vector3 preVelocity_;  // before the current step
    // Transform pose as last synced; a difference means the transform was moved.
    Vector3 poseP_;
    Quaternion poseR_;
    Vector3 prePos_;
    Quaternion preRot_;
    // World pose of the transform, valid while its chain stamp is worldStamp_ (0: none).
    uint64_t worldStamp_ = 0;
    detail::Pose worldPose_;
    bool hasMove_ = false, hasTurn_ = false;
    Vector3 moveTo_;
    Quaternion turnTo_;
};

}  // namespace engine
