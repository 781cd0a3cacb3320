#pragma once

namespace engine {

// The classic easing curves by their usual names.
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Eased progress for t in 0..1. `overshoot` is the Back amount (1.70158 by default);
// `period` shapes Elastic (0 picks the usual 0.3, 0.45 for InOut). Ends are exact: 0 -> 0, 1 -> 1.
float EaseValue(Ease ease, float t, float overshoot = 1.70158f, float period = 0.f);

}  // namespace engine
