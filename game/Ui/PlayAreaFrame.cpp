/*
 * Measures the two HUD bands in screen pixels and limits the camera's viewport to the space left
 * between them. Apply runs in Awake and again on every Update: PlayAreaPixels gets the canvas
 * scale from ScaleFor and the band heights from BandPixels, and Apply turns the result into
 * fractions of the screen. OnDisable gives the camera the full screen back.
 */
#include "game/Ui/PlayAreaFrame.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/SameBits.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Korvane::Ui {

engine::Camera* PlayAreaFrame::TargetCamera() {
    if (!targetCamera) targetCamera = engine::Camera::Main();
    return targetCamera.Get();
}

// BandPixels divides by this result, so the computed factor is floored at 0.0001, and a canvas
// without a scaler counts as 1.
float PlayAreaFrame::ScaleFor(int screenWidth, int screenHeight) const {
    if (!scaler_ && canvas) scaler_ = canvas->GetComponent<engine::CanvasScaler>();
    const engine::CanvasScaler* scaler = scaler_.Get();
    if (!scaler) return 1.f;
    // The logarithms are redone only when the size or the scaler's settings change.
    ScaleMemo& m = scaleMemo_;
    if (!(m.scaler == scaler && m.width == screenWidth && m.height == screenHeight &&
          m.mode == scaler->uiScaleMode && engine::SameBits(m.factor, scaler->scaleFactor) &&
          engine::SameBits(m.reference, scaler->referenceResolution) &&
          engine::SameBits(m.match, scaler->matchWidthOrHeight)))
        m = {scaler,
             screenWidth,
             screenHeight,
             scaler->uiScaleMode,
             scaler->scaleFactor,
             scaler->referenceResolution,
             scaler->matchWidthOrHeight,
             std::max(scaler->ComputeScaleFactor(screenWidth, screenHeight), 1e-4f)};
    return m.result;
}

float PlayAreaFrame::BandPixels(const engine::RectTransform* band, float scale, int screenWidth,
                                int screenHeight) const {
    if (!band || !band->gameObject()->ActiveInHierarchy()) return 0.f;
    // The screen is converted to canvas units, the band is measured there, and its height is
    // converted back. At scale 2 a 1080 by 1920 screen is 540 by 960 units, and a band 100 units
    // high covers 200 pixels.
    const float h =
        band->GetRectIn({static_cast<float>(screenWidth) / scale, static_cast<float>(screenHeight) / scale})
            .height *
        scale;
    return std::isfinite(h) ? std::max(h, 0.f) : 0.f;
}

engine::Rect PlayAreaFrame::PlayAreaPixels(int screenWidth, int screenHeight) const {
    const float w = static_cast<float>(std::max(1, screenWidth));
    const float h = static_cast<float>(std::max(1, screenHeight));
    const engine::RectTransform* bottomRect = bottomBand.Get();
    const engine::RectTransform* topRect = topBand.Get();
    const bool any = (bottomRect && bottomRect->gameObject()->ActiveInHierarchy()) ||
                     (topRect && topRect->gameObject()->ActiveInHierarchy());
    const float scale = any ? ScaleFor(screenWidth, screenHeight) : 1.f;
    // The bottom band is served first and one pixel is kept for the play area. On a screen 100
    // pixels high with two bands of 80, bottom is 80, top is cut to 19 and the area is 1.
    const float bottom = std::min(BandPixels(bottomRect, scale, screenWidth, screenHeight), h - 1.f);
    const float top = std::min(BandPixels(topRect, scale, screenWidth, screenHeight), h - 1.f - bottom);
    return {0.f, bottom, w, h - bottom - top};
}

void PlayAreaFrame::Apply() {
    engine::Camera* cam = TargetCamera();
    if (!cam) return;
    const int sw = engine::Screen::Width(), sh = engine::Screen::Height();
    const engine::Rect px = PlayAreaPixels(sw, sh);
    // The same minimum of 1 as in PlayAreaPixels, so a screen reported as zero in size causes no
    // division by zero.
    const float w = static_cast<float>(std::max(1, sw)), h = static_cast<float>(std::max(1, sh));
    const engine::Rect viewport{px.x / w, px.y / h, px.width / w, px.height / h};
    if (!(cam->rect == viewport)) cam->rect = viewport;
}

void PlayAreaFrame::Awake() {
    // Must precede Apply, because ScaleFor finds the scaler through this canvas.
    canvas = GetComponent<engine::Canvas>();
    Apply();
}

// Every frame, so a resized window keeps the bands free before the camera follows.
void PlayAreaFrame::Update() {
    Apply();
}

void PlayAreaFrame::OnDisable() {
    // Reads the stored reference instead of calling TargetCamera, so that disabling does not look
    // up a camera this component has not touched.
    if (engine::Camera* cam = targetCamera.Get()) cam->rect = {0.f, 0.f, 1.f, 1.f};
}

}  // namespace Korvane::Ui

REGISTER_COMPONENT(Korvane::Ui::PlayAreaFrame) {
    using F = Korvane::Ui::PlayAreaFrame;
    t.Field("topBand", &F::topBand);
    t.Field("bottomBand", &F::bottomBand);
    t.Field("targetCamera", &F::targetCamera);
}
