/*
 * Finds where a ray first enters a box, sphere or capsule centred on the origin of the shape's own
 * space, giving the distance t and the outward normal n. IntersectRay turns away origins inside
 * the shape and then picks the routine for its kind. The sphere equation leaves out the squared
 * length of d, so d must have unit length. t and n may be overwritten even when the result is
 * false, so use them only after true.
 */
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace engine::detail {

namespace {

bool RayBox(const Vector3& h, const Vector3& o, const Vector3& d, float maxT, float& t, Vector3& n) {
    // Each axis gives an interval between two parallel faces; the ray is inside the box from the
    // latest entry to the earliest exit. For h = (1, 1, 1), o = (-3, 0, 0) and d = (1, 0, 0), x
    // gives 2 to 4 and the other axes are skipped, so t = 2 and n = (-1, 0, 0).
    float enter = -INFINITY, exit = INFINITY;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces never crosses them: it misses unless it starts strictly
        // between them. Skipping the axis also avoids dividing by zero.
        if (d[i] == 0.f) {
            if (o[i] <= -h[i] || o[i] >= h[i]) return false;
            continue;
        }
        const float inv = 1.f / d[i];
        float t1 = (-h[i] - o[i]) * inv, t2 = (h[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) {
            enter = t1;
            axis = i;
        }
        exit = std::min(exit, t2);
        if (enter > exit) return false;
    }
    if (axis < 0 || enter < 0.f || enter > maxT) return false;  // inside, behind or too far
    t = enter;
    n = Vector3::Zero();
    n[axis] = d[axis] > 0.f ? -1.f : 1.f;
    return true;
}

// Nearest entry into a sphere at c; the origin is known to be outside.
bool RaySphere(const Vector3& c, float r, const Vector3& o, const Vector3& d, float& t) {
    const Vector3 oc = o - c;
    const float b = Vector3::Dot(oc, d);
    const float cc = oc.SqrMagnitude() - r * r;
    const float disc = b * b - cc;
    if (disc < 0.f) return false;
    // The smaller root is the entry. For c = 0, r = 1, o = (-3, 0, 0) and d = (1, 0, 0), b = -3,
    // cc = 8 and disc = 1, so x = 3 - 1 = 2. A negative x means the sphere lies behind.
    const float x = -b - std::sqrt(disc);
    if (x < 0.f) return false;
    t = x;
    return true;
}

bool RayCapsule(const ShapeParams& s, const Vector3& o, const Vector3& d, float maxT, float& t, Vector3& n) {
    float r = 0.f, hs = 0.f;
    CapsuleDims(s, r, hs);
    // A direction outside 0 to 2 falls back to the Y axis.
    const int a = s.direction < 0 || s.direction > 2 ? 1 : s.direction;
    float best = INFINITY;
    // Side: the infinite cylinder, kept where the hit lies within the segment.
    Vector3 op = o, dp = d;
    op[a] = 0.f;
    dp[a] = 0.f;
    const float A = dp.SqrMagnitude();
    // A ray along the capsule's axis has A near 0 and cannot be divided by it; just the end
    // spheres are tried then.
    if (A > 1e-12f) {
        const float B = Vector3::Dot(op, dp);
        const float C = op.SqrMagnitude() - r * r;
        const float disc = B * B - A * C;
        if (disc >= 0.f) {
            const float x = (-B - std::sqrt(disc)) / A;
            const float along = o[a] + x * d[a];
            if (x >= 0.f && along >= -hs && along <= hs) {
                best = x;
                n = (op + dp * x) / r;
            }
        }
    }
    // Parts of these spheres lie inside the capsule, but from outside the ray meets the true
    // surface sooner, so the smallest x wins.
    for (float end : {-hs, hs}) {
        Vector3 c = Vector3::Zero();
        c[a] = end;
        float x = 0.f;
        if (RaySphere(c, r, o, d, x) && x < best) {
            best = x;
            n = (o + d * x - c) / r;
        }
    }
    if (best > maxT) return false;
    t = best;
    return true;
}

}  // namespace

bool IntersectRay(const ShapeParams& s, const Vector3& o, const Vector3& d, float maxT, float& t,
                  Vector3& n) {
    if (ShapeContains(s, o)) return false;
    switch (s.kind) {
        case ShapeKind::Box:
            return RayBox(BoxHalfExtents(s), o, d, maxT, t, n);
        case ShapeKind::Sphere: {
            const float r = SphereRadius(s);
            if (!RaySphere(Vector3::Zero(), r, o, d, t) || t > maxT) return false;
            n = (o + d * t) / r;
            return true;
        }
        case ShapeKind::Capsule:
            return RayCapsule(s, o, d, maxT, t, n);
    }
    return false;
}

}  // namespace engine::detail
