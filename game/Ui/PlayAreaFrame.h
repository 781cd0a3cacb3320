#pragma once

// The frame around the play area: the HUD sits in a band along the top and one along the bottom
// of the screen, and the game camera draws only between them, so no part of a level is ever
// drawn under a HUD element. The bands' heights (canvas units, at the top and bottom edges of
// this canvas) are the one place the layout is written down; the HUD's panels place their
// elements inside them.
#include "engine/core/Component.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"
#include "engine/ui/Canvas.h"

namespace engine {
class Camera;
class Canvas;
class CanvasScaler;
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
    float BandPixels(const engine::RectTransform* band, float scale, int screenWidth, int screenHeight) const;
    // The canvas's factor for the asked size, not only for the current screen.
    float ScaleFor(int screenWidth, int screenHeight) const;
    engine::Canvas* canvas = nullptr;
    // The canvas's scaler, looked up again only while there is none.
    mutable engine::Ref<engine::CanvasScaler> scaler_;
    struct ScaleMemo {
        const engine::CanvasScaler* scaler = nullptr;
        int width = 0, height = 0;
        engine::ScaleMode mode{};
        float factor = 0.f;
        engine::Vector2 reference;
        float match = 0.f;
        float result = 1.f;
    };
    mutable ScaleMemo scaleMemo_;
};

}  // namespace Korvane::Ui
