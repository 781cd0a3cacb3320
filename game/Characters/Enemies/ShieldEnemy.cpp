/*
 * Sets up an enemy that stands still and uses rebound detection, and registers it as a component
 * with no fields beyond those of its base.
 */
#include "game/Characters/Enemies/ShieldEnemy.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Framework/GameDebug.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Characters::Enemies {

void ShieldEnemy::InitializeStrategies() {
    UseStrategies<ReboundAttackDetectionStrategy, StaticMovementStrategy>();
}

void ShieldEnemy::ResetEnemyState() {
    GameDebug::Log("[ShieldEnemy] 重置盾牌兵状态: " + gameObject()->name, gameObject());
    ResetState();
    // Runs after ResetState so that the enemy ends up with newly built strategies, whatever pair
    // the base reset left behind.
    InitializeStrategies();
    GameDebug::Log("[ShieldEnemy] 盾牌兵状态重置完成: " + gameObject()->name, gameObject());
}

}  // namespace Korvane::Characters::Enemies

REGISTER_COMPONENT(Korvane::Characters::Enemies::ShieldEnemy) {
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
}
