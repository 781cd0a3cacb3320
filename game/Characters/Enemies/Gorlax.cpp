/*
 * Drives a boss through a timed attack coroutine and the hits that can cut it short.
 * HandleAttackLogic or a counter-attack enters StartAttackPrepare, and AttackSequence then walks
 * through prepare, charge and execute, keeping animator, boss UI and attack strategy in step. A
 * hit that leaves health stops all coroutines, clears the attack flags and schedules a
 * counter-attack through the same entry point. isInThreePhaseAttack is the lock that admits one
 * sequence at a time.
 */
#include "game/Characters/Enemies/Gorlax.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "game/Blocks/HitEffectPool.h"
#include "game/Characters/Enemies/EnemyProperties/GorlaxStrategies.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Ui/Boss/BossUIManager.h"
#include "game/Weapons/TentacleManager.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Characters::Enemies {

using Korvane::Ui::Boss::BossUIManager;
using Korvane::Weapons::TentacleManager;
using Phase = GorlaxAttackDetectionStrategy::AttackPhase;

void Gorlax::Start() {
    EnemyBase::Start();
    InitializeTentacleManager();
    InitializeBossUI();
}

void Gorlax::InitializeTentacleManager() {
    // A manager assigned beforehand is kept; the children are searched only when there is none.
    // Without one the boss still attacks, but the execute phase is a plain wait.
    if (!tentacleManager) tentacleManager = GetComponentInChildren<TentacleManager>(false);
    if (!tentacleManager)
        GameDebug::LogWarning(
            "Gorlax: 未找到TentacleManager组件，请确保在Gorlax的子物体中存在TentacleManager", gameObject());
}

void Gorlax::InitializeBossUI() {
    if (!bossUIManager) bossUIManager = GetComponentInChildren<BossUIManager>(false);
    if (BossUIManager* ui = bossUIManager.Get())
        ui->ShowBossUI();
    else
        GameDebug::LogWarning("未找到BossUIManager组件，请确保在Gorlax的子物体中存在BossUIManager",
                              gameObject());
}

void Gorlax::InitializeStrategies() {
    gorlaxMovementStrategy = std::make_shared<GorlaxMovementStrategy>();
    movementStrategy = gorlaxMovementStrategy;
    gorlaxMovementStrategy->Initialize(this);
    gorlaxAttackStrategy = std::make_shared<GorlaxAttackDetectionStrategy>();
    attackDetectionStrategy = gorlaxAttackStrategy;
    gorlaxAttackStrategy->Initialize(this);
    // Assigned after Initialize, so the boss's own attackRange is the value that stands.
    gorlaxAttackStrategy->detectRange = attackRange;
}

void Gorlax::HandleAttackLogic() {
    // isAttacking alone would not do here: it rises only in the execute phase, while
    // isInThreePhaseAttack already covers prepare and charge.
    if (attackDetectionStrategy && attackDetectionStrategy->IsPlayerInAttackRange() && !isAttacking &&
        !isHit && !isInvincible && !isHeroDeath && !isInThreePhaseAttack)
        StartAttackPrepare();
}

void Gorlax::SetAttackAnim(bool attacking, int phase) {
    if (engine::Animator* anim = childAnimator.Get()) {
        anim->SetBool(ANIM_PARAM_IS_ATTACKING, attacking);
        anim->SetInteger(ANIM_PARAM_ATTACK_PHASE, phase);
    }
}

void Gorlax::StartAttackPrepare() {
    if (isInThreePhaseAttack) return;
    // Raised before the coroutine starts, so a second request, from the range check or a
    // counter-attack, returns above.
    isInThreePhaseAttack = true;
    if (gorlaxMovementStrategy) gorlaxMovementStrategy->StopMoving();
    if (engine::Rigidbody* body = rb.Get(); body && !body->isKinematic)
        body->SetVelocity(engine::Vector3::Zero());
    SetAttackAnim(true, static_cast<int>(Phase::Prepare));
    if (gorlaxAttackStrategy) gorlaxAttackStrategy->SetAttackPhase(Phase::Prepare);
    StartCoroutine(AttackSequence());
}

// With the default times, charging starts at 0.5 s and execution at 2.5 s. Without a tentacle
// manager the attack then ends at 3.3 s; with one it lasts until the tentacles are done.
engine::Routine Gorlax::AttackSequence() {
    co_await engine::WaitForSeconds(kPrepareTime);
    // Checked again after each timed wait, so a sequence whose flag was cleared meanwhile goes no
    // further.
    if (!isInThreePhaseAttack) co_return;
    if (engine::Animator* anim = childAnimator.Get()) {
        anim->SetBool(ANIM_PARAM_IS_HOLDING, true);
        anim->SetInteger(ANIM_PARAM_ATTACK_PHASE, static_cast<int>(Phase::Charge));
    }
    StartBossCharging();
    if (gorlaxAttackStrategy) gorlaxAttackStrategy->SetAttackPhase(Phase::Charge);
    co_await engine::WaitForSeconds(chargeTime);
    if (!isInThreePhaseAttack) co_return;

    StopBossCharging();
    isAttacking = true;
    if (engine::Animator* anim = childAnimator.Get()) {
        anim->SetBool(ANIM_PARAM_IS_HOLDING, false);
        anim->SetInteger(ANIM_PARAM_ATTACK_PHASE, static_cast<int>(Phase::Execute));
    }
    if (gorlaxAttackStrategy) gorlaxAttackStrategy->SetAttackPhase(Phase::Execute);
    // This routine only waits for the tentacles; launching them is done by ExecuteTentacleAttack.
    if (TentacleManager* tm = tentacleManager.Get())
        co_await tm->WaitForAllTentaclesComplete();
    else
        co_await engine::WaitForSeconds(kNoTentacleExecuteTime);

    isInThreePhaseAttack = false;
    isAttacking = false;
    SetAttackAnim(false, static_cast<int>(Phase::None));
    if (gorlaxAttackStrategy) gorlaxAttackStrategy->ResetAttackState();
    // A counter-attack is followed by a further 0.5 s pause and a movement reset, since the hit
    // had interrupted the patrol. An ordinary attack lets the movement carry on directly. The flag
    // is cleared before the pause.
    if (isHitTriggeredAttack) {
        isHitTriggeredAttack = false;
        co_await engine::WaitForSeconds(kResumeDelay);
        if (gorlaxMovementStrategy) gorlaxMovementStrategy->InterruptAndResetToMovement();
    } else if (gorlaxMovementStrategy) {
        gorlaxMovementStrategy->ContinueMovementAfterAttack();
    }
}

void Gorlax::ExecuteTentacleAttack() {
    TentacleManager* tm = tentacleManager.Get();
    if (!tm) {
        GameDebug::LogWarning("Gorlax: TentacleManager未设置，无法执行触手攻击", gameObject());
        return;
    }
    // Range and target are sampled at launch, not when the attack began. With no strategy the
    // player counts as unseen and the target is the origin.
    const bool seen = gorlaxAttackStrategy && gorlaxAttackStrategy->IsPlayerInAttackRange();
    const engine::Vector3 target =
        gorlaxAttackStrategy ? gorlaxAttackStrategy->GetAttackTargetPosition() : engine::Vector3::Zero();
    tm->ExecuteTentacleAttack(seen, target);
}

void Gorlax::SetCharging(bool charging) {
    if (charging)
        StartBossCharging();
    else
        StopBossCharging();
}

void Gorlax::StartBossCharging() {
    isCharging = true;
    hasCompletedCharging = false;
    if (BossUIManager* ui = bossUIManager.Get())
        ui->StartCharging(chargeTime);
    else
        GameDebug::LogWarning("BossUIManager为空，无法开始读条", gameObject());
}

void Gorlax::StopBossCharging() {
    isCharging = false;
    // Set by any stop, whether the charge ran its full time or was cut short; StartBossCharging
    // and ResetState clear it.
    hasCompletedCharging = true;
    if (BossUIManager* ui = bossUIManager.Get()) ui->StopCharging();
}

void Gorlax::OnPlayerAttackEnemyHandler(engine::GameObject* enemyObj) {
    // The event names the struck object, so strikes on other enemies are ignored here.
    if (enemyObj == gameObject()) PlayHit();
}

void Gorlax::PlayHit() {
    const float now = engine::Time::CurrentTime();
    // Two guards: the flag rejects further hits within the same frame, the cooldown those that
    // follow too soon. A rejected hit costs no health and does not restart the cooldown.
    if (isProcessingHit || now - lastHitTime < HIT_COOLDOWN) return;
    isProcessingHit = true;
    lastHitTime = now;
    --currentHealth;
    if (BossUIManager* ui = bossUIManager.Get())
        ui->OnBossHit();
    else
        GameDebug::LogWarning("BossUIManager为空，无法更新Boss血条！", gameObject());
    // From 3 points, the first two accepted hits leave 2 and 1 and lead to a counter-attack; the
    // third leaves 0. Only that last one reaches the base class's hit handling.
    if (currentHealth <= 0) {
        OnBossDeath();
        EnemyBase::PlayHit();
    } else {
        if (engine::Animator* anim = childAnimator.Get()) anim->Play(kHitState, 0, 0.f);
        if (auto* fx = Korvane::Managers::HitEffectPool::Instance(); fx && chestTransform)
            fx->PlayHitEffect(chestTransform.Get(), true);
        RepelHero();
        // Has to come before the counter-attack is scheduled: it clears the lock that
        // StartHitTriggeredAttack tests, and in the other order it would stop the new coroutine
        // and wipe its flag.
        InterruptAllStates();
        StartHitTriggeredAttack();
    }
    // Started last because InterruptAllStates stops running coroutines. Started earlier, it would
    // be stopped too, and isProcessingHit would stay true and block later hits.
    StartCoroutine(ClearProcessingHit());
}

engine::Routine Gorlax::ClearProcessingHit() {
    co_await engine::WaitForEndOfFrame();
    isProcessingHit = false;
}

void Gorlax::RepelHero() {
    Hero* hero = Hero::Instance();
    if (!hero) return;
    // The direction runs from the boss to the hero, so he is pushed away; normalizing removes the
    // influence of distance.
    hero->GetRepelledByShield((hero->transform()->Position() - transform()->Position()).Normalized());
}

void Gorlax::InterruptAllStates() {
    // Coroutines go first, so no suspended attack can resume and set again the flags cleared
    // below.
    StopAllCoroutines();
    isAttacking = isCharging = isInThreePhaseAttack = isHitTriggeredAttack = false;
    StopBossCharging();
    if (engine::Animator* anim = childAnimator.Get()) anim->SetBool(ANIM_PARAM_IS_HOLDING, false);
    SetAttackAnim(false, static_cast<int>(Phase::None));
    if (gorlaxAttackStrategy) gorlaxAttackStrategy->InterruptAttack();
    if (gorlaxMovementStrategy) gorlaxMovementStrategy->StopMoving();
    if (TentacleManager* tm = tentacleManager.Get()) tm->ForceStopAllTentacles();
}

void Gorlax::StartHitTriggeredAttack() {
    if (isInThreePhaseAttack) return;
    isHitTriggeredAttack = true;
    StartCoroutine(CounterAttackAfterDelay());
}

engine::Routine Gorlax::CounterAttackAfterDelay() {
    co_await engine::WaitForSeconds(kCounterAttackDelay);
    // An interrupt or reset during the delay lowers the flag and so calls off the counter-attack.
    if (isHitTriggeredAttack) StartAttackPrepare();
}

void Gorlax::OnBossDeath() {
    if (BossUIManager* ui = bossUIManager.Get()) ui->HideBossUI();
    StopBossCharging();
    if (TentacleManager* tm = tentacleManager.Get()) tm->ForceStopAllTentacles();
}

void Gorlax::ResetState() {
    // Stops a pending attack, counter-attack or end-of-frame clear; isProcessingHit is therefore
    // lowered by hand on the next line.
    StopAllCoroutines();
    isProcessingHit = false;
    currentHealth = MAX_HEALTH;
    lastHitTime = 0.f;
    isCharging = hasCompletedCharging = isInThreePhaseAttack = isHitTriggeredAttack = false;
    if (BossUIManager* ui = bossUIManager.Get()) {
        ui->ResetBossHp();
        ui->StopCharging();
        ui->ShowBossUI();
    }
    if (TentacleManager* tm = tentacleManager.Get()) tm->ForceStopAllTentacles();
    if (engine::Animator* anim = childAnimator.Get()) anim->SetBool(ANIM_PARAM_IS_HOLDING, false);
    SetAttackAnim(false, static_cast<int>(Phase::None));
    EnemyBase::ResetState();
}

}  // namespace Korvane::Characters::Enemies

REGISTER_COMPONENT(Korvane::Characters::Enemies::Gorlax) {
    using Korvane::Characters::Enemies::Gorlax;
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
    t.Field("chargeTime", &Gorlax::chargeTime);
    t.Field("attackRange", &Gorlax::attackRange);
    t.Field("tentacleManager", &Gorlax::tentacleManager);
    t.Field("bossUIManager", &Gorlax::bossUIManager);
}
