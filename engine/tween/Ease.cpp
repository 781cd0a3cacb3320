/*
 * Turns linear progress t into eased progress for a chosen curve, and registers the curve names so
 * that data files can use them. EaseValue settles both ends first and then evaluates one formula
 * per curve, with helpers for bounce and elastic. In-out curves join two halves at t = 0.5, where
 * both give 0.5. The functions keep no state, so a result depends only on the arguments.
 */
#include "engine/tween/Ease.h"

#include <cmath>

#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi * 0.5f;

// Four parabolas of equal curvature, where 7.5625 is 2.75 squared. They meet at height 1: the
// first ends at 7.5625 * (1 / 2.75)^2 = 1, and the second starts at 0.25 + 0.75 = 1. The later
// ones dip less, to 0.75, 0.9375 and 0.984375.
float OutBounce(float t) {
    if (t < 1.f / 2.75f) return 7.5625f * t * t;
    if (t < 2.f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Shifting by a quarter period makes the sine -1 at t = 1, so the curve ends at exactly 1 in
// theory. `p` is a divisor and must not be zero.
float InElastic(float t, float p) {
    const float s = p / 4.f;
    t -= 1.f;
    return -(std::pow(2.f, 10.f * t) * std::sin((t - s) * (2.f * kPi) / p));
}

// At t = 0 the sine is -1 and the sum is 0. At t = 1 the decay factor is still 2^-10, about 0.001,
// so EaseValue's early return supplies the exact end.
float OutElastic(float t, float p) {
    const float s = p / 4.f;
    return std::pow(2.f, -10.f * t) * std::sin((t - s) * (2.f * kPi) / p) + 1.f;
}
}  // namespace

float EaseValue(Ease ease, float t, float overshoot, float period) {
    // Out-of-range progress is clamped, and the ends come out exact: InExpo's formula alone would
    // give about 0.001 at t = 0. Between the ends, back and elastic curves can leave the 0 to 1
    // range.
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // Only the back curves use the overshoot, and only the elastic ones use the period.
    const float s = overshoot;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.f - std::cos(t * kHalfPi);
        case Ease::OutSine:
            return std::sin(t * kHalfPi);
        case Ease::InOutSine:
            return -0.5f * (std::cos(kPi * t) - 1.f);
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return -t * (t - 2.f);
        case Ease::InOutQuad:
            // Both halves give 0.5 at t = 0.5: 2 * 0.25, and -1 + 3 * 0.5.
            return t < 0.5f ? 2.f * t * t : -1.f + (4.f - 2.f * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1.f;
            return u * u * u + 1.f;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.f * t * t * t;
            // u runs from -1 to 0 over the second half; t = 0.75 gives u = -0.5 and 0.5 * -0.125 +
            // 1 = 0.9375.
            const float u = 2.f * t - 2.f;
            return 0.5f * u * u * u + 1.f;
        }
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart: {
            const float u = t - 1.f;
            // An even power of the negative u is positive, so it is subtracted from 1; the cubic
            // and quintic forms add their odd power instead.
            return 1.f - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8.f * t * t * t * t;
            const float u = t - 1.f;
            return 1.f - 8.f * u * u * u * u;
        }
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint: {
            const float u = t - 1.f;
            return u * u * u * u * u + 1.f;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16.f * t * t * t * t * t;
            const float u = 2.f * t - 2.f;
            return 0.5f * u * u * u * u * u + 1.f;
        }
        case Ease::InExpo:
            return std::pow(2.f, 10.f * (t - 1.f));
        case Ease::OutExpo:
            return 1.f - std::pow(2.f, -10.f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? 0.5f * std::pow(2.f, 20.f * t - 10.f)
                            : 1.f - 0.5f * std::pow(2.f, -20.f * t + 10.f);
        case Ease::InCirc:
            return 1.f - std::sqrt(1.f - t * t);
        case Ease::OutCirc: {
            const float u = t - 1.f;
            return std::sqrt(1.f - u * u);
        }
        case Ease::InOutCirc: {
            // t is below 0.5 here, so 4 * t * t stays below 1 and the root is real.
            if (t < 0.5f) return 0.5f * (1.f - std::sqrt(1.f - 4.f * t * t));
            const float u = 2.f * t - 2.f;
            return 0.5f * (std::sqrt(1.f - u * u) + 1.f);
        }
        case Ease::InElastic:
            // A zero or negative period selects the default, which also keeps the helper from
            // dividing by zero.
            return InElastic(t, period > 0.f ? period : 0.3f);
        case Ease::OutElastic:
            return OutElastic(t, period > 0.f ? period : 0.3f);
        case Ease::InOutElastic: {
            const float p = period > 0.f ? period : 0.45f;
            // Each half runs its helper over doubled time at half height, the second one raised by
            // 0.5.
            return t < 0.5f ? 0.5f * InElastic(2.f * t, p) : 0.5f * OutElastic(2.f * t - 1.f, p) + 0.5f;
        }
        case Ease::InBack:
            // Dips below 0 before rising: with s = 1, t = 0.25 gives 0.0625 * -0.5, about -0.03.
            // With s = 0 it is a plain cubic.
            return t * t * ((s + 1.f) * t - s);
        case Ease::OutBack: {
            const float u = t - 1.f;
            return u * u * ((s + 1.f) * u + s) + 1.f;
        }
        case Ease::InOutBack: {
            // Each half is scaled by 0.5, which would also halve its overshoot; the larger factor
            // offsets that.
            const float s2 = s * 1.525f;
            if (t < 0.5f) {
                const float u = 2.f * t;
                return 0.5f * (u * u * ((s2 + 1.f) * u - s2));
            }
            const float u = 2.f * t - 2.f;
            return 0.5f * (u * u * ((s2 + 1.f) * u + s2) + 2.f);
        }
        case Ease::InBounce:
            // The in form is the out form mirrored in both time and value.
            return 1.f - OutBounce(1.f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? 0.5f * (1.f - OutBounce(1.f - 2.f * t))
                            : 0.5f * OutBounce(2.f * t - 1.f) + 0.5f;
    }
    // Reached for a value that matches no case; it then behaves as linear.
    return t;
}

}  // namespace engine

// Templates name an ease by its enumerator: "OutQuad".
using engine::Ease;
// CompileValue looks up these strings, so changing one refuses files that use the old name. A new
// ease needs an entry here as well as a case in EaseValue, without which it would run as linear.
REGISTER_ENUM(Ease, {"Linear", Ease::Linear}, {"InSine", Ease::InSine}, {"OutSine", Ease::OutSine},
              {"InOutSine", Ease::InOutSine}, {"InQuad", Ease::InQuad}, {"OutQuad", Ease::OutQuad},
              {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic}, {"OutCubic", Ease::OutCubic},
              {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart}, {"OutQuart", Ease::OutQuart},
              {"InOutQuart", Ease::InOutQuart}, {"InQuint", Ease::InQuint}, {"OutQuint", Ease::OutQuint},
              {"InOutQuint", Ease::InOutQuint}, {"InExpo", Ease::InExpo}, {"OutExpo", Ease::OutExpo},
              {"InOutExpo", Ease::InOutExpo}, {"InCirc", Ease::InCirc}, {"OutCirc", Ease::OutCirc},
              {"InOutCirc", Ease::InOutCirc}, {"InElastic", Ease::InElastic},
              {"OutElastic", Ease::OutElastic}, {"InOutElastic", Ease::InOutElastic},
              {"InBack", Ease::InBack}, {"OutBack", Ease::OutBack}, {"InOutBack", Ease::InOutBack},
              {"InBounce", Ease::InBounce}, {"OutBounce", Ease::OutBounce},
              {"InOutBounce", Ease::InOutBounce});
