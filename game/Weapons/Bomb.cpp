/*
 * Takes a bomb from held to thrown to exploded. Awake leaves it kinematic with collider and trail
 * off; Throw sets it moving, turns both on and detaches it from its holder. After that a contact
 * or the flight timer leads to TriggerExplosion, which destroys the object. isThrown keeps a held
 * bomb inert, and exploded_ keeps contact and timer from both setting it off.
 */
#include "game/Weapons/Bomb.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Template.h"
#include "game/Audio/AudioManager.h"
#include "game/Blocks/BreakableObject.h"
#include "game/Characters/Hero.h"

namespace Korvane::Weapons {

void Bomb::Awake() {
    rb = GetComponent<engine::Rigidbody>();
    if (engine::Rigidbody* body = rb.Get()) body->isKinematic = true;
    // A held bomb neither blocks its enemy's sight line nor touches anything.
    if (engine::Collider* c = GetComponent<engine::Collider>()) c->SetEnabled(false);
    SetTrailActive(false);
}

void Bomb::Throw(engine::Vector3 target, std::function<void()> onExplodedCallback) {
    onExploded = std::move(onExplodedCallback);
    targetPosition = target + engine::Vector3::Up() * kAimRaise;
    if (engine::Rigidbody* body = rb.Get()) {
        body->isKinematic = false;
        const engine::Vector3 delta = targetPosition - transform()->Position();
        // The speed is throwForce at any distance: an offset of (3, 0, 4) has length 5, so at 15
        // the velocity is (9, 0, 12). An aim point almost on the bomb gives zero velocity, and the
        // timer then ends the flight if no contact does.
        const engine::Vector3 dir = delta.Magnitude() > 1e-5f ? delta.Normalized() : engine::Vector3::Zero();
        body->SetVelocity(dir * throwForce);
    }
    if (engine::Collider* c = GetComponent<engine::Collider>()) c->SetEnabled(true);
    isThrown = true;
    flightTime_ = 0.f;
    SetTrailActive(true);
    if (transform()->Parent()) transform()->SetParent(nullptr, true);
}

void Bomb::Update() {
    if (!isThrown || exploded_) return;
    flightTime_ += engine::Time::DeltaTime();
    if (flightTime_ >= maxFlightTime) TriggerExplosion();
}

void Bomb::OnTriggerEnter(engine::Collider* other) {
    if (!isThrown || exploded_ || !other) return;
    if (other->CompareTag("Player")) {
        if (auto* hero = other->GetComponent<Korvane::Characters::Hero>()) hero->OnAttackedByEnemy();
    } else if (other->CompareTag("Breakable")) {
        if (auto* breakable = other->GetComponent<Korvane::Blocks::BreakableObject>())
            breakable->Break(transform()->Position());
    } else if (!other->CompareTag("WallBorder") && !other->CompareTag("Untagged")) {
        return;
    }
    TriggerExplosion();
}

void Bomb::TriggerExplosion() {
    if (exploded_) return;
    // Set before the sound, effect and callback, so a call that leads back here returns at once.
    exploded_ = true;
    SetTrailActive(false);
    AudioManager* audio = nullptr;
    if (AudioManager::TryGet(audio)) audio->PlaySound(Korvane::Audio::SoundType::BombExplosion);
    SpawnExplosionEffect();
    if (onExploded) {
        // Moved out and cleared first, so the callback runs once and the member no longer holds
        // what it captured. It runs before Destroy is asked for.
        auto callback = std::move(onExploded);
        onExploded = nullptr;
        callback();
    }
    engine::Destroy(gameObject());
}

void Bomb::SpawnExplosionEffect() {
    if (!explosionEffectPrefab) return;
    if (engine::GameObject* fx = engine::Instantiate(explosionEffectPrefab, transform()->Position(),
                                                     engine::Quaternion::Identity()))
        engine::Destroy(fx, kEffectLifetime);
}

void Bomb::DisableAllParticleEffects() {
    for (engine::ParticleSystem* ps : GetComponentsInChildren<engine::ParticleSystem>(false))
        ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    SetTrailActive(false);
}

void Bomb::SetTrailActive(bool active) {
    if (engine::GameObject* trail = trailObject.Get()) trail->SetActive(active);
}

}  // namespace Korvane::Weapons

REGISTER_COMPONENT(Korvane::Weapons::Bomb) {
    using Korvane::Weapons::Bomb;
    t.Field("throwForce", &Bomb::throwForce);
    t.Field("maxFlightTime", &Bomb::maxFlightTime);
    t.Field("explosionEffectPrefab", &Bomb::explosionEffectPrefab);
    t.Field("trailObject", &Bomb::trailObject);
}
