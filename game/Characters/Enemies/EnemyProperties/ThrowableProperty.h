#pragma once

#include "engine/core/Component.h"

namespace Korvane::Characters::Enemies::EnemyProperties {

// Marker that templates may carry.
class ThrowableProperty : public engine::Component {};

}  // namespace Korvane::Characters::Enemies::EnemyProperties
