/*
 * Borrows an enemy from the shared pool and gives it back when the point is disabled or reset.
 * Each loan comes with a token, which is handed over again on return so the pool can tell whether
 * this point's loan is still the current one.
 */
#include "game/Blocks/EnemySpawnPoint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/EnemyPoolManager.h"

using Korvane::Managers::EnemyPoolManager;
using Korvane::Managers::EnemyType;
using Q_GameFramework::GameDebug;

namespace Korvane::Blocks {

void EnemySpawnPoint::OnEnable() {
    if (spawnOnEnable) TrySpawn();
}

void EnemySpawnPoint::OnDisable() {
    ReturnSpawnedEnemy();
}

// The return comes first because TrySpawn refuses while the old enemy is active. The chance is
// rolled anew, so a reset may leave the point empty.
void EnemySpawnPoint::ResetState() {
    ReturnSpawnedEnemy();
    TrySpawn();
}

void EnemySpawnPoint::TrySpawn() {
    // An enemy that is destroyed or inactive does not block a new spawn.
    if (engine::GameObject* e = spawnedEnemy.Get(); e && e->ActiveInHierarchy()) return;
    if (enemyType == EnemyType::None) return;
    // With spawnChance 0.3 a roll of 0.5 spawns nothing and a roll of 0.2 goes on; at 1 no roll is
    // high enough to stop it.
    if (engine::Random::Range(0.f, 1.f) > spawnChance) return;
    EnemyPoolManager* pool = nullptr;
    if (!EnemyPoolManager::TryGet(pool)) {
        GameDebug::LogError("[EnemySpawnPoint] EnemyPoolManager 实例为空！", gameObject());
        return;
    }
    // The pool receives the address of ownerToken_, so handle and token are set by the same call
    // and must stay a pair.
    spawnedEnemy = pool->GetEnemy(enemyType, transform()->Position(), transform()->Rotation(), &ownerToken_);
    if (!spawnedEnemy)
        GameDebug::LogWarning(std::string("[EnemySpawnPoint] 无法从池中获取敌人: ") +
                                  Korvane::Managers::EnemyTypeName(enemyType) +
                                  "，请检查EnemyPoolManager配置是否包含该类型。",
                              gameObject());
}

void EnemySpawnPoint::ReturnSpawnedEnemy() {
    // Only an enemy still out under this point's hand-out goes back: the pool may have given it
    // to another point since.
    EnemyPoolManager* pool = nullptr;
    if (engine::GameObject* e = spawnedEnemy.Get(); e && EnemyPoolManager::TryGet(pool))
        pool->ReturnEnemy(e, ownerToken_);
    // Cleared even when no pool is found, so a stale handle and token cannot be used for a later
    // return.
    spawnedEnemy.Reset();
    ownerToken_ = 0;
}

}  // namespace Korvane::Blocks

REGISTER_COMPONENT(Korvane::Blocks::EnemySpawnPoint) {
    t.Field("enemyType", &Korvane::Blocks::EnemySpawnPoint::enemyType);
    t.Field("spawnChance", &Korvane::Blocks::EnemySpawnPoint::spawnChance);
    t.Field("spawnOnEnable", &Korvane::Blocks::EnemySpawnPoint::spawnOnEnable);
}
