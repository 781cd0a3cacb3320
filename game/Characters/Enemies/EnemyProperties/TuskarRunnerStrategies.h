/*
 * Splits one enemy's behaviour into a movement strategy paced by coroutines and a detection
 * strategy that checks for contact on each Update. The range test always answers false, so a hit
 * comes from that contact check and not from a range query. The movement strategy passes
 * shared_ptrs of itself to its coroutines, so a shared_ptr must own it before Initialize is
 * called.
 */
#pragma once

// TuskarRunner's cycle (charge, run to the other end, stun, turn) and its lethal run.
#include <memory>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/Characters/Enemies/IAttackDetectionStrategy.h"
#include "game/Characters/Enemies/IMovementStrategy.h"

namespace Korvane::Characters::Enemies {

class TuskarRunner;

class TuskarRunnerMovementStrategy : public IMovementStrategy,
                                     public std::enable_shared_from_this<TuskarRunnerMovementStrategy> {
public:
    static constexpr float kStunTime = 3.f;
    static constexpr float kTurnPause = 0.1f;
    // A distance along x, used only to choose the direction; arrival is tested against the exact
    // end.
    static constexpr float kEndpointTolerance = 0.1f;
    // Has to match the animator's parameter letter for letter.
    static constexpr const char* kStunTrigger = "isStuning";

    engine::Ref<EnemyBase> enemy;
    engine::Coroutine movementCoroutine;
    float leftPosition = 0.f;
    float rightPosition = 0.f;
    // 1 for right or -1 for left; it multiplies the speed, so no other value fits.
    int currentDirection = 1;
    // Separate from the charging state on TuskarRunner, which the detection strategy reads; a
    // change to the run has to update both.
    bool isCharging = false;
    bool isStunning = false;
    bool stunTriggered = false;
    engine::Ref<TuskarRunner> tuskarRunner;
    // Kept apart from movementCoroutine so that RestartAfter can call StopLoop without stopping
    // itself.
    engine::Coroutine restartCoroutine;

    void Initialize(EnemyBase* owner) override;
    void Update() override {}
    void OnDisable() override;
    bool ShouldMove() override { return isCharging; }
    void Move() override;
    void StopMoving() override;
    void OnAttackStart() override {}
    void OnAttackEnd() override {}

    bool IsCharging() const { return isCharging; }
    bool IsStunning() const { return isStunning; }
    void SetFacingDirection();
    void StopCharging();
    void ForceStopCharging() { StopCharging(); }
    void ResetStates();
    void InterruptAndRestartReadingWithDelay(float delaySeconds);
    void UpdateEndpointPositions();
    void CorrectDirectionIfAtEndpoint();
    void TurnAround();
    int GetCurrentDirection() const { return currentDirection; }

private:
    void StopLoop();
    void StartLoop();
    void MarkStunned();
    static engine::Routine CycleLoop(std::shared_ptr<TuskarRunnerMovementStrategy> self);
    static engine::Routine StunPhase(std::shared_ptr<TuskarRunnerMovementStrategy> self);
    static engine::Routine RestartAfter(std::shared_ptr<TuskarRunnerMovementStrategy> self, float delay);
};

class TuskarRunnerAttackDetectionStrategy : public IAttackDetectionStrategy {
public:
    engine::Ref<EnemyBase> enemy;
    engine::Ref<TuskarRunner> tuskarRunner;
    engine::Ref<engine::Transform> heroTransform;
    // A bit mask, not a layer index.
    int heroLayer = 0;
    bool useHeroLayerMask = false;
    bool hasHitHero = false;

    void Initialize(EnemyBase* owner) override;
    void Update() override { CheckChargingCollision(); }
    void OnDisable() override { hasHitHero = false; }
    bool IsPlayerInAttackRange() override { return false; }
    engine::Vector3 GetAttackTargetPosition() override;
    void ResetAttackState() { hasHitHero = false; }
    void CheckChargingCollision();
    void HitHero();
};

}  // namespace Korvane::Characters::Enemies
