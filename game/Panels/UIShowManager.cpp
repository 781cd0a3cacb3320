/*
 * Shows and hides UI objects by driving the alpha and input flags of a CanvasGroup, adding one
 * where the object lacks it, and by enlarging the transform while a hide runs. Before a fade
 * starts, tweens left on the object by an earlier call are killed, so two animations don't write
 * the same alpha or scale. Batches hand a shared counter to their members, and the completion that
 * brings it to the total runs the common callback. The immediate calls write the end values
 * directly and use no tweens.
 */
#include "game/Panels/UIShowManager.h"

#include <memory>

#include "engine/core/BlockPool.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"

namespace {
// The two flags move together, so a group that takes no input also lets raycasts through to
// whatever lies behind it.
void SetInput(engine::CanvasGroup* cg, bool on) {
    cg->SetInteractable(on);
    cg->SetBlocksRaycasts(on);
}

// A batch of hides: its callback runs when the last one completes.
struct HideBatch {
    size_t done = 0;
    size_t total = 0;
    std::function<void()> fn;
};

// What a hide restores and reports when it completes. It lives as long as the hide's fade
// tween (which holds it), so the sequence's completion callback needs only a pointer to it and
// fits a std::function without the heap.
struct HideState {
    engine::Ref<engine::CanvasGroup> group;
    engine::Ref<engine::Transform> transform;
    engine::Vector3 original;
    std::function<void()> onComplete;
    std::shared_ptr<HideBatch> batch;

    // The hide's own callback runs before it is counted, so a batch callback comes after the
    // callbacks of its members. With total 3, the third completion makes done equal 3 and fires
    // fn; the equality test keeps it from firing at 1 or 2.
    void Complete() const {
        if (onComplete) onComplete();
        if (batch && ++batch->done == batch->total && batch->fn) batch->fn();
    }
};

// The hide's fade, as Tween::Fade makes it, with the state held by its getter.
struct HideFadeGetter {
    std::shared_ptr<HideState> state;
    // The group can be destroyed during the fade; 0 is the fade's end value, so the tween still
    // has a valid number to read.
    float operator()() const { return state->group ? state->group->Alpha() : 0.f; }
};
struct HideFadeSetter {
    engine::Ref<engine::CanvasGroup> group;
    void operator()(const float& v) const {
        if (group) group->SetAlpha(v);
    }
};
}  // namespace

engine::CanvasGroup* UIShowManager::Group(engine::GameObject* go) {
    auto* cg = go->GetComponent<engine::CanvasGroup>();
    return cg ? cg : go->AddComponent<engine::CanvasGroup>();
}

// The first instance stays; a later one destroys its whole game object, including other components
// on it, and leaves instance_ unchanged.
void UIShowManager::Awake() {
    if (UIShowManager* live = instance_.Get(); live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
}

// Tweens are found by their target, and a hide uses three: the canvas group for the fade, the
// transform for the scale and the object for the sequence. A new animation needs one of these
// targets to be stopped here.
void UIShowManager::CleanupUIAnimations(engine::GameObject* uiObject) {
    if (!uiObject) return;
    if (auto* cg = uiObject->GetComponent<engine::CanvasGroup>()) engine::Tween::KillAll(cg, false);
    engine::Tween::KillAll(uiObject->transform(), false);
    engine::Tween::KillAll(uiObject, false);
}

void UIShowManager::ShowUI(engine::GameObject* uiObject, float duration, std::function<void()> onComplete) {
    if (!uiObject) return;
    engine::CanvasGroup* cg = Group(uiObject);
    // A hide killed midway leaves the object enlarged, so the scale goes back to 1. A shown object
    // therefore has scale 1, whatever it had before.
    uiObject->transform()->SetLocalScale(engine::Vector3(1.f, 1.f, 1.f));
    CleanupUIAnimations(uiObject);
    // Input is on from the first frame of the fade, so the object can be clicked while still
    // partly transparent.
    SetInput(cg, true);
    cg->SetAlpha(0.f);
    engine::Tween fade = engine::Tween::Fade(cg, 1.f, Duration(duration));
    fade.SetEase(fadeEaseType);
    if (onComplete) fade.OnComplete(std::move(onComplete));
}

void UIShowManager::HideUI(engine::GameObject* uiObject, float duration, std::function<void()> onComplete) {
    Hide(uiObject, duration, std::move(onComplete), nullptr);
}

void UIShowManager::Hide(engine::GameObject* uiObject, float duration, std::function<void()> onComplete,
                         std::shared_ptr<void> batch) {
    if (!uiObject) return;
    engine::CanvasGroup* cg = Group(uiObject);
    // The state and the tweens are pool blocks; the callbacks hold a pointer (a hide on every
    // game state change).
    auto state = std::allocate_shared<HideState>(engine::pool::Allocator<HideState>());
    state->onComplete = std::move(onComplete);
    // The header passes the batch as shared_ptr<void> because HideBatch is local to this file; the
    // pointer must be null or point to a HideBatch, since the cast checks nothing.
    state->batch = std::static_pointer_cast<HideBatch>(std::move(batch));
    // An invisible object still reports completion, within this call, so callers must be ready for
    // their callback before Hide returns. Its scale and input flags stay as they are.
    if (cg->Alpha() <= 0.f) {
        state->Complete();
        return;
    }
    CleanupUIAnimations(uiObject);
    engine::Transform* tr = uiObject->transform();
    const engine::Vector3 original = tr->LocalScale();
    const float d = Duration(duration);
    state->group = cg;
    state->transform = tr;
    state->original = original;
    // Taken before the state is moved into the getter below, which leaves the local pointer empty.
    const HideState* st = state.get();
    engine::Tween fade =
        engine::Tween::To<float>(HideFadeGetter{std::move(state)}, HideFadeSetter{cg}, 0.f, d).SetTarget(cg);
    engine::Sequence seq;
    // Fade and growth run side by side for the same time: with the default multiplier, a scale of
    // 1 grows to 1.2 while alpha falls to 0.
    seq.Append(fade.SetEase(fadeEaseType))
        .Join(engine::Tween::Scale(tr, original * scaleMultiplier, d).SetEase(fadeEaseType));
    seq.SetTarget(uiObject);
    // Input stays on until the fade ends. The scale is restored once the object is invisible, so
    // the jump back isn't seen, and callbacks come last so they find the object in its final
    // state.
    seq.OnComplete([st] {
        if (engine::CanvasGroup* g = st->group.Get()) SetInput(g, false);
        if (engine::Transform* t = st->transform.Get()) t->SetLocalScale(st->original);
        st->Complete();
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
    // Each callback copy holds this counter, which keeps it alive after the function returns.
    auto c = std::make_shared<Count>();
    c->total = uiObjects.size();
    c->fn = std::move(onAllComplete);
    auto finishOne = [c] {
        if (++c->done == c->total && c->fn) c->fn();
    };
    for (engine::GameObject* go : uiObjects) {
        // A null entry counts as finished, because total is the full list size. For {A, null, B}
        // the null makes done 1, and the two fades bring it to 3.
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
    // Filtering comes first so that the total is known before a hide starts. An object without a
    // CanvasGroup counts as visible, since nothing has faded it out.
    for (engine::GameObject* go : uiObjects) {
        if (!go) continue;
        auto* cg = go->GetComponent<engine::CanvasGroup>();
        if (!cg || cg->Alpha() > 0.f) visible.push_back(go);
    }
    if (visible.empty()) {
        if (onAllComplete) onAllComplete();
        return;
    }
    auto batch = std::allocate_shared<HideBatch>(engine::pool::Allocator<HideBatch>());
    batch->total = visible.size();
    batch->fn = std::move(onAllComplete);
    for (engine::GameObject* go : visible) Hide(go, duration, nullptr, batch);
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

// Unlike ShowUI, input stays off through the delay and the fade, and the scale isn't touched. With
// delay 1 and the default duration of 0.5, the callback comes after 1.5 seconds.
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
    // With the object as target, CleanupUIAnimations also stops a sequence that is still waiting
    // out its delay.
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
