/*
 * Opens and closes a gate by resizing its sprite and collider along one axis while moving the
 * transform, so the edge at the pivot stays put. Awake records the resting shape, which Extend and
 * ResetState later return to. Retract and Extend cancel a running animation and start a new one,
 * which calls ResizeTo each frame. Both do nothing without a renderer and a pivot.
 */
#include "game/Blocks/Gate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/SpriteRenderer.h"

namespace Korvane::Blocks {

namespace {
// Keeps the opening target above zero: a retractedHeight of 0 becomes 0.0001.
constexpr float kMinRetracted = 0.0001f;
}

void Gate::Awake() {
    if (!gateRenderer) gateRenderer = GetComponent<engine::SpriteRenderer>();
    if (!gateCollider) gateCollider = GetComponent<engine::BoxCollider>();
    if (!collapsePivot)
        if (engine::Transform* t = transform()->Find("Collapse")) collapsePivot = t;
    // These resting values must be read before the first resize, since all later restoring depends
    // on them.
    if (engine::SpriteRenderer* r = gateRenderer.Get()) _originalSize = r->DrawSize();
    _originalLocalPosition = transform()->LocalPosition();
    if (engine::BoxCollider* c = gateCollider.Get()) {
        _originalColliderCenter = c->center;
        _originalColliderSize = c->size;
    }
    if (engine::Transform* pivot = collapsePivot.Get()) {
        const engine::Vector3 local = transform()->InverseTransformPoint(pivot->Position());
        const float along = collapseAxis == CollapseAxis::Horizontal ? local.x : local.y;
        // Taken once in the resting pose. A pivot at local y -1 on a vertical gate gives -1, so
        // shrinking moves the gate down; a pivot exactly at the origin counts as positive.
        _pivotSign = along >= 0.f ? 1 : -1;
    }
}

void Gate::StopAnimation() {
    if (_animateRoutine.IsRunning()) StopCoroutine(_animateRoutine);
    _animateRoutine = {};
}

void Gate::Retract() {
    if (!gateRenderer || !collapsePivot) return;
    StopAnimation();
    // Switched off before the animation, so the way is free at once rather than when the gate has
    // finished shrinking.
    if (engine::BoxCollider* c = gateCollider.Get()) c->SetEnabled(false);
    _animateRoutine = StartCoroutine(AnimateTo(std::max(retractedHeight, kMinRetracted), false));
}

void Gate::Extend() {
    if (!gateRenderer || !collapsePivot) return;
    StopAnimation();
    // Blocks from the first frame of closing, with a collider that grows along with the sprite.
    if (engine::BoxCollider* c = gateCollider.Get()) c->SetEnabled(true);
    // The animation starts at the current size, so closing a half-open gate carries on from there
    // without a jump.
    _animateRoutine = StartCoroutine(AnimateTo(GetOriginalCollapseSize(), false));
}

// Stops the animation first, or its next frame would resize the gate again. Restoring saved values
// instead of resizing back also removes rounding drift from many small shifts.
void Gate::ResetState() {
    StopAnimation();
    if (engine::SpriteRenderer* r = gateRenderer.Get()) r->size = _originalSize;
    transform()->SetLocalPosition(_originalLocalPosition);
    if (engine::BoxCollider* c = gateCollider.Get()) {
        c->SetEnabled(true);
        c->size = _originalColliderSize;
        c->center = _originalColliderCenter;
    }
}

float Gate::GetOriginalCollapseSize() const {
    return collapseAxis == CollapseAxis::Horizontal ? _originalSize.x : _originalSize.y;
}

float Gate::GetCurrentCollapseSize() const {
    const engine::SpriteRenderer* r = gateRenderer.Get();
    if (!r) return 0.f;
    const engine::Vector2 s = r->DrawSize();
    return collapseAxis == CollapseAxis::Horizontal ? s.x : s.y;
}

void Gate::ResizeTo(float newLocalSize) {
    engine::SpriteRenderer* r = gateRenderer.Get();
    if (!r || !collapsePivot) return;
    const float current = GetCurrentCollapseSize();
    // The tolerance is one millionth of the larger size, about 0.000002 for a size of 2. The
    // second term keeps it above zero when both sizes are 0, so the strict comparison below still
    // returns early.
    const float tolerance = std::max(0.000001f * std::max(std::abs(current), std::abs(newLocalSize)),
                                     8.f * std::numeric_limits<float>::min());
    if (std::abs(newLocalSize - current) < tolerance) return;
    const bool horizontal = collapseAxis == CollapseAxis::Horizontal;
    const engine::Vector3 lossy = transform()->LossyScale();
    const engine::Vector3 axis = horizontal ? transform()->Right() : transform()->Up();
    // Resizing works around the centre, so the centre must move by half the change, scaled to
    // world units. Going from 2 to 1 with scale 1 and sign -1 gives -0.5: the centre drops from 0
    // to -0.5 and the lower edge stays at -1.
    const float shift =
        (current - newLocalSize) * 0.5f * (horizontal ? lossy.x : lossy.y) * static_cast<float>(_pivotSign);
    transform()->SetPosition(transform()->Position() + axis * shift);
    engine::Vector2 size = r->DrawSize();
    (horizontal ? size.x : size.y) = newLocalSize;
    r->size = size;
    if (engine::BoxCollider* c = gateCollider.Get()) {
        engine::Vector3 cs = c->size;
        (horizontal ? cs.x : cs.y) = newLocalSize;
        c->size = cs;
        // The transform has already moved, so the collider keeps its original local centre.
        c->center = _originalColliderCenter;
    }
}

// Interpolates linearly over a fixed time: from 2 to 0.1 in 0.2 seconds, the size at 0.1 seconds
// is 1.05. A duration of 0 skips the loop and goes straight to the target.
engine::Routine Gate::AnimateTo(float target, bool enableColliderAtEnd) {
    const float start = GetCurrentCollapseSize();
    float time = 0.f;
    while (time < animateDuration) {
        ResizeTo(start + std::clamp(time / animateDuration, 0.f, 1.f) * (target - start));
        time += engine::Time::DeltaTime();
        co_await engine::NextFrame{};
    }
    // The last loop step usually falls short of the full time, so the exact target is set here.
    ResizeTo(target);
    // Retract and Extend both pass false, as they set the collider before starting.
    if (enableColliderAtEnd)
        if (engine::BoxCollider* c = gateCollider.Get()) c->SetEnabled(true);
    // Drops the finished handle so that no later StopAnimation acts on it.
    _animateRoutine = {};
}

}  // namespace Korvane::Blocks

REGISTER_ENUM(Korvane::Blocks::Gate::CollapseAxis,
              {"Vertical", Korvane::Blocks::Gate::CollapseAxis::Vertical},
              {"Horizontal", Korvane::Blocks::Gate::CollapseAxis::Horizontal});

REGISTER_COMPONENT(Korvane::Blocks::Gate) {
    t.Field("gateRenderer", &Korvane::Blocks::Gate::gateRenderer);
    t.Field("gateCollider", &Korvane::Blocks::Gate::gateCollider);
    t.Field("collapsePivot", &Korvane::Blocks::Gate::collapsePivot);
    t.Field("collapseAxis", &Korvane::Blocks::Gate::collapseAxis);
    t.Field("retractedHeight", &Korvane::Blocks::Gate::retractedHeight);
    t.Field("animateDuration", &Korvane::Blocks::Gate::animateDuration);
}
