/*
 * Declares the gate's settings, its resting shape and the one coroutine handle that its animations
 * share. Because there is a single handle, a new movement replaces the old one instead of running
 * beside it.
 */
#pragma once

// A gate that a floor button opens: its picture and blocking collider shrink toward a pivot edge.
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "game/Managers/IResettable.h"

namespace engine {
class BoxCollider;
class SpriteRenderer;
class Transform;
}  // namespace engine

namespace Korvane::Blocks {

class Gate : public engine::Component, public Korvane::Managers::IResettable {
public:
    enum class CollapseAxis { Vertical = 0, Horizontal = 1 };

    engine::Ref<engine::SpriteRenderer> gateRenderer;
    engine::Ref<engine::BoxCollider> gateCollider;
    engine::Ref<engine::Transform> collapsePivot;
    CollapseAxis collapseAxis = CollapseAxis::Vertical;
    // Measured along collapseAxis, so for a horizontal gate it is a width despite its name.
    float retractedHeight = 0.1f;
    // Seconds for a whole movement whatever the distance, so a gate reversed halfway moves more
    // slowly.
    float animateDuration = 0.2f;

    void Retract();
    void Extend();
    void ResetState() override;
    float GetOriginalCollapseSize() const;
    float GetCurrentCollapseSize() const;
    // Takes a size in local units and also moves the transform, so it is more than a change of
    // picture.
    void ResizeTo(float newLocalSize);
    bool IsAnimating() const { return _animateRoutine.IsRunning(); }

protected:
    void Awake() override;

private:
    engine::Routine AnimateTo(float target, bool enableColliderAtEnd);
    void StopAnimation();

    engine::Vector2 _originalSize{1.f, 1.f};
    engine::Vector3 _originalLocalPosition;
    engine::Vector3 _originalColliderCenter;
    engine::Vector3 _originalColliderSize;
    // 1 or -1: the side of the gate's origin, along the collapse axis, on which the pivot lies.
    int _pivotSign = 1;
    engine::Coroutine _animateRoutine;
};

}  // namespace Korvane::Blocks
