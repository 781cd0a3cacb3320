/*
 * Turns each frame's touches into gestures and sends their events to the UI objects they hit.
 * OnInput rebuilds the UI, then hands each touch to ProcessPress, ProcessMove or ProcessRelease
 * according to its phase. These three share one record per finger id in pointers_: a press fills
 * it, moves update it, and the release sends the closing events and sets its map node aside for
 * reuse. What lies under each pointer goes separately into over_, which the IsPointerOver queries
 * read.
 */
#include "engine/ui/EventSystem.h"

#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/UISystem.h"

namespace engine {

EventSystem::EventSystem() {
    if (Engine* e = Engine::Current()) {
        e->GetModule<InputModule>();
        e->GetModule<UISystem>();
    }
}

EventSystem* EventSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->FindModule<EventSystem>() : nullptr;
}

// With the default threshold of 10, a 320 dpi screen gives 20 pixels. A dpi of zero or less counts
// as unknown and leaves the threshold unscaled.
float EventSystem::DragThresholdPixels() const {
    const float dpi = Screen::Dpi();
    return static_cast<float>(pixelDragThreshold) * (dpi > 0.f ? dpi / 160.f : 1.f);
}

// OnInput also records touches that hit nothing, so an entry's presence proves nothing: the
// reference itself is tested.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    if (pointerId >= 0) {
        for (auto& [id, g] : over_)
            if (id == pointerId) return static_cast<bool>(g);
        return false;
    }
    for (auto& [id, g] : over_)
        if (g) return true;
    return false;
}

bool EventSystem::IsPointerOverUI(int pointerId) {
    EventSystem* s = Current();
    return s && s->IsPointerOverGameObject(pointerId);
}

// The address holds while other pointers come and go, since map nodes do not move, but the release
// resets the record and takes it out of the map.
const PointerEventData* EventSystem::PointerData(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second;
}

void EventSystem::OnShutdown() {
    pointers_.clear();
    spareNodes_.clear();
    over_.clear();
}

// Points into a vector, so use the result before over_ grows or is cleared.
Ref<GameObject>* EventSystem::Over(int pointerId) {
    for (auto& [id, g] : over_)
        if (id == pointerId) return &g;
    return nullptr;
}

void EventSystem::OnInput() {
    UISystem* ui = UISystem::Current();
    if (!ui) return;
    ui->Rebuild();
    // Emptied before the handlers run: during the loop a query sees only touches already handled
    // this frame, because each one is recorded after its own events.
    over_.clear();
    const int n = Input::TouchCount();
    seen_.clear();
    for (int i = 0; i < n; ++i) {
        const Touch t = Input::GetTouch(i);
        seen_.push_back(t.fingerId);
        switch (t.phase) {
            case TouchPhase::Began:
                ProcessPress(t.fingerId, t.position);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                // A touch first seen in mid-gesture gets its press now, so that ProcessMove finds
                // a record.
                if (!pointers_.count(t.fingerId)) ProcessPress(t.fingerId, t.position);
                ProcessMove(t.fingerId, t.position);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                // Likewise for a touch first seen at its end: a tap that fits in one frame still
                // gives down, up and click.
                if (!pointers_.count(t.fingerId)) ProcessPress(t.fingerId, t.position);
                ProcessRelease(t.fingerId, t.position, t.phase == TouchPhase::Canceled);
                break;
        }
        GameObject* under = ui->Raycast(t.position);
        if (Ref<GameObject>* o = Over(t.fingerId))
            *o = under;
        else
            over_.emplace_back(t.fingerId, under);
    }
    // A gesture whose pointer vanished without an end is canceled.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        bool present = false;
        for (int id : seen_) present = present || id == it->first;
        if (present) {
            ++it;
            continue;
        }
        // Both are copied because ProcessRelease takes the position by reference and resets the
        // record that holds it.
        const int id = it->first;
        const Vector2 pos = it->second.position;
        ++it;
        ProcessRelease(id, pos, true);
        // The release removed the node and ran handlers, so the walk resumes by key: after 2 is
        // released from {0, 2, 5} it goes on at 5.
        it = pointers_.lower_bound(id + 1);
    }
    // The mouse hovers without a press.
    if (!Over(0)) {
        const Vector3 m = Input::MousePosition();
        if (GameObject* g = ui->Raycast(Vector2(m.x, m.y))) over_.emplace_back(0, g);
    }
}

// Compares the nearest enter handlers up the hierarchy, not the raw hits, so moving between two
// children of one handler sends nothing. The exit goes out while pointerEnter still names the old
// object; a null hit sends only the exit.
void EventSystem::UpdateEnter(PointerEventData& e, GameObject* hit) {
    GameObject* old = e.pointerEnter.Get();
    GameObject* now = ExecuteEvents::GetEventHandler<IPointerEnterHandler>(hit);
    if (old == now) return;
    if (old)
        ExecuteEvents::Execute<IPointerExitHandler>(old, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    e.pointerEnter = now;
    if (now)
        ExecuteEvents::Execute<IPointerEnterHandler>(now,
                                                     [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
}

void EventSystem::ProcessPress(int pointerId, const Vector2& pos) {
    UISystem* ui = UISystem::Current();
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end() && !spareNodes_.empty()) {
        auto node = std::move(spareNodes_.back());
        spareNodes_.pop_back();
        // A node's key can be changed while it is outside the map; inserting it again allocates
        // nothing.
        node.key() = pointerId;
        it = pointers_.insert(std::move(node)).position;
    } else if (it == pointers_.end()) {
        it = pointers_.try_emplace(pointerId).first;
    }
    PointerEventData& e = it->second;
    e = PointerEventData{};
    e.pointerId = pointerId;
    e.position = pos;
    e.pressPosition = pos;
    e.eligibleForClick = true;
    GameObject* hit = ui ? ui->Raycast(pos) : nullptr;
    e.pointerCurrentRaycast = RaycastResult{hit, pos};
    e.pointerPressRaycast = e.pointerCurrentRaycast;
    UpdateEnter(e, hit);
    GameObject* press = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        hit, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    // With no down handler, the nearest click handler becomes the press target, so it gets the up
    // and the click without a down.
    if (!press) press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    e.pointerPress = press;
    e.rawPointerPress = hit;
    e.clickCount = 1;
    // Looked up apart from the press: a button inside a scroll view can hold the press while the
    // scroll view takes the drag.
    GameObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(hit);
    e.pointerDrag = drag;
    if (drag)
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
    // A press that hits nothing leaves the selection as it was.
    if (hit) selected_ = press ? press : hit;
}

void EventSystem::ProcessMove(int pointerId, const Vector2& pos) {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return;
    PointerEventData& e = it->second;
    UISystem* ui = UISystem::Current();
    // Must come before position is overwritten, since it measures from the last one.
    e.delta = pos - e.position;
    e.position = pos;
    GameObject* hit = ui ? ui->Raycast(pos) : nullptr;
    e.pointerCurrentRaycast = RaycastResult{hit, pos};
    UpdateEnter(e, hit);
    GameObject* drag = e.pointerDrag.Get();
    if (drag && !e.dragging) {
        const float th = DragThresholdPixels();
        // Compares squares to avoid a root: at a threshold of 10, a move of (6, 8) gives 100 >=
        // 100 and starts the drag.
        if ((pos - e.pressPosition).SqrMagnitude() >= th * th) {
            ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
            e.dragging = true;
            // The drag takes the gesture: the press is released and no click follows.
            if (GameObject* press = e.pointerPress.Get(); press && press != drag)
                ExecuteEvents::Execute<IPointerUpHandler>(press,
                                                          [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
            // Cleared so that the release sends no second up. An object that is both press and
            // drag target keeps the press and gets its up at the end.
            if (e.pointerPress.Get() != drag) e.pointerPress = nullptr;
            e.eligibleForClick = false;
        }
    }
    if (e.dragging && e.pointerDrag && (e.delta.x != 0.f || e.delta.y != 0.f))
        ExecuteEvents::Execute<IDragHandler>(e.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(e); });
}

void EventSystem::ProcessRelease(int pointerId, const Vector2& pos, bool canceled) {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return;
    PointerEventData& e = it->second;
    // Plays the final position as a move first, so a last jump can still start or continue a drag
    // and thereby rule out the click.
    if (!canceled) ProcessMove(pointerId, pos);
    UISystem* ui = UISystem::Current();
    GameObject* hit = canceled ? nullptr : (ui ? ui->Raycast(pos) : nullptr);
    e.pointerCurrentRaycast = RaycastResult{hit, pos};
    if (GameObject* press = e.pointerPress.Get()) {
        ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        // The click needs the object under the release to lead to the same handler that holds the
        // press; sliding off a button before lifting gives only the up.
        GameObject* click = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
        if (!canceled && e.eligibleForClick && click == press)
            ExecuteEvents::Execute<IPointerClickHandler>(
                press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
    if (e.dragging && e.pointerDrag)
        ExecuteEvents::Execute<IEndDragHandler>(e.pointerDrag.Get(),
                                                [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    e.dragging = false;
    e.eligibleForClick = false;
    UpdateEnter(e, nullptr);
    // The node is kept for the next press (a tap then allocates nothing).
    if (auto node = pointers_.extract(pointerId)) {
        // The idle node keeps no references to the gesture's objects.
        node.mapped() = PointerEventData{};
        spareNodes_.push_back(std::move(node));
    }
}

}  // namespace engine
