/*
 * Adds a small z rotation at every fixed update, its sign chosen by isForward.
 */
#include "game/Blocks/RotatableBlock.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace Korvane::Blocks {

void RotatableBlock::FixedUpdate() {
    // Scaled by elapsed time: 30 degrees per second over 0.02 s gives 0.6 degrees.
    const float step = rotationSpeed * engine::Time::DeltaTime();
    transform()->Rotate(engine::Vector3(0.f, 0.f, isForward ? step : -step));
}

}  // namespace Korvane::Blocks

REGISTER_COMPONENT(Korvane::Blocks::RotatableBlock) {
    t.Field("rotationSpeed", &Korvane::Blocks::RotatableBlock::rotationSpeed);
    t.Field("isForward", &Korvane::Blocks::RotatableBlock::isForward);
}
