/*
 * Splits the boss's behaviour into two objects that share no state directly and meet only through
 * the Gorlax they both reference. Detection keeps a sighting and a phase, both cleared on reset.
 * Movement keeps the bounds, the direction and one coroutine, whose flags Move and the routine
 * both read and write.
 */
#pragma once

// Gorlax's patrol between its two bounds and its line-of-sight check during the charge.
#include <memory>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "game/Characters/Enemies/IAttackDetectionStrategy.h"
#include "game/Characters/Enemies/IMovementStrategy.h"

namespace engine {
class Transform;
}

namespace Korvane::Characters::Enemies {

class Gorlax;

class GorlaxAttackDetectionStrategy : public IAttackDetectionStrategy {
public:
    // Execute is the one phase that acts when set, by starting the tentacle attack; the others are
    // just recorded.
    enum class AttackPhase { None = 0, Prepare = 1, Charge = 2, Execute = 3 };

    engine::Ref<EnemyBase> enemy;
    engine::Ref<Gorlax> gorlax;
    engine::Ref<engine::Transform> heroTransform;
    // Overwritten by each completed check, so it reflects the latest ray and not whether the hero
    // was ever seen.
    bool isPlayerDetected = false;
    float detectRange = 8.f;
    int heroLayer = 0;
    bool useHeroLayerMask = false;
    AttackPhase currentPhase = AttackPhase::None;

    void Initialize(EnemyBase* owner) override;
    void Update() override;
    void OnDisable() override { ResetAttackState(); }
    bool IsPlayerInAttackRange() override;
    engine::Vector3 GetAttackTargetPosition() override;

    void SetAttackPhase(AttackPhase phase);
    void ResetAttackState() {
        currentPhase = AttackPhase::None;
        isPlayerDetected = false;
    }
    void InterruptAttack() { ResetAttackState(); }
    // One ray from 0.5 above the boss toward the hero, up to detectRange.
    void CheckHeroInRange();
};

// Must be owned by a shared_ptr before Initialize is called, because that starts the patrol
// through shared_from_this, which throws on an unowned object.
class GorlaxMovementStrategy : public IMovementStrategy,
                               public std::enable_shared_from_this<GorlaxMovementStrategy> {
public:
    engine::Ref<EnemyBase> enemy;
    engine::Ref<Gorlax> gorlax;
    engine::Coroutine movementCoroutine;
    float leftPosition = 0.f;
    float rightPosition = 0.f;
    // 1 walks toward rightPosition and -1 toward leftPosition. It also multiplies the speed, so no
    // other value should be stored.
    int currentDirection = 1;
    bool isMoving = false;
    // Tells the patrol routine to drop its current wait and begin again.
    bool attackInterrupted = false;

    void Initialize(EnemyBase* owner) override;
    void Update() override {}
    void OnDisable() override;
    bool ShouldMove() override { return isMoving; }
    void Move() override;
    void StopMoving() override;
    void OnAttackStart() override {}
    void OnAttackEnd() override { ContinueMovementAfterAttack(); }

    // Direction reversed, patrol restarted.
    void ContinueMovementAfterAttack();
    // Direction kept, patrol restarted.
    void InterruptAndResetToMovement();
    bool ReachedTarget() const;

private:
    void Face();
    void RestartLoop();
    static engine::Routine PatrolRoutine(std::shared_ptr<GorlaxMovementStrategy> self);
};

}  // namespace Korvane::Characters::Enemies
