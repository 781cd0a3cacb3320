#include "game/Ui/PlayAreaFrame.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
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

float PlayAreaFrame::BandPixels(const engine::RectTransform* band, int screenWidth, int screenHeight) const {
    if (!band || !band->gameObject()->ActiveInHierarchy()) return 0.f;
    // The canvas's factor for the asked size, not only for the current screen.
    float scale = 1.f;
    if (const auto* scaler = canvas ? canvas->GetComponent<engine::CanvasScaler>() : nullptr)
        scale = std::max(scaler->ComputeScaleFactor(screenWidth, screenHeight), 1e-4f);
    const float h =
        band->GetRectIn({static_cast<float>(screenWidth) / scale, static_cast<float>(screenHeight) / scale})
            .height *
        scale;
    return std::isfinite(h) ? std::max(h, 0.f) : 0.f;
}

engine::Rect PlayAreaFrame::PlayAreaPixels(int screenWidth, int screenHeight) const {
    const float w = static_cast<float>(std::max(1, screenWidth));
    const float h = static_cast<float>(std::max(1, screenHeight));
    const float bottom = std::min(BandPixels(bottomBand.Get(), screenWidth, screenHeight), h - 1.f);
    const float top = std::min(BandPixels(topBand.Get(), screenWidth, screenHeight), h - 1.f - bottom);
    return {0.f, bottom, w, h - bottom - top};
}

void PlayAreaFrame::Apply() {
    engine::Camera* cam = TargetCamera();
    if (!cam) return;
    const int sw = engine::Screen::Width(), sh = engine::Screen::Height();
    const engine::Rect px = PlayAreaPixels(sw, sh);
    const float w = static_cast<float>(std::max(1, sw)), h = static_cast<float>(std::max(1, sh));
    const engine::Rect viewport{px.x / w, px.y / h, px.width / w, px.height / h};
    if (!(cam->rect == viewport)) cam->rect = viewport;
}

void PlayAreaFrame::Awake() {
    canvas = GetComponent<engine::Canvas>();
    Apply();
}

// Every frame, so a resized window keeps the bands free before the camera follows.
void PlayAreaFrame::Update() {
    Apply();
}

void PlayAreaFrame::OnDisable() {
    if (engine::Camera* cam = targetCamera.Get()) cam->rect = {0.f, 0.f, 1.f, 1.f};
}

}  // namespace Korvane::Ui

REGISTER_COMPONENT(Korvane::Ui::PlayAreaFrame) {
    using F = Korvane::Ui::PlayAreaFrame;
    t.Field("topBand", &F::topBand);
    t.Field("bottomBand", &F::bottomBand);
    t.Field("targetCamera", &F::targetCamera);
}
