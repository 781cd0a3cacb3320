#pragma once

// Renders the game cameras at a fixed size into a PNG under the data folder.
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Camera.h"

class ScreenshotHelper : public engine::Component {
public:
    engine::Ref<engine::Camera> targetCamera;  // none: the main camera
    engine::Ref<engine::Camera> uiCamera;      // optional, drawn over the target camera
    int resWidth = 1242;
    int resHeight = 2688;

    // Returns the written file, or an empty string when nothing could be rendered or written.
    std::string TakeScreenshot();
};
