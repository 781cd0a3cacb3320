#pragma once

#include <array>
#include <cstdint>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

// The generator's full state; restore it with Random::SetState to replay a sequence.
struct RandomState {
    std::array<uint32_t, 4> s{};
    friend bool operator==(const RandomState&, const RandomState&) = default;
};

// Seeded gameplay randomness (xoshiro128**). Deterministic for a given seed and call order.
// Seeded from std::random_device until InitState is called. Main thread only.
class Random {
public:
    static void InitState(uint32_t seed);
    static RandomState State();
    // An all-zero state (a dead state for this generator) is replaced by InitState(0).
    static void SetState(const RandomState& state);

    // Uniform in [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform between the two ends, both reachable; the ends may come in either order.
    static float Range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1], both ends reachable.
    static float Value();
    // 32 uniform bits.
    static uint32_t NextUInt();

    // Uniform in the unit disc / ball (boundary included), and on the unit sphere.
    static Vector2 InsideUnitCircle();
    static Vector3 InsideUnitSphere();
    static Vector3 OnUnitSphere();
    // A uniformly distributed rotation.
    static Quaternion RotationUniform();
};

}  // namespace engine
