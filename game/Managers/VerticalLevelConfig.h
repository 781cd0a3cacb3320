#pragma once

// The enemy part of the vertical mode's configuration: only the members the enemy pool uses.
#include <memory>
#include <vector>

namespace engine {
class Template;
}

namespace Korvane::Managers {

enum class EnemyType : int {
    None = 0,
    BatonEnemy = 1,
    BombEnemy = 2,
    FireEnemy = 3,
    ShieldEnemy = 5,
    Boss = 6
};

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
