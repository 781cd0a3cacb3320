#pragma once

// The boss's shock wave: a particle burst with a spherical trigger that kills the hero who
// touches it while it is armed, at most once per wave.
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"

namespace engine {
class Collider;
class ParticleSystem;
class SphereCollider;
}  // namespace engine

namespace Korvane::Weapons {

class ShockWave : public engine::Component {
public:
    float activeDuration = 2.f;
    float colliderActivationDelay = 0.5f;
    engine::Ref<engine::ParticleSystem> shockWaveEffect;
    engine::Ref<engine::SphereCollider> shockWaveCollider;
    bool isActive = false;
    bool hasHitPlayer = false;

    void ActivateShockWave();
    void DeactivateShockWave();
    void ForceStop();
    bool IsActive() const { return isActive; }
    void SetDuration(float duration) { activeDuration = duration; }
    void SetColliderActivationDelay(float delay) { colliderActivationDelay = delay; }

protected:
    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    void InitializeComponents();
    engine::Routine ArmAfterDelay();
    engine::Routine EndAfterDuration();
};

}  // namespace Korvane::Weapons
