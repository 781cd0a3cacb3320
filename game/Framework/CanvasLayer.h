#pragma once

namespace Framework {

// Layers of the panel containers, back to front.
enum class CanvasLayer : int {
    Default = 0,
    HUD = 1,
    Popup = 2,
    Fullscreen = 3,
    Overlay = 4,
    System = 5,
};

}  // namespace Framework
