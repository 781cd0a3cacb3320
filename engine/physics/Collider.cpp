/*
 * Describes box, sphere and capsule colliders to the physics world and answers bounds and
 * closest-point queries. The queries compute from the transform's current pose, not from Bullet's
 * objects: Resolve turns the local values from Shape() into a scaled, rotated world shape, and the
 * per-shape maths runs on that. Enabling and disabling hand the collider to the world and take it
 * back.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using detail::Pose;
using detail::ShapeParams;

Collider::Collider() = default;

// Covers a collider destroyed while still registered, which would otherwise leave the world
// holding a dangling pointer.
Collider::~Collider() {
    if (registered_)
        if (auto* w = PhysicsWorld::Find()) w->RemoveCollider(this);
}

void Collider::OnEnable() {
    if (auto* w = PhysicsWorld::Current()) w->AddCollider(this);
}

void Collider::OnDisable() {
    if (auto* w = PhysicsWorld::Find()) w->RemoveCollider(this);
}

Rigidbody* Collider::AttachedRigidbody() const {
    // While registered, the cached body is the answer, read only after Prepare has run. Otherwise
    // the hierarchy is searched, giving null without a game object.
    if (registered_) {
        if (auto* w = PhysicsWorld::Find()) w->Prepare();
        return attached_;
    }
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

namespace {

struct WorldShape {
    ShapeParams s;
    Vector3 center;  // world centre of the shape
    Quaternion rot;
};

WorldShape Resolve(const Collider& c) {
    WorldShape w;
    const Pose p = detail::WorldPose(c.transform());
    w.s = c.Shape();
    // Shape() leaves the scale at one, so it must be filled in before ShapeOffset, which sees
    // nothing but these parameters.
    w.s.scale = p.scale;
    w.rot = p.rot;
    // The offset turns with the object: position (5,0,0), offset (1,0,0) and a half turn about y
    // give the centre (4,0,0).
    w.center = p.pos + p.rot * detail::ShapeOffset(w.s);
    return w;
}

// A direction outside 0..2 falls back to 1, the y axis.
int Axis(const ShapeParams& s) {
    return s.direction < 0 || s.direction > 2 ? 1 : s.direction;
}

}  // namespace

// ---------------------------------------------------------------- box

ShapeParams BoxCollider::Shape() const {
    ShapeParams s;
    s.kind = detail::ShapeKind::Box;
    s.center = center;
    s.size = size;
    return s;
}

Bounds BoxCollider::GetBounds() const {
    const WorldShape w = Resolve(*this);
    const Vector3 h = detail::BoxHalfExtents(w.s);
    const Vector3 ax = detail::AbsV(w.rot * Vector3::Right());
    const Vector3 ay = detail::AbsV(w.rot * Vector3::Up());
    const Vector3 az = detail::AbsV(w.rot * Vector3::Forward());
    Bounds b;
    b.center = w.center;
    // Each rotated box axis adds its absolute reach. Half extents (2,1,1) turned 45 degrees about
    // z give about (2.12, 2.12, 1).
    b.extents = ax * h.x + ay * h.y + az * h.z;
    return b;
}

Vector3 BoxCollider::ClosestPoint(const Vector3& p) const {
    const WorldShape w = Resolve(*this);
    const Vector3 h = detail::BoxHalfExtents(w.s);
    Vector3 local = w.rot.Inverse() * (p - w.center);
    // Clamping works in the box's own frame, where the faces are axis-aligned: with h (1,1,1),
    // (3,0.5,-2) becomes (1,0.5,-1). An inside point stays put, up to rounding.
    local = Vector3::Max(-h, Vector3::Min(h, local));
    return w.center + w.rot * local;
}

// ---------------------------------------------------------------- sphere

ShapeParams SphereCollider::Shape() const {
    ShapeParams s;
    s.kind = detail::ShapeKind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

Bounds SphereCollider::GetBounds() const {
    const WorldShape w = Resolve(*this);
    const float r = detail::SphereRadius(w.s);
    Bounds b;
    b.center = w.center;
    b.extents = Vector3{r, r, r};
    return b;
}

Vector3 SphereCollider::ClosestPoint(const Vector3& p) const {
    const WorldShape w = Resolve(*this);
    const float r = detail::SphereRadius(w.s);
    const Vector3 d = p - w.center;
    // Also catches p at the centre, so a zero vector is never normalized below.
    if (d.SqrMagnitude() <= r * r) return p;
    return w.center + d.Normalized() * r;
}

// ---------------------------------------------------------------- capsule

ShapeParams CapsuleCollider::Shape() const {
    ShapeParams s;
    s.kind = detail::ShapeKind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.direction = static_cast<int>(direction);
    return s;
}

Bounds CapsuleCollider::GetBounds() const {
    const WorldShape w = Resolve(*this);
    float r = 0.f, hs = 0.f;
    detail::CapsuleDims(w.s, r, hs);
    const Vector3 axis = w.rot * detail::AxisVector(Axis(w.s));
    // The core segment's reach plus the cap radius on every axis: upright with hs 0.5 and r 0.5
    // gives (0.5, 1, 0.5).
    const Vector3 e = detail::AbsV(axis) * hs + Vector3{r, r, r};
    Bounds b;
    b.center = w.center;
    b.extents = e;
    return b;
}

Vector3 CapsuleCollider::ClosestPoint(const Vector3& p) const {
    const WorldShape w = Resolve(*this);
    float r = 0.f, hs = 0.f;
    detail::CapsuleDims(w.s, r, hs);
    const Vector3 axis = w.rot * detail::AxisVector(Axis(w.s));
    // Finds the nearest point on the core segment, then treats the rest as a sphere around it.
    // With hs and r 0.5, a point 3 up the axis gives t 0.5 and a result 1 up.
    const float t = Mathf::Clamp(Vector3::Dot(p - w.center, axis), -hs, hs);
    const Vector3 q = w.center + axis * t;
    const Vector3 d = p - q;
    if (d.SqrMagnitude() <= r * r) return p;
    return q + d.Normalized() * r;
}

}  // namespace engine
