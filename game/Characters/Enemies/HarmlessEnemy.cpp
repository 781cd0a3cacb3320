/*
 * Sets up an enemy that patrols without ever looking for a target, by pairing patrol movement with
 * the no-attack detection strategy; other behaviour comes from its base.
 */
#include "game/Characters/Enemies/HarmlessEnemy.h"

#include "engine/core/TypeRegistry.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"

namespace Korvane::Characters::Enemies {

void HarmlessEnemy::InitializeStrategies() {
    UseStrategies<NoAttackDetectionStrategy, PatrolMovementStrategy>();
}

}  // namespace Korvane::Characters::Enemies

REGISTER_COMPONENT(Korvane::Characters::Enemies::HarmlessEnemy) {
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
}
