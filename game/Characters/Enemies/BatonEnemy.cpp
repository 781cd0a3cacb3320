/*
 * Pairs collision detection with patrol movement and leaves attacking, damage and death to
 * EnemyBase.
 */
#include "game/Characters/Enemies/BatonEnemy.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Framework/GameDebug.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Characters::Enemies {

void BatonEnemy::InitializeStrategies() {
    // Detection is made and initialised first, then movement. Both replace the earlier pair, so a
    // raw pointer from GetAttackDetectionStrategy must not be kept across a reset.
    UseStrategies<CollisionAttackDetectionStrategy, PatrolMovementStrategy>();
}

void BatonEnemy::ResetEnemyState() {
    GameDebug::Log("[BatonEnemy] 重置警棍兵状态: " + gameObject()->name, gameObject());
    ResetState();
    InitializeStrategies();
    GameDebug::Log("[BatonEnemy] 警棍兵状态重置完成: " + gameObject()->name, gameObject());
}

}  // namespace Korvane::Characters::Enemies

REGISTER_COMPONENT(Korvane::Characters::Enemies::BatonEnemy) {
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
}
