#pragma once

// A flying kamikaze: hovers until it sees the hero within detectRange, then dives straight at
// where it saw it and blows itself up (its FlyBomb) on the first hero, wall border, untagged or
// breakable collider it touches.
#include <memory>

#include "game/Characters/Enemies/EnemyBase.h"

namespace engine {
class Template;
}

namespace Korvane::Weapons {
class FlyBomb;
}

namespace Korvane::Characters::Enemies {

class FlyEnemyAttackDetectionStrategy;
class FlyEnemyMovementStrategy;

class FlyEnemy : public EnemyBase {
public:
    float detectRange = 8.f;
    float flySpeed = 6.f;
    std::shared_ptr<engine::Template> explosionEffectPrefab;
    engine::Ref<Korvane::Weapons::FlyBomb> flyBomb;
    std::shared_ptr<FlyEnemyAttackDetectionStrategy> flyAttackStrategy;
    std::shared_ptr<FlyEnemyMovementStrategy> flyMovementStrategy;

    void PlayHit() override;

protected:
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void InitializeStrategies() override;
    void StartAttack() override;
    engine::Routine AttackRoutine() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void InitializeCollider();
    void InitializeFlyBomb();
};

}  // namespace Korvane::Characters::Enemies
