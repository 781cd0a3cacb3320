#pragma once

namespace Korvane::Managers {

// How the game camera follows the hero; each level names its own.
enum class CameraFollowMode { Vertical = 0, Horizontal = 1, Omnidirectional = 2 };

}  // namespace Korvane::Managers
