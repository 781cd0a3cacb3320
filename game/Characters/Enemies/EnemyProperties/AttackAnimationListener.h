#pragma once

// Receives the attack clips' events on the object that carries the enemy's animator.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Transform;
}

class AttackAnimationListener : public engine::Component {
public:
    float attackRadius = 0.6f;
    int playerLayer = 0;  // layer mask
    engine::Ref<engine::Transform> attackPoint;

    // Melee hit frame: kills a hero within attackRadius of the attack point.
    void Raise1();
    // Shield push frame.
    void Raise2();

protected:
    void Awake() override;
};
