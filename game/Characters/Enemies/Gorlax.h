/*
 * Holds the boss's tuning values and the flags through which its coroutines, hit handling and
 * range check coordinate. The flags nest: isInThreePhaseAttack spans a whole attack, isCharging
 * its middle phase, and the inherited isAttacking its last one.
 */
#pragma once

// The tentacle boss: three hit points, a patrol between two bounds and, at each bound, a
// three-phase tentacle attack (prepare, charge with a line-of-sight check, execute). A strike
// that does not kill it repels the hero, interrupts everything and makes it counter-attack.
#include <memory>

#include "engine/core/Object.h"
#include "game/Characters/Enemies/EnemyBase.h"

namespace Korvane::Weapons {
class TentacleManager;
}
namespace Korvane::Ui::Boss {
class BossUIManager;
}

namespace Korvane::Characters::Enemies {

class GorlaxAttackDetectionStrategy;
class GorlaxMovementStrategy;

class Gorlax : public EnemyBase {
public:
    static constexpr int MAX_HEALTH = 3;
    static constexpr float kPrepareTime = 0.5f;
    static constexpr float kNoTentacleExecuteTime = 0.8f;
    static constexpr float kCounterAttackDelay = 0.5f;
    static constexpr float kResumeDelay = 0.5f;
    static constexpr const char* ANIM_PARAM_IS_HOLDING = "isHolding";
    static constexpr const char* ANIM_PARAM_ATTACK_PHASE = "attackPhase";
    static constexpr const char* kHitState = "Hit Behind";

    // Used both for the wait in the attack sequence and for the UI's charge bar, so the two run
    // equally long.
    float chargeTime = 2.f;
    // Handed to the attack strategy when strategies are initialized; a later change here is not
    // passed on by itself.
    float attackRange = 8.f;
    engine::Ref<Korvane::Weapons::TentacleManager> tentacleManager;
    engine::Ref<Korvane::Ui::Boss::BossUIManager> bossUIManager;
    int currentHealth = MAX_HEALTH;
    // True from an accepted hit until the end of that frame.
    bool isProcessingHit = false;
    // In engine time, compared with the current time to enforce the hit cooldown.
    float lastHitTime = 0.f;
    bool isCharging = false;
    bool hasCompletedCharging = false;
    bool isInThreePhaseAttack = false;
    // True from a survived hit until its counter-attack has finished; it selects how movement
    // resumes afterwards.
    bool isHitTriggeredAttack = false;
    std::shared_ptr<GorlaxMovementStrategy> gorlaxMovementStrategy;
    std::shared_ptr<GorlaxAttackDetectionStrategy> gorlaxAttackStrategy;

    void StartAttackPrepare();
    // Same entry point under a second name, with the same guard against overlapping attacks.
    void StartThreePhaseAttack() { StartAttackPrepare(); }
    void ExecuteTentacleAttack();
    void PlayHit() override;
    void ResetState() override;
    void SetCharging(bool charging);
    bool IsCharging() const { return isCharging; }
    bool HasCompletedCharging() const { return hasCompletedCharging; }
    void StartBossCharging();
    void StopBossCharging();

protected:
    void Start() override;
    void InitializeStrategies() override;
    void HandleAttackLogic() override;
    void OnPlayerAttackEnemyHandler(engine::GameObject* enemyObj) override;

private:
    void InitializeTentacleManager();
    void InitializeBossUI();
    void InterruptAllStates();
    void StartHitTriggeredAttack();
    void OnBossDeath();
    void RepelHero();
    void SetAttackAnim(bool attacking, int phase);
    engine::Routine AttackSequence();
    engine::Routine CounterAttackAfterDelay();
    engine::Routine ClearProcessingHit();
};

}  // namespace Korvane::Characters::Enemies
