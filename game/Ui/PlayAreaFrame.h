#pragma once

// The frame around the play area: the HUD sits in a band along the top and one along the bottom
// of the screen, and the game camera draws only between them, so no part of a level is ever
// drawn under a HUD element. The bands' heights (canvas units, at the top and bottom edges of
// this canvas) are the one place the layout is written down; the HUD's panels place their
// elements inside them.
#include "engine/core/Component.h"
#include "engine/core/math/Rect.h"

namespace engine {
class Camera;
class Canvas;
class RectTransform;
}  // namespace engine

namespace Korvane::Ui {

class PlayAreaFrame : public engine::Component {
public:
    engine::Ref<engine::RectTransform> topBand;
    engine::Ref<engine::RectTransform> bottomBand;
    engine::Ref<engine::Camera> targetCamera;  // none: the main camera

    // The screen between the bands, in pixels with the origin at the bottom-left, for a screen
    // of the given size (at least one pixel tall).
    engine::Rect PlayAreaPixels(int screenWidth, int screenHeight) const;
    // Puts the camera's viewport on the play area of the current screen.
    void Apply();
    engine::Camera* TargetCamera();

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    float BandPixels(const engine::RectTransform* band, int screenWidth, int screenHeight) const;
    engine::Canvas* canvas = nullptr;
};

}  // namespace Korvane::Ui
