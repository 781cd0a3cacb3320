#pragma once

#include <memory>

#include "engine/core/Object.h"
#include "game/Characters/Enemies/EnemyBase.h"

namespace engine {
class Collider;
class ParticleSystem;
}  // namespace engine

namespace Korvane::Characters::Enemies {

class PatrolMovementStrategy;

// Patrols; while it idles its fire burns and the fire's zone kills the hero on contact.
class FireEnemy : public EnemyBase {
public:
    engine::Ref<engine::ParticleSystem> fireEffect;
    engine::Ref<engine::Collider> fireAttackZone;
    std::shared_ptr<PatrolMovementStrategy> patrolStrategy;
    bool isFireActive = false;

    void PlayHit() override;
    void ResetState() override;
    void SetFireActive(bool active, bool force);

protected:
    void OnDisable() override;
    void InitializeStrategies() override;
    void StartAttack() override;

private:
    void OnIdleStateChanged(bool isIdling);
    void Subscribe();
    void Unsubscribe();
    std::shared_ptr<PatrolMovementStrategy> subscribedTo_;
};

}  // namespace Korvane::Characters::Enemies
