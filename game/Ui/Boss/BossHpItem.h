#pragma once

// One hit-point pip of a boss widget: slides and fades out when the hit point is lost.
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/math/Vector3.h"
#include "engine/tween/Ease.h"

namespace engine {
class CanvasGroup;
class Image;
class RectTransform;
}  // namespace engine

namespace Korvane::Ui::Boss {

class BossHpItem : public engine::Component {
public:
    engine::Ref<engine::Image> hpImage;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::RectTransform> rectTransform;
    float disappearAlpha = 0.f;
    engine::Vector3 slideOffset{-100.f, 0.f, 0.f};
    bool isActive = true;
    engine::Vector3 originalScale{1.f, 1.f, 1.f};
    float originalAlpha = 1.f;
    engine::Vector3 originalPosition;

    void SetHpActive(bool active);
    void ResetToFull();
    // Ends when the slide and the fade have both ended (or were killed).
    engine::Routine PlayLossAnimation(float duration, engine::Ease ease);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    virtual void CaptureRestingState();

private:
    bool captured_ = false;
};

}  // namespace Korvane::Ui::Boss
