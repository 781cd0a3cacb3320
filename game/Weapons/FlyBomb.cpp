/*
 * Sets off a bomb tied to an enemy: sound and effect first, then damage within the radius, then a
 * hit reported to the parent enemy. Awake reserves a blast in EffectSpares and OnDestroy releases
 * it, so the pool follows the number of bombs. Explode acts once per bomb, while PlayEffectOnly
 * gives just sound and effect and leaves hasExploded alone.
 */
#include "game/Weapons/FlyBomb.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/resources/Template.h"
#include "game/Audio/AudioManager.h"
#include "game/Blocks/BreakableObject.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Enemies/FlyEnemy.h"
#include "game/Characters/Hero.h"
#include "game/Weapons/EffectSpares.h"

namespace Korvane::Weapons {

void FlyBomb::Awake() {
    std::shared_ptr<engine::Template> effect = explosionEffectPrefab;
    // Without a prefab of its own, the bomb reserves the one of a FlyEnemy on the same object.
    if (!effect)
        if (auto* carrier = GetComponent<Korvane::Characters::Enemies::FlyEnemy>())
            effect = carrier->explosionEffectPrefab;
    if (!effect) return;
    // Remembered so that OnDestroy releases the same template that was reserved, even if the
    // prefab field has changed since.
    reservedEffect_ = effect;
    EffectSpares::Reserve(effect);
}

void FlyBomb::OnDestroy() {
    if (reservedEffect_) EffectSpares::Release(reservedEffect_);
    reservedEffect_.reset();
}

void FlyBomb::Initialize(Korvane::Characters::Enemies::EnemyBase* enemy) {
    parentEnemy = enemy;
}

void FlyBomb::Explode() {
    if (hasExploded) return;
    // Set before the damage and the enemy's hit, so a chain of calls that comes back to Explode
    // ends here.
    hasExploded = true;
    SpawnExplosionEffect();
    PerformExplosionDamage();
    NotifyEnemyHit();
}

void FlyBomb::PlayEffectOnly() {
    SpawnExplosionEffect();
}

void FlyBomb::SpawnExplosionEffect() {
    AudioManager* audio = nullptr;
    if (AudioManager::TryGet(audio)) audio->PlaySound(Korvane::Audio::SoundType::BombExplosion);
    if (!explosionEffectPrefab) return;
    EffectSpares::Play(explosionEffectPrefab, transform()->Position(), engine::Quaternion::Identity(),
                       kEffectLifetime);
}

void FlyBomb::PerformExplosionDamage() {
    const engine::Vector3 at = transform()->Position();
    for (engine::Collider* c : engine::Physics::OverlapSphere(at, explosionRadius, damageLayers)) {
        // Leaves out colliders on the bomb's own object, which may lie inside its own blast.
        if (!c || c->gameObject() == gameObject()) continue;
        if (c->CompareTag("Player")) {
            if (auto* hero = c->GetComponent<Korvane::Characters::Hero>()) hero->OnAttackedByEnemy();
        } else if (c->CompareTag("Breakable")) {
            if (auto* breakable = c->GetComponent<Korvane::Blocks::BreakableObject>();
                breakable && !breakable->isBroken)
                breakable->Break(at);
        }
    }
}

void FlyBomb::NotifyEnemyHit() {
    // An enemy that is already gone leaves the reference empty, and nothing is reported.
    if (Korvane::Characters::Enemies::EnemyBase* enemy = parentEnemy.Get()) enemy->PlayHit();
}

}  // namespace Korvane::Weapons

REGISTER_COMPONENT(Korvane::Weapons::FlyBomb) {
    using Korvane::Weapons::FlyBomb;
    t.Field("explosionRadius", &FlyBomb::explosionRadius);
    t.Field("explosionEffectPrefab", &FlyBomb::explosionEffectPrefab);
    t.Field("damageLayers", &FlyBomb::damageLayers);
    t.Field("parentEnemy", &FlyBomb::parentEnemy);
}

REGISTER_COMPONENT(Korvane::Weapons::FlyEnemyProp) {}
