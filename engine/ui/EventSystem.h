#pragma once

#include <map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/math/Vector2.h"

namespace engine {

struct RaycastResult {
    Ref<GameObject> gameObject;
    Vector2 screenPosition;
    bool IsValid() const { return static_cast<bool>(gameObject); }
};

// One pointer's gesture as the handlers see it. Positions in pixels, origin bottom-left.
class PointerEventData {
public:
    int pointerId = 0;
    int button = 0;  // 0: left / touch
    Vector2 position;
    Vector2 delta;  // since the previous frame
    Vector2 pressPosition;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Ref<GameObject> pointerEnter;     // the object under the pointer that took the enter event
    Ref<GameObject> pointerPress;     // the object that took the down event (or would take the click)
    Ref<GameObject> rawPointerPress;  // the object hit at the down
    Ref<GameObject> pointerDrag;      // the object that takes the drag events
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
    bool used = false;
    void Use() { used = true; }
};

struct IEventSystemHandler {
    virtual ~IEventSystemHandler() = default;
};
struct IPointerDownHandler : virtual IEventSystemHandler {
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler : virtual IEventSystemHandler {
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler : virtual IEventSystemHandler {
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IPointerEnterHandler : virtual IEventSystemHandler {
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler : virtual IEventSystemHandler {
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
// At the down, on the object that would take a drag (a scroll view stops its glide here).
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler {
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler : virtual IEventSystemHandler {
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler : virtual IEventSystemHandler {
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

// Finding and calling handlers on objects and up their hierarchy.
struct ExecuteEvents {
    // Calls `fn` on every active-and-enabled component of `go` implementing I; whether any did.
    template <typename I, typename F>
    static bool Execute(GameObject* go, F&& fn) {
        if (!go || !go->ActiveInHierarchy()) return false;
        bool any = false;
        // Copy: a handler may add or remove components.
        std::vector<Ref<Component>> comps;
        for (auto& c : go->Components()) comps.emplace_back(c.get());
        for (auto& r : comps) {
            Component* c = r.Get();
            if (!c || !c->IsActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<I*>(c)) {
                fn(*h);
                any = true;
            }
        }
        return any;
    }
    // The first object from `go` upwards with an active handler of type I.
    template <typename I>
    static GameObject* GetEventHandler(GameObject* go) {
        for (GameObject* g = go; g; g = g->ParentObject()) {
            if (!g->ActiveInHierarchy()) continue;
            for (auto& c : g->Components())
                if (c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get())) return g;
        }
        return nullptr;
    }
    // Executes on the first handler up the hierarchy; returns that object or null.
    template <typename I, typename F>
    static GameObject* ExecuteHierarchy(GameObject* go, F&& fn) {
        GameObject* h = GetEventHandler<I>(go);
        if (h) Execute<I>(h, fn);
        return h;
    }
};

// Routes pointers to the UI: hit tests raycast targets (top-most first) and delivers down, up,
// click and drag events to the pressed object for the whole gesture. Reads Input every frame.
class EventSystem : public EngineModule {
public:
    EventSystem();
    int Order() const override { return 0; }
    void OnInput() override;
    void OnShutdown() override;

    static EventSystem* Current();

    // Pixels a press must travel before it becomes a drag, at 160 dpi (scaled by the screen's dpi).
    int pixelDragThreshold = 10;
    float DragThresholdPixels() const;

    // True when the pointer (-1: the mouse or any touch) is over a raycast target.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    static bool IsPointerOverUI(int pointerId = -1);

    GameObject* CurrentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* go) { selected_ = go; }

    // The gesture data of a pointer held down now, or null.
    const PointerEventData* PointerData(int pointerId) const;

    // Feeds one pointer event directly (used by the Input pass).
    void ProcessPress(int pointerId, const Vector2& pos);
    void ProcessMove(int pointerId, const Vector2& pos);
    void ProcessRelease(int pointerId, const Vector2& pos, bool canceled);

private:
    void UpdateEnter(PointerEventData& e, GameObject* hit);
    std::map<int, PointerEventData> pointers_;
    std::vector<std::map<int, PointerEventData>::node_type> spareNodes_;  // of released pointers, reused
    // Pointer id -> object under it this frame; a flat list refilled in place (no node per
    // pointer and frame).
    std::vector<std::pair<int, Ref<GameObject>>> over_;
    std::vector<int> seen_;  // the touches of this frame
    Ref<GameObject>* Over(int pointerId);
    Ref<GameObject> selected_;
};

}  // namespace engine
