/*
 * Drives a filled image as a horizontal progress bar with a tween, and shows or hides it through
 * the alpha of a canvas group, so the object itself stays active. Awake resolves the references
 * the other methods use. isCharging and currentTween describe one running fill and change
 * together: StartCharging sets both, while completion, StopCharging and HoldAt clear both.
 */
#include "game/Ui/Boss/CountDown.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/Framework/GameDebug.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Ui::Boss {

void CountDown::Awake() {
    if (!fillImage) fillImage = GetComponent<engine::Image>();
    if (!bgImage) bgImage = GetComponentInParent<engine::Image>(true);
    if (!canvasGroup) {
        engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>();
        canvasGroup = group ? group : gameObject()->AddComponent<engine::CanvasGroup>();
    }
    engine::Image* fill = fillImage.Get();
    if (!fill) {
        GameDebug::LogError("CountDown: 未找到Image组件，读条动画无法工作！", gameObject());
        return;
    }
    fill->type = engine::ImageType::Filled;
    fill->fillMethod = engine::FillMethod::Horizontal;
    fill->fillOrigin = 0;
    fill->fillAmount = 0.f;
    HideCountDown();
}

void CountDown::SetAlpha(float alpha) {
    if (engine::CanvasGroup* group = canvasGroup.Get()) group->SetAlpha(alpha);
}

void CountDown::SetFill(float amount) {
    if (engine::Image* fill = fillImage.Get()) fill->fillAmount = amount;
}

float CountDown::FillAmount() const {
    engine::Image* fill = fillImage.Get();
    return fill ? fill->fillAmount : 0.f;
}

void CountDown::StartCharging(float d) {
    if (isCharging) return;
    engine::Image* fill = fillImage.Get();
    if (!fill) {
        GameDebug::LogError("CountDown: fillImage为空，无法开始读条！", gameObject());
        return;
    }
    // Written as a negated test so that NaN also takes the default, along with 0 and negative
    // values.
    if (!(d > 0.f)) d = defaultChargeDuration;
    isCharging = true;
    ShowCountDown();
    SetFill(0.f);
    currentTween = engine::Tween::FillAmount(fill, 1.f, d);
    currentTween.SetEase(engine::Ease::Linear).OnComplete([this] {
        isCharging = false;
        currentTween = {};
        // With hideWhenComplete off, the bar stays visible and full until a later call changes it.
        if (hideWhenComplete) HideCountDown();
    });
}

void CountDown::StopCharging() {
    if (!isCharging) return;
    isCharging = false;
    currentTween.Kill(false);
    currentTween = {};
    StopAllCoroutines();
    HideCountDown();
}

// Works whether or not a fill is running. The tween is killed before the amount is set, or its
// next step would overwrite the held value.
void CountDown::HoldAt(float amount) {
    currentTween.Kill(false);
    currentTween = {};
    StopAllCoroutines();
    isCharging = false;
    SetFill(amount);
    SetAlpha(1.f);
}

void CountDown::SetFullAndShow() {
    HoldAt(1.f);
}

void CountDown::SetEmptyAndShow() {
    HoldAt(0.f);
}

void CountDown::ShowCountDown() {
    SetAlpha(1.f);
}

void CountDown::HideCountDown() {
    SetAlpha(0.f);
    SetFill(0.f);
}

void CountDown::ShowBgImage() {
    if (engine::Image* bg = bgImage.Get()) bg->gameObject()->SetActive(true);
}

// Deactivating the object also takes its children off screen, this bar included when the
// background is its parent.
void CountDown::HideBgImage() {
    if (engine::Image* bg = bgImage.Get()) bg->gameObject()->SetActive(false);
}

void CountDown::OnDestroy() {
    // The completion callback captures a bare this, so the tween must not outlive the component.
    currentTween.Kill(false);
}

}  // namespace Korvane::Ui::Boss

REGISTER_COMPONENT(Korvane::Ui::Boss::CountDown) {
    using Korvane::Ui::Boss::CountDown;
    t.Field("fillImage", &CountDown::fillImage);
    t.Field("bgImage", &CountDown::bgImage);
    t.Field("canvasGroup", &CountDown::canvasGroup);
    t.Field("defaultChargeDuration", &CountDown::defaultChargeDuration);
    t.Field("hideWhenComplete", &CountDown::hideWhenComplete);
}
