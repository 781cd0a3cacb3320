#pragma once

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One pointer of the current frame. Positions in pixels, origin bottom-left, y up.
struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;   // since the previous frame
    float deltaTime = 0.0f;  // seconds since the position last changed
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode {
    None,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

// Pointer and key state of the frame. The window layer (or a test, or an automatic player)
// feeds events at any time; they take effect at the next Advance, which InputModule runs once
// per frame. Pointer 0 is the mouse (left button). Main thread only.
class Input {
public:
    static int TouchCount();
    // The index-th active touch this frame (in order of first contact); a default Touch if out of range.
    static Touch GetTouch(int index);
    // Touch by finger id, or nullptr.
    static const Touch* FindTouch(int fingerId);

    // Only button 0 (pointer 0) exists; other buttons read false.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Last known position of pointer 0, z = 0.
    static Vector3 MousePosition();

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);

    // Feeding.
    static void PointerDown(int id, Vector2 position);
    // For pointer 0 a move without a press only moves the mouse position.
    static void PointerMove(int id, Vector2 position);
    static void PointerUp(int id, Vector2 position);
    static void PointerCancel(int id);
    static void KeyDown(KeyCode key);
    static void KeyUp(KeyCode key);

    // Applies the queued events: one frame's state change, `deltaSeconds` after the previous one.
    static void Advance(float deltaSeconds);
    // Forgets every touch, key and queued event.
    static void Reset();

    // Two presses of one pointer closer than this (seconds, pixels) count as a multi-tap.
    static constexpr float kMultiTapSeconds = 0.3f;
    static constexpr float kMultiTapPixels = 30.0f;
};

// Advances Input at the start of every frame.
class InputModule : public EngineModule {
public:
    ~InputModule() override;
    int Order() const override { return -100; }
    void OnInput() override;
};

}  // namespace engine
