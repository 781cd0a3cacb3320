#pragma once

// A burning trigger that kills the hero on contact.
#include "engine/core/Component.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace Korvane::Blocks {

class Flame : public engine::Component {
protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    // Every enabled flame stops the first particle system under a struck enemy (kept as it is).
    void OnPlayerAttackEnemy(engine::GameObject* enemy);
};

}  // namespace Korvane::Blocks
