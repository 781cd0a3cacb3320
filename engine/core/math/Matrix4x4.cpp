/*
 * Computes determinants, general inverses and the GL perspective projection. Determinant and
 * Inverse both start from ComputeMinors, so the products they share are written once and the two
 * agree on when a matrix is singular.
 */
#include "engine/core/math/Matrix4x4.h"

namespace engine {

namespace {

// 2x2 minors of the top two rows (s) and bottom two rows (c), shared by det and inverse.
struct Minors {
    // Indices 0..5 stand for the column pairs 01, 02, 03, 12, 13, 23, so s[i] and c[5 - i] cover
    // all four columns between them.
    float s0, s1, s2, s3, s4, s5;
    float c0, c1, c2, c3, c4, c5;
    float det;
};

Minors ComputeMinors(const Matrix4x4& m) {
    Minors k{};
    k.s0 = m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
    k.s1 = m(0, 0) * m(1, 2) - m(1, 0) * m(0, 2);
    k.s2 = m(0, 0) * m(1, 3) - m(1, 0) * m(0, 3);
    k.s3 = m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2);
    k.s4 = m(0, 1) * m(1, 3) - m(1, 1) * m(0, 3);
    k.s5 = m(0, 2) * m(1, 3) - m(1, 2) * m(0, 3);
    k.c5 = m(2, 2) * m(3, 3) - m(3, 2) * m(2, 3);
    k.c4 = m(2, 1) * m(3, 3) - m(3, 1) * m(2, 3);
    k.c3 = m(2, 1) * m(3, 2) - m(3, 1) * m(2, 2);
    k.c2 = m(2, 0) * m(3, 3) - m(3, 0) * m(2, 3);
    k.c1 = m(2, 0) * m(3, 2) - m(3, 0) * m(2, 2);
    k.c0 = m(2, 0) * m(3, 1) - m(3, 0) * m(2, 1);
    // Laplace expansion over the top two rows: each s is multiplied by the c of the two other
    // columns. For the identity only s0 * c5 = 1 remains.
    k.det = k.s0 * k.c5 - k.s1 * k.c4 + k.s2 * k.c3 + k.s3 * k.c2 - k.s4 * k.c1 + k.s5 * k.c0;
    return k;
}

}  // namespace

float Matrix4x4::Determinant() const {
    return ComputeMinors(*this).det;
}

Matrix4x4 Matrix4x4::Inverse() const {
    const Matrix4x4& m = *this;
    const Minors k = ComputeMinors(m);
    // Tests for exact zero only, so a nearly singular matrix still gets an inverse, with very
    // large elements.
    if (k.det == 0.0f) return Zero();
    const float inv = 1.0f / k.det;
    Matrix4x4 r;
    // Adjugate over determinant: the first two columns use the c minors, the last two the s
    // minors. For Scale(2, 1, 1), det is 2 and this element is 1 * 1 / 2 = 0.5.
    r(0, 0) = (m(1, 1) * k.c5 - m(1, 2) * k.c4 + m(1, 3) * k.c3) * inv;
    r(0, 1) = (-m(0, 1) * k.c5 + m(0, 2) * k.c4 - m(0, 3) * k.c3) * inv;
    r(0, 2) = (m(3, 1) * k.s5 - m(3, 2) * k.s4 + m(3, 3) * k.s3) * inv;
    r(0, 3) = (-m(2, 1) * k.s5 + m(2, 2) * k.s4 - m(2, 3) * k.s3) * inv;
    r(1, 0) = (-m(1, 0) * k.c5 + m(1, 2) * k.c2 - m(1, 3) * k.c1) * inv;
    r(1, 1) = (m(0, 0) * k.c5 - m(0, 2) * k.c2 + m(0, 3) * k.c1) * inv;
    r(1, 2) = (-m(3, 0) * k.s5 + m(3, 2) * k.s2 - m(3, 3) * k.s1) * inv;
    r(1, 3) = (m(2, 0) * k.s5 - m(2, 2) * k.s2 + m(2, 3) * k.s1) * inv;
    r(2, 0) = (m(1, 0) * k.c4 - m(1, 1) * k.c2 + m(1, 3) * k.c0) * inv;
    r(2, 1) = (-m(0, 0) * k.c4 + m(0, 1) * k.c2 - m(0, 3) * k.c0) * inv;
    r(2, 2) = (m(3, 0) * k.s4 - m(3, 1) * k.s2 + m(3, 3) * k.s0) * inv;
    r(2, 3) = (-m(2, 0) * k.s4 + m(2, 1) * k.s2 - m(2, 3) * k.s0) * inv;
    r(3, 0) = (-m(1, 0) * k.c3 + m(1, 1) * k.c1 - m(1, 2) * k.c0) * inv;
    r(3, 1) = (m(0, 0) * k.c3 - m(0, 1) * k.c1 + m(0, 2) * k.c0) * inv;
    r(3, 2) = (-m(3, 0) * k.s3 + m(3, 1) * k.s1 - m(3, 2) * k.s0) * inv;
    r(3, 3) = (m(2, 0) * k.s3 - m(2, 1) * k.s1 + m(2, 2) * k.s0) * inv;
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovY, float aspect, float zNear, float zFar) {
    // Nothing is checked here: fovY must lie between 0 and 180, aspect must not be 0 and zNear
    // must differ from zFar. At 90 degrees f is about 1.
    const float f = 1.0f / Mathf::Tan(fovY * Mathf::Deg2Rad * 0.5f);
    const float depth = zNear - zFar;
    // Starting from identity would leave 1 in (3, 3) and spoil w.
    Matrix4x4 m = Zero();
    m(0, 0) = f / aspect;
    m(1, 1) = f;
    // With near 1 and far 3 this row is -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 /
    // 3 = 1.
    m(2, 2) = (zFar + zNear) / depth;
    m(2, 3) = 2.0f * zFar * zNear / depth;
    // Makes w = -z, so the divide shrinks distant points. MultiplyPoint does that divide;
    // MultiplyPoint3x4 ignores this row.
    m(3, 2) = -1.0f;
    return m;
}

}  // namespace engine
