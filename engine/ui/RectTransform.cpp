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
    const Vector2 size{parentSize.x * (anchorMax.x - anchorMin.x) + sizeDelta.x,
                       parentSize.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    return Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
}

Vector2 RectTransform::AnchorReference() const {
    RectTransform* p = ParentRect();
    if (!p) return {};
    return AnchorReference(p->GetRect());
}

Vector2 RectTransform::AnchorReference(const Rect& pr) const {
    const Vector2 a{anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x,
                    anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y};
    return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

// Edges relative to the anchors.
Vector2 RectTransform::OffsetMin() const {
    return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vector2 RectTransform::OffsetMax() const {
    return {anchoredPosition.x + sizeDelta.x * (1.f - pivot.x),
            anchoredPosition.y + sizeDelta.y * (1.f - pivot.y)};
}

// Moves one edge pair while keeping the other: size and position change together.
void RectTransform::SetOffsetMin(const Vector2& v) {
    const Vector2 delta = v - OffsetMin();
    sizeDelta -= delta;
    anchoredPosition += Vector2(delta.x * (1.f - pivot.x), delta.y * (1.f - pivot.y));
}

void RectTransform::SetOffsetMax(const Vector2& v) {
    const Vector2 delta = v - OffsetMax();
    sizeDelta += delta;
    anchoredPosition += Vector2(delta.x * pivot.x, delta.y * pivot.y);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parentSize;
    if (RectTransform* p = ParentRect()) parentSize = p->GetRect().Size();
    const int i = axis == Axis::Horizontal ? 0 : 1;
    sizeDelta[i] = size - parentSize[i] * (anchorMax[i] - anchorMin[i]);
}

void RectTransform::StretchToParent() {
    anchorMin = Vector2::Zero();
    anchorMax = Vector2::One();
    anchoredPosition = Vector2::Zero();
    sizeDelta = Vector2::Zero();
}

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

void RectTransform::SyncLocalPositionTo(const Vector2& ref) {
    const Vector3 local = LocalPosition();
    const bool anchoredChanged =
        anchoredPosition.x != lastAnchored_.x || anchoredPosition.y != lastAnchored_.y;
    const bool localChanged = local.x != syncedLocal_.x || local.y != syncedLocal_.y;
    if (synced_ && !anchoredChanged && localChanged) {
        // Someone moved the transform directly: follow it.
        anchoredPosition = Vector2(local.x - ref.x, local.y - ref.y);
    } else if (!synced_ && !anchoredChanged && (local.x != 0.f || local.y != 0.f)) {
        anchoredPosition = Vector2(local.x - ref.x, local.y - ref.y);
    }
    const Vector3 next(ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, local.z);
    SetLocalPosition(next);
    lastAnchored_ = anchoredPosition;
    syncedLocal_ = next;
    synced_ = true;
}

void RectTransform::SyncSubtree() {
    SyncLocalPosition();
    for (Transform* c : Children())
        if (auto* rt = dynamic_cast<RectTransform*>(c)) rt->SyncSubtree();
}

void RectTransform::CopyTransformFrom(const Transform& from) {
    Transform::CopyTransformFrom(from);
    if (auto* rt = dynamic_cast<const RectTransform*>(&from)) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
        anchoredPosition = rt->anchoredPosition;
        sizeDelta = rt->sizeDelta;
        pivot = rt->pivot;
    }
}

// Utility

namespace {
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
        return std::isfinite(p.x) && std::isfinite(p.y);
    }
    // World space: intersect the camera ray with the rect's plane.
    const Vector3 nearP = cam->ScreenToWorldPoint(Vector3(screenPoint.x, screenPoint.y, 1.f));
    const Vector3 farP = cam->ScreenToWorldPoint(Vector3(screenPoint.x, screenPoint.y, 2.f));
    const Vector3 dir = farP - nearP;
    const Vector3 normal = rect->Forward();
    const float denom = Vector3::Dot(dir, normal);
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
    return local.x >= r.XMin() && local.x <= r.XMax() && local.y >= r.YMin() && local.y <= r.YMax();
}

Rect RectTransformUtility::ScreenRect(const RectTransform* rect, const Camera* cam) {
    Vector3 c[4];
    rect->GetWorldCorners(c);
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
    const float w = static_cast<float>(std::max(1, screenWidth));
    const float h = static_cast<float>(std::max(1, screenHeight));
    anchorMin = Vector2(std::clamp(safeArea.XMin() / w, 0.f, 1.f), std::clamp(safeArea.YMin() / h, 0.f, 1.f));
    anchorMax = Vector2(std::clamp(safeArea.XMax() / w, 0.f, 1.f), std::clamp(safeArea.YMax() / h, 0.f, 1.f));
}

void SafeArea::Apply(RectTransform* rt) {
    if (!rt) return;
    AnchorsFor(Screen::SafeArea(), Screen::Width(), Screen::Height(), rt->anchorMin, rt->anchorMax);
    rt->anchoredPosition = Vector2::Zero();
    rt->sizeDelta = Vector2::Zero();
}

}  // namespace engine
