#pragma once

// A beam between two points that switches on and off on a fixed cycle (off, warning, on) and
// kills the hero inside it while on.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "game/Managers/IResettable.h"

namespace engine {
class AudioSource;
class BoxCollider;
class Collider;
class GameObject;
class LineRenderer;
class ParticleSystem;
class Transform;
}  // namespace engine

namespace Korvane::Blocks {

class Laser;

// On the laser's collider object: forwards its trigger contacts to the laser.
class LaserColliderHandler : public engine::Component {
public:
    engine::Ref<Laser> laser;
    void SetLaser(Laser* laserRef);

protected:
    void OnTriggerEnter(engine::Collider* other) override;
};

class Laser : public engine::Component, public Korvane::Managers::IResettable {
public:
    static constexpr float kBeamThickness = 0.3f;

    engine::Ref<engine::Transform> redLaserStart;
    engine::Ref<engine::Transform> redLaserEnd;
    engine::Ref<engine::LineRenderer> redLaserBeam;
    float intervalTime = 3.f;
    float laserDuration = 2.f;
    float warningTime = 1.f;
    engine::Ref<engine::BoxCollider> laserCollider;
    std::vector<engine::Ref<engine::ParticleSystem>> startEffects, endEffects;
    engine::Ref<engine::AudioSource> audioSource;
    bool isLaserActive = false;
    engine::Ref<engine::GameObject> colliderObject;

    void ResetState() override;
    bool IsLaserActive() const { return isLaserActive; }
    // True while the start effects warn of the next beam.
    bool IsWarning() const { return isWarning_; }
    void OnPlayerHitByLaser(engine::Collider* playerCollider);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine LaserCycle();
    void StartCycle();
    void StopCycle();
    void ActivateLaser();
    void DeactivateLaser();
    void SetBeamVisible(bool visible);
    void FitCollider();
    void SetupCollider();
    void PlayLoop();
    // The sound-effects switch: the beam's own loop is heard only while it is on.
    void OnSoundEffectsToggled(bool enabled);
    static void PlayAll(std::vector<engine::Ref<engine::ParticleSystem>>& effects);
    static void StopAll(std::vector<engine::Ref<engine::ParticleSystem>>& effects);

    engine::Coroutine laserCycleCoroutine;
    bool isWarning_ = false;
};

}  // namespace Korvane::Blocks
