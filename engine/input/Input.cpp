/*
 * Turns pointer and key events, queued as they arrive, into a snapshot of touches, mouse and keys
 * that changes only in Advance and Reset. The feeding calls just append to one pending list;
 * Advance ages the last frame's touches, then replays the list in order, and the getters read the
 * result from a single static State. Mouse buttons are not stored: they are derived from the phase
 * of touch 0. Nothing here takes a lock, so feeding, advancing and reading belong on one thread.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "engine/core/Time.h"

namespace engine {

namespace {

enum class EventType { Down, Move, Up, Cancel, KeyDown, KeyUp };

struct PendingEvent {
    EventType type;
    int id;
    Vector2 position;
};

struct ActiveTouch {
    Touch touch;
    double lastChange = 0.0;
};

// The far-past end time makes a pointer's first press a single tap: at now = 5 the gap is about
// 1e9 seconds, well over the limit.
struct TapHistory {
    double endTime = -1e9;
    Vector2 position;
    int tapCount = 0;
};

struct State {
    std::vector<ActiveTouch> touches;
    std::vector<PendingEvent> pending;
    std::unordered_map<int, TapHistory> taps;
    std::array<bool, static_cast<size_t>(KeyCode::Count)> held{}, down{}, up{};
    Vector2 mouse;
    double now = 0.0;
    // Scratch of Advance, kept for its capacity.
    std::vector<PendingEvent> events;
    std::vector<int> lockedPointers, lockedKeys;
};

State& S() {
    static State s;
    return s;
}

ActiveTouch* Find(int id) {
    for (auto& t : S().touches)
        if (t.touch.fingerId == id) return &t;
    return nullptr;
}

bool IsOver(TouchPhase p) {
    return p == TouchPhase::Ended || p == TouchPhase::Canceled;
}

// Codes outside the enum, Count included, fall to slot 0, the slot of None, which Advance skips
// and the getters refuse; a bad code thus reads as not held.
size_t KeyIndex(KeyCode k) {
    const auto i = static_cast<size_t>(k);
    return i < static_cast<size_t>(KeyCode::Count) ? i : 0;
}

const Touch* MouseTouch() {
    const ActiveTouch* t = Find(0);
    return t ? &t->touch : nullptr;
}

}  // namespace

int Input::TouchCount() {
    return static_cast<int>(S().touches.size());
}

Touch Input::GetTouch(int index) {
    if (index < 0 || index >= TouchCount()) return Touch{};
    return S().touches[static_cast<size_t>(index)].touch;
}

// The result points into the touch list, so it holds only until the next Advance or Reset.
const Touch* Input::FindTouch(int fingerId) {
    const ActiveTouch* t = Find(fingerId);
    return t ? &t->touch : nullptr;
}

bool Input::GetMouseButton(int button) {
    const Touch* t = button == 0 ? MouseTouch() : nullptr;
    return t && !IsOver(t->phase);
}

bool Input::GetMouseButtonDown(int button) {
    const Touch* t = button == 0 ? MouseTouch() : nullptr;
    return t && t->phase == TouchPhase::Began;
}

bool Input::GetMouseButtonUp(int button) {
    const Touch* t = button == 0 ? MouseTouch() : nullptr;
    return t && IsOver(t->phase);
}

Vector3 Input::MousePosition() {
    return Vector3{S().mouse.x, S().mouse.y, 0.0f};
}

bool Input::GetKey(KeyCode key) {
    return key != KeyCode::None && S().held[KeyIndex(key)];
}
bool Input::GetKeyDown(KeyCode key) {
    return key != KeyCode::None && S().down[KeyIndex(key)];
}
bool Input::GetKeyUp(KeyCode key) {
    return key != KeyCode::None && S().up[KeyIndex(key)];
}

void Input::PointerDown(int id, Vector2 position) {
    S().pending.push_back({EventType::Down, id, position});
}
void Input::PointerMove(int id, Vector2 position) {
    S().pending.push_back({EventType::Move, id, position});
}
void Input::PointerUp(int id, Vector2 position) {
    S().pending.push_back({EventType::Up, id, position});
}
void Input::PointerCancel(int id) {
    S().pending.push_back({EventType::Cancel, id, {}});
}
void Input::KeyDown(KeyCode key) {
    S().pending.push_back({EventType::KeyDown, static_cast<int>(key), {}});
}
void Input::KeyUp(KeyCode key) {
    S().pending.push_back({EventType::KeyUp, static_cast<int>(key), {}});
}

// Down, Up, Down of one pointer queued together take three calls: the first shows Began, the
// second Ended, the third Began again with a new touch.
void Input::Advance(float deltaSeconds) {
    State& s = S();
    s.now += deltaSeconds;
    s.down.fill(false);
    s.up.fill(false);

    // Touches that ended last frame have been seen and go before the replay; otherwise a postponed
    // Down would find its old touch and be dropped as already pressed.
    std::erase_if(s.touches, [](const ActiveTouch& t) { return IsOver(t.touch.phase); });
    for (auto& t : s.touches) {
        t.touch.phase = TouchPhase::Stationary;
        t.touch.deltaPosition = Vector2{};
    }

    // A pointer or key that began or ended this frame keeps its later events for the next
    // frame, so every phase is seen for at least one frame.
    std::vector<PendingEvent>& events = s.events;
    events.clear();
    // After the swap the pending list is empty and can take postponed events during the walk. They
    // land ahead of anything fed later, so each pointer's and key's order is kept.
    events.swap(s.pending);
    s.lockedPointers.clear();
    s.lockedKeys.clear();
    for (const PendingEvent& e : events) {
        const bool isKey = e.type == EventType::KeyDown || e.type == EventType::KeyUp;
        // Two lists, because a key code and a pointer id can be the same number.
        auto& locked = isKey ? s.lockedKeys : s.lockedPointers;
        if (std::find(locked.begin(), locked.end(), e.id) != locked.end()) {
            s.pending.push_back(e);
            continue;
        }
        if (isKey) {
            const size_t k = KeyIndex(static_cast<KeyCode>(e.id));
            if (k == 0) continue;
            const bool press = e.type == EventType::KeyDown;
            // A repeated press or a release without a press changes nothing and locks nothing.
            if (s.held[k] == press) continue;
            s.held[k] = press;
            (press ? s.down : s.up)[k] = true;
            locked.push_back(e.id);
            continue;
        }
        // Cancel is queued with a default position, which must not move the mouse.
        if (e.id == 0 && e.type != EventType::Cancel) s.mouse = e.position;
        ActiveTouch* t = Find(e.id);
        switch (e.type) {
            case EventType::Down: {
                if (t) break;  // already pressed
                ActiveTouch n;
                n.touch.fingerId = e.id;
                n.touch.position = e.position;
                n.touch.deltaTime = deltaSeconds;
                n.lastChange = s.now;
                TapHistory& h = s.taps[e.id];
                // With a release at 2.0 s and x = 100, a press at 2.25 s and x = 110 is 0.25 s and
                // 10 pixels away: within both limits, so the count goes up by one.
                const bool multi = s.now - h.endTime <= kMultiTapSeconds &&
                                   (e.position - h.position).Magnitude() <= kMultiTapPixels;
                n.touch.tapCount = multi ? h.tapCount + 1 : 1;
                s.touches.push_back(n);
                locked.push_back(e.id);
                break;
            }
            case EventType::Move:
            case EventType::Up: {
                if (!t) break;
                const Vector2 d = e.position - t->touch.position;
                if (d.x != 0.0f || d.y != 0.0f) {
                    // Several moves in one frame add up: (10,10) to (13,10) to (13,14) gives a
                    // delta of (3,4).
                    t->touch.deltaPosition = t->touch.deltaPosition + d;
                    t->touch.position = e.position;
                    t->touch.deltaTime = static_cast<float>(s.now - t->lastChange);
                    t->lastChange = s.now;
                    t->touch.phase = TouchPhase::Moved;
                }
                if (e.type == EventType::Up) {
                    t->touch.phase = TouchPhase::Ended;
                    s.taps[e.id] = TapHistory{s.now, t->touch.position, t->touch.tapCount};
                    locked.push_back(e.id);
                }
                break;
            }
            case EventType::Cancel:
                if (!t) break;
                t->touch.phase = TouchPhase::Canceled;
                s.taps.erase(e.id);
                locked.push_back(e.id);
                break;
            default:
                break;
        }
    }
}

void Input::Reset() {
    S() = State{};
}

// The State is static and outlives the engine, so held keys and queued events would otherwise
// carry over to the next one.
InputModule::~InputModule() {
    Input::Reset();
}

void InputModule::OnInput() {
    Input::Advance(Time::UnscaledDeltaTime());
}

}  // namespace engine
