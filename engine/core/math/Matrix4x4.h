#pragma once

#include <cassert>
#include <iosfwd>
#include <string>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

namespace engine {

// 4x4 matrix acting on column vectors (p' = M * p), stored column-major: element (row, col) is
// data[col * 4 + row], so data can be uploaded to GL as is. TRS(t, r, s) = T * R * S.
struct Matrix4x4 {
    float data[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // default is identity

    constexpr Matrix4x4() = default;
    // From columns.
    constexpr Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3)
        : data{c0.x, c0.y, c0.z, c0.w, c1.x, c1.y, c1.z, c1.w,
               c2.x, c2.y, c2.z, c2.w, c3.x, c3.y, c3.z, c3.w} {}

    static constexpr Matrix4x4 Identity() { return {}; }
    static constexpr Matrix4x4 Zero() {
        return {Vector4::Zero(), Vector4::Zero(), Vector4::Zero(), Vector4::Zero()};
    }

    constexpr float& operator()(int row, int col) {
        assert(row >= 0 && row < 4 && col >= 0 && col < 4);
        return data[col * 4 + row];
    }
    constexpr float operator()(int row, int col) const {
        assert(row >= 0 && row < 4 && col >= 0 && col < 4);
        return data[col * 4 + row];
    }
    constexpr const float* Data() const { return data; }

    constexpr Vector4 GetColumn(int c) const {
        return {(*this)(0, c), (*this)(1, c), (*this)(2, c), (*this)(3, c)};
    }
    constexpr Vector4 GetRow(int r) const {
        return {(*this)(r, 0), (*this)(r, 1), (*this)(r, 2), (*this)(r, 3)};
    }
    constexpr void SetColumn(int c, const Vector4& v) {
        for (int r = 0; r < 4; ++r) (*this)(r, c) = v[r];
    }
    constexpr void SetRow(int r, const Vector4& v) {
        for (int c = 0; c < 4; ++c) (*this)(r, c) = v[c];
    }

    friend constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
        Matrix4x4 m = Zero();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                m(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c) + a(r, 3) * b(3, c);
        return m;
    }
    constexpr Matrix4x4& operator*=(const Matrix4x4& o) { return *this = *this * o; }
    friend constexpr Vector4 operator*(const Matrix4x4& m, const Vector4& v) {
        return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z + m(0, 3) * v.w,
                m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z + m(1, 3) * v.w,
                m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z + m(2, 3) * v.w,
                m(3, 0) * v.x + m(3, 1) * v.y + m(3, 2) * v.z + m(3, 3) * v.w};
    }

    // Element-wise approximate, as Vector4 == per column.
    friend constexpr bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
        for (int c = 0; c < 4; ++c)
            if (a.GetColumn(c) != b.GetColumn(c)) return false;
        return true;
    }
    friend constexpr bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }

    // Full projective transform of a point, divided by w.
    constexpr Vector3 MultiplyPoint(const Vector3& p) const {
        const Vector4 v = *this * Vector4{p, 1.0f};
        return Vector3{v.x, v.y, v.z} / v.w;
    }
    // Affine transform of a point (bottom row ignored); the fast path for TRS matrices.
    constexpr Vector3 MultiplyPoint3x4(const Vector3& p) const {
        const Matrix4x4& m = *this;
        return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
                m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
                m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)};
    }
    // Direction transform: no translation.
    constexpr Vector3 MultiplyVector(const Vector3& v) const {
        const Matrix4x4& m = *this;
        return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
    }

    constexpr Matrix4x4 Transpose() const {
        Matrix4x4 t;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) t(r, c) = (*this)(c, r);
        return t;
    }
    static constexpr Matrix4x4 Transpose(const Matrix4x4& m) { return m.Transpose(); }
    float Determinant() const;
    // General inverse; the zero matrix if singular.
    Matrix4x4 Inverse() const;
    static Matrix4x4 Inverse(const Matrix4x4& m) { return m.Inverse(); }

    constexpr Vector3 GetPosition() const { return {data[12], data[13], data[14]}; }
    // Rotation of the upper 3x3 (scale removed; assumes no shear).
    Quaternion Rotation() const {
        return Quaternion::LookRotation(Vector3{GetColumn(2)}, Vector3{GetColumn(1)});
    }
    // Lengths of the basis columns.
    Vector3 LossyScale() const {
        return {Vector3{GetColumn(0)}.Magnitude(), Vector3{GetColumn(1)}.Magnitude(),
                Vector3{GetColumn(2)}.Magnitude()};
    }

    static constexpr Matrix4x4 Translate(const Vector3& t) {
        Matrix4x4 m;
        m(0, 3) = t.x;
        m(1, 3) = t.y;
        m(2, 3) = t.z;
        return m;
    }
    static constexpr Matrix4x4 Scale(const Vector3& s) {
        Matrix4x4 m;
        m(0, 0) = s.x;
        m(1, 1) = s.y;
        m(2, 2) = s.z;
        return m;
    }
    static constexpr Matrix4x4 Rotate(const Quaternion& q) {
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        Matrix4x4 m;
        m(0, 0) = 1.0f - 2.0f * (yy + zz);
        m(0, 1) = 2.0f * (xy - wz);
        m(0, 2) = 2.0f * (xz + wy);
        m(1, 0) = 2.0f * (xy + wz);
        m(1, 1) = 1.0f - 2.0f * (xx + zz);
        m(1, 2) = 2.0f * (yz - wx);
        m(2, 0) = 2.0f * (xz - wy);
        m(2, 1) = 2.0f * (yz + wx);
        m(2, 2) = 1.0f - 2.0f * (xx + yy);
        return m;
    }
    // Translation * Rotation * Scale: scales, then rotates, then moves.
    static constexpr Matrix4x4 TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) {
        Matrix4x4 m = Rotate(rot);
        for (int r = 0; r < 3; ++r) {
            m(r, 0) *= scale.x;
            m(r, 1) *= scale.y;
            m(r, 2) *= scale.z;
        }
        m(0, 3) = pos.x;
        m(1, 3) = pos.y;
        m(2, 3) = pos.z;
        return m;
    }

    // Projections use the GL clip convention: eye space looks down -Z, and the near/far planes
    // (z = -near, z = -far) map to NDC z = -1 / +1. fovY in degrees.
    static Matrix4x4 Perspective(float fovY, float aspect, float zNear, float zFar);
    static constexpr Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear,
                                     float zFar) {
        Matrix4x4 m;
        m(0, 0) = 2.0f / (right - left);
        m(1, 1) = 2.0f / (top - bottom);
        m(2, 2) = -2.0f / (zFar - zNear);
        m(0, 3) = -(right + left) / (right - left);
        m(1, 3) = -(top + bottom) / (top - bottom);
        m(2, 3) = -(zFar + zNear) / (zFar - zNear);
        return m;
    }
    // Object-to-world transform placed at from with +Z toward to and +Y toward up (not a view
    // matrix: a GL view matrix is Scale(1,1,-1) * LookAt(eye, target, up).Inverse()).
    static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up = Vector3::Up()) {
        return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::One());
    }

    // Four rows, each "(a.aaaaa, b.bbbbb, c.ccccc, d.ddddd)", separated by newlines.
    std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);

}  // namespace engine
