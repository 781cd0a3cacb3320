#pragma once

// The enemy part of the vertical mode's configuration: only the members the enemy pool uses.
#include <memory>
#include <vector>

#include "game/Managers/EnemyType.h"

namespace engine {
class Template;
}

namespace Korvane::Managers {

struct EnemyConfig {
    EnemyType type = EnemyType::None;
    std::shared_ptr<engine::Template> enemyPrefab;
    int initialPoolSize = 5;
    int maxPoolSize = 20;
};

struct VerticalLevelConfig {
    std::vector<EnemyConfig> enemyConfigs;
};

}  // namespace Korvane::Managers
