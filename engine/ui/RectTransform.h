#pragma once

#include <cstdint>

#include "engine/core/Transform.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"

namespace engine {

class Camera;

// A transform laid out in its parent's rectangle: anchors (fractions of the parent's rect),
// a pivot (fraction of its own), the pivot's offset from the anchors, and the size beyond the
// anchors' span. Units are the canvas's (pixels / scale factor).
class RectTransform : public Transform {
public:
    enum class Axis { Horizontal, Vertical };

    // The layout fields. A write that changes their bits marks the transform changed (its
    // stamp grows and a watching UI lays it out again).
    const Vector2& AnchorMin() const noexcept { return anchorMin_; }
    void SetAnchorMin(const Vector2& v) noexcept { Assign(anchorMin_, v); }
    const Vector2& AnchorMax() const noexcept { return anchorMax_; }
    void SetAnchorMax(const Vector2& v) noexcept { Assign(anchorMax_, v); }
    const Vector2& AnchoredPosition() const noexcept { return anchoredPosition_; }
    void SetAnchoredPosition(const Vector2& v) noexcept { Assign(anchoredPosition_, v); }
    const Vector2& SizeDelta() const noexcept { return sizeDelta_; }
    void SetSizeDelta(const Vector2& v) noexcept { Assign(sizeDelta_, v); }
    const Vector2& Pivot() const noexcept { return pivot_; }
    void SetPivot(const Vector2& v) noexcept { Assign(pivot_, v); }

    // The rectangle in local space (relative to the pivot).
    Rect GetRect() const;
    // The same for a parent rectangle of the given size (zero when the parent is no rect).
    Rect GetRectIn(const Vector2& parentSize) const;
    Vector2 Size() const { return GetRect().Size(); }
    Vector2 OffsetMin() const;
    Vector2 OffsetMax() const;
    void SetOffsetMin(const Vector2& v);
    void SetOffsetMax(const Vector2& v);
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Stretches over the whole parent with no offsets.
    void StretchToParent();

    // bottom-left, top-left, top-right, bottom-right.
    void GetLocalCorners(Vector3 out[4]) const;
    void GetWorldCorners(Vector3 out[4]) const;

    RectTransform* ParentRect() const;
    // Writes the local position from the anchored position (or the reverse when the local
    // position was changed directly since the last call). The UI runs it every frame.
    void SyncLocalPosition();
    // The same with the parent's rectangle already known (the parent must be a rect transform).
    void SyncLocalPosition(const Rect& parentRect);
    // Syncs this transform and its whole subtree, parents first.
    void SyncSubtree();

    void CopyTransformFrom(const Transform& from) override;

private:
    friend struct UiFieldAccess;  // the type registry: templates write the fields of new objects
    Vector2 AnchorReference() const;
    Vector2 AnchorReference(const Rect& parentRect) const;
    void SyncLocalPositionTo(const Vector2& ref);
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 anchoredPosition_;
    Vector2 sizeDelta_{100.f, 100.f};
    Vector2 pivot_{0.5f, 0.5f};
    // The parent's type, looked up once per parent (instance ids are never reused).
    mutable uint64_t parentId_ = 0;
    mutable RectTransform* parentRect_ = nullptr;
    Vector2 lastAnchored_{0.f, 0.f};
    Vector3 syncedLocal_{0.f, 0.f, 0.f};
    bool synced_ = false;
};

// Conversions between screen pixels (origin bottom-left) and rect transforms. The camera is
// used for world-space canvases; overlay canvases pass null.
class RectTransformUtility {
public:
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screenPoint,
                                                   const Camera* cam, Vector2& localPoint);
    static bool RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screenPoint,
                                             const Camera* cam = nullptr);
    static Vector2 WorldToScreenPoint(const Camera* cam, const Vector3& world);
    // Screen-space bounds of the rect (axis-aligned around its corners).
    static Rect ScreenRect(const RectTransform* rect, const Camera* cam = nullptr);
};

// The screen's safe area as anchors, for a panel that should avoid notches.
struct SafeArea {
    // Sets anchors of `rt` to the safe area of a full-screen parent, offsets to zero.
    static void Apply(RectTransform* rt);
    static void AnchorsFor(const Rect& safeArea, int screenWidth, int screenHeight, Vector2& anchorMin,
                           Vector2& anchorMax);
};

}  // namespace engine
