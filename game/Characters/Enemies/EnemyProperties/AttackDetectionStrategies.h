#pragma once

// The shared attack-detection strategies: zone-fed (collision, fire, rebound), none, sight, and
// the flying enemy's one-sighting trigger.
#include <memory>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "game/Characters/Enemies/IAttackDetectionStrategy.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace Korvane::Characters {
class Hero;
}

namespace Korvane::Characters::Enemies {

// Position of the object tagged "Player", else the enemy's own position.
engine::Vector3 PlayerPositionOr(const EnemyBase* enemy);

class CollisionAttackDetectionStrategy : public IAttackDetectionStrategy {
public:
    engine::Ref<EnemyBase> enemy;
    bool playerInAttackZone = false;

    void Initialize(EnemyBase* owner) override { enemy = owner; }
    void Update() override {}
    void OnDisable() override { playerInAttackZone = false; }
    bool IsPlayerInAttackRange() override { return playerInAttackZone; }
    engine::Vector3 GetAttackTargetPosition() override { return PlayerPositionOr(enemy.Get()); }
    void SetPlayerInAttackZone(bool inZone) { playerInAttackZone = inZone; }
};

// Contact with the fire kills the hero at once, once per entry into the zone.
class FireAttackDetectionStrategy : public IAttackDetectionStrategy {
public:
    engine::Ref<EnemyBase> enemy;
    bool playerInAttackZone = false;
    engine::Ref<engine::GameObject> lastAttackedPlayer;

    void Initialize(EnemyBase* owner) override { enemy = owner; }
    void Update() override {}
    void OnDisable() override;
    bool IsPlayerInAttackRange() override { return playerInAttackZone; }
    engine::Vector3 GetAttackTargetPosition() override { return PlayerPositionOr(enemy.Get()); }
    void SetPlayerInAttackZone(bool inZone);
};

// The shield: slows the hero inside the zone, repels it on the push frame, re-arms 0.01 s later.
class ReboundAttackDetectionStrategy : public IAttackDetectionStrategy,
                                       public std::enable_shared_from_this<ReboundAttackDetectionStrategy> {
public:
    static constexpr float kRearmDelay = 0.01f;

    engine::Ref<EnemyBase> enemy;
    bool playerInAttackZone = false;
    engine::Ref<Korvane::Characters::Hero> heroComponent;
    bool hasTriggeredRepel = false;
    bool isAttackInProgress = false;

    void Initialize(EnemyBase* owner) override;
    void Update() override {}
    void OnDisable() override;
    bool IsPlayerInAttackRange() override;
    engine::Vector3 GetAttackTargetPosition() override { return PlayerPositionOr(enemy.Get()); }

    void RefreshHeroReference();
    void SetPlayerInAttackZone(bool inZone);
    void TriggerRepelEffect();
    void ResetAllStates();

private:
    static engine::Routine RearmRoutine(std::shared_ptr<ReboundAttackDetectionStrategy> self);
};

class NoAttackDetectionStrategy : public IAttackDetectionStrategy {
public:
    engine::Ref<EnemyBase> enemy;

    void Initialize(EnemyBase* owner) override { enemy = owner; }
    void Update() override {}
    void OnDisable() override {}
    bool IsPlayerInAttackRange() override { return false; }
    engine::Vector3 GetAttackTargetPosition() override;
};

// The hero seen without a break for attackDelay seconds makes an attack due.
class RaycastAttackDetectionStrategy : public IAttackDetectionStrategy {
public:
    engine::Ref<EnemyBase> enemy;
    engine::Ref<engine::Transform> heroTarget;
    float detectRange = 10.f;
    float attackDelay = 1.f;
    float heroDetectTime = 0.f;
    bool canAttack = true;

    void Initialize(EnemyBase* owner) override;
    void Update() override;
    void OnDisable() override { ResetAttackState(); }
    bool IsPlayerInAttackRange() override { return !canAttack && heroTarget; }
    engine::Vector3 GetAttackTargetPosition() override;

    void SetDetectionParameters(float range, float delay) {
        detectRange = range;
        attackDelay = delay;
    }
    void ResetAttackState() {
        canAttack = true;
        heroDetectTime = 0.f;
    }
};

// The flying enemy: one frame of clear sight within detectRange latches the hero's position.
class FlyEnemyAttackDetectionStrategy : public IAttackDetectionStrategy {
public:
    engine::Ref<EnemyBase> enemy;
    engine::Ref<engine::Transform> heroTransform;
    float detectRange = 8.f;
    bool heroDetected = false;
    engine::Vector3 detectedHeroPosition;
    bool attackTriggered = false;

    void Initialize(EnemyBase* owner) override;
    void Update() override;
    void OnDisable() override { ResetAttackState(); }
    bool IsPlayerInAttackRange() override { return heroDetected && attackTriggered; }
    engine::Vector3 GetAttackTargetPosition() override;

    void ResetAttackState() {
        heroDetected = attackTriggered = false;
        detectedHeroPosition = engine::Vector3::Zero();
    }
    void SetDetectionParameters(float range) { detectRange = range; }
    bool IsHeroDetected() const { return heroDetected; }
    engine::Vector3 GetDetectedHeroPosition() const { return detectedHeroPosition; }
};

}  // namespace Korvane::Characters::Enemies
