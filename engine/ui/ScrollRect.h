#pragma once

#include "engine/core/Event.h"
#include "engine/core/math/Rect.h"
#include "engine/ui/EventSystem.h"

namespace engine {

class RectTransform;

enum class MovementType { Unrestricted, Elastic, Clamped };

// Moves its content inside a viewport by dragging, with inertia and an elastic spring-back at
// the edges. onValueChanged hears the normalized position after every content move.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // empty: this object's rect
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // seconds of the spring-back
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept per second
    Event<Vector2> onValueChanged;

    Vector2 velocity;  // canvas units per second

    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(const Vector2& p);
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 1); }
    void StopMovement() { velocity = Vector2::Zero(); }
    bool IsDragging() const { return dragging_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

private:
    RectTransform* ViewRect() const;
    // Content and view bounds in the view's local space.
    bool Bounds(Rect& contentBounds, Rect& viewBounds) const;
    Vector2 CalculateOffset(const Vector2& delta) const;
    void SetContentPosition(const Vector2& p);
    void SetNormalizedPositionAxis(float v, int axis);
    void NotifyIfMoved(bool moved);

    bool dragging_ = false;
    int dragPointer_ = -1;
    Vector2 pointerStartLocal_;
    Vector2 contentStartPosition_;
    Vector2 prevPosition_;
    Vector2 notifiedPosition_{1e30f, 1e30f};
    Rect notifiedContent_;
    Rect notifiedView_;
};

}  // namespace engine
