#pragma once

// The shock-wave boss: three hit points, a slow patrol with long pauses, and a charge followed
// by a lethal shock wave when the hero enters its attack zone. A strike that does not kill it
// cancels the attack and repels the hero.
#include <memory>

#include "engine/core/Object.h"
#include "game/Characters/Enemies/EnemyBase.h"

namespace Korvane::Weapons {
class ShockWave;
}
namespace Korvane::Ui::Boss {
class BossUIManager;
}

namespace Korvane::Characters::Enemies {

class BrundarAttackDetectionStrategy;
class BrundarMovementStrategy;

class Brundar : public EnemyBase {
public:
    static constexpr int MAX_HEALTH = 3;
    static constexpr float kAttackRecheckDelay = 1.f;
    static constexpr const char* kHitState = "Hit Behind";

    float chargeTime = 2.f;
    float attackInterruptDelay = 1.f;
    engine::Ref<Korvane::Weapons::ShockWave> shockWave;
    engine::Ref<Korvane::Ui::Boss::BossUIManager> bossUIManager;
    int currentHealth = MAX_HEALTH;
    bool isProcessingHit = false;
    float lastHitTime = 0.f;
    bool isCharging = false;
    std::shared_ptr<BrundarMovementStrategy> brundarMovementStrategy;
    std::shared_ptr<BrundarAttackDetectionStrategy> brundarAttackStrategy;

    void StartAttackPrepare();
    void StartChargingAttack();
    void ExecuteShockWaveAttack();
    void CompleteAttack();
    void StopCharging();
    void CancelAttackPrepare();
    void InterruptAndRestartWithDelay();
    bool IsChargingOrAttacking() const { return isCharging || isAttacking; }
    void PlayHit() override;
    void ResetState() override;

protected:
    void Start() override;
    void InitializeStrategies() override;
    void HandleAttackLogic() override {}
    void StartAttack() override {}
    void OnPlayerAttackEnemyHandler(engine::GameObject* enemyObj) override;

private:
    engine::Routine ChargeRoutine();
    engine::Routine CompleteAttackAfterDelay();
    engine::Routine DelayedAttackCheck();
    engine::Routine DelayedRestartMovementAndDetection();
    engine::Routine ClearProcessingHit();
};

}  // namespace Korvane::Characters::Enemies
