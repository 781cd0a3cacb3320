#pragma once

// A thrown bomb: flies straight at its aim point and explodes on the first hero, breakable,
// wall border or untagged collider it meets; a miss explodes when its flight time runs out.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class Collider;
class GameObject;
class Rigidbody;
class Template;
}  // namespace engine

namespace Korvane::Weapons {

class Bomb : public engine::Component {
public:
    static constexpr float kAimRaise = 0.2f;
    static constexpr float kEffectLifetime = 2.f;

    engine::Vector3 targetPosition;
    std::function<void()> onExploded;
    engine::Ref<engine::Rigidbody> rb;
    float throwForce = 15.f;
    // Seconds a thrown bomb flies before it explodes by itself, so a miss always ends.
    float maxFlightTime = 3.f;
    bool isThrown = false;
    std::shared_ptr<engine::Template> explosionEffectPrefab;
    engine::Ref<engine::GameObject> trailObject;

    void Throw(engine::Vector3 target, std::function<void()> onExplodedCallback);
    void DisableAllParticleEffects();
    void SetTrailActive(bool active);
    bool HasExploded() const { return exploded_; }

protected:
    void Awake() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    void TriggerExplosion();
    void SpawnExplosionEffect();

    float flightTime_ = 0.f;
    bool exploded_ = false;
};

}  // namespace Korvane::Weapons
