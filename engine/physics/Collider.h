#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/math/Bounds.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

class btCollisionObject;
class btCollisionShape;

namespace engine {

class PhysicsWorld;
struct QueryAccess;
class Rigidbody;

namespace detail {
// User data of every Bullet object the physics world owns.
struct PhysicsHandle {
    Collider* collider = nullptr;  // a collider with its own object (static or trigger)
    Rigidbody* body = nullptr;     // a rigid body; its colliders are the compound's children
    uint32_t layerBits = 1;        // layers of the collider(s) on this object
    bool trigger = false;
    bool hasBody = false;       // a rigid body on this side
    bool empty = false;         // a body without solid colliders: takes part in nothing
    uint64_t shapeVersion = 0;  // changes with the object's shapes (and for a new object)
    // The broadphase bounds last computed for a static or kinematic object, with their inputs.
    uint64_t aabbShapeVersion = 0;  // 0: none yet
    float aabbThreshold = 0.f;
    float aabbPose[16] = {};  // the world transform, as stored by Bullet
    float aabbMin[4] = {}, aabbMax[4] = {};
    uint32_t restSteps = 0;      // a kinematic body: steps in a row in which its bounds stayed
    bool boundsCurrent = false;  // the broadphase holds the bounds above (cleared when added again)
};

// World pose of a transform.
struct Pose {
    Vector3 pos;
    Quaternion rot;
    Vector3 scale = Vector3::One();
};

enum class ShapeKind : uint8_t { Box, Sphere, Capsule };

struct ShapeParams {
    ShapeKind kind = ShapeKind::Box;
    Vector3 center;
    Vector3 size;  // box
    float radius = 0.f;
    float height = 0.f;
    int direction = 1;
    Vector3 scale = Vector3::One();
    bool operator==(const ShapeParams&) const = default;
};
}  // namespace detail

// Base of the box, sphere and capsule colliders. Registers with the physics world while enabled.
class Collider : public Component {
public:
    Vector3 center;          // in the object's local space
    bool isTrigger = false;  // reports overlaps instead of colliding

    ~Collider() override;
    void OnEnable() override;
    void OnDisable() override;

    // The rigid body this collider moves with: the nearest enabled one on its object or a parent.
    Rigidbody* AttachedRigidbody() const;
    // World-space axis-aligned bounds from the current transform.
    virtual Bounds GetBounds() const = 0;
    // The point of the collider nearest `p` (p itself when inside), from the current transform.
    virtual Vector3 ClosestPoint(const Vector3& p) const = 0;

    virtual detail::ShapeParams Shape() const = 0;

protected:
    Collider();

private:
    friend class PhysicsWorld;
    friend struct QueryAccess;
    bool registered_ = false;
    detail::PhysicsHandle handle_;
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> object_;  // own object when not a part of a body
    Rigidbody* owner_ = nullptr;                 // body whose compound holds this collider
    Rigidbody* attached_ = nullptr;
    const void* parentSeen_ = nullptr;
    detail::ShapeParams builtShape_;
    Vector3 poseP_;
    Quaternion poseR_;
    // World pose of the transform, valid while its chain stamp is worldStamp_ (0: none).
    uint64_t worldStamp_ = 0;
    detail::Pose worldPose_;
    // Inputs of the last part pose check: chain stamp (0: none) and the body's pose.
    uint64_t partStamp_ = 0;
    Vector3 partBodyP_;
    Quaternion partBodyR_;
    int layer_ = 0;
    bool trigger_ = false;
    bool hasShape_ = false;
};

class BoxCollider : public Collider {
public:
    Vector3 size = Vector3::One();
    Bounds GetBounds() const override;
    Vector3 ClosestPoint(const Vector3& p) const override;
    detail::ShapeParams Shape() const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    Bounds GetBounds() const override;
    Vector3 ClosestPoint(const Vector3& p) const override;
    detail::ShapeParams Shape() const override;
};

enum class CapsuleDirection { XAxis = 0, YAxis = 1, ZAxis = 2 };

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.f;  // end to end, caps included
    CapsuleDirection direction = CapsuleDirection::YAxis;
    Bounds GetBounds() const override;
    Vector3 ClosestPoint(const Vector3& p) const override;
    detail::ShapeParams Shape() const override;
};

}  // namespace engine
