/*
 * Declares a shatterable component together with the per-piece snapshot that lets a reset undo the
 * shattering.
 */
#pragma once

// A glass or wood object made of loose pieces: the hero's touch or a bomb shatters it, and a
// reset puts it back together.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "game/Managers/IResettable.h"

namespace engine {
class Collider;
class Rigidbody;
class Transform;
}  // namespace engine

namespace Korvane::Blocks {

class BreakableObject : public engine::Component, public Korvane::Managers::IResettable {
public:
    enum class MaterialType { Glass = 0, Wood = 1 };

    // What a reset needs to rebuild one piece. Poses are local, so the pieces return to the right
    // place even if the whole object has moved since Awake.
    struct FragmentState {
        engine::Ref<engine::Transform> transform;
        engine::Vector3 initialLocalPos;
        engine::Quaternion initialLocalRot;
        engine::Ref<engine::Rigidbody> rb;
        engine::Ref<engine::Collider> col;
        // Stays false for a piece without a collider, where col is null and the value goes unread.
        bool colEnabled = false;
    };

    static constexpr float kBreakForce = 8.f;
    static constexpr float kBreakRandomness = 1.5f;
    static constexpr float kPassThroughSeconds = 0.5f;
    // Keep this longer than kPassThroughSeconds, or the object goes inactive before its pieces
    // turn solid.
    static constexpr float kDeactivateSeconds = 2.f;

    MaterialType materialType = MaterialType::Glass;
    bool isBroken = false;
    std::vector<FragmentState> m_FragmentStates;
    engine::Ref<engine::Collider> m_MainCollider;

    // Does not test isBroken; only the trigger handler does, so a second direct call pushes the
    // pieces again and starts new timers.
    void Break(engine::Vector3 hitDirection);
    void PlayBreakSound();
    void ResetState() override;

protected:
    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    engine::Routine DelayEnableCollision(engine::Ref<engine::Collider> col, float delay);
    engine::Routine WaitAndDestroy(float delay);
};

}  // namespace Korvane::Blocks
