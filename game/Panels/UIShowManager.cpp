#include "game/Panels/UIShowManager.h"

#include <memory>

#include "engine/core/BlockPool.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"

namespace {
void SetInput(engine::CanvasGroup* cg, bool on) {
    cg->SetInteractable(on);
    cg->SetBlocksRaycasts(on);
}
}  // namespace

engine::CanvasGroup* UIShowManager::Group(engine::GameObject* go) {
    auto* cg = go->GetComponent<engine::CanvasGroup>();
    return cg ? cg : go->AddComponent<engine::CanvasGroup>();
}

void UIShowManager::Awake() {
    if (UIShowManager* live = instance_.Get(); live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
}

void UIShowManager::CleanupUIAnimations(engine::GameObject* uiObject) {
    if (!uiObject) return;
    if (auto* cg = uiObject->GetComponent<engine::CanvasGroup>()) engine::Tween::KillAll(cg, false);
    engine::Tween::KillAll(uiObject->transform(), false);
    engine::Tween::KillAll(uiObject, false);
}

void UIShowManager::ShowUI(engine::GameObject* uiObject, float duration, std::function<void()> onComplete) {
    if (!uiObject) return;
    engine::CanvasGroup* cg = Group(uiObject);
    uiObject->transform()->SetLocalScale(engine::Vector3(1.f, 1.f, 1.f));
    CleanupUIAnimations(uiObject);
    SetInput(cg, true);
    cg->SetAlpha(0.f);
    engine::Tween::Fade(cg, 1.f, Duration(duration))
        .SetEase(fadeEaseType)
        .OnComplete([onComplete = std::move(onComplete)] {
            if (onComplete) onComplete();
        });
}

void UIShowManager::HideUI(engine::GameObject* uiObject, float duration, std::function<void()> onComplete) {
    if (!uiObject) return;
    engine::CanvasGroup* cg = Group(uiObject);
    if (cg->Alpha() <= 0.f) {
        if (onComplete) onComplete();
        return;
    }
    CleanupUIAnimations(uiObject);
    engine::Transform* tr = uiObject->transform();
    const engine::Vector3 original = tr->LocalScale();
    const float d = Duration(duration);
    engine::Sequence seq;
    seq.Append(engine::Tween::Fade(cg, 0.f, d).SetEase(fadeEaseType))
        .Join(engine::Tween::Scale(tr, original * scaleMultiplier, d).SetEase(fadeEaseType));
    engine::Ref<engine::CanvasGroup> group(cg);
    engine::Ref<engine::Transform> trRef(tr);
    seq.SetTarget(uiObject);
    seq.OnComplete([group, trRef, original, onComplete = std::move(onComplete)] {
        if (engine::CanvasGroup* g = group.Get()) SetInput(g, false);
        if (engine::Transform* t = trRef.Get()) t->SetLocalScale(original);
        if (onComplete) onComplete();
    });
}

void UIShowManager::ShowUIBatch(float duration, std::function<void()> onAllComplete,
                                const std::vector<engine::GameObject*>& uiObjects) {
    if (uiObjects.empty()) {
        if (onAllComplete) onAllComplete();
        return;
    }
    struct Count {
        size_t done = 0;
        size_t total = 0;
        std::function<void()> fn;
    };
    auto c = std::make_shared<Count>();
    c->total = uiObjects.size();
    c->fn = std::move(onAllComplete);
    auto finishOne = [c] {
        if (++c->done == c->total && c->fn) c->fn();
    };
    for (engine::GameObject* go : uiObjects) {
        if (!go)
            finishOne();
        else
            ShowUI(go, duration, finishOne);
    }
}

void UIShowManager::HideUIBatch(const std::vector<engine::GameObject*>& uiObjects, float duration,
                                std::function<void()> onAllComplete) {
    // The list and the shared count are pool blocks (a batch hides on every game state change).
    std::vector<engine::GameObject*, engine::pool::Allocator<engine::GameObject*>> visible;
    for (engine::GameObject* go : uiObjects) {
        if (!go) continue;
        auto* cg = go->GetComponent<engine::CanvasGroup>();
        if (!cg || cg->Alpha() > 0.f) visible.push_back(go);
    }
    if (visible.empty()) {
        if (onAllComplete) onAllComplete();
        return;
    }
    struct Count {
        size_t done = 0;
        size_t total = 0;
        std::function<void()> fn;
    };
    auto c = std::allocate_shared<Count>(engine::pool::Allocator<Count>());
    c->total = visible.size();
    c->fn = std::move(onAllComplete);
    for (engine::GameObject* go : visible)
        HideUI(go, duration, [c] {
            if (++c->done == c->total && c->fn) c->fn();
        });
}

void UIShowManager::ShowUIImmediate(engine::GameObject* uiObject) {
    if (!uiObject) return;
    engine::CanvasGroup* cg = Group(uiObject);
    uiObject->transform()->SetLocalScale(engine::Vector3(1.f, 1.f, 1.f));
    cg->SetAlpha(1.f);
    SetInput(cg, true);
}

void UIShowManager::HideUIImmediate(engine::GameObject* uiObject) {
    if (!uiObject) return;
    engine::CanvasGroup* cg = Group(uiObject);
    cg->SetAlpha(0.f);
    SetInput(cg, false);
}

void UIShowManager::ShowUIImmediateBatch(const std::vector<engine::GameObject*>& uiObjects) {
    for (engine::GameObject* go : uiObjects) ShowUIImmediate(go);
}

void UIShowManager::HideUIImmediateBatch(const std::vector<engine::GameObject*>& uiObjects) {
    for (engine::GameObject* go : uiObjects) HideUIImmediate(go);
}

void UIShowManager::ShowElementAfterDelay(engine::GameObject* uiObject, float delay, float duration,
                                          bool enableInteraction, std::function<void()> onComplete,
                                          bool useUnscaledTime) {
    if (!uiObject) return;
    engine::CanvasGroup* cg = Group(uiObject);
    CleanupUIAnimations(uiObject);
    cg->SetAlpha(0.f);
    SetInput(cg, false);
    engine::Sequence seq;
    if (delay > 0.f) seq.AppendInterval(delay);
    seq.Append(engine::Tween::Fade(cg, 1.f, Duration(duration)).SetEase(fadeEaseType));
    engine::Ref<engine::CanvasGroup> group(cg);
    seq.SetUpdate(useUnscaledTime);
    seq.SetTarget(uiObject);
    seq.OnComplete([group, enableInteraction, onComplete = std::move(onComplete)] {
        if (enableInteraction)
            if (engine::CanvasGroup* g = group.Get()) SetInput(g, true);
        if (onComplete) onComplete();
    });
}

REGISTER_COMPONENT(UIShowManager) {
    t.Field("fadeAnimationDuration", &UIShowManager::fadeAnimationDuration);
    t.Field("fadeEaseType", &UIShowManager::fadeEaseType);
    t.Field("scaleMultiplier", &UIShowManager::scaleMultiplier);
}
