/*
 * Animates one pip out when its hit point is lost and puts it back on a refill. The resting scale,
 * position and alpha are captured once, at Start or at the first refill, and serve as the base for
 * both directions. The slide acts on the rect transform and the fade on the canvas group, so
 * stopping an animation means killing the tweens of both.
 */
#include "game/Ui/Boss/BossHpItem.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Korvane::Ui::Boss {

void BossHpItem::Awake() {
    if (!hpImage) hpImage = GetComponent<engine::Image>();
    if (!rectTransform) rectTransform = GetComponent<engine::RectTransform>();
    if (!canvasGroup) {
        engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>();
        canvasGroup = group ? group : gameObject()->AddComponent<engine::CanvasGroup>();
    }
}

void BossHpItem::Start() {
    CaptureRestingState();
}

// Runs once only: a later capture could take a half-finished slide or fade as the resting state.
void BossHpItem::CaptureRestingState() {
    if (captured_) return;
    captured_ = true;
    originalScale = transform()->LocalScale();
    if (engine::RectTransform* rt = rectTransform.Get())
        originalPosition = engine::Vector3(rt->AnchoredPosition().x, rt->AnchoredPosition().y, 0.f);
    engine::CanvasGroup* group = canvasGroup.Get();
    // A pip found fully transparent counts as resting at alpha 1, as restoring 0 would leave it
    // invisible after a refill.
    originalAlpha = group && group->Alpha() > 0.f ? group->Alpha() : 1.f;
    if (isActive && group && group->Alpha() <= 0.f) group->SetAlpha(originalAlpha);
}

void BossHpItem::SetHpActive(bool active) {
    isActive = active;
    if (engine::CanvasGroup* group = canvasGroup.Get())
        group->SetAlpha(active ? (originalAlpha <= 0.f ? 1.f : originalAlpha) : 0.f);
}

// The active flag is cleared before the first wait, so a second call during the animation ends at
// once.
engine::Routine BossHpItem::PlayLossAnimation(float duration, engine::Ease ease) {
    if (!isActive) co_return;
    isActive = false;
    engine::Sequence seq;
    if (engine::RectTransform* rt = rectTransform.Get()) {
        // The end point is built from the resting position, not the current one: with the default
        // offset a pip resting at (40, 0) slides to (-60, 0).
        const engine::Vector2 end(originalPosition.x + slideOffset.x, originalPosition.y + slideOffset.y);
        seq.Join(engine::Tween::AnchorPos(rt, end, duration).SetEase(ease));
    }
    if (engine::CanvasGroup* group = canvasGroup.Get())
        seq.Join(engine::Tween::Fade(group, disappearAlpha, duration).SetEase(ease));
    seq.SetTarget(rectTransform ? static_cast<const engine::Object*>(rectTransform.Get()) : this);
    co_await seq;
}

void BossHpItem::ResetToFull() {
    // The pip may be refilled before its own first frame: take its resting state now.
    CaptureRestingState();
    // Tweens are killed before the values are restored, otherwise a running one would overwrite
    // them on its next step.
    if (engine::RectTransform* rt = rectTransform.Get()) engine::Tween::KillAll(rt);
    if (engine::CanvasGroup* group = canvasGroup.Get()) engine::Tween::KillAll(group);
    isActive = true;
    transform()->SetLocalScale(originalScale);
    if (engine::RectTransform* rt = rectTransform.Get())
        rt->SetAnchoredPosition(engine::Vector2(originalPosition.x, originalPosition.y));
    if (engine::CanvasGroup* group = canvasGroup.Get()) group->SetAlpha(originalAlpha);
}

// Ends the tweens so that none keeps writing to parts of a destroyed pip.
void BossHpItem::OnDestroy() {
    if (engine::RectTransform* rt = rectTransform.Get()) engine::Tween::KillAll(rt);
    if (engine::CanvasGroup* group = canvasGroup.Get()) engine::Tween::KillAll(group);
}

}  // namespace Korvane::Ui::Boss

REGISTER_COMPONENT(Korvane::Ui::Boss::BossHpItem) {
    using Korvane::Ui::Boss::BossHpItem;
    t.Field("hpImage", &BossHpItem::hpImage);
    t.Field("canvasGroup", &BossHpItem::canvasGroup);
    t.Field("rectTransform", &BossHpItem::rectTransform);
    t.Field("disappearAlpha", &BossHpItem::disappearAlpha);
    t.Field("slideOffset", &BossHpItem::slideOffset);
}
