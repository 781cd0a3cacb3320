/*
 * Scrolls content by writing its anchored position from three sources: a drag, the per-frame
 * spring and inertia in LateUpdate, and the normalized setters. Bounds measures content and view
 * in the view's local space, and CalculateOffset turns those rectangles into the correction that
 * closes a gap at an edge. OnBeginDrag stores the start positions that OnDrag works from, and
 * LateUpdate derives the velocity that carries on after OnEndDrag. Moves end in NotifyIfMoved,
 * which remembers what listeners last heard.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Damps a pull past the edge so that it levels off towards viewSize, keeping its sign. In a view
// of 100, a pull of 100 becomes about 35.5.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0.f) return 0.f;
    return (1.f - 1.f / (std::fabs(overStretching) * 0.55f / viewSize + 1.f)) * viewSize *
           (overStretching < 0.f ? -1.f : 1.f);
}

// A critically damped spring whose velocity the caller carries from frame to frame. `e`
// approximates exp(-x), so a long frame does not make the step blow up.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Passing the target ends the motion there: on the way from 0 to 10, a result of 10.2 becomes
    // 10 with zero velocity.
    if ((target - current > 0.f) == (out > target)) {
        out = target;
        velocity = dt > 0.f ? (out - target) / dt : 0.f;
    }
    return out;
}
}  // namespace

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

void ScrollRect::Awake() {
    gameObject()->UseTransform<RectTransform>();
}

void ScrollRect::OnEnable() {
    if (content) prevPosition_ = content->AnchoredPosition();
}

// Without this reset, a drag or coasting cut off by disabling would resume when the object is
// enabled again.
void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity = Vector2::Zero();
}

bool ScrollRect::Bounds(Rect& cb, Rect& vb) const {
    RectTransform* view = ViewRect();
    RectTransform* c = content.Get();
    if (!view || !c) return false;
    // The corners read below come from the local position, which may still lag behind the anchored
    // one.
    c->SyncLocalPosition();
    vb = view->GetRect();
    Vector3 wc[4];
    c->GetWorldCorners(wc);
    Vector2 mn(1e30f, 1e30f), mx(-1e30f, -1e30f);
    for (auto& w : wc) {
        const Vector3 l = view->InverseTransformPoint(w);
        mn = Vector2::Min(mn, Vector2(l.x, l.y));
        mx = Vector2::Max(mx, Vector2(l.x, l.y));
    }
    // Content smaller than the view is treated as view-sized, placed by its pivot.
    Vector2 size = mx - mn, center = (mn + mx) * 0.5f;
    for (int a = 0; a < 2; ++a) {
        const float excess = vb.Size()[a] - size[a];
        // Content 100 tall with pivot y 1 in a view of 300 has an excess of 200: the center drops
        // by 100 and the top edge stays put.
        if (excess > 0.f) {
            center[a] -= excess * (c->Pivot()[a] - 0.5f);
            size[a] = vb.Size()[a];
        }
    }
    cb = Rect(center - size * 0.5f, size);
    return true;
}

// Returns what must be added after a planned move of `delta` to close a gap at an edge. A view
// spanning 0..100 with content at 10..210 gives -10.
Vector2 ScrollRect::CalculateOffset(const Vector2& delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Rect cb, vb;
    if (!Bounds(cb, vb)) return offset;
    const bool axes[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        if (!axes[a]) continue;
        const float mn = cb.Min()[a] + delta[a], mx = cb.Max()[a] + delta[a];
        if (mn > vb.Min()[a] + 0.001f)
            offset[a] = vb.Min()[a] - mn;
        else if (mx < vb.Max()[a] - 0.001f)
            offset[a] = vb.Max()[a] - mx;
    }
    return offset;
}

void ScrollRect::SetContentPosition(const Vector2& p) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vector2 next = c->AnchoredPosition();
    if (horizontal) next.x = p.x;
    if (vertical) next.y = p.y;
    if (next.x == c->AnchoredPosition().x && next.y == c->AnchoredPosition().y) return;
    c->SetAnchoredPosition(next);
    c->SyncLocalPosition();
    NotifyIfMoved(true);
}

void ScrollRect::NotifyIfMoved(bool moved) {
    RectTransform* c = content.Get();
    if (!c) return;
    Rect cb, vb;
    if (!Bounds(cb, vb)) return;
    if (c->AnchoredPosition().x == notifiedPosition_.x && c->AnchoredPosition().y == notifiedPosition_.y &&
        cb == notifiedContent_ && vb == notifiedView_)
        return;
    // The first look only takes the baseline, unless the content was moved by this scroll view.
    const bool baselineOnly = !moved && notifiedPosition_.x > 1e29f;
    // Stored before the event is raised, so a listener that moves the content again is compared
    // with the new state.
    notifiedPosition_ = c->AnchoredPosition();
    notifiedContent_ = cb;
    notifiedView_ = vb;
    if (!baselineOnly) onValueChanged.Invoke(NormalizedPosition());
}

Vector2 ScrollRect::NormalizedPosition() const {
    Rect cb, vb;
    if (!Bounds(cb, vb)) return {};
    Vector2 out;
    for (int a = 0; a < 2; ++a) {
        // Bounds widens small content to the view, so the range is then about zero and the
        // division is avoided. With a range of 200 and content starting 200 below the view's
        // bottom, the result is 1, the top end.
        const float range = cb.Size()[a] - vb.Size()[a];
        if (range <= 0.f)
            out[a] = vb.Min()[a] > cb.Min()[a] ? 1.f : 0.f;
        else
            out[a] = (vb.Min()[a] - cb.Min()[a]) / range;
    }
    return out;
}

void ScrollRect::SetNormalizedPositionAxis(float v, int axis) {
    RectTransform* c = content.Get();
    Rect cb, vb;
    if (!c || !Bounds(cb, vb)) return;
    const float range = cb.Size()[axis] - vb.Size()[axis];
    // The inverse of NormalizedPosition: 0.5 with a range of 200 puts the content's minimum 100
    // below the view's. `v` is not clamped.
    const float wantedMin = vb.Min()[axis] - v * range;
    const float delta = wantedMin - cb.Min()[axis];
    if (std::fabs(delta) < 1e-4f) return;
    Vector2 p = c->AnchoredPosition();
    p[axis] += delta;
    c->SetAnchoredPosition(p);
    c->SyncLocalPosition();
    velocity[axis] = 0.f;
    NotifyIfMoved(true);
}

void ScrollRect::SetNormalizedPosition(const Vector2& p) {
    // The axes move one after the other, so listeners can hear two events, the first still with
    // the old y.
    SetNormalizedPositionAxis(p.x, 0);
    SetNormalizedPositionAxis(p.y, 1);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    velocity = Vector2::Zero();
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* view = ViewRect();
    // A second pointer cannot take over a drag in progress.
    if (!content || !view || dragging_) return;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(view, e.position, nullptr,
                                                                  pointerStartLocal_))
        return;
    contentStartPosition_ = content->AnchoredPosition();
    dragging_ = true;
    dragPointer_ = e.pointerId;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* view = ViewRect();
    if (!dragging_ || e.pointerId != dragPointer_ || !content || !view) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(view, e.position, nullptr, local)) return;
    // Measured from the drag's start rather than the last event, so rounding and edge corrections
    // do not pile up.
    Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
    // Bounds sees the content where it is now, so the wanted position is passed as a difference
    // from the current one.
    const Vector2 offset = CalculateOffset(position - content->AnchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        Rect cb, vb;
        Bounds(cb, vb);
        // The position already sits at the edge here. Subtracting the damped offset, whose sign is
        // opposite to the pull, lets the content go part of the way past it.
        if (offset.x != 0.f) position.x -= RubberDelta(offset.x, vb.width);
        if (offset.y != 0.f) position.y -= RubberDelta(offset.y, vb.height);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.pointerId == dragPointer_) dragging_ = false;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    const float dt = Time::UnscaledDeltaTime();
    const Vector2 offset = CalculateOffset(Vector2::Zero());
    if (!dragging_ && (offset != Vector2::Zero() || velocity != Vector2::Zero()) && dt > 0.f) {
        Vector2 position = c->AnchoredPosition();
        for (int a = 0; a < 2; ++a) {
            // Beyond an edge the spring replaces inertia on that axis and starts from the current
            // velocity, so a fling runs smoothly into the spring-back.
            if (movementType == MovementType::Elastic && offset[a] != 0.f) {
                float speed = velocity[a];
                position[a] = SmoothDamp(c->AnchoredPosition()[a], c->AnchoredPosition()[a] + offset[a],
                                         speed, elasticity, dt);
                if (std::fabs(speed) < 1.f) speed = 0.f;
                velocity[a] = speed;
            } else if (inertia) {
                // The power makes the decay independent of frame rate: at 0.135, a speed of 1000
                // is 135 after one second.
                velocity[a] *= std::pow(decelerationRate, dt);
                if (std::fabs(velocity[a]) < 1.f) velocity[a] = 0.f;
                position[a] += velocity[a] * dt;
            } else {
                velocity[a] = 0.f;
            }
        }
        if (movementType == MovementType::Clamped)
            position += CalculateOffset(position - c->AnchoredPosition());
        SetContentPosition(position);
    }
    if (dragging_ && inertia && dt > 0.f) {
        const Vector2 v = (c->AnchoredPosition() - prevPosition_) / dt;
        // Blends in the measured speed instead of copying it, so one uneven frame does not decide
        // the fling. A frame of 0.02 s gives it a weight of 0.2.
        velocity = Vector2::Lerp(velocity, v, dt * 10.f);
    }
    // Kept up to date outside drags too; otherwise the first dragged frame would count earlier
    // movement as speed.
    prevPosition_ = c->AnchoredPosition();
    NotifyIfMoved(false);
}

}  // namespace engine
