#pragma once

// The patrol and the standing-still movements of the ordinary enemies, and the flying enemy's dive.
#include <memory>

#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"
#include "game/Characters/Enemies/IMovementStrategy.h"

namespace Korvane::Characters::Enemies {

// Idles 3 s, walks to startX +/- moveRange, idles 2 s + 3 s at each end, and turns.
// One physics step of a patrol between startX - range and startX + range: turns at a bound, sets
// the body's sideways speed and faces the way it walks (a quarter turn about y).
void PatrolStep(EnemyBase* e, float startX, int& moveDir);
// Stands the enemy still: not moving, and a dynamic body without velocity.
void HaltEnemy(EnemyBase* e);

class PatrolMovementStrategy : public IMovementStrategy,
                               public std::enable_shared_from_this<PatrolMovementStrategy> {
public:
    engine::Ref<EnemyBase> enemy;
    int moveDir = 1;
    float startX = 0.f;
    bool isMoving = false;
    bool isIdling = false;
    engine::Coroutine moveCoroutine;
    // The new idle state, raised on every change through the idle-state setter.
    engine::Event<bool> OnIdleStateChanged;

    bool IsIdling() const { return isIdling; }

    void Initialize(EnemyBase* owner) override;
    void Update() override {}
    void OnDisable() override;
    bool ShouldMove() override { return isMoving; }
    void Move() override;
    void StopMoving() override;
    void OnAttackStart() override;
    void OnAttackEnd() override;

    bool ReachedTarget(float targetX, int dir) const;
    void SetIdleState(bool idle);

private:
    void StopLoop();
    void StartLoop();
    static engine::Routine PatrolRoutine(std::shared_ptr<PatrolMovementStrategy> self);
};

class StaticMovementStrategy : public IMovementStrategy {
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

class FlyEnemy;

// One straight dive at a point, on until a contact stops it.
class FlyEnemyMovementStrategy : public IMovementStrategy {
public:
    engine::Ref<EnemyBase> enemy;
    engine::Ref<FlyEnemy> flyEnemy;
    bool isFlying = false;
    engine::Vector3 targetPosition;
    engine::Vector3 flyDirection;
    float flySpeed = 5.f;

    void Initialize(EnemyBase* owner) override;
    void Update() override {}
    void OnDisable() override { isFlying = false; }
    bool ShouldMove() override { return isFlying; }
    void Move() override;
    void StopMoving() override;
    void OnAttackStart() override {}
    void OnAttackEnd() override {}

    void StartFlyingToTarget(engine::Vector3 target);
    void SetFlySpeed(float speed) { flySpeed = speed; }
    bool IsFlying() const { return isFlying; }
    engine::Vector3 GetTargetPosition() const { return targetPosition; }
};

}  // namespace Korvane::Characters::Enemies
