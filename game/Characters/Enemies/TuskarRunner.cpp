/*
 * Keeps a boss's health, hit reactions and on-screen widgets, while its movement and attack
 * detection live in two strategy objects. A hero's attack comes in through
 * OnPlayerAttackEnemyHandler and reaches PlayHit, which takes a point, updates the health bar and
 * then either ends the fight or throws the hero back and tells the movement strategy to restart
 * after a delay. The widget and the star effect are optional, so the calls to them are skipped
 * when they are absent.
 */
#include "game/Characters/Enemies/TuskarRunner.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/Blocks/HitEffectPool.h"
#include "game/Characters/Enemies/EnemyProperties/TuskarRunnerStrategies.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Ui/Boss/BossUIManager.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Characters::Enemies {

using Korvane::Ui::Boss::BossUIManager;

void TuskarRunner::Start() {
    EnemyBase::Start();
    originalPosition = transform()->Position();
    InitializeBossUI();
    if (engine::ParticleSystem* stars = stunnedCirclingStars.Get()) {
        // The object is kept active with its particles stopped and cleared, so no stars show until
        // PlayStunEffect starts them.
        stars->gameObject()->SetActive(true);
        StopStunEffect();
    }
}

void TuskarRunner::InitializeBossUI() {
    if (!bossUIManager) bossUIManager = GetComponentInChildren<BossUIManager>(false);
    if (BossUIManager* ui = bossUIManager.Get()) ui->ShowBossUI();
}

// Each strategy is reachable both by its concrete type and through the base's pointer. Replacing
// one means setting both, or this class and the base would drive different objects.
void TuskarRunner::InitializeStrategies() {
    tuskarMovementStrategy = std::make_shared<TuskarRunnerMovementStrategy>();
    movementStrategy = tuskarMovementStrategy;
    tuskarMovementStrategy->Initialize(this);
    tuskarAttackStrategy = std::make_shared<TuskarRunnerAttackDetectionStrategy>();
    attackDetectionStrategy = tuskarAttackStrategy;
    tuskarAttackStrategy->Initialize(this);
}

void TuskarRunner::OnPlayerAttackEnemyHandler(engine::GameObject* enemyObj) {
    if (enemyObj == gameObject() && !isInvincibleState) PlayHit();
}

// Tells the widget about one lost point, so it must be called once for each point taken. Without a
// widget the hit still counts and only a warning is logged.
void TuskarRunner::UpdateBossHealthBar() {
    if (BossUIManager* ui = bossUIManager.Get())
        ui->OnBossHit();
    else
        GameDebug::LogWarning("BossUIManager为空，无法更新Boss血条！", gameObject());
}

void TuskarRunner::OnBossDeath() {
    if (BossUIManager* ui = bossUIManager.Get()) ui->HideBossUI();
    StopStunEffect();
}

void TuskarRunner::PlayHitAnimation() {
    if (engine::Animator* anim = childAnimator.Get()) anim->Play(kHitState, 0, 0.f);
    if (auto* fx = Korvane::Managers::HitEffectPool::Instance(); fx && chestTransform)
        fx->PlayHitEffect(chestTransform.Get(), true);
}

void TuskarRunner::RepelHeroOnEarlyHits() {
    Hero* hero = Hero::Instance();
    if (!hero) return;
    const engine::Vector3 away = hero->transform()->Position() - transform()->Position();
    // Below a distance of 0.00001 there is no direction to normalise, so the hero gets a zero
    // vector.
    hero->GetRepelledByShield(away.Magnitude() > 1e-5f ? away.Normalized() : engine::Vector3::Zero());
}

void TuskarRunner::PlayStunEffect() {
    engine::ParticleSystem* stars = stunnedCirclingStars.Get();
    if (!stars) return;
    if (!stars->gameObject()->ActiveSelf()) stars->gameObject()->SetActive(true);
    stars->Play();
}

void TuskarRunner::StopStunEffect() {
    engine::ParticleSystem* stars = stunnedCirclingStars.Get();
    if (!stars) return;
    stars->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
}

void TuskarRunner::StartBossCharging() {
    if (BossUIManager* ui = bossUIManager.Get()) ui->StartCharging(chargeTime);
}
void TuskarRunner::ClearCharging() {
    if (BossUIManager* ui = bossUIManager.Get()) ui->StopCharging();
}
void TuskarRunner::ShowChargeFull() {
    if (BossUIManager* ui = bossUIManager.Get()) ui->SetChargingFullAndShow();
}
void TuskarRunner::ShowChargeEmpty() {
    if (BossUIManager* ui = bossUIManager.Get()) ui->ResetChargingToEmptyAndShow();
}
void TuskarRunner::ResetBossUI() {
    if (BossUIManager* ui = bossUIManager.Get()) {
        ui->ResetBossHp();
        ui->StopCharging();
        ui->ShowBossUI();
    }
}

void TuskarRunner::ForceStopChargeAndMovement() {
    if (tuskarMovementStrategy) tuskarMovementStrategy->ForceStopCharging();
}

// Only x comes from the field; y and z follow the boss. With leftEndpointX at -4 and the boss at
// (1, 2, 0), the result is (-4, 2, 0), so the endpoint stays level with the boss wherever it
// stands.
engine::Vector3 TuskarRunner::GetLeftEndpointPosition() const {
    const engine::Vector3 p = transform()->Position();
    return {leftEndpointX, p.y, p.z};
}
engine::Vector3 TuskarRunner::GetRightEndpointPosition() const {
    const engine::Vector3 p = transform()->Position();
    return {rightEndpointX, p.y, p.z};
}
void TuskarRunner::UpdateMovementEndpoints() {
    if (tuskarMovementStrategy) tuskarMovementStrategy->UpdateEndpointPositions();
}

void TuskarRunner::PlayHit() {
    // Tested here as well as in the handler, because PlayHit is public to the base's callers and
    // can be reached without it.
    if (isInvincibleState) return;
    const float now = engine::Time::CurrentTime();
    // The flag blocks a second report in the same frame, and the cooldown blocks those that come
    // shortly after. Neither costs health.
    if (isProcessingHit || now - lastHitTime < HIT_COOLDOWN) return;
    isProcessingHit = true;
    lastHitTime = now;
    --currentHealth;
    UpdateBossHealthBar();
    if (currentHealth <= 0) {
        OnBossDeath();
        EnemyBase::PlayHit();
    } else {
        PlayHitAnimation();
        RepelHeroOnEarlyHits();
        // The strategy handles both the interruption and the delayed restart, so no charge is
        // started from here.
        if (tuskarMovementStrategy)
            tuskarMovementStrategy->InterruptAndRestartReadingWithDelay(attackInterruptDelay);
    }
    StartCoroutine(ClearProcessingHit());
}

engine::Routine TuskarRunner::ClearProcessingHit() {
    // Holding the flag until the frame ends makes several reports of one blow count once.
    co_await engine::WaitForEndOfFrame();
    isProcessingHit = false;
}

void TuskarRunner::ResetState() {
    StopAllCoroutines();
    // StopAllCoroutines may have ended ClearProcessingHit before it ran. Left set, isProcessingHit
    // would make PlayHit refuse hits after the reset.
    isInvincibleState = isChargingState = isProcessingHit = false;
    currentHealth = MAX_HEALTH;
    lastHitTime = 0.f;
    // The widget first: the base's reset starts a new cycle whose charge bar must stay visible.
    ResetBossUI();
    EnemyBase::ResetState();
}

}  // namespace Korvane::Characters::Enemies

// Registers the tuning values and object references by name; health and the state flags are left
// out, since ResetState sets them in code.
REGISTER_COMPONENT(Korvane::Characters::Enemies::TuskarRunner) {
    using Korvane::Characters::Enemies::TuskarRunner;
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
    t.Field("chargeTime", &TuskarRunner::chargeTime);
    t.Field("rushSpeed", &TuskarRunner::rushSpeed);
    t.Field("attackInterruptDelay", &TuskarRunner::attackInterruptDelay);
    t.Field("leftEndpointX", &TuskarRunner::leftEndpointX);
    t.Field("rightEndpointX", &TuskarRunner::rightEndpointX);
    t.Field("bossUIManager", &TuskarRunner::bossUIManager);
    t.Field("stunnedCirclingStars", &TuskarRunner::stunnedCirclingStars);
}

REGISTER_COMPONENT(Korvane::Characters::Enemies::TuskarRanger) {}
