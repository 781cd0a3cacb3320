/*
 * Fills both strategy interfaces for an enemy that takes no initiative through them: the range
 * test and ShouldMove answer false, and the movement hooks are empty.
 */
#pragma once

// Voltane stands still and never asks for an attack itself: it strikes only after being hit.
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/Characters/Enemies/IAttackDetectionStrategy.h"
#include "game/Characters/Enemies/IMovementStrategy.h"

namespace Korvane::Characters::Enemies {

class Voltane;

// Update is empty, so nothing is polled here; callers can still ask for a target position.
class VoltaneAttackDetectionStrategy : public IAttackDetectionStrategy {
public:
    engine::Ref<Voltane> voltane;
    engine::Ref<engine::Transform> heroTransform;

    void Initialize(EnemyBase* owner) override;
    void Update() override {}
    void OnDisable() override {}
    bool IsPlayerInAttackRange() override { return false; }
    engine::Vector3 GetAttackTargetPosition() override;
};

// Keeps no reference to its owner, since no hook acts on it. StopMoving therefore does not cancel
// a velocity the body already has.
class VoltaneMovementStrategy : public IMovementStrategy {
public:
    void Initialize(EnemyBase*) override {}
    void Update() override {}
    void OnDisable() override {}
    bool ShouldMove() override { return false; }
    void Move() override {}
    void StopMoving() override {}
    void OnAttackStart() override {}
    void OnAttackEnd() override {}
};

}  // namespace Korvane::Characters::Enemies
