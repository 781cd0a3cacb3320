#pragma once

// A block that turns steadily about its own z axis.
#include "engine/core/Component.h"

namespace Korvane::Blocks {

class RotatableBlock : public engine::Component {
public:
    float rotationSpeed = 30.f;  // degrees per second of game time
    bool isForward = true;       // false turns the other way

protected:
    void FixedUpdate() override;
};

}  // namespace Korvane::Blocks
