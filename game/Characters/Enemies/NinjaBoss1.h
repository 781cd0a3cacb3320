#pragma once

// The sword boss: three hit points, a short patrol, and a charge followed by a blade strike when
// the hero enters its attack zone. A strike that does not kill it throws the hero back and
// starts a charge of its own.
#include <memory>

#include "engine/core/Object.h"
#include "game/Characters/Enemies/EnemyBase.h"

namespace engine {
class Collider;
}
namespace Korvane::Ui::Boss {
class BossUIManager;
}

namespace Korvane::Characters::Enemies {

class NinjaBoss1AttackDetectionStrategy;
class NinjaBoss1MovementStrategy;

class NinjaBoss1 : public EnemyBase {
public:
    static constexpr int MAX_HEALTH = 3;
    static constexpr float kAttackRecheckDelay = 1.f;
    static constexpr const char* kHitState = "Hit Behind";

    float chargeTime = 1.5f;
    float attackInterruptDelay = 0.8f;
    float hitTriggeredAttackDelay = 0.05f;
    float attackTotalDuration = 1.f;
    float attackActiveDuration = 0.7f;
    engine::Ref<engine::Collider> attackHitCollider;
    engine::Ref<Korvane::Ui::Boss::BossUIManager> bossUIManager;
    int currentHealth = MAX_HEALTH;
    bool isProcessingHit = false;
    float lastHitTime = 0.f;
    bool isCharging = false;
    std::shared_ptr<NinjaBoss1MovementStrategy> ninjaMovementStrategy;
    std::shared_ptr<NinjaBoss1AttackDetectionStrategy> ninjaAttackStrategy;

    void StartAttackPrepare();
    void StartChargingAttack();
    void ExecuteContinuousAttack();
    void CompleteAttack();
    void StopCharging();
    void CancelAttackPrepare();
    void InterruptAndRestartWithDelay();
    bool IsChargingOrAttacking() const { return isCharging || isAttacking; }
    void EnableAttackHitCollider(bool enabled);
    void EnsureAttackColliderDisabled() { EnableAttackHitCollider(false); }
    void PlayHit() override;
    void ResetState() override;

protected:
    void Start() override;
    void InitializeStrategies() override;
    void HandleAttackLogic() override {}
    void StartAttack() override {}
    void EnableRagdoll() override;
    void OnPlayerAttackEnemyHandler(engine::GameObject* enemyObj) override;

private:
    void InitializeBossUI();
    void StopAllAndHalt();
    engine::Routine ChargeRoutine();
    engine::Routine StrikeRoutine();
    engine::Routine DelayedAttackCheck();
    engine::Routine DelayedRestartMovementAndDetection();
    engine::Routine HitTriggeredCharge();
    engine::Routine ClearProcessingHit();
};

}  // namespace Korvane::Characters::Enemies
