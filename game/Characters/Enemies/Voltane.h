#pragma once

// The lightning boss: three hit points, stands still and never attacks on its own. A hit that
// does not kill it throws the hero back, collapses it for half a second, teleports it to one of
// two points and, after a short charge, strikes every hero collider around it with lightning.
#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"
#include "game/Characters/Enemies/EnemyBase.h"

namespace engine {
class GameObject;
class ParticleSystem;
}  // namespace engine
namespace Korvane::Ui::Boss {
class BossUIManager;
}

namespace Korvane::Characters::Enemies {

class Voltane : public EnemyBase {
public:
    static constexpr int MAX_HEALTH = 3;
    static constexpr float kRagdollTime = 0.5f;
    static constexpr float kStrikeHeight = 0.5f;

    engine::Vector3 teleportPosition1;
    engine::Vector3 teleportPosition2;
    float attackRange = 3.f;
    engine::Ref<engine::GameObject> lightningExplosionYellow;
    float particleEffectDelay = 0.3f;
    engine::Ref<engine::ParticleSystem> lightningParticleSystem;
    float attackChargeTime = 0.3f;
    int heroLayer = 0;
    engine::Vector3 bossPosition;
    engine::Ref<Korvane::Ui::Boss::BossUIManager> bossUIManager;
    int currentHealth = MAX_HEALTH;
    bool isTeleporting = false;
    bool isCharging = false;
    bool isProcessingHit = false;
    float lastHitTime = 0.f;

    void PlayHit() override;
    void ResetState() override;
    bool CheckHeroInAttackRange() const;

protected:
    void Start() override;
    void InitializeStrategies() override;
    engine::Routine AttackRoutine() override;
    void ApplyHitForce() override {}

private:
    void InitializeBossUI();
    void UpdateBossHealthBar();
    void OnBossDeath();
    void ResetBossUI();
    void RepelHeroOnHit();
    void StopCharging();
    void EnableTemporaryRagdoll();
    void DisableRagdollAndRestore();
    void StartAttackAnimation();
    void HitHero();
    engine::Routine RagdollAndTeleport();
    engine::Routine AttackChargeAndAutoAttack();
    engine::Routine PlayParticleEffectWithDelay();
    engine::Routine ClearProcessingHit();
};

}  // namespace Korvane::Characters::Enemies
