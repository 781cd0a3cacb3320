#pragma once

// Seam until the enemies land: only the static death event other managers listen to.
#include "engine/core/Event.h"

namespace engine {
class GameObject;
}

namespace Korvane::Characters::Enemies {

class EnemyBase {
public:
    // The dead enemy's scene object.
    static inline engine::Event<engine::GameObject*> OnEnemyDeath;
};

}  // namespace Korvane::Characters::Enemies
