/*
 * Provides a 4D float vector whose four components are treated alike by its arithmetic, length,
 * comparison and interpolation. The binary operators reuse the compound ones, and Lerp clamps t
 * before calling LerpUnclamped. Conversions to and from the smaller vectors are explicit, and they
 * copy or drop components without dividing by w.
 */
#pragma once

#include <cassert>
#include <iosfwd>
#include <string>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    // Three values leave w at 0, so a position that should be affected by a matrix translation
    // needs w = 1 passed explicitly.
    constexpr Vector4(float x_, float y_, float z_, float w_ = 0.0f) : x(x_), y(y_), z(z_), w(w_) {}
    // Explicit so a point never silently becomes a direction (w = 0).
    explicit constexpr Vector4(const Vector3& v, float w_ = 0.0f) : x(v.x), y(v.y), z(v.z), w(w_) {}
    explicit constexpr Vector4(const Vector2& v, float z_ = 0.0f, float w_ = 0.0f)
        : x(v.x), y(v.y), z(z_), w(w_) {}
    // Drop w (and z).
    explicit constexpr operator Vector3() const { return {x, y, z}; }
    // Plain truncation with no perspective divide: (2, 4, 6, 2) becomes (2, 4), not (1, 2).
    explicit constexpr operator Vector2() const { return {x, y}; }

    static constexpr Vector4 Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 One() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    // With asserts compiled out, an index outside 0 to 2 selects w.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }

    // w counts toward the length: (3, 4, 0, 1) gives 26, not 25. Normalising a point held with w =
    // 1 therefore rescales its w as well.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float Magnitude() const { return Mathf::Sqrt(SqrMagnitude()); }
    // Unit vector in the same direction; zero if the length is 1e-5 or less.
    Vector4 Normalized() const {
        const float mag = Magnitude();
        return mag > 1e-5f ? Vector4{x / mag, y / mag, z / mag, w / mag} : Zero();
    }
    // A length of 1e-5 or less turns the whole vector into zero, w included.
    void Normalize() { *this = Normalized(); }

    constexpr Vector4& operator+=(const Vector4& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    constexpr Vector4& operator-=(const Vector4& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    constexpr Vector4& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    // There is no zero check, so dividing by 0 yields infinities or NaN. Dividing by the vector's
    // own w works because s is a copy that stays fixed while w changes.
    constexpr Vector4& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }

    friend constexpr Vector4 operator+(Vector4 a, const Vector4& b) { return a += b; }
    friend constexpr Vector4 operator-(Vector4 a, const Vector4& b) { return a -= b; }
    friend constexpr Vector4 operator-(const Vector4& v) { return {-v.x, -v.y, -v.z, -v.w}; }
    friend constexpr Vector4 operator*(Vector4 v, float s) { return v *= s; }
    friend constexpr Vector4 operator*(float s, Vector4 v) { return v *= s; }
    friend constexpr Vector4 operator/(Vector4 v, float s) { return v /= s; }

    // Approximate: the difference is shorter than 1e-5.
    friend constexpr bool operator==(const Vector4& a, const Vector4& b) {
        // A difference in w alone is enough to make two vectors unequal. Being approximate, this
        // equality does not suit exact hashing or ordering.
        return (a - b).SqrMagnitude() < 9.99999944e-11f;
    }
    friend constexpr bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }

    static constexpr float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static float Distance(const Vector4& a, const Vector4& b) { return (a - b).Magnitude(); }
    // Each component is blended independently and the result is not normalised. With t outside [0,
    // 1] it continues along the same line beyond a or b.
    static constexpr Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
    static constexpr Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Distance is measured over all four components, so a gap in w uses up part of the step. From
    // (0, 0, 0, 0) toward (0, 0, 0, 10), a maxDistance of 4 gives w = 4.
    static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDistance) {
        const Vector4 to = target - current;
        const float sqrDist = to.SqrMagnitude();
        // Squares are compared so the root is taken only for a partial step. A zero distance must
        // return here, before it becomes a divisor, and a negative maxDistance goes on to move
        // away from target.
        if (sqrDist == 0.0f || (maxDistance >= 0.0f && sqrDist <= maxDistance * maxDistance)) return target;
        return current + to * (maxDistance / Mathf::Sqrt(sqrDist));
    }
    static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    // Picks per component, w included, so the result can mix both inputs.
    static constexpr Vector4 Min(const Vector4& a, const Vector4& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
    }
    static constexpr Vector4 Max(const Vector4& a, const Vector4& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
    }

    // "(x.xx, y.yy, z.zz, w.ww)"
    std::string ToString() const;
};

// A reference to std::ostream needs only the forward declaration from iosfwd, which spares
// includers the full stream header.
std::ostream& operator<<(std::ostream& os, const Vector4& v);

}  // namespace engine
