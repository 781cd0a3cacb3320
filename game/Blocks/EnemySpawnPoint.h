#pragma once

// A place in a vertical-mode segment that takes an enemy of its type from the enemy pool.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/Managers/EnemyType.h"
#include "game/Managers/IResettable.h"

namespace engine {
class GameObject;
}

namespace Korvane::Blocks {

class EnemySpawnPoint : public engine::Component, public Korvane::Managers::IResettable {
public:
    Korvane::Managers::EnemyType enemyType = Korvane::Managers::EnemyType::None;
    float spawnChance = 1.f;
    bool spawnOnEnable = false;
    engine::Ref<engine::GameObject> spawnedEnemy;

    // Gives the enemy back, then tries to spawn a fresh one.
    void ResetState() override;
    void TrySpawn();
    void ReturnSpawnedEnemy();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    uint64_t ownerToken_ = 0;  // the pool's hand-out token of spawnedEnemy
};

}  // namespace Korvane::Blocks
