#pragma once

// Base of every enemy. Only the members the game flow calls so far.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {
class GameObject;
}

namespace Korvane::Characters::Enemies {

class EnemyBase : public engine::Component {
public:
    // The dead enemy's scene object.
    static inline engine::Event<engine::GameObject*> OnEnemyDeath;

    virtual void NotifyHeroRevived() {}
};

}  // namespace Korvane::Characters::Enemies
