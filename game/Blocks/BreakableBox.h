#pragma once

// A wooden crate of loose pieces (the rescue girl's cage): the hero flying into it, or Break from
// outside, scatters the pieces and removes the crate 2 s later. Not reset: once broken it is gone.
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace Korvane::Blocks {

class BreakableBox : public engine::Component {
public:
    static constexpr float kBreakForce = 8.f;
    static constexpr float kBreakRandomness = 1.5f;
    static constexpr float kPassThroughSeconds = 0.5f;
    static constexpr float kDestroySeconds = 2.f;

    bool isBroken = false;
    engine::Vector3 lastHitDirection{1.f, 0.f, 0.f};
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Collider> collider1;

    // Scatters the pieces along the direction; every call does so again.
    void Break(engine::Vector3 hitDirection);
    bool IsBroken() const { return isBroken; }

protected:
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    engine::Routine MakeSolidLater(engine::Ref<engine::Collider> piece);
};

}  // namespace Korvane::Blocks
