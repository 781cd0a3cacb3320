/*
 * Runs a boss that winds up, strikes and recovers through a chain of timed coroutines, with
 * isCharging and isAttacking marking the phase. StartAttackPrepare halts the boss and begins the
 * charge; ChargeRoutine leads to ExecuteContinuousAttack, StrikeRoutine, CompleteAttack and
 * finally DelayedAttackCheck, which either finds a new attack under way or resumes movement.
 * PlayHit breaks into this chain: it cancels the pending steps and, if the boss survives, queues a
 * fresh charge.
 */
#include "game/Characters/Enemies/NinjaBoss1.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Blocks/HitEffectPool.h"
#include "game/Characters/Enemies/EnemyProperties/NinjaBoss1Strategies.h"
#include "game/Characters/Hero.h"
#include "game/Ui/Boss/BossUIManager.h"

namespace Korvane::Characters::Enemies {

using Korvane::Ui::Boss::BossUIManager;

void NinjaBoss1::Start() {
    EnemyBase::Start();
    InitializeBossUI();
    EnsureAttackColliderDisabled();
}

void NinjaBoss1::InitializeBossUI() {
    if (!bossUIManager) bossUIManager = GetComponentInChildren<BossUIManager>(false);
    if (BossUIManager* ui = bossUIManager.Get()) ui->ShowBossUI();
}

// Each strategy is held twice, by its concrete type for the calls made here and through the base's
// interface pointer, and both refer to one object. The pointers are set before Initialize runs, so
// they already name the new strategy at that point.
void NinjaBoss1::InitializeStrategies() {
    ninjaMovementStrategy = std::make_shared<NinjaBoss1MovementStrategy>();
    movementStrategy = ninjaMovementStrategy;
    ninjaMovementStrategy->Initialize(this);
    ninjaAttackStrategy = std::make_shared<NinjaBoss1AttackDetectionStrategy>();
    attackDetectionStrategy = ninjaAttackStrategy;
    ninjaAttackStrategy->Initialize(this);
}

void NinjaBoss1::EnableAttackHitCollider(bool enabled) {
    if (engine::Collider* c = attackHitCollider.Get()) c->SetEnabled(enabled);
}

void NinjaBoss1::StopAllAndHalt() {
    if (ninjaMovementStrategy) {
        ninjaMovementStrategy->OnAttackStart();
        ninjaMovementStrategy->StopMoving();
    }
    if (engine::Rigidbody* body = rb.Get(); body && !body->isKinematic)
        body->SetVelocity(engine::Vector3::Zero());
}

// The hit, invincibility and hero-death guards apply only on this path. HitTriggeredCharge goes
// straight to StartChargingAttack, so the charge that follows a hit is not refused by them.
void NinjaBoss1::StartAttackPrepare() {
    if (isCharging || isAttacking || isHit || isInvincible || isHeroDeath) return;
    StopAllAndHalt();
    StartChargingAttack();
}

void NinjaBoss1::StartChargingAttack() {
    if (isCharging) return;
    isAttacking = false;
    isCharging = true;
    if (engine::Animator* anim = childAnimator.Get()) anim->SetBool(ANIM_PARAM_IS_ATTACKING, true);
    if (BossUIManager* ui = bossUIManager.Get()) ui->StartCharging(chargeTime);
    StartCoroutine(ChargeRoutine());
}

engine::Routine NinjaBoss1::ChargeRoutine() {
    co_await engine::WaitForSeconds(chargeTime);
    // The charge may have been called off during the wait, and then no strike follows.
    if (isCharging) ExecuteContinuousAttack();
}

void NinjaBoss1::ExecuteContinuousAttack() {
    if (!isCharging) return;
    if (BossUIManager* ui = bossUIManager.Get()) ui->StopCharging();
    isCharging = false;
    isAttacking = true;
    if (engine::Animator* anim = childAnimator.Get()) {
        anim->SetBool(ANIM_PARAM_IS_MOVING, false);
        anim->SetTrigger(ANIM_PARAM_IS_ATTACKING);
    }
    if (attackCoroutine) StopCoroutine(attackCoroutine);
    attackCoroutine = StartCoroutine(StrikeRoutine());
}

// With the defaults, the collider is on for 0.7 s and recovery takes 1 - 0.7 = 0.3 s. Negative
// results are clamped to 0: an active time of 1.2 s against a total of 1 s gives no recovery, and
// the attack completes as soon as the collider goes off.
engine::Routine NinjaBoss1::StrikeRoutine() {
    EnableAttackHitCollider(true);
    const float active = std::max(attackActiveDuration, 0.f);
    if (active > 0.f) co_await engine::WaitForSeconds(active);
    EnableAttackHitCollider(false);
    const float recovery = std::max(attackTotalDuration - active, 0.f);
    if (recovery > 0.f) co_await engine::WaitForSeconds(recovery);
    CompleteAttack();
}

void NinjaBoss1::CompleteAttack() {
    isAttacking = false;
    // This method is public, so it switches the collider off itself rather than count on
    // StrikeRoutine having done it.
    EnableAttackHitCollider(false);
    if (engine::Animator* anim = childAnimator.Get()) anim->SetBool(ANIM_PARAM_IS_ATTACKING, false);
    if (ninjaAttackStrategy) ninjaAttackStrategy->OnAttackCompleted();
    StartCoroutine(DelayedAttackCheck());
}

engine::Routine NinjaBoss1::DelayedAttackCheck() {
    co_await engine::WaitForSeconds(kAttackRecheckDelay);
    if (ninjaAttackStrategy) {
        // The check must come before movement resumes: it can put a new attack in progress, and
        // the boss must then stay where it is instead of walking on.
        ninjaAttackStrategy->ForceCheckAttackCondition();
        if (ninjaAttackStrategy->IsAttackInProgress()) co_return;
    }
    if (ninjaMovementStrategy) ninjaMovementStrategy->ContinueMovementAfterAttack();
}

// Ends a charge or a strike and does nothing in between. Stopping every coroutine also drops a
// pending recheck, so movement does not resume by itself; a caller that wants it back must ask, as
// CancelAttackPrepare does.
void NinjaBoss1::StopCharging() {
    if (!isCharging && !isAttacking) return;
    StopAllCoroutines();
    attackCoroutine = {};
    isCharging = isAttacking = false;
    if (BossUIManager* ui = bossUIManager.Get()) ui->StopCharging();
    EnableAttackHitCollider(false);
    if (engine::Animator* anim = childAnimator.Get()) anim->SetBool(ANIM_PARAM_IS_ATTACKING, false);
    if (ninjaAttackStrategy) ninjaAttackStrategy->isAttackInProgress = false;
}

void NinjaBoss1::CancelAttackPrepare() {
    // Only the wind-up can be cancelled this way; once the strike has begun, isCharging is false
    // and the strike runs on.
    if (!isCharging) return;
    StopCharging();
    if (ninjaMovementStrategy) ninjaMovementStrategy->ContinueMovementAfterAttack();
}

void NinjaBoss1::InterruptAndRestartWithDelay() {
    StartCoroutine(DelayedRestartMovementAndDetection());
}

engine::Routine NinjaBoss1::DelayedRestartMovementAndDetection() {
    co_await engine::WaitForSeconds(attackInterruptDelay);
    if (ninjaMovementStrategy) ninjaMovementStrategy->ContinueMovementAfterAttack();
    if (ninjaAttackStrategy) ninjaAttackStrategy->ForceCheckAttackCondition();
}

void NinjaBoss1::OnPlayerAttackEnemyHandler(engine::GameObject* enemyObj) {
    if (enemyObj == gameObject()) PlayHit();
}

// Takes one point per accepted hit: from 3, the first two hits leave 2 and 1 and provoke a charge,
// and the third reaches 0 and goes to the base's PlayHit. A repeat in the same frame or within
// HIT_COOLDOWN is dropped.
void NinjaBoss1::PlayHit() {
    const float now = engine::Time::CurrentTime();
    if (isProcessingHit || now - lastHitTime < HIT_COOLDOWN) return;
    isProcessingHit = true;
    lastHitTime = now;
    --currentHealth;
    if (BossUIManager* ui = bossUIManager.Get()) ui->OnBossHit();
    if (currentHealth <= 0) {
        // StopCharging returns early when no attack is running, so the collider is switched off
        // separately.
        EnsureAttackColliderDisabled();
        if (BossUIManager* ui = bossUIManager.Get()) ui->HideBossUI();
        StopCharging();
        EnemyBase::PlayHit();
    } else {
        if (IsChargingOrAttacking()) StopCharging();
        if (engine::Animator* anim = childAnimator.Get()) {
            anim->SetBool(ANIM_PARAM_IS_ATTACKING, false);
            anim->Play(kHitState, 0, 0.f);
        }
        if (auto* fx = Korvane::Managers::HitEffectPool::Instance(); fx && chestTransform)
            fx->PlayHitEffect(chestTransform.Get(), true);
        if (Hero* hero = Hero::Instance()) {
            const engine::Vector3 away = hero->transform()->Position() - transform()->Position();
            // When hero and boss stand at almost the same point there is no usable direction, so a
            // zero vector is passed instead of normalising a length near 0.
            hero->GetRepelledByShield(away.Magnitude() > 1e-5f ? away.Normalized() : engine::Vector3::Zero());
        }
        // Between attacks, StopCharging did nothing, yet a recheck or a delayed restart may still
        // be waiting. Either could otherwise wake up during the new charge and set the boss
        // walking.
        StopAllCoroutines();
        attackCoroutine = {};
        EnsureAttackColliderDisabled();
        // Must follow StopCharging, which clears this flag. It marks the attack as under way
        // before the delayed charge has started.
        if (ninjaAttackStrategy) ninjaAttackStrategy->isAttackInProgress = true;
        StopAllAndHalt();
        StartCoroutine(HitTriggeredCharge());
    }
    // Started last because StopAllCoroutines above would kill it, leaving isProcessingHit set and
    // later hits ignored.
    StartCoroutine(ClearProcessingHit());
}

engine::Routine NinjaBoss1::HitTriggeredCharge() {
    if (hitTriggeredAttackDelay > 0.f) co_await engine::WaitForSeconds(hitTriggeredAttackDelay);
    // Checked after the wait, since the hero may have died in the meantime.
    if (!isHeroDeath && currentHealth > 0) StartChargingAttack();
}

engine::Routine NinjaBoss1::ClearProcessingHit() {
    co_await engine::WaitForEndOfFrame();
    isProcessingHit = false;
}

void NinjaBoss1::EnableRagdoll() {
    EnemyBase::EnableRagdoll();
    EnsureAttackColliderDisabled();
}

void NinjaBoss1::ResetState() {
    StopAllCoroutines();
    attackCoroutine = {};
    // The coroutine that clears isProcessingHit may just have been stopped, so the flag is cleared
    // by hand.
    isCharging = isProcessingHit = false;
    currentHealth = MAX_HEALTH;
    lastHitTime = 0.f;
    EnsureAttackColliderDisabled();
    if (BossUIManager* ui = bossUIManager.Get()) {
        ui->ResetBossHp();
        ui->StopCharging();
        ui->ShowBossUI();
    }
    EnemyBase::ResetState();
}

}  // namespace Korvane::Characters::Enemies

REGISTER_COMPONENT(Korvane::Characters::Enemies::NinjaBoss1) {
    using Korvane::Characters::Enemies::NinjaBoss1;
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
    t.Field("chargeTime", &NinjaBoss1::chargeTime);
    t.Field("attackInterruptDelay", &NinjaBoss1::attackInterruptDelay);
    t.Field("hitTriggeredAttackDelay", &NinjaBoss1::hitTriggeredAttackDelay);
    t.Field("attackTotalDuration", &NinjaBoss1::attackTotalDuration);
    t.Field("attackActiveDuration", &NinjaBoss1::attackActiveDuration);
    t.Field("attackHitCollider", &NinjaBoss1::attackHitCollider);
    t.Field("bossUIManager", &NinjaBoss1::bossUIManager);
}
