#pragma once

// A marker that level templates may carry on a block; it has no fields and no behaviour.
#include "engine/core/Component.h"

namespace Korvane::Blocks {

class MovableBlock : public engine::Component {};

}  // namespace Korvane::Blocks
