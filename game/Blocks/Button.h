/*
 * Declares a trigger-driven component that keeps a one-way activation flag, Ref handles to its
 * gate and moving parts, and an argument-free event for listeners. It also implements IResettable,
 * so a reset can reach it through that interface.
 */
#pragma once

// A floor button the hero touches to open a gate; it works once until it is reset.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/Managers/IResettable.h"

namespace engine {
class Collider;
class SpriteRenderer;
class Transform;
}  // namespace engine

namespace Korvane::Blocks {

class Gate;

class Button : public engine::Component, public Korvane::Managers::IResettable {
public:
    // The values are written out, so Linear stays 0 and Arc stays 1 if the entries are reordered.
    enum class MovementMode { Linear = 0, Arc = 1 };

    std::string triggerTag = "Player";
    engine::Ref<engine::Transform> buttonHead;
    engine::Ref<Gate> targetGate;
    bool autoAssignNearestGate = true;
    float pressedX = -0.01f;
    float releasedX = 0.1f;
    MovementMode movementMode = MovementMode::Linear;
    float arcTransitionDuration = 0.18f;
    engine::Ref<engine::SpriteRenderer> plateOverlayRenderer;
    engine::Ref<engine::Transform> center;
    float centerPressedZ = -90.f;
    // Carries no arguments, so a listener learns that a press happened but not which button it
    // was.
    engine::Event<> OnPressed;

    void ResetState() override;
    void Press();
    void AssignNearestGateIfNull();
    bool HasBeenActivated() const { return _hasBeenActivated; }

protected:
    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    void ApplyReleasedState();
    void ApplyPressedState();
    void StopCenterRotation();
    void SetCenterRotation(float z);
    engine::Routine RotateCenter();

    // Starts false; HasBeenActivated exposes it read-only, so outside code cannot set it directly.
    bool _hasBeenActivated = false;
    float _centerReleasedZ = 0.f;
    engine::Coroutine _centerRotationCoroutine;
};

}  // namespace Korvane::Blocks
