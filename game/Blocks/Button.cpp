/*
 * Turns the first touch by an object with the trigger tag into a press that changes the button's
 * look, retracts its gate and notifies listeners. Awake fills in missing child references, shows
 * the released look and, if asked, picks the closest gate. A latch set by the trigger handler
 * blocks further touches until ResetState clears it. The look has two forms: Linear moves the
 * head's x at once, while Arc hides an overlay and turns a centre transform, over time through a
 * single coroutine whose handle is kept so it can be stopped.
 */
#include "game/Blocks/Button.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Audio/AudioManager.h"
#include "game/Blocks/Gate.h"

namespace Korvane::Blocks {

namespace {
// The shortest signed turn from `from` to `to`, in (-180, 180].
float DeltaAngle(float from, float to) {
    // fmod keeps the sign of its first argument, so d lies within (-360, 360) and one correction
    // is enough. From 350 to 10, d is -340 and becomes 20; from 10 to 350, 340 becomes -20.
    float d = std::fmod(to - from, 360.f);
    if (d <= -180.f) d += 360.f;
    if (d > 180.f) d -= 360.f;
    return d;
}
}  // namespace

void Button::Awake() {
    // References already set win; the lookups by child name are a fallback, so renaming those
    // children breaks buttons that rely on them.
    if (!buttonHead)
        if (engine::Transform* t = transform()->Find("Button")) buttonHead = t;
    if (movementMode == MovementMode::Arc) {
        if (!plateOverlayRenderer)
            if (engine::Transform* t = transform()->Find("Plate/Plate"))
                plateOverlayRenderer = t->gameObject()->GetComponent<engine::SpriteRenderer>();
        if (!center)
            if (engine::Transform* t = transform()->Find("center")) center = t;
        // Has to be read before ApplyReleasedState below, which writes this angle back to the
        // centre.
        if (engine::Transform* c = center.Get()) _centerReleasedZ = c->LocalEulerAngles().z;
    }
    ApplyReleasedState();
    AssignNearestGateIfNull();
}

void Button::AssignNearestGateIfNull() {
    if (!autoAssignNearestGate || targetGate) return;
    const engine::Vector3 here = transform()->Position();
    Gate* best = nullptr;
    float bestDistance = 0.f;
    for (Gate* g : engine::FindObjectsOfType<Gate>(false)) {
        // Squared distances order the gates just as well without a square root: 3 and 4 units
        // compare as 9 and 16. On a tie the gate found first stays.
        const float d = (g->transform()->Position() - here).SqrMagnitude();
        if (!best || d < bestDistance) {
            best = g;
            bestDistance = d;
        }
    }
    if (best) targetGate = best;
}

void Button::OnTriggerEnter(engine::Collider* other) {
    if (_hasBeenActivated || !other || other->gameObject()->tag != triggerTag) return;
    // The latch is set here and not in Press, so a direct call to Press neither checks it nor uses
    // up the player's touch.
    _hasBeenActivated = true;
    Press();
}

void Button::Press() {
    ApplyPressedState();
    // A button without a gate still changes its look and raises OnPressed, but the retract sound
    // is skipped.
    if (Gate* gate = targetGate.Get()) {
        gate->Retract();
        AudioManager* audio = nullptr;
        if (AudioManager::TryGet(audio)) audio->PlaySound(Korvane::Audio::SoundType::GateRetract);
    }
    // Raised last, so listeners find the pressed look applied and the gate already told to
    // retract.
    OnPressed.Invoke();
}

void Button::ResetState() {
    // Clears only the button's own latch and look; the gate is not touched from here.
    _hasBeenActivated = false;
    ApplyReleasedState();
}

void Button::ApplyReleasedState() {
    engine::Transform* head = buttonHead.Get();
    if (!head) return;
    if (movementMode == MovementMode::Linear) {
        engine::Vector3 p = head->LocalPosition();
        p.x = releasedX;
        head->SetLocalPosition(p);
        return;
    }
    // A turn still running would overwrite the released angle on its next frame.
    StopCenterRotation();
    if (engine::SpriteRenderer* r = plateOverlayRenderer.Get()) r->SetEnabled(true);
    SetCenterRotation(_centerReleasedZ);
}

void Button::ApplyPressedState() {
    engine::Transform* head = buttonHead.Get();
    if (!head) return;
    if (movementMode == MovementMode::Linear) {
        engine::Vector3 p = head->LocalPosition();
        p.x = pressedX;
        head->SetLocalPosition(p);
        return;
    }
    if (engine::SpriteRenderer* r = plateOverlayRenderer.Get()) r->SetEnabled(false);
    // Stops an earlier turn so that two coroutines never drive the same transform.
    StopCenterRotation();
    // Zero or negative durations snap to the pressed angle, which also keeps RotateCenter from
    // dividing by zero.
    if (arcTransitionDuration <= 0.f) {
        SetCenterRotation(centerPressedZ);
        return;
    }
    if (!center) return;
    _centerRotationCoroutine = StartCoroutine(RotateCenter());
}

engine::Routine Button::RotateCenter() {
    const float start = center ? center->LocalEulerAngles().z : 0.f;
    // Computed once from the starting angle, so each step interpolates along the same shortest
    // arc.
    const float turn = DeltaAngle(start, centerPressedZ);
    float elapsed = 0.f;
    while (elapsed < arcTransitionDuration) {
        // Time is added before the first wait, so the turn begins in the first step. For 0.25 s, a
        // 90 degree turn and frames of 0.125 s, the steps reach 45 and then 90 degrees.
        elapsed += engine::Time::DeltaTime();
        const float t = std::clamp(elapsed / arcTransitionDuration, 0.f, 1.f);
        SetCenterRotation(start + t * turn);
        // Leaves without waiting one more frame once the time is used up.
        if (elapsed >= arcTransitionDuration) break;
        co_await engine::NextFrame{};
    }
    // Ends on the configured value itself: a turn from 350 to 10 interpolates up to 370, the same
    // orientation, and is then written as 10.
    SetCenterRotation(centerPressedZ);
    // Drops the handle of the finished turn, so a later stop has nothing to act on.
    _centerRotationCoroutine = {};
}

void Button::StopCenterRotation() {
    if (_centerRotationCoroutine.IsRunning()) StopCoroutine(_centerRotationCoroutine);
    _centerRotationCoroutine = {};
}

void Button::SetCenterRotation(float z) {
    engine::Transform* c = center.Get();
    if (!c) return;
    // Reads all three angles first so that x and y keep their values.
    engine::Vector3 e = c->LocalEulerAngles();
    e.z = z;
    c->SetLocalEulerAngles(e);
}

}  // namespace Korvane::Blocks

REGISTER_ENUM(Korvane::Blocks::Button::MovementMode,
              {"Linear", Korvane::Blocks::Button::MovementMode::Linear},
              {"Arc", Korvane::Blocks::Button::MovementMode::Arc});

// The UI's button owns the short name "Button": templates write "Korvane.Blocks.Button".
REGISTER_COMPONENT_QUALIFIED(Korvane::Blocks::Button) {
    t.Field("triggerTag", &Korvane::Blocks::Button::triggerTag);
    t.Field("buttonHead", &Korvane::Blocks::Button::buttonHead);
    t.Field("targetGate", &Korvane::Blocks::Button::targetGate);
    t.Field("autoAssignNearestGate", &Korvane::Blocks::Button::autoAssignNearestGate);
    t.Field("pressedX", &Korvane::Blocks::Button::pressedX);
    t.Field("releasedX", &Korvane::Blocks::Button::releasedX);
    t.Field("movementMode", &Korvane::Blocks::Button::movementMode);
    t.Field("arcTransitionDuration", &Korvane::Blocks::Button::arcTransitionDuration);
    t.Field("plateOverlayRenderer", &Korvane::Blocks::Button::plateOverlayRenderer);
    t.Field("center", &Korvane::Blocks::Button::center);
    // Arc mode registers only its pressed angle, since the released one is read from the centre
    // transform in Awake; Linear mode registers both ends.
    t.Field("centerPressedZ", &Korvane::Blocks::Button::centerPressedZ);
}
