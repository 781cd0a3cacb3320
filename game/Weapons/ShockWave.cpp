/*
 * Runs one timed wave at a time. ActivateShockWave plays the particles and starts two independent
 * timers, one that enables the trigger collider and one that ends the wave. While the trigger is
 * on, OnTriggerEnter passes the first player contact to the hero. The two flags tie these steps
 * together: isActive gates arming, hits and shutdown, and hasHitPlayer limits the hits.
 */
#include "game/Weapons/ShockWave.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/Characters/Hero.h"

namespace Korvane::Weapons {

void ShockWave::Awake() {
    InitializeComponents();
}

void ShockWave::InitializeComponents() {
    if (!shockWaveEffect) shockWaveEffect = GetComponent<engine::ParticleSystem>();
    if (!shockWaveCollider) shockWaveCollider = GetComponent<engine::SphereCollider>();
    // The collider starts disabled, so standing inside it before a wave is armed gives no contact.
    if (engine::SphereCollider* c = shockWaveCollider.Get()) {
        c->isTrigger = true;
        c->SetEnabled(false);
    }
    if (engine::ParticleSystem* fx = shockWaveEffect.Get()) {
        fx->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
        fx->Clear(true);
    }
}

void ShockWave::ActivateShockWave() {
    // A call during a running wave is ignored; it neither restarts nor lengthens it.
    if (isActive) return;
    isActive = true;
    hasHitPlayer = false;
    if (engine::ParticleSystem* fx = shockWaveEffect.Get()) fx->Play(true);
    StartCoroutine(ArmAfterDelay());
    StartCoroutine(EndAfterDuration());
}

engine::Routine ShockWave::ArmAfterDelay() {
    co_await engine::WaitForSeconds(colliderActivationDelay);
    // The wave can end during the delay; enabling the collider then would leave a live trigger
    // with no wave.
    if (isActive)
        if (engine::SphereCollider* c = shockWaveCollider.Get()) c->SetEnabled(true);
}

engine::Routine ShockWave::EndAfterDuration() {
    co_await engine::WaitForSeconds(activeDuration);
    DeactivateShockWave();
}

void ShockWave::DeactivateShockWave() {
    if (!isActive) return;
    isActive = false;
    if (engine::ParticleSystem* fx = shockWaveEffect.Get()) {
        fx->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
        fx->Clear(true);
    }
    if (engine::SphereCollider* c = shockWaveCollider.Get()) c->SetEnabled(false);
}

void ShockWave::ForceStop() {
    // The timers go first, so neither can act on a wave started later.
    StopAllCoroutines();
    DeactivateShockWave();
}

void ShockWave::OnTriggerEnter(engine::Collider* other) {
    if (!isActive || hasHitPlayer || !other || !other->CompareTag("Player")) return;
    hasHitPlayer = true;
    if (auto* hero = other->GetComponent<Korvane::Characters::Hero>()) hero->OnAttackedByEnemy();
}

}  // namespace Korvane::Weapons

REGISTER_COMPONENT(Korvane::Weapons::ShockWave) {
    using Korvane::Weapons::ShockWave;
    t.Field("activeDuration", &ShockWave::activeDuration);
    t.Field("colliderActivationDelay", &ShockWave::colliderActivationDelay);
    t.Field("shockWaveEffect", &ShockWave::shockWaveEffect);
    t.Field("shockWaveCollider", &ShockWave::shockWaveCollider);
}
