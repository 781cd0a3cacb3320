#pragma once

// Small helpers shared by the hero's source files; not for use outside them.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace Korvane::Characters::hero_detail {

// The body keeps to the plane and never turns.
inline constexpr int kBodyConstraints =
    engine::RigidbodyConstraints::FreezePositionZ | engine::RigidbodyConstraints::FreezeRotation;
inline const engine::Vector3 kUp{0.f, 1.f, 0.f};

inline bool Finite(float v) {
    return std::isfinite(v);
}
inline bool Finite(const engine::Vector2& v) {
    return Finite(v.x) && Finite(v.y);
}
inline bool Finite(const engine::Vector3& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

inline int WallMask() {
    return engine::LayerMask::GetMask({"Wall"});
}

// Fixed-decimal text for the debug log.
inline std::string F(float v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}
inline std::string F(const engine::Vector3& v, int decimals) {
    return "(" + F(v.x, decimals) + ", " + F(v.y, decimals) + ", " + F(v.z, decimals) + ")";
}

}  // namespace Korvane::Characters::hero_detail
