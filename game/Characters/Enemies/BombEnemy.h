#pragma once

// Stands still, watches along a sight line and, after unbroken sight for attackDelay seconds,
// throws the bomb it holds at where the hero stood; a new bomb comes bombRespawnDelay seconds
// after the explosion.
#include <memory>

#include "engine/core/math/Vector3.h"
#include "game/Characters/Enemies/EnemyBase.h"

namespace engine {
class GameObject;
class Template;
}  // namespace engine

namespace Korvane::Characters::Enemies {

class BombEnemy : public EnemyBase {
public:
    engine::Ref<engine::Transform> bombSpawnPoint;
    std::shared_ptr<engine::Template> bombPrefab;
    float detectRange = 5.f;
    float attackDelay = 2.f;
    float throwBombTime = 0.5f;
    float bombRespawnDelay = 3.f;
    float slowMotionDelay = 0.2f;
    engine::Ref<engine::GameObject> currentBomb;
    bool bombThrown = false;
    engine::Vector3 attackTargetPosition;
    engine::Coroutine bombAttackCoroutine;
    engine::Coroutine bombRespawnCoroutine;
    bool isWaitingForBombRespawn = false;
    bool slowMotionApplied = false;

    void PlayHit() override;
    // Puts the enemy back to holding a fresh bomb (the pool's reuse does not call it).
    void ResetEnemyState();

protected:
    void Start() override;
    void OnDisable() override;
    void InitializeStrategies() override;
    void StartAttack() override;
    engine::Routine AttackRoutine() override;

    void CreateBomb();
    engine::Routine AttackAnimationRoutine();
    void ThrowBomb();
    void OnBombExploded();
    engine::Routine BombRespawnRoutine();

private:
    void StopSequences();
    bool AdoptChildBomb();
};

}  // namespace Korvane::Characters::Enemies
