#pragma once

// The boss widget's charge bar: a filled image that fills while the boss winds up an attack.
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace engine {
class CanvasGroup;
class Image;
}  // namespace engine

namespace Korvane::Ui::Boss {

class CountDown : public engine::Component {
public:
    engine::Ref<engine::Image> fillImage;
    engine::Ref<engine::Image> bgImage;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    float defaultChargeDuration = 0.6f;
    bool hideWhenComplete = true;
    engine::Tween currentTween;
    bool isCharging = false;

    // Ignored while a fill runs; a duration that is not above 0 takes the default.
    void StartCharging(float chargeDuration);
    void StopCharging();
    void SetFullAndShow();
    void SetEmptyAndShow();
    void ShowCountDown();
    void HideCountDown();
    void ShowBgImage();
    void HideBgImage();
    float FillAmount() const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void SetAlpha(float alpha);
    void SetFill(float amount);
    void HoldAt(float amount);
};

}  // namespace Korvane::Ui::Boss
