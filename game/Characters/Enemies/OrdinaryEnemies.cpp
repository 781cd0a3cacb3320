/*
 * Gives several ordinary enemies their behaviour by pairing an attack detection strategy with a
 * movement strategy, which the base class then holds through its interface pointers. The fire
 * enemy adds a flame that follows its patrol: the patrol strategy announces when idling starts or
 * ends, and the flame and its attack zone switch with it. Its handler must move along whenever the
 * patrol strategy is replaced, which is what Subscribe and Unsubscribe take care of.
 */
#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Characters/Enemies/BatonEnemy.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Characters/Enemies/FireEnemy.h"
#include "game/Characters/Enemies/HarmlessEnemy.h"
#include "game/Characters/Enemies/ShieldEnemy.h"
#include "game/Framework/GameDebug.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Characters::Enemies {

namespace {
// Creates the pair, stores it in the base fields and initialises detection first.
template <typename D, typename M>
std::shared_ptr<M> MakePair(EnemyBase* e, std::shared_ptr<IAttackDetectionStrategy>& det,
                            std::shared_ptr<IMovementStrategy>& mov) {
    // While detection initialises, the movement field still holds its earlier value: null, or the
    // previous strategy when the pair is being rebuilt.
    det = std::make_shared<D>();
    det->Initialize(e);
    auto m = std::make_shared<M>();
    mov = m;
    m->Initialize(e);
    // The concrete type is returned so that a caller can reach members the interface pointer does
    // not show, as the fire enemy does for OnIdleStateChanged.
    return m;
}
}  // namespace

void BatonEnemy::InitializeStrategies() {
    MakePair<CollisionAttackDetectionStrategy, PatrolMovementStrategy>(this, attackDetectionStrategy,
                                                                       movementStrategy);
}

void BatonEnemy::ResetEnemyState() {
    GameDebug::Log("[BatonEnemy] 重置警棍兵状态: " + gameObject()->name, gameObject());
    ResetState();
    // Replaces whatever pair is in place after ResetState, so no strategy state from before
    // carries over.
    InitializeStrategies();
    GameDebug::Log("[BatonEnemy] 警棍兵状态重置完成: " + gameObject()->name, gameObject());
}

void ShieldEnemy::InitializeStrategies() {
    MakePair<ReboundAttackDetectionStrategy, StaticMovementStrategy>(this, attackDetectionStrategy,
                                                                     movementStrategy);
}

void ShieldEnemy::ResetEnemyState() {
    GameDebug::Log("[ShieldEnemy] 重置盾牌兵状态: " + gameObject()->name, gameObject());
    ResetState();
    InitializeStrategies();
    GameDebug::Log("[ShieldEnemy] 盾牌兵状态重置完成: " + gameObject()->name, gameObject());
}

void HarmlessEnemy::InitializeStrategies() {
    MakePair<NoAttackDetectionStrategy, PatrolMovementStrategy>(this, attackDetectionStrategy,
                                                                movementStrategy);
}

// ---- fire enemy

void FireEnemy::InitializeStrategies() {
    patrolStrategy = MakePair<FireAttackDetectionStrategy, PatrolMovementStrategy>(
        this, attackDetectionStrategy, movementStrategy);
    Subscribe();
    SetFireActive(false, true);
}

void FireEnemy::Subscribe() {
    // Makes repeated calls harmless: the handler is not added twice to the same strategy.
    if (subscribedTo_ == patrolStrategy) return;
    Unsubscribe();
    if (!patrolStrategy) return;
    patrolStrategy->OnIdleStateChanged.Add(this, &FireEnemy::OnIdleStateChanged);
    subscribedTo_ = patrolStrategy;
}

void FireEnemy::Unsubscribe() {
    // Uses the remembered strategy, not patrolStrategy, which InitializeStrategies has already
    // overwritten by the time Subscribe gets here.
    if (subscribedTo_) subscribedTo_->OnIdleStateChanged.Remove(this, &FireEnemy::OnIdleStateChanged);
    subscribedTo_.reset();
}

// Keeps flag, particles and attack zone in step. Without force, a call that matches the flag
// returns at once; with force, the effect and zone are set even so, which matters at start and
// reset, when they may not agree with the flag.
void FireEnemy::SetFireActive(bool active, bool force) {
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
    // The flame burns while the enemy idles and goes out when it walks. After a hit or the hero's
    // death, patrol changes no longer touch it.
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
    // The base's reset may have left another movement strategy in place, so the pointer is read
    // again. If it is not a patrol strategy the cast gives null, and Subscribe adds no handler.
    patrolStrategy = std::dynamic_pointer_cast<PatrolMovementStrategy>(movementStrategy);
    Subscribe();
    SetFireActive(false, true);
}

}  // namespace Korvane::Characters::Enemies
