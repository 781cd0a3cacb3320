#pragma once

// A boss's blade: a trigger that kills the hero it touches while its collider is enabled (once
// per arming), and a slash drawing that shows exactly while it is armed.
#include "engine/core/Component.h"

namespace engine {
class Collider;
class Renderer;
}  // namespace engine

namespace Korvane::Weapons {

class BladeStrike : public engine::Component {
public:
    engine::Ref<engine::Collider> bladeCollider;
    engine::Ref<engine::Renderer> slashRenderer;
    bool hasHitPlayer = false;

    bool IsArmed() const;

protected:
    void Awake() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;

private:
    void Strike(engine::Collider* other);
    bool wasArmed = false;
};

}  // namespace Korvane::Weapons
