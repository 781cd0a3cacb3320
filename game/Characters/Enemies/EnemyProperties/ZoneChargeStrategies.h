#pragma once

// The strategies of a boss that charges when the hero enters its attack zone: an idle-and-walk
// patrol and the zone's detection. `Boss` offers StartAttackPrepare() and IsChargingOrAttacking();
// each boss names its pair (BrundarStrategies.h) and instantiates them in its .cpp with
// ZoneChargeStrategiesImpl.h.
#include <memory>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "game/Characters/Enemies/IAttackDetectionStrategy.h"
#include "game/Characters/Enemies/IMovementStrategy.h"

namespace Korvane::Characters::Enemies {

template <class Boss>
class ZoneChargeAttackDetection : public IAttackDetectionStrategy {
public:
    engine::Ref<EnemyBase> enemy;
    engine::Ref<Boss> boss;
    bool playerInAttackZone = false;
    bool isAttackInProgress = false;

    void Initialize(EnemyBase* owner) override;
    void Update() override {}
    void OnDisable() override { playerInAttackZone = isAttackInProgress = false; }
    bool IsPlayerInAttackRange() override { return playerInAttackZone; }
    engine::Vector3 GetAttackTargetPosition() override;

    // Every enter and stay contact of the hero; the first one after being outside asks for an attack.
    void SetPlayerInAttackZone(bool inZone);
    void ForceCheckAttackCondition();
    void OnAttackCompleted() { isAttackInProgress = false; }
    bool IsAttackInProgress() const { return isAttackInProgress; }
};

// Stands 2 s, walks to startX +/- moveRange, stands 1.5 s, turns, and so on.
template <class Boss>
class ZoneChargeMovement : public IMovementStrategy,
                           public std::enable_shared_from_this<ZoneChargeMovement<Boss>> {
public:
    static constexpr float kIdleTime = 2.f;
    static constexpr float kPauseTime = 1.5f;

    engine::Ref<EnemyBase> enemy;
    engine::Ref<Boss> boss;
    int moveDir = 1;
    float startX = 0.f;
    bool isMoving = false;
    engine::Coroutine moveCoroutine;

    void Initialize(EnemyBase* owner) override;
    void Update() override {}
    void OnDisable() override { StopLoop(); }
    bool ShouldMove() override { return isMoving; }
    void Move() override;
    void StopMoving() override;
    void OnAttackStart() override;
    void OnAttackEnd() override { ContinueMovementAfterAttack(); }

    void ContinueMovementAfterAttack();
    bool ReachedTarget(float targetX, int dir) const;

private:
    void StopLoop();
    void StartLoop();
    static engine::Routine PatrolLoop(std::shared_ptr<ZoneChargeMovement> self);
};

}  // namespace Korvane::Characters::Enemies
