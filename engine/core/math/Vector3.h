/*
 * Provides the 3D float vector used for points, directions and scales, with its arithmetic,
 * products, angles and interpolation inline. Cross and Dot carry the geometry: the angle functions
 * combine both, and the projection and reflection helpers rest on Dot. Lerp and Slerp clamp t and
 * then call their unclamped forms. Lerp moves in a straight line, while Slerp turns the direction
 * and blends the length separately.
 */
#pragma once

#include <cassert>
#include <iosfwd>
#include <string>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector2.h"

namespace engine {

// Left-handed: x right, y up, z forward.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // Widening from 2D loses nothing and happens implicitly, while the way back must be written as
    // a cast because it discards a component.
    constexpr Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {}  // implicit, z = 0
    // Drops z.
    explicit constexpr operator Vector2() const { return {x, y}; }

    static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 Left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 Back() { return {0.0f, 0.0f, -1.0f}; }

    // Without asserts, an index other than 0 or 1 selects z.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }

    constexpr void Set(float x_, float y_, float z_) {
        x = x_;
        y = y_;
        z = z_;
    }

    // The squares overflow to infinity once a component passes about 1.8e19, and everything based
    // on length is affected with it.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return Mathf::Sqrt(SqrMagnitude()); }
    // Unit vector in the same direction; zero if the length is 1e-5 or less.
    Vector3 Normalized() const {
        const float mag = Magnitude();
        return mag > 1e-5f ? Vector3{x / mag, y / mag, z / mag} : Zero();
    }
    // A vector too short to normalise becomes exactly zero, so callers can detect that case by
    // comparing SqrMagnitude() with 0.
    void Normalize() { *this = Normalized(); }
    static Vector3 Normalize(const Vector3& v) { return v.Normalized(); }
    constexpr void Scale(const Vector3& s) {
        x *= s.x;
        y *= s.y;
        z *= s.z;
    }

    constexpr Vector3& operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3& operator-=(const Vector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    friend constexpr Vector3 operator+(Vector3 a, const Vector3& b) { return a += b; }
    friend constexpr Vector3 operator-(Vector3 a, const Vector3& b) { return a -= b; }
    friend constexpr Vector3 operator-(const Vector3& v) { return {-v.x, -v.y, -v.z}; }
    friend constexpr Vector3 operator*(Vector3 v, float s) { return v *= s; }
    friend constexpr Vector3 operator*(float s, Vector3 v) { return v *= s; }
    friend constexpr Vector3 operator/(Vector3 v, float s) { return v /= s; }

    // Approximate: the difference is shorter than 1e-5.
    friend constexpr bool operator==(const Vector3& a, const Vector3& b) {
        // Compares squared lengths against 1e-5 squared. The tolerance is absolute, so it is very
        // strict for large coordinates and loose for tiny ones.
        return (a - b).SqrMagnitude() < 9.99999944e-11f;
    }
    friend constexpr bool operator!=(const Vector3& a, const Vector3& b) { return !(a == b); }

    static constexpr float Dot(const Vector3& a, const Vector3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    // Component formula; in this left-handed frame Cross(Right, Up) == Forward.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        // Swapping a and b negates the result, and parallel inputs give zero. The length is |a||b|
        // times the sine of the angle, so unit inputs give a unit result only when perpendicular.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Steps toward target by at most maxDistance, never past it.
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
        const Vector3 to = target - current;
        const float sqrDist = to.SqrMagnitude();
        // Returning target itself ends the motion exactly, with no rounding left over, and keeps a
        // zero distance out of the division below. A negative maxDistance skips the second test
        // and steps away from target.
        if (sqrDist == 0.0f || (maxDistance >= 0.0f && sqrDist <= maxDistance * maxDistance)) return target;
        return current + to * (maxDistance / Mathf::Sqrt(sqrDist));
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        const float sqr = v.SqrMagnitude();
        // Only the length changes, not the direction: (0, 3, 4) with maxLength 1 is scaled by 0.2
        // to (0, 0.6, 0.8). maxLength is expected to be non-negative, since squaring hides its
        // sign.
        if (sqr > maxLength * maxLength) return v * (maxLength / Mathf::Sqrt(sqr));
        return v;
    }
    // Unsigned angle in degrees, [0, 180]; 0 if either vector is zero.
    static float Angle(const Vector3& from, const Vector3& to) {
        // The cross length and the dot product are the sine and cosine times the same factor, so
        // the inputs need not be unit. Unlike acos of the dot, this stays accurate near 0 and 180
        // degrees.
        return Mathf::Atan2(Cross(from, to).Magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
    }
    // Angle in degrees, signed by the rotation about axis taking from toward to
    // (same sense as Quaternion::AngleAxis), in [-180, 180].
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        // Only the sign of the dot product is used, so axis may have any nonzero length. About Up,
        // Forward to Right is +90 and Right to Forward is -90.
        return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
    }
    static constexpr Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        const float sqr = onNormal.SqrMagnitude();
        if (sqr < 1.17549435e-38f) return Zero();
        return onNormal * (Dot(v, onNormal) / sqr);
    }
    // Subtracts the part along the normal, which need not be unit: (1, 2, 3) with normal (0, 5, 0)
    // loses (0, 2, 0) and leaves (1, 0, 3). A zero normal returns v unchanged.
    static constexpr Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        return v - Project(v, planeNormal);
    }
    // Mirror of direction about the plane with the given unit normal.
    static constexpr Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
        // The factor 2 removes the normal part and adds it back reversed: (1, -1, 0) on normal Up
        // gives (1, 1, 0). A normal of length 2 would make that correction four times too large.
        return direction - 2.0f * Dot(normal, direction) * normal;
    }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static constexpr Vector3 Min(const Vector3& a, const Vector3& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(const Vector3& a, const Vector3& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }

    // Rotates direction and interpolates length; t clamped to [0,1].
    static Vector3 Slerp(const Vector3& a, const Vector3& b, float t) {
        return SlerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t);

    // "(x.xx, y.yy, z.zz)"
    std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Vector3& v);

// Marked inline because the definition sits in a header that several source files may include.
inline Vector3 Vector3::SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    const float magA = a.Magnitude();
    const float magB = b.Magnitude();
    // A near-zero vector has no direction to turn, so the blend falls back to a straight line.
    if (magA <= 1e-5f || magB <= 1e-5f) return LerpUnclamped(a, b, t);
    const Vector3 ua = a / magA;
    const Vector3 ub = b / magB;
    // Length is blended apart from direction: lengths 2 and 4 at t = 0.5 give 3, whatever the
    // angle.
    const float mag = Mathf::LerpUnclamped(magA, magB, t);

    // Rounding can push the dot of two unit vectors slightly past 1, where acos would return NaN.
    const float cosTheta = Mathf::Clamp(Dot(ua, ub), -1.0f, 1.0f);
    const float theta = Mathf::Acos(cosTheta);
    // At such small angles perp would be too short to normalise reliably, and the straight blend
    // is practically the arc.
    if (theta < 1e-4f) return LerpUnclamped(ua, ub, t).Normalized() * mag;

    // Rotate ua by theta*t in the plane spanned by ua and a unit vector perpendicular to it toward ub.
    Vector3 perp = ub - ua * cosTheta;
    // Small angles have already returned, so a vanishing perp means opposite directions. The 0.9
    // test below picks an axis that is not nearly parallel to ua, which keeps the cross product
    // well away from zero.
    if (perp.SqrMagnitude() < 1e-12f) {
        // Opposite: any perpendicular will do.
        perp = Cross(ua, Mathf::Abs(ua.x) < 0.9f ? Right() : Up());
    }
    perp.Normalize();
    // Right to Up at t = 0.5 has perp = Up and angle = 45 degrees, giving about (0.707, 0.707, 0).
    // A t above 1 keeps turning past b.
    const float angle = theta * t;
    return (ua * Mathf::Cos(angle) + perp * Mathf::Sin(angle)) * mag;
}

}  // namespace engine
