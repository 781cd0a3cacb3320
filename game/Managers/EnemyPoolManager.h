#pragma once

// Queues of inactive enemy instances per type for the endless vertical mode.
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Managers/VerticalLevelConfig.h"

namespace Korvane::Managers {

class EnemyPoolManager : public Korvane::Framework::MonoSingleton<EnemyPoolManager> {
public:
    std::map<EnemyType, std::deque<engine::Ref<engine::GameObject>>> m_Pools;
    // Inactive instances per type beyond the initial pool, made with it and taken by the misses
    // of a drained pool, so that misses instantiate nothing: at least this many, or as many as
    // the most enemies of the type alive at once needs (Initialize's `mostAlive`), within the
    // type's maxPoolSize.
    static constexpr int kSparesPerType = 3;
    std::map<EnemyType, std::vector<engine::Ref<engine::GameObject>>> m_Spares;
    struct ActiveEnemy {
        engine::Ref<engine::GameObject> enemy;
        EnemyType type = EnemyType::None;
        uint64_t ownerToken = 0;  // unique per hand-out
    };
    std::vector<ActiveEnemy> m_ActiveEnemies;
    engine::Ref<engine::Transform> m_PoolContainer;
    std::shared_ptr<VerticalLevelConfig> m_Config;
    std::map<EnemyType, EnemyConfig> m_ConfigCache;

    void Initialize(std::shared_ptr<VerticalLevelConfig> config,
                    const std::map<EnemyType, int>& mostAlive = {});
    // `ownerToken`, when given, receives the hand-out's token.
    engine::GameObject* GetEnemy(EnemyType type, const engine::Vector3& position,
                                 const engine::Quaternion& rotation, uint64_t* ownerToken = nullptr);
    void ReturnEnemy(engine::GameObject* enemy) { TryReturnEnemy(enemy); }
    // Returns the enemy only while it is still out under the hand-out of that token.
    bool ReturnEnemy(engine::GameObject* enemy, uint64_t ownerToken);
    bool TryReturnEnemy(engine::GameObject* enemy);
    void ReturnAllEnemies();
    void NotifyAllEnemiesHeroRevived();
    void ClearPool();

protected:
    void OnSingletonInit() override;

private:
    void CreateInstance(EnemyType type, const EnemyConfig& config);
    uint64_t nextOwnerToken_ = 0;
};

}  // namespace Korvane::Managers
