#pragma once

// The charging boss: three hit points; runs between two x positions of the level after a short
// charge, unstrikable and lethal while it runs, then stands stunned (stars) for 3 s. The charge
// and the stun are when it can be struck; a hit that does not kill it throws the hero back and
// restarts its cycle.
#include <memory>

#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"
#include "game/Characters/Enemies/EnemyBase.h"

namespace engine {
class ParticleSystem;
}
namespace Korvane::Ui::Boss {
class BossUIManager;
}

namespace Korvane::Characters::Enemies {

class TuskarRunnerAttackDetectionStrategy;
class TuskarRunnerMovementStrategy;

class TuskarRunner : public EnemyBase {
public:
    static constexpr int MAX_HEALTH = 3;
    static constexpr const char* kHitState = "Hit Front";

    float chargeTime = 0.6f;
    float rushSpeed = 4.f;
    float attackInterruptDelay = 0.5f;
    float leftEndpointX = -5.f;
    float rightEndpointX = 5.f;
    engine::Ref<Korvane::Ui::Boss::BossUIManager> bossUIManager;
    int currentHealth = MAX_HEALTH;
    bool isProcessingHit = false;
    float lastHitTime = 0.f;
    bool isInvincibleState = false;
    bool isChargingState = false;
    engine::Vector3 originalPosition;
    std::shared_ptr<TuskarRunnerMovementStrategy> tuskarMovementStrategy;
    std::shared_ptr<TuskarRunnerAttackDetectionStrategy> tuskarAttackStrategy;
    engine::Ref<engine::ParticleSystem> stunnedCirclingStars;

    bool CanBeAttacked() const override { return !isInvincibleState; }
    void PlayHit() override;
    void ResetState() override;

    void PlayStunEffect();
    void StopStunEffect();
    void StartBossCharging();
    void ClearCharging();
    void ShowChargeFull();
    void ShowChargeEmpty();
    void ForceStopChargeAndMovement();
    engine::Vector3 GetLeftEndpointPosition() const;
    engine::Vector3 GetRightEndpointPosition() const;
    void UpdateMovementEndpoints();
    void SetInvincible(bool v) { isInvincibleState = v; }
    void SetCharging(bool v) { isChargingState = v; }
    float GetChargeTime() const { return chargeTime; }
    float GetRushSpeed() const { return rushSpeed; }
    bool IsCharging() const { return isChargingState; }
    bool IsInvincible() const { return isInvincibleState; }

protected:
    void Start() override;
    void InitializeStrategies() override;
    void OnPlayerAttackEnemyHandler(engine::GameObject* enemyObj) override;

private:
    void InitializeBossUI();
    void UpdateBossHealthBar();
    void OnBossDeath();
    void PlayHitAnimation();
    void RepelHeroOnEarlyHits();
    void ResetBossUI();
    engine::Routine ClearProcessingHit();
};

// A marker component of the runner's scene objects; it has no behaviour.
class TuskarRanger : public engine::Component {};

}  // namespace Korvane::Characters::Enemies
