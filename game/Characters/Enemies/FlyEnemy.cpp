/*
 * Runs a flying enemy that hovers, dives once its detection strategy triggers, and explodes on
 * contact. Update polls the detection strategy and starts the attack, which hands the seen
 * position to the movement strategy; a coroutine then watches the flight and clears isAttacking
 * when it ends. Trigger contacts are read according to that flag: while hovering they can count as
 * a strike by the hero, during a dive they set off the bomb.
 */
#include "game/Characters/Enemies/FlyEnemy.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Template.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Characters/Hero.h"
#include "game/Weapons/FlyBomb.h"

namespace Korvane::Characters::Enemies {

using Korvane::Weapons::FlyBomb;

void FlyEnemy::InitializeStrategies() {
    flyAttackStrategy = std::make_shared<FlyEnemyAttackDetectionStrategy>();
    // Copied before Initialize, so the strategy already has this enemy's range when it is bound;
    // flySpeed below is treated the same way.
    flyAttackStrategy->detectRange = detectRange;
    attackDetectionStrategy = flyAttackStrategy;
    flyAttackStrategy->Initialize(this);
    flyMovementStrategy = std::make_shared<FlyEnemyMovementStrategy>();
    flyMovementStrategy->flySpeed = flySpeed;
    movementStrategy = flyMovementStrategy;
    flyMovementStrategy->Initialize(this);
}

void FlyEnemy::Start() {
    EnemyBase::Start();
    InitializeCollider();
    InitializeFlyBomb();
}

void FlyEnemy::InitializeCollider() {
    if (engine::Collider* c = selfCollider.Get()) c->isTrigger = true;
    if (!rb) rb = gameObject()->AddComponent<engine::Rigidbody>();
    engine::Rigidbody* body = rb.Get();
    // No gravity lets it hover. The rotation flag is OR-ed in, which keeps constraints that were
    // already set on the body.
    body->useGravity = false;
    body->isKinematic = false;
    body->constraints |= engine::RigidbodyConstraints::FreezeRotation;
}

void FlyEnemy::InitializeFlyBomb() {
    // A bomb already on the object is reused. Its own explosion prefab is replaced only if this
    // enemy has one assigned.
    FlyBomb* bomb = GetComponent<FlyBomb>();
    if (!bomb) bomb = gameObject()->AddComponent<FlyBomb>();
    flyBomb = bomb;
    if (explosionEffectPrefab) bomb->explosionEffectPrefab = explosionEffectPrefab;
    bomb->parentEnemy = this;
}

void FlyEnemy::Update() {
    EnemyBase::Update();
    // isAttacking stops a dive from being restarted on the following frames while the detection
    // flags are still set.
    if (!isAttacking && flyAttackStrategy && flyAttackStrategy->heroDetected &&
        flyAttackStrategy->attackTriggered && !isHit && !isHeroDeath)
        StartAttack();
}

void FlyEnemy::FixedUpdate() {
    if (isHit || isHeroDeath) return;
    if (movementStrategy && movementStrategy->ShouldMove()) movementStrategy->Move();
}

void FlyEnemy::StartAttack() {
    isAttacking = true;
    if (flyMovementStrategy && flyAttackStrategy)
        flyMovementStrategy->StartFlyingToTarget(flyAttackStrategy->detectedHeroPosition);
    if (engine::Animator* anim = childAnimator.Get()) anim->SetTrigger(ANIM_PARAM_IS_ATTACKING);
    // An older watcher left running could clear isAttacking in the middle of the new dive.
    if (attackCoroutine) StopCoroutine(attackCoroutine);
    attackCoroutine = StartCoroutine(AttackRoutine());
}

// The first loop waits for the flight to begin. Without it, the second would fall through at once
// if the flight had not started yet, and isAttacking would drop too early. With no movement
// strategy both loops are skipped.
engine::Routine FlyEnemy::AttackRoutine() {
    while (flyMovementStrategy && !flyMovementStrategy->IsFlying()) co_await engine::NextFrame();
    while (flyMovementStrategy && flyMovementStrategy->IsFlying()) co_await engine::NextFrame();
    isAttacking = false;
}

void FlyEnemy::OnTriggerEnter(engine::Collider* other) {
    if (isHit || isHeroDeath || !other) return;
    // Its collider is a trigger, so the hero's flight never collides with it: a hovering flyer
    // that the flying hero passes through is struck here.
    if (!isAttacking && other->CompareTag("Player")) {
        // Only a moving hero who has not been hit counts as attacking; a resting one touching a
        // hovering flyer has no effect.
        if (auto* hero = other->GetComponent<Korvane::Characters::Hero>();
            hero && hero->isMoving && !hero->isHit)
            Korvane::Characters::Hero::OnPlayerAttackEnemy.Invoke(gameObject());
        return;
    }
    if (!isAttacking || !flyBomb) return;
    // During a dive, contacts with other tags are ignored and the flight goes on.
    if (!other->CompareTag("Player") && !other->CompareTag("WallBorder") && !other->CompareTag("Untagged") &&
        !other->CompareTag("Breakable"))
        return;
    if (flyMovementStrategy) flyMovementStrategy->StopMoving();
    if (engine::Rigidbody* body = rb.Get(); body && !body->isKinematic)
        body->SetVelocity(engine::Vector3::Zero());
    flyBomb->Explode();
}

void FlyEnemy::PlayHit() {
    // Tested before anything is stopped, so a hit that is ignored does not cancel a dive in
    // progress.
    if (isInvincible) return;
    if (flyMovementStrategy) flyMovementStrategy->StopMoving();
    if (engine::Rigidbody* body = rb.Get(); body && !body->isKinematic)
        body->SetVelocity(engine::Vector3::Zero());
    if (flyAttackStrategy) flyAttackStrategy->ResetAttackState();
    EnemyBase::PlayHit();
}

}  // namespace Korvane::Characters::Enemies

REGISTER_COMPONENT(Korvane::Characters::Enemies::FlyEnemy) {
    using Korvane::Characters::Enemies::FlyEnemy;
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
    t.Field("detectRange", &FlyEnemy::detectRange);
    t.Field("flySpeed", &FlyEnemy::flySpeed);
    t.Field("explosionEffectPrefab", &FlyEnemy::explosionEffectPrefab);
}
