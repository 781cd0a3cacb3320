#pragma once

// Conversions and shape helpers shared by the physics sources (not part of the module's API).

#include <btBulletDynamicsCommon.h>

#include <memory>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"

namespace engine::detail {

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform ToBt(const Vector3& p, const Quaternion& q) {
    return btTransform(ToBt(q), ToBt(p));
}

inline Vector3 Mul(const Vector3& a, const Vector3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline Vector3 AbsV(const Vector3& v) {
    return {Mathf::Abs(v.x), Mathf::Abs(v.y), Mathf::Abs(v.z)};
}
inline bool Same(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool Same(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// World pose of a transform in one walk up the hierarchy.
inline Pose WorldPose(const Transform* t) {
    Pose p{t->LocalPosition(), t->LocalRotation(), t->LocalScale()};
    for (const Transform* q = t->Parent(); q; q = q->Parent()) {
        p.pos = q->LocalPosition() + q->LocalRotation() * Mul(q->LocalScale(), p.pos);
        p.rot = q->LocalRotation() * p.rot;
        p.scale = Mul(q->LocalScale(), p.scale);
    }
    return p;
}

// World pose from a cache that holds while the transform's chain stamp stays the same.
inline const Pose& CachedWorldPose(const Transform* t, uint64_t& stamp, Pose& pose) {
    const uint64_t s = t->ChainStamp();
    if (s != stamp) {
        pose = WorldPose(t);
        stamp = s;
    }
    return pose;
}

// Scaled dimensions of a shape.
inline Vector3 BoxHalfExtents(const ShapeParams& s) {
    Vector3 h = AbsV(Mul(s.size, s.scale)) * 0.5f;
    return Vector3::Max(h, Vector3{1e-4f, 1e-4f, 1e-4f});
}
inline float MaxAbs(const Vector3& v) {
    return Mathf::Max(Mathf::Abs(v.x), Mathf::Max(Mathf::Abs(v.y), Mathf::Abs(v.z)));
}
inline float SphereRadius(const ShapeParams& s) {
    return Mathf::Max(1e-4f, Mathf::Abs(s.radius) * MaxAbs(s.scale));
}
// Capsule: radius and half the length of the inner segment along the axis.
inline void CapsuleDims(const ShapeParams& s, float& radius, float& halfSegment) {
    const int a = s.direction < 0 || s.direction > 2 ? 1 : s.direction;
    const Vector3 sc = AbsV(s.scale);
    const float other =
        a == 0 ? Mathf::Max(sc.y, sc.z) : (a == 1 ? Mathf::Max(sc.x, sc.z) : Mathf::Max(sc.x, sc.y));
    radius = Mathf::Max(1e-4f, Mathf::Abs(s.radius) * other);
    const float h = Mathf::Abs(s.height) * sc[a];
    halfSegment = Mathf::Max(0.f, h * 0.5f - radius);
}
inline Vector3 AxisVector(int a) {
    return a == 0 ? Vector3::Right() : (a == 2 ? Vector3::Forward() : Vector3::Up());
}
inline Vector3 ShapeOffset(const ShapeParams& s) {
    return Mul(s.center, s.scale);
}

inline std::unique_ptr<btCollisionShape> MakeShape(const ShapeParams& s) {
    switch (s.kind) {
        case ShapeKind::Box:
            return std::make_unique<btBoxShape>(ToBt(BoxHalfExtents(s)));
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(SphereRadius(s));
        case ShapeKind::Capsule: {
            float r = 0.f, hs = 0.f;
            CapsuleDims(s, r, hs);
            if (s.direction == 0) return std::make_unique<btCapsuleShapeX>(r, hs * 2.f);
            if (s.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, hs * 2.f);
            return std::make_unique<btCapsuleShape>(r, hs * 2.f);
        }
    }
    return nullptr;
}

// True when the local point lies strictly inside the shape (its centre at the origin).
inline bool ShapeContains(const ShapeParams& s, const Vector3& local) {
    constexpr float kEps = 1e-5f;
    switch (s.kind) {
        case ShapeKind::Box: {
            const Vector3 h = BoxHalfExtents(s);
            return Mathf::Abs(local.x) < h.x - kEps && Mathf::Abs(local.y) < h.y - kEps &&
                   Mathf::Abs(local.z) < h.z - kEps;
        }
        case ShapeKind::Sphere: {
            const float r = SphereRadius(s) - kEps;
            return local.SqrMagnitude() < r * r;
        }
        case ShapeKind::Capsule: {
            float r = 0.f, hs = 0.f;
            CapsuleDims(s, r, hs);
            const int a = s.direction < 0 || s.direction > 2 ? 1 : s.direction;
            Vector3 q = Vector3::Zero();  // nearest point of the inner segment
            q[a] = Mathf::Clamp(local[a], -hs, hs);
            r -= kEps;
            return (local - q).SqrMagnitude() < r * r;
        }
    }
    return false;
}

// Ray from `o` along the unit `d` against the shape centred at the origin. Returns the entry
// distance in [0, maxT] and the outward normal; a ray that starts inside does not hit.
bool IntersectRay(const ShapeParams& s, const Vector3& o, const Vector3& d, float maxT, float& t, Vector3& n);

inline const PhysicsHandle* HandleOf(const btCollisionObject* o) {
    return o ? static_cast<const PhysicsHandle*>(o->getUserPointer()) : nullptr;
}
inline const PhysicsHandle* HandleOf(const btBroadphaseProxy* p) {
    return p ? HandleOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

}  // namespace engine::detail
