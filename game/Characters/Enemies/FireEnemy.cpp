/*
 * Ties a fire effect and its damage zone to a patroller's idle state. The patrol strategy raises
 * OnIdleStateChanged, and the handler passes the new state to SetFireActive, which switches effect
 * and zone together. subscribedTo_ records which strategy holds the handler, so it can be removed
 * there even after patrolStrategy has been replaced. Setup, reset and a hit all force the fire
 * off.
 */
#include "game/Characters/Enemies/FireEnemy.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"

namespace Korvane::Characters::Enemies {

void FireEnemy::InitializeStrategies() {
    patrolStrategy = UseStrategies<FireAttackDetectionStrategy, PatrolMovementStrategy>();
    Subscribe();
    SetFireActive(false, true);
}

void FireEnemy::Subscribe() {
    // A repeated call with the same strategy adds no second handler; a different one first loses
    // the old registration.
    if (subscribedTo_ == patrolStrategy) return;
    Unsubscribe();
    if (!patrolStrategy) return;
    patrolStrategy->OnIdleStateChanged.Add(this, &FireEnemy::OnIdleStateChanged);
    subscribedTo_ = patrolStrategy;
}

void FireEnemy::Unsubscribe() {
    if (subscribedTo_) subscribedTo_->OnIdleStateChanged.Remove(this, &FireEnemy::OnIdleStateChanged);
    subscribedTo_.reset();
}

void FireEnemy::SetFireActive(bool active, bool force) {
    // With force the early return is skipped, so effect and zone are switched off even when
    // isFireActive is already false, as it is at setup.
    if (!force && active == isFireActive) return;
    isFireActive = active;
    if (engine::ParticleSystem* fx = fireEffect.Get()) {
        if (active) {
            fx->Play(true);
        } else {
            fx->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
            fx->Clear(true);
        }
    }
    if (engine::Collider* zone = fireAttackZone.Get()) zone->SetEnabled(active);
}

void FireEnemy::OnIdleStateChanged(bool isIdling) {
    // After a hit or the hero's death, idle changes leave the fire as it is.
    if (!isHit && !isHeroDeath) SetFireActive(isIdling, false);
}

void FireEnemy::StartAttack() {
    isAttacking = true;
    playerInAttackZone = true;
    if (movementStrategy) {
        movementStrategy->StopMoving();
        movementStrategy->OnAttackStart();
    }
    if (engine::Rigidbody* body = rb.Get()) body->SetVelocity(engine::Vector3::Zero());
}

void FireEnemy::PlayHit() {
    SetFireActive(false, true);
    EnemyBase::PlayHit();
}

void FireEnemy::OnDisable() {
    Unsubscribe();
    EnemyBase::OnDisable();
}

void FireEnemy::ResetState() {
    Unsubscribe();
    EnemyBase::ResetState();
    // The cast yields null when the movement is not a patrol, and Subscribe then registers
    // nothing.
    patrolStrategy = std::dynamic_pointer_cast<PatrolMovementStrategy>(movementStrategy);
    Subscribe();
    SetFireActive(false, true);
}

}  // namespace Korvane::Characters::Enemies

REGISTER_COMPONENT(Korvane::Characters::Enemies::FireEnemy) {
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
    t.Field("fireEffect", &Korvane::Characters::Enemies::FireEnemy::fireEffect);
    t.Field("fireAttackZone", &Korvane::Characters::Enemies::FireEnemy::fireAttackZone);
}
