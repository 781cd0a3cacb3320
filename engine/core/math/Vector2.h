/*
 * Provides a 2D float vector as a small value type, with arithmetic, interpolation, angles and
 * projection defined inline. The binary operators are built on the compound ones, and the
 * length-based helpers compare squared lengths first so that a square root is taken only when a
 * vector must be rescaled. Equality is approximate, which matters to code that groups or looks up
 * vectors.
 */
#pragma once

#include <cassert>
#include <iosfwd>
#include <string>

#include "engine/core/math/Mathf.h"

namespace engine {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 One() { return {1.0f, 1.0f}; }
    static constexpr Vector2 Up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 Down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 Left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 Right() { return {1.0f, 0.0f}; }

    // The assert disappears when NDEBUG is defined; an index other than 0 then selects y.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 2);
        return i == 0 ? x : y;
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 2);
        return i == 0 ? x : y;
    }

    constexpr void Set(float x_, float y_) {
        x = x_;
        y = y_;
    }

    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return Mathf::Sqrt(SqrMagnitude()); }
    // Unit vector in the same direction; zero if the length is 1e-5 or less.
    Vector2 Normalized() const {
        const float mag = Magnitude();
        return mag > 1e-5f ? Vector2{x / mag, y / mag} : Zero();
    }
    void Normalize() { *this = Normalized(); }
    static Vector2 Normalize(const Vector2& v) { return v.Normalized(); }
    // Changes this vector component by component; the static Scale returns a new one instead.
    constexpr void Scale(const Vector2& s) {
        x *= s.x;
        y *= s.y;
    }

    constexpr Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // A zero s is not intercepted: the components become infinite or NaN.
    constexpr Vector2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }

    // The left operand is taken by value, so the compound operator works on a copy and the
    // caller's vector stays unchanged.
    friend constexpr Vector2 operator+(Vector2 a, const Vector2& b) { return a += b; }
    friend constexpr Vector2 operator-(Vector2 a, const Vector2& b) { return a -= b; }
    friend constexpr Vector2 operator-(const Vector2& v) { return {-v.x, -v.y}; }
    friend constexpr Vector2 operator*(Vector2 v, float s) { return v *= s; }
    friend constexpr Vector2 operator*(float s, Vector2 v) { return v *= s; }
    friend constexpr Vector2 operator/(Vector2 v, float s) { return v /= s; }

    // Approximate: the difference is shorter than 1e-5.
    friend constexpr bool operator==(const Vector2& a, const Vector2& b) {
        // The limit is 1e-5 squared, which avoids a square root. Closeness does not chain: a == b
        // and b == c do not imply a == c. A vector holding NaN is unequal even to itself.
        return (a - b).SqrMagnitude() < 9.99999944e-11f;
    }
    friend constexpr bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    // z of the 3D cross product; positive when b is counter-clockwise from a.
    static constexpr float Cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).Magnitude(); }
    // t outside [0, 1] extrapolates: from (0, 0) to (10, 0), t = 1.5 gives (15, 0).
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Steps toward target by at most maxDistance, never past it.
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistance) {
        const Vector2 to = target - current;
        const float sqrDist = to.SqrMagnitude();
        // The zero test comes first because the step below divides by the distance. The sign of
        // maxDistance is checked since squaring hides it: a negative value moves away from target,
        // so -3 from (0, 0) toward (10, 0) gives (-3, 0).
        if (sqrDist == 0.0f || (maxDistance >= 0.0f && sqrDist <= maxDistance * maxDistance)) return target;
        return current + to * (maxDistance / Mathf::Sqrt(sqrDist));
    }
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        const float sqr = v.SqrMagnitude();
        // (3, 4) with maxLength 2.5 compares 25 with 6.25 and is scaled by 0.5 to (1.5, 2). A zero
        // v never passes the test, so the division has a nonzero root. maxLength is expected to be
        // non-negative.
        if (sqr > maxLength * maxLength) return v * (maxLength / Mathf::Sqrt(sqr));
        return v;
    }
    // Unsigned angle in degrees, [0, 180].
    static float Angle(const Vector2& from, const Vector2& to) {
        // Both arguments carry the product of the two lengths, which cancels, so the inputs need
        // not be unit: (2, 0) and (0, 3) give 6 and 0, hence 90 degrees.
        return Mathf::Atan2(Mathf::Abs(Cross(from, to)), Dot(from, to)) * Mathf::Rad2Deg;
    }
    // Signed angle in degrees, positive counter-clockwise (Right to Up is +90).
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        return Mathf::Atan2(Cross(from, to), Dot(from, to)) * Mathf::Rad2Deg;
    }
    // Dividing by the squared length lets onNormal have any usable length: (3, 4) onto (2, 0) is
    // (2, 0) * 6 / 4 = (3, 0). A vanishing onNormal gives zero rather than a division by zero.
    static constexpr Vector2 Project(const Vector2& v, const Vector2& onNormal) {
        const float sqr = onNormal.SqrMagnitude();
        if (sqr < 1.17549435e-38f) return Zero();
        return onNormal * (Dot(v, onNormal) / sqr);
    }
    // Mirror of direction about the plane (line) with the given unit normal.
    static constexpr Vector2 Reflect(const Vector2& direction, const Vector2& normal) {
        return direction - 2.0f * Dot(normal, direction) * normal;
    }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    // Works per component, so the result may equal neither input: (1, 5) and (3, 2) give (1, 2).
    static constexpr Vector2 Min(const Vector2& a, const Vector2& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static constexpr Vector2 Max(const Vector2& a, const Vector2& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
    // Rotated 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }

    // "(x.xx, y.yy)"
    std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Vector2& v);

}  // namespace engine
