#pragma once

// The flying enemy's blast: once per object it kills a hero and breaks breakables within
// explosionRadius, then kills its carrier. PlayEffectOnly is the sound and look alone.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Template;
}

namespace Korvane::Characters::Enemies {
class EnemyBase;
}

namespace Korvane::Weapons {

class FlyBomb : public engine::Component {
public:
    static constexpr float kEffectLifetime = 2.f;

    float explosionRadius = 3.f;
    std::shared_ptr<engine::Template> explosionEffectPrefab;
    int damageLayers = ~0;
    engine::Ref<Korvane::Characters::Enemies::EnemyBase> parentEnemy;
    bool hasExploded = false;

    void Explode();
    void PlayEffectOnly();
    void Initialize(Korvane::Characters::Enemies::EnemyBase* enemy);

protected:
    // A spare of the blast (the bomb's own, or its flying carrier's) is made with the bomb.
    void Awake() override;
    void OnDestroy() override;

private:
    void SpawnExplosionEffect();
    void PerformExplosionDamage();
    void NotifyEnemyHit();

    std::shared_ptr<engine::Template> reservedEffect_;
};

// Marks a fly enemy's prop; no fields and no behaviour.
class FlyEnemyProp : public engine::Component {};

}  // namespace Korvane::Weapons
