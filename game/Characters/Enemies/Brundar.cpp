/*
 * Runs the boss's charge and shock-wave attack as a chain of coroutines and counts its hits.
 * StartAttackPrepare leads through ChargeRoutine and ExecuteShockWaveAttack to CompleteAttack, and
 * DelayedAttackCheck then chooses between another attack and patrolling. isCharging stays true
 * from the start of the charge until the wave has ended, so StopCharging can cancel either phase.
 * PlayHit cuts into this chain, and the base class takes over once the health is used up.
 */
#include "game/Characters/Enemies/Brundar.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "game/Blocks/HitEffectPool.h"
#include "game/Characters/Enemies/EnemyProperties/BrundarStrategies.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Ui/Boss/BossUIManager.h"
#include "game/Weapons/ShockWave.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Characters::Enemies {

using Korvane::Ui::Boss::BossUIManager;
using Korvane::Weapons::ShockWave;

void Brundar::Start() {
    EnemyBase::Start();
    if (!bossUIManager) bossUIManager = GetComponentInChildren<BossUIManager>(false);
    if (BossUIManager* ui = bossUIManager.Get())
        ui->ShowBossUI();
    else
        GameDebug::LogWarning("未找到BossUIManager组件，请确保在Brundar的子物体中存在BossUIManager",
                              gameObject());
}

void Brundar::InitializeStrategies() {
    // Each strategy is held twice: the base pointer feeds EnemyBase's update loops, the typed one
    // serves the boss's own calls. Both must be replaced together, or the two sides would work on
    // different objects.
    brundarMovementStrategy = std::make_shared<BrundarMovementStrategy>();
    movementStrategy = brundarMovementStrategy;
    brundarMovementStrategy->Initialize(this);
    brundarAttackStrategy = std::make_shared<BrundarAttackDetectionStrategy>();
    attackDetectionStrategy = brundarAttackStrategy;
    brundarAttackStrategy->Initialize(this);
}

void Brundar::StartAttackPrepare() {
    if (isCharging || isAttacking) return;
    if (brundarMovementStrategy) {
        brundarMovementStrategy->OnAttackStart();
        brundarMovementStrategy->StopMoving();
    }
    if (engine::Rigidbody* body = rb.Get(); body && !body->isKinematic)
        body->SetVelocity(engine::Vector3::Zero());
    StartChargingAttack();
}

void Brundar::StartChargingAttack() {
    if (isCharging) return;
    // isAttacking rises together with isCharging because EnemyBase::FixedUpdate moves the enemy
    // only while isAttacking is false.
    isCharging = isAttacking = true;
    if (engine::Animator* anim = childAnimator.Get()) anim->SetBool(ANIM_PARAM_IS_ATTACKING, true);
    if (BossUIManager* ui = bossUIManager.Get()) ui->StartCharging(chargeTime);
    StartCoroutine(ChargeRoutine());
}

engine::Routine Brundar::ChargeRoutine() {
    co_await engine::WaitForSeconds(chargeTime);
    // The flag is checked again after the wait, so a charge cancelled in the meantime releases no
    // wave.
    if (isCharging) ExecuteShockWaveAttack();
}

void Brundar::ExecuteShockWaveAttack() {
    if (!isCharging) return;
    if (BossUIManager* ui = bossUIManager.Get()) ui->StopCharging();
    if (ShockWave* wave = shockWave.Get()) wave->ActivateShockWave();
    StartCoroutine(CompleteAttackAfterDelay());
}

// Polls the wave once per frame, so the attack lasts as long as the wave does. With no wave
// assigned, or one that is already inactive, it completes at once.
engine::Routine Brundar::CompleteAttackAfterDelay() {
    for (;;) {
        ShockWave* wave = shockWave.Get();
        if (!wave || !wave->IsActive()) break;
        co_await engine::NextFrame();
    }
    CompleteAttack();
}

void Brundar::CompleteAttack() {
    isCharging = isAttacking = false;
    if (engine::Animator* anim = childAnimator.Get()) anim->SetBool(ANIM_PARAM_IS_ATTACKING, false);
    if (brundarAttackStrategy) brundarAttackStrategy->OnAttackCompleted();
    StartCoroutine(DelayedAttackCheck());
}

engine::Routine Brundar::DelayedAttackCheck() {
    co_await engine::WaitForSeconds(kAttackRecheckDelay);
    if (brundarAttackStrategy) {
        brundarAttackStrategy->ForceCheckAttackCondition();
        // If the check has led to a new attack, patrolling must not resume on top of it.
        if (brundarAttackStrategy->IsAttackInProgress()) co_return;
    }
    if (brundarMovementStrategy) brundarMovementStrategy->ContinueMovementAfterAttack();
}

void Brundar::StopCharging() {
    if (!isCharging) return;
    // Stops every coroutine of this component, not just the charge, including a pending wave wait
    // or recheck. Code that needs a coroutine to survive must start it after this call.
    StopAllCoroutines();
    isCharging = isAttacking = false;
    if (BossUIManager* ui = bossUIManager.Get()) ui->StopCharging();
    if (engine::Animator* anim = childAnimator.Get()) anim->SetBool(ANIM_PARAM_IS_ATTACKING, false);
    if (ShockWave* wave = shockWave.Get()) wave->ForceStop();
    if (brundarAttackStrategy) brundarAttackStrategy->isAttackInProgress = false;
}

// Unlike a hit, which waits attackInterruptDelay before the boss moves again, this resumes the
// patrol at once.
void Brundar::CancelAttackPrepare() {
    if (!isCharging) return;
    StopCharging();
    if (brundarMovementStrategy) brundarMovementStrategy->ContinueMovementAfterAttack();
}

void Brundar::InterruptAndRestartWithDelay() {
    StartCoroutine(DelayedRestartMovementAndDetection());
}

engine::Routine Brundar::DelayedRestartMovementAndDetection() {
    co_await engine::WaitForSeconds(attackInterruptDelay);
    // Movement resumes before the check, so that an attack started by the check has the last word
    // and can stop the boss again.
    if (brundarMovementStrategy) brundarMovementStrategy->ContinueMovementAfterAttack();
    if (brundarAttackStrategy) brundarAttackStrategy->ForceCheckAttackCondition();
}

void Brundar::OnPlayerAttackEnemyHandler(engine::GameObject* enemyObj) {
    if (enemyObj == gameObject()) PlayHit();
}

void Brundar::PlayHit() {
    const float now = engine::Time::CurrentTime();
    // One blow may be reported several times. After a hit counted at 5.00 s, a report at 5.05 s is
    // dropped because 0.05 is below the 0.1 s cooldown, while one at 5.20 s counts.
    if (isProcessingHit || now - lastHitTime < HIT_COOLDOWN) return;
    isProcessingHit = true;
    lastHitTime = now;
    --currentHealth;
    if (BossUIManager* ui = bossUIManager.Get()) ui->OnBossHit();
    // With three points, the first two hits leave 2 and 1 and only interrupt; the third leaves 0
    // and goes on to the base class's death handling.
    if (currentHealth <= 0) {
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
        // The push runs from the boss towards the hero, scaled to length one so that distance does
        // not change it.
        if (Hero* hero = Hero::Instance())
            hero->GetRepelledByShield((hero->transform()->Position() - transform()->Position()).Normalized());
        InterruptAndRestartWithDelay();
    }
    // Started last because StopCharging and EnemyBase::PlayHit stop all coroutines. Started
    // earlier, it could be stopped with them, and isProcessingHit would stay true and block later
    // hits.
    StartCoroutine(ClearProcessingHit());
}

engine::Routine Brundar::ClearProcessingHit() {
    co_await engine::WaitForEndOfFrame();
    isProcessingHit = false;
}

void Brundar::ResetState() {
    StopAllCoroutines();
    // ClearProcessingHit may just have been stopped, so its flag is cleared by hand. isAttacking
    // is left to the base reset below, which also rebuilds both strategies through
    // InitializeStrategies.
    isCharging = isProcessingHit = false;
    currentHealth = MAX_HEALTH;
    lastHitTime = 0.f;
    if (ShockWave* wave = shockWave.Get()) wave->ForceStop();
    if (BossUIManager* ui = bossUIManager.Get()) {
        ui->ResetBossHp();
        ui->StopCharging();
        ui->ShowBossUI();
    }
    EnemyBase::ResetState();
}

}  // namespace Korvane::Characters::Enemies

// Only settings and scene links are registered here; health, flags and strategies are run-time
// state.
REGISTER_COMPONENT(Korvane::Characters::Enemies::Brundar) {
    using Korvane::Characters::Enemies::Brundar;
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
    t.Field("chargeTime", &Brundar::chargeTime);
    t.Field("attackInterruptDelay", &Brundar::attackInterruptDelay);
    t.Field("shockWave", &Brundar::shockWave);
    t.Field("bossUIManager", &Brundar::bossUIManager);
}
