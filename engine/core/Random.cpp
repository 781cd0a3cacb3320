/*
 * Draws integers, floats, points and rotations from one global generator state of four 32-bit
 * words. Next advances that state and the other draws reshape its bits. The first draw or State
 * call seeds it from std::random_device unless InitState or SetState came first. Points in the
 * disc and ball are found by rejection and use a varying number of draws, so a replay needs the
 * same calls in the same order.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace engine {

namespace {

struct Generator {
    RandomState state;
    bool seeded = false;
};

Generator g;

// Moves x forward by a fixed step and returns a mixed copy. x is taken by reference, so two calls
// in a row give different words from one seed.
uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void Seed(uint32_t seed) {
    uint64_t x = seed;
    const uint64_t a = SplitMix64(x);
    const uint64_t b = SplitMix64(x);
    g.state.s = {static_cast<uint32_t>(a), static_cast<uint32_t>(a >> 32), static_cast<uint32_t>(b),
                 static_cast<uint32_t>(b >> 32)};
    // From an all-zero state the shifts and xors in Next yield zeros for ever, so one bit is set.
    if (g.state.s == std::array<uint32_t, 4>{}) g.state.s[0] = 1;
    g.seeded = true;
}

void EnsureSeeded() {
    if (!g.seeded) Seed(std::random_device{}());
}

// k must be from 1 to 31, since a shift by 32 is undefined.
constexpr uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

uint32_t Next() {
    EnsureSeeded();
    auto& s = g.state.s;
    // The result is taken from the old s[1], before the state moves on. The xors below feed one
    // another, so their order is part of the sequence.
    const uint32_t result = Rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

}  // namespace

void Random::InitState(uint32_t seed) {
    Seed(seed);
}

RandomState Random::State() {
    EnsureSeeded();
    return g.state;
}

void Random::SetState(const RandomState& state) {
    if (state.s == std::array<uint32_t, 4>{}) {
        Seed(0);
        return;
    }
    g.state = state;
    g.seeded = true;
}

uint32_t Random::NextUInt() {
    return Next();
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first because the difference can exceed an int: the full int range gives 4294967295,
    // which still fits 32 bits.
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Multiply-shift with rejection: unbiased for every span.
    uint64_t m = static_cast<uint64_t>(Next()) * span;
    auto low = static_cast<uint32_t>(m);
    if (low < span) {
        // Equals 2^32 mod span. For span 6 it is 4, so low parts 0 to 3 are drawn again; otherwise
        // some results would come up slightly more often. A low part of at least span passes
        // without this division.
        const uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<uint64_t>(Next()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    // The high half is the offset: a draw of 0x90000000 with span 6 gives 0x360000000, so 3 is
    // added to the minimum.
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(m >> 32));
}

// Keeps the top 24 bits, which a float holds exactly.
float Random::Value() {
    // 2^24 evenly spaced values from 0 to 1 inclusive.
    return static_cast<float>(Next() >> 8) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    const float t = Value();
    if (t == 1.0f) return maxInclusive;
    // Computed in double so that ends such as -3e38 and 3e38 do not overflow when subtracted.
    // Rounding back to float may step past an end, hence the clamp.
    const double a = minInclusive;
    const double r = a + (static_cast<double>(maxInclusive) - a) * t;
    const float lo = std::min(minInclusive, maxInclusive);
    const float hi = std::max(minInclusive, maxInclusive);
    return std::clamp(static_cast<float>(r), lo, hi);
}

Vector2 Random::InsideUnitCircle() {
    for (;;) {
        const float x = Range(-1.0f, 1.0f);
        const float y = Range(-1.0f, 1.0f);
        // Points in the square's corners are thrown away; scaling them inward instead would crowd
        // the rim. About 79% of tries pass.
        if (x * x + y * y <= 1.0f) return Vector2{x, y};
    }
}

Vector3 Random::InsideUnitSphere() {
    for (;;) {
        const float x = Range(-1.0f, 1.0f);
        const float y = Range(-1.0f, 1.0f);
        const float z = Range(-1.0f, 1.0f);
        if (x * x + y * y + z * z <= 1.0f) return Vector3{x, y, z};
    }
}

Vector3 Random::OnUnitSphere() {
    // Uniform height and angle give a uniform point on the sphere.
    const float z = Range(-1.0f, 1.0f);
    const float phi = Value() * (2.0f * std::numbers::pi_v<float>);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vector3{r * std::cos(phi), r * std::sin(phi), z};
}

Quaternion Random::RotationUniform() {
    // Uniform over unit quaternions from three uniform numbers.
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    // Each draw has its own statement because the order in which call arguments are evaluated is
    // unspecified, and the sequence must be repeatable.
    const float u1 = Value();
    const float a = Value() * kTwoPi;
    const float b = Value() * kTwoPi;
    // The squares of r1 and r2 add up to 1, which makes the quaternion unit length.
    const float r1 = std::sqrt(1.0f - u1);
    const float r2 = std::sqrt(u1);
    return Quaternion(r1 * std::sin(a), r1 * std::cos(a), r2 * std::sin(b), r2 * std::cos(b));
}

}  // namespace engine
