#pragma once

#include <cassert>
#include <iosfwd>
#include <string>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector3.h"

namespace engine {

// Unit quaternion rotation, angles in degrees. Left-handed frame (x right, y up, z forward): a
// positive angle turns clockwise seen from the axis tip, e.g. 90 about Y takes Forward to Right,
// 90 about X takes Forward to Down, 90 about Z takes Right to Up.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;  // default is identity

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }

    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }

    // Applies b first, then a.
    friend constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    constexpr Quaternion& operator*=(const Quaternion& o) { return *this = *this * o; }

    // Rotates v (q is assumed unit length).
    friend constexpr Vector3 operator*(const Quaternion& q, const Vector3& v) {
        const Vector3 u{q.x, q.y, q.z};
        const Vector3 t = 2.0f * Vector3::Cross(u, v);
        return v + q.w * t + Vector3::Cross(u, t);
    }

    // Same rotation: q and -q compare equal.
    friend constexpr bool operator==(const Quaternion& a, const Quaternion& b) {
        return Mathf::Abs(Dot(a, b)) > 1.0f - 1e-6f;
    }
    friend constexpr bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }

    // Rotation of angle degrees about axis (need not be unit; a zero axis gives identity).
    static Quaternion AngleAxis(float angle, const Vector3& axis) {
        const Vector3 n = axis.Normalized();
        if (n.SqrMagnitude() == 0.0f) return Identity();
        const float half = angle * Mathf::Deg2Rad * 0.5f;
        const float s = Mathf::Sin(half);
        return {n.x * s, n.y * s, n.z * s, Mathf::Cos(half)};
    }
    // Angle in degrees [0, 360] and unit axis; identity gives 0 about Right.
    void ToAngleAxis(float& angle, Vector3& axis) const;

    // Rotates z degrees about Z, then x about X, then y about Y (world axes): qY * qX * qZ.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& euler) { return Euler(euler.x, euler.y, euler.z); }
    // Inverse of Euler, each angle in [0, 360). At x = +-90 the z angle is folded into y.
    Vector3 EulerAngles() const;

    // Rotation taking +Z to forward with +Y as close to up as possible. A zero forward gives
    // identity; an up parallel to forward falls back to the shortest arc from +Z.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());
    // Shortest-arc rotation taking the direction of from onto the direction of to.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    // Rotation from orthonormal basis vectors (the columns of a rotation matrix).
    static Quaternion FromBasis(const Vector3& right, const Vector3& up, const Vector3& forward);

    constexpr Quaternion Conjugate() const { return {-x, -y, -z, w}; }
    constexpr Quaternion Inverse() const {
        const float n = Dot(*this, *this);
        if (n == 0.0f) return *this;
        return {-x / n, -y / n, -z / n, w / n};
    }
    static constexpr Quaternion Inverse(const Quaternion& q) { return q.Inverse(); }

    // Unit length; identity if the length is (near) zero.
    Quaternion Normalized() const {
        const float mag = Mathf::Sqrt(Dot(*this, *this));
        if (mag < 1e-6f) return Identity();
        return {x / mag, y / mag, z / mag, w / mag};
    }
    void Normalize() { *this = Normalized(); }
    static Quaternion Normalize(const Quaternion& q) { return q.Normalized(); }

    // Angle in degrees of the rotation between a and b, [0, 180]; exactly 0 whenever a == b.
    static float Angle(const Quaternion& a, const Quaternion& b) {
        if (a == b) return 0.0f;
        const Quaternion r = a.Conjugate() * b;
        const float s = Mathf::Sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        return 2.0f * Mathf::Atan2(s, Mathf::Abs(r.w)) * Mathf::Rad2Deg;
    }

    // Spherical interpolation along the shorter arc.
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
        return SlerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Normalised linear interpolation along the shorter arc.
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
        const float s = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
        const float u = 1.0f - t;
        const float v = t * s;
        return Quaternion{a.x * u + b.x * v, a.y * u + b.y * v, a.z * u + b.z * v, a.w * u + b.w * v}
            .Normalized();
    }
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Turns from toward to by at most maxDegrees, never past it.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
        const float angle = Angle(from, to);
        if (angle == 0.0f || maxDegrees >= angle) return to;
        return SlerpUnclamped(from, to, maxDegrees / angle);
    }

    // "(x.xxxxx, y.yyyyy, z.zzzzz, w.wwwww)"
    std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Quaternion& q);

}  // namespace engine
