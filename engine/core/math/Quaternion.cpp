/*
 * Builds unit quaternions from Euler angles, basis vectors or pairs of directions, reads them back
 * as angles, and blends between them. LookRotation makes a perpendicular frame for FromBasis, or
 * turns to FromToRotation when up gives no sideways direction. EulerAngles reads matrix entries
 * worked out for the multiplication order in Euler, so the two must change together.
 */
#include "engine/core/math/Quaternion.h"

#include <cmath>

namespace engine {

namespace {

// Degrees (double) wrapped into [0, 360) as a float.
float WrapDegrees(double deg) {
    // fmod keeps the sign of its input: -450 becomes -90 here and 270 after the next step.
    deg = std::fmod(deg, 360.0);
    if (deg < 0.0) deg += 360.0;
    const float f = static_cast<float>(deg);
    // A tiny negative such as -1e-9 ends just under 360 as a double but rounds to 360.0f, which
    // must become 0 to keep the range half-open.
    return f >= 360.0f ? 0.0f : f;
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
    const float hx = x * Mathf::Deg2Rad * 0.5f;
    const float hy = y * Mathf::Deg2Rad * 0.5f;
    const float hz = z * Mathf::Deg2Rad * 0.5f;
    const Quaternion qx{Mathf::Sin(hx), 0.0f, 0.0f, Mathf::Cos(hx)};
    const Quaternion qy{0.0f, Mathf::Sin(hy), 0.0f, Mathf::Cos(hy)};
    const Quaternion qz{0.0f, 0.0f, Mathf::Sin(hz), Mathf::Cos(hz)};
    return qy * qx * qz;
}

Vector3 Quaternion::EulerAngles() const {
    // Work in double: near x = +-90 the y and z angles come from tiny matrix entries.
    double qx = x, qy = y, qz = z, qw = w;
    const double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (n == 0.0) return Vector3::Zero();
    qx /= n;
    qy /= n;
    qz /= n;
    qw /= n;

    // Entries of R = Ry(b) * Rx(a) * Rz(c), where m12 = -sin(a).
    const double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    const double m02 = 2.0 * (qx * qz + qw * qy);
    const double m10 = 2.0 * (qx * qy + qw * qz);
    const double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    const double m12 = 2.0 * (qy * qz - qw * qx);
    const double m20 = 2.0 * (qx * qz - qw * qy);
    const double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);

    // m10 and m11 are cos(a) times sin(c) and cos(c), so this root is |cos(a)|. Being
    // non-negative, it confines a to [-90, 90], which wraps to [0, 90] or [270, 360).
    const double cosA = std::sqrt(m10 * m10 + m11 * m11);
    const double a = std::atan2(-m12, cosA);
    double b = 0.0, c = 0.0;
    // Below this limit the entries used for b and c are nearly zero and atan2 would read noise.
    // Euler(90, 30, 10) therefore comes back as about (90, 20, 0), the same rotation.
    if (cosA > 1e-6) {
        b = std::atan2(m02, m22);
        c = std::atan2(m10, m11);
    } else {
        // Gimbal lock: only y -+ z is defined; put it all in y.
        b = std::atan2(-m20, m00);
    }
    constexpr double kToDeg = 180.0 / 3.14159265358979323846;
    return {WrapDegrees(a * kToDeg), WrapDegrees(b * kToDeg), WrapDegrees(c * kToDeg)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
    const Quaternion q = Normalized();
    const float s = Mathf::Sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    angle = 2.0f * Mathf::Atan2(s, q.w) * Mathf::Rad2Deg;
    if (s < 1e-7f) {
        axis = Vector3::Right();
    } else {
        axis = Vector3{q.x / s, q.y / s, q.z / s};
    }
}

Quaternion Quaternion::FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    // Matrix with columns r, u, f: m(row, col).
    const float m00 = r.x, m10 = r.y, m20 = r.z;
    const float m01 = u.x, m11 = u.y, m21 = u.z;
    const float m02 = f.x, m12 = f.y, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // For an orthonormal basis trace is 4w^2 - 1, so a positive value means |w| > 0.5 and s = 4|w|
    // > 2. Otherwise the largest of x, y and z supplies s, which keeps the divisor well away from
    // zero.
    if (trace > 0.0f) {
        const float s = Mathf::Sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = Mathf::Sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = Mathf::Sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = Mathf::Sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f) return Identity();
    // Up x forward gives right in this frame. Its length is the sine of the angle between them,
    // hence the normalising below; a zero up also lands in the fallback.
    Vector3 r = Vector3::Cross(up.Normalized(), f);
    if (r.SqrMagnitude() < 1e-12f) return FromToRotation(Vector3::Forward(), f);
    r.Normalize();
    return FromBasis(r, Vector3::Cross(f, r), f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = from.Normalized();
    const Vector3 b = to.Normalized();
    if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f) return Identity();
    const float d = Vector3::Dot(a, b);
    if (d < -1.0f + 1e-6f) {
        // Opposite: half turn about any axis perpendicular to a.
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // With h as half the angle, the cross product has length 2 sin(h) cos(h) and 1 + d is 2
    // cos(h)^2, so normalising leaves sin(h) and cos(h) without trigonometry.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b0, float t) {
    Quaternion b = b0;
    float d = Dot(a, b);
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For close rotations sinTheta nears zero, so a normalised lerp replaces the division below.
    if (d > 0.9995f) return LerpUnclamped(a, b, t);
    const float theta = Mathf::Acos(Mathf::Min(d, 1.0f));
    const float sinTheta = Mathf::Sin(theta);
    const float wa = Mathf::Sin((1.0f - t) * theta) / sinTheta;
    const float wb = Mathf::Sin(t * theta) / sinTheta;
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

}  // namespace engine
