/*
 * Works out UI rectangles from anchors, pivot and size delta against the parent's rect, and keeps
 * the base transform's local position in step with the anchored position. Sizes are computed on
 * demand by walking up the parents and don't depend on local positions; the sync functions then
 * turn anchors into local positions. The utilities at the end convert between screen and local
 * points, treating world units as screen pixels on overlay canvases, and SafeArea expresses the
 * usable part of the screen as anchors.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace engine {

RectTransform* RectTransform::ParentRect() const {
    Transform* p = Parent();
    if (!p) return nullptr;
    // The cast is repeated only when the parent's id changes. A cached null is a valid answer too:
    // the parent is a plain transform.
    if (p->GetInstanceID() != parentId_) {
        parentId_ = p->GetInstanceID();
        parentRect_ = dynamic_cast<RectTransform*>(p);
    }
    return parentRect_;
}

Rect RectTransform::GetRect() const {
    Vector2 parentSize;
    if (RectTransform* p = ParentRect()) parentSize = p->GetRect().Size();
    return GetRectIn(parentSize);
}

Rect RectTransform::GetRectIn(const Vector2& parentSize) const {
    const Vector2 size{parentSize.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                       parentSize.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    return Rect(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
}

Vector2 RectTransform::AnchorReference() const {
    RectTransform* p = ParentRect();
    if (!p) return {};
    return AnchorReference(p->GetRect());
}

// The point in the parent's space from which the anchored position is measured, placed between the
// anchors by the pivot. With a parent from -400 to 400, anchors at 0 and 0.5 and pivot 0.5, it is
// at a quarter of the width, x = -200.
Vector2 RectTransform::AnchorReference(const Rect& pr) const {
    const Vector2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
                    anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
    return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

// Edges relative to the anchors.
Vector2 RectTransform::OffsetMin() const {
    // The parent's share of the size cancels out, leaving only the size delta. An anchored
    // position of 10, a size delta of 100 and pivot 0.5 give -40 here and 60 for OffsetMax.
    return {anchoredPosition_.x - sizeDelta_.x * pivot_.x, anchoredPosition_.y - sizeDelta_.y * pivot_.y};
}

Vector2 RectTransform::OffsetMax() const {
    return {anchoredPosition_.x + sizeDelta_.x * (1.f - pivot_.x),
            anchoredPosition_.y + sizeDelta_.y * (1.f - pivot_.y)};
}

// Moves one edge pair while keeping the other: size and position change together.
void RectTransform::SetOffsetMin(const Vector2& v) {
    // The difference is taken before either setter runs, since OffsetMin reads both values they
    // change. Going from -40 to -20 in the example above shrinks the size delta to 80 and moves
    // the position to 20, so the max offset stays at 60.
    const Vector2 delta = v - OffsetMin();
    SetSizeDelta(sizeDelta_ - delta);
    SetAnchoredPosition(anchoredPosition_ + Vector2(delta.x * (1.f - pivot_.x), delta.y * (1.f - pivot_.y)));
}

void RectTransform::SetOffsetMax(const Vector2& v) {
    const Vector2 delta = v - OffsetMax();
    SetSizeDelta(sizeDelta_ + delta);
    // The min edge stays put because the position moves by the pivot's share of the growth:
    // raising the max offset from 60 to 80 at pivot 0.5 gives size delta 120 and position 20, with
    // the min still -40.
    SetAnchoredPosition(anchoredPosition_ + Vector2(delta.x * pivot_.x, delta.y * pivot_.y));
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parentSize;
    if (RectTransform* p = ParentRect()) parentSize = p->GetRect().Size();
    const int i = axis == Axis::Horizontal ? 0 : 1;
    Vector2 d = sizeDelta_;
    // Solves GetRectIn for the size delta on one axis and leaves the other alone. A size of 300 in
    // an 800 wide parent with anchors 0 and 1 needs -500.
    d[i] = size - parentSize[i] * (anchorMax_[i] - anchorMin_[i]);
    SetSizeDelta(d);
}

void RectTransform::StretchToParent() {
    SetAnchorMin(Vector2::Zero());
    SetAnchorMax(Vector2::One());
    SetAnchoredPosition(Vector2::Zero());
    SetSizeDelta(Vector2::Zero());
}

// Corners go bottom-left, top-left, top-right, bottom-right; `out` must have room for four.
void RectTransform::GetLocalCorners(Vector3 out[4]) const {
    const Rect r = GetRect();
    out[0] = Vector3(r.x, r.y, 0.f);
    out[1] = Vector3(r.x, r.y + r.height, 0.f);
    out[2] = Vector3(r.x + r.width, r.y + r.height, 0.f);
    out[3] = Vector3(r.x + r.width, r.y, 0.f);
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    GetLocalCorners(out);
    const Matrix4x4 m = LocalToWorldMatrix();
    for (int i = 0; i < 4; ++i) out[i] = m.MultiplyPoint3x4(out[i]);
}

void RectTransform::SyncLocalPosition() {
    SyncLocalPositionTo(AnchorReference());
}

void RectTransform::SyncLocalPosition(const Rect& parentRect) {
    SyncLocalPositionTo(AnchorReference(parentRect));
}

// Settles which of the two positions was changed since the last sync. A changed anchored position
// wins; otherwise a changed local x or y is taken over into the anchored one. If only `ref` moved,
// say from 100 to 200 with an anchored x of 30, the local x goes from 130 to 230 and the anchored
// position stays.
void RectTransform::SyncLocalPositionTo(const Vector2& ref) {
    const Vector3 local = LocalPosition();
    const bool anchoredChanged =
        anchoredPosition_.x != lastAnchored_.x || anchoredPosition_.y != lastAnchored_.y;
    const bool localChanged = local.x != syncedLocal_.x || local.y != syncedLocal_.y;
    if (synced_ && !anchoredChanged && localChanged) {
        // Someone moved the transform directly: follow it.
        SetAnchoredPosition(Vector2(local.x - ref.x, local.y - ref.y));
    } else if (!synced_ && !anchoredChanged && (local.x != 0.f || local.y != 0.f)) {
        // On the first sync a non-zero local position counts as placed by hand, while zero counts
        // as not set. With `ref` at 100, a local x of 130 becomes an anchored x of 30.
        SetAnchoredPosition(Vector2(local.x - ref.x, local.y - ref.y));
    }
    // Anchors work in x and y only, so z is carried over.
    const Vector3 next(ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, local.z);
    SetLocalPosition(next);
    // Recorded last, so that the values written here don't look like outside changes on the next
    // sync.
    lastAnchored_ = anchoredPosition_;
    syncedLocal_ = next;
    synced_ = true;
}

// The walk stops at a child that is not a RectTransform, so rects below such a child are not
// reached.
void RectTransform::SyncSubtree() {
    SyncLocalPosition();
    for (Transform* c : Children())
        if (auto* rt = dynamic_cast<RectTransform*>(c)) rt->SyncSubtree();
}

void RectTransform::CopyTransformFrom(const Transform& from) {
    Transform::CopyTransformFrom(from);
    // A plain Transform has no anchors to give, so this rect keeps its own.
    if (auto* rt = dynamic_cast<const RectTransform*>(&from)) {
        anchorMin_ = rt->anchorMin_;
        anchorMax_ = rt->anchorMax_;
        anchoredPosition_ = rt->anchoredPosition_;
        sizeDelta_ = rt->sizeDelta_;
        pivot_ = rt->pivot_;
        MarkChanged();
    }
}

// Utility

namespace {
// A nested canvas takes the mode of its root. A rect without a game object or canvas counts as
// overlay, so its world x and y are read as screen pixels.
bool IsOverlay(const RectTransform* rt) {
    if (!rt || !rt->gameObject()) return true;
    Canvas* c = rt->GetComponentInParent<Canvas>(true);
    if (c) c = c->RootCanvas();
    return !c || c->renderMode == RenderMode::ScreenSpaceOverlay;
}
}  // namespace

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, const Vector3& world) {
    if (!cam) return Vector2(world.x, world.y);
    const Vector3 s = cam->WorldToScreenPoint(world);
    return Vector2(s.x, s.y);
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect,
                                                              const Vector2& screenPoint, const Camera* cam,
                                                              Vector2& localPoint) {
    if (!rect) return false;
    if (IsOverlay(rect) || !cam) {
        const Vector3 p =
            rect->InverseTransformPoint(Vector3(screenPoint.x, screenPoint.y, rect->Position().z));
        localPoint = Vector2(p.x, p.y);
        // A transform that can't be inverted, such as one scaled to zero, may give infinities or
        // NaN, which are reported as a miss. `localPoint` has been written by then, so callers
        // must check the result first.
        return std::isfinite(p.x) && std::isfinite(p.y);
    }
    // World space: intersect the camera ray with the rect's plane.
    const Vector3 nearP = cam->ScreenToWorldPoint(Vector3(screenPoint.x, screenPoint.y, 1.f));
    // Two depths on the same pixel are enough to give the ray's direction; their values don't
    // affect where it meets the plane.
    const Vector3 farP = cam->ScreenToWorldPoint(Vector3(screenPoint.x, screenPoint.y, 2.f));
    const Vector3 dir = farP - nearP;
    const Vector3 normal = rect->Forward();
    const float denom = Vector3::Dot(dir, normal);
    // A ray parallel to the plane has no single hit point.
    if (std::fabs(denom) < 1e-8f) return false;
    const float t = Vector3::Dot(rect->Position() - nearP, normal) / denom;
    const Vector3 hit = nearP + dir * t;
    const Vector3 p = rect->InverseTransformPoint(hit);
    localPoint = Vector2(p.x, p.y);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screenPoint,
                                                        const Camera* cam) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    const Rect r = rect->GetRect();
    // The test is made in local space, so a rotated or scaled rect is tested by its real shape.
    // Edges are included: a point on a border shared by two rects is in both.
    return local.x >= r.XMin() && local.x <= r.XMax() && local.y >= r.YMin() && local.y <= r.YMax();
}

Rect RectTransformUtility::ScreenRect(const RectTransform* rect, const Camera* cam) {
    Vector3 c[4];
    rect->GetWorldCorners(c);
    // Starting from inverted extremes lets the first corner set both. The result is the upright
    // box around the corners, larger than the rect itself when that is rotated.
    Vector2 mn(1e30f, 1e30f), mx(-1e30f, -1e30f);
    for (auto& w : c) {
        const Vector2 s = IsOverlay(rect) ? Vector2(w.x, w.y) : WorldToScreenPoint(cam, w);
        mn = Vector2::Min(mn, s);
        mx = Vector2::Max(mx, s);
    }
    return Rect::MinMaxRect(mn, mx);
}

void SafeArea::AnchorsFor(const Rect& safeArea, int screenWidth, int screenHeight, Vector2& anchorMin,
                          Vector2& anchorMax) {
    // At least 1, so a screen without a size doesn't divide by zero. A safe area from 120 to 2280
    // on a 2400 wide screen gives anchors 0.05 and 0.95.
    const float w = static_cast<float>(std::max(1, screenWidth));
    const float h = static_cast<float>(std::max(1, screenHeight));
    anchorMin = Vector2(std::clamp(safeArea.XMin() / w, 0.f, 1.f), std::clamp(safeArea.YMin() / h, 0.f, 1.f));
    anchorMax = Vector2(std::clamp(safeArea.XMax() / w, 0.f, 1.f), std::clamp(safeArea.YMax() / h, 0.f, 1.f));
}

// The anchors are fractions of the screen, so they fit only if the parent's rect covers all of it.
// The values are read once: call this again after the screen or its safe area changes.
void SafeArea::Apply(RectTransform* rt) {
    if (!rt) return;
    Vector2 mn, mx;
    AnchorsFor(Screen::SafeArea(), Screen::Width(), Screen::Height(), mn, mx);
    rt->SetAnchorMin(mn);
    rt->SetAnchorMax(mx);
    rt->SetAnchoredPosition(Vector2::Zero());
    rt->SetSizeDelta(Vector2::Zero());
}

}  // namespace engine
