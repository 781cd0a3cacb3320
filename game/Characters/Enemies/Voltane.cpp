/*
 * Turns hits on Voltane into a fixed chain of coroutines. A non-lethal PlayHit starts
 * RagdollAndTeleport, which ends by starting AttackChargeAndAutoAttack, which leads through
 * StartAttackAnimation to AttackRoutine, where the hero can be struck. The stages share flags:
 * isTeleporting and isInvincible shut out hits during the collapse, while clearing isCharging or
 * isAttacking ends the charge or the strike. ResetState stops the whole chain before it puts
 * position, health and flags back. The health bar is told about hits, charging and death along the
 * way.
 */
#include "game/Characters/Enemies/Voltane.h"

#include <memory>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/Blocks/HitEffectPool.h"
#include "game/Characters/Enemies/EnemyProperties/VoltaneStrategies.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/GameLayers.h"
#include "game/Ui/Boss/BossUIManager.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Characters::Enemies {

using Korvane::Ui::Boss::BossUIManager;

// The cast gives null if the owner is not a Voltane. The hero's transform is taken once here, so a
// hero that does not exist yet leaves the target at the origin.
void VoltaneAttackDetectionStrategy::Initialize(EnemyBase* owner) {
    voltane = dynamic_cast<Voltane*>(owner);
    if (Hero* hero = Hero::Instance()) heroTransform = hero->transform();
}

engine::Vector3 VoltaneAttackDetectionStrategy::GetAttackTargetPosition() {
    if (engine::Transform* t = heroTransform.Get()) return t->Position();
    return engine::Vector3::Zero();
}

void Voltane::Start() {
    EnemyBase::Start();
    bossPosition = transform()->Position();
    // Zero means that no mask was set in the scene. The value is a bit mask, not an index: layer 8
    // would give 1 << 8 = 256. An unknown layer name comes back negative and must not be shifted,
    // hence the constant as fallback.
    if (heroLayer == 0) {
        const int layer = engine::LayerMask::NameToLayer("Hero");
        heroLayer = 1 << (layer >= 0 ? layer : Korvane::kLayerHero);
    }
    if (engine::GameObject* fx = lightningExplosionYellow.Get()) {
        lightningParticleSystem = fx->GetComponent<engine::ParticleSystem>();
        // The object is switched on but its particles are stopped, so nothing shows until
        // PlayParticleEffectWithDelay plays them.
        fx->SetActive(true);
        if (engine::ParticleSystem* ps = lightningParticleSystem.Get())
            ps->Stop();
        else
            GameDebug::LogError("LightningExplosionYellow对象上未找到ParticleSystem组件！", gameObject());
    } else {
        GameDebug::LogWarning("LightningExplosionYellow粒子特效对象未设置！", gameObject());
    }
    InitializeBossUI();
}

void Voltane::InitializeBossUI() {
    if (!bossUIManager) bossUIManager = GetComponentInChildren<BossUIManager>(false);
    if (BossUIManager* ui = bossUIManager.Get())
        ui->ShowBossUI();
    else
        GameDebug::LogWarning("未找到BossUIManager组件，请确保在Voltane的子物体中存在BossUIManager",
                              gameObject());
}

void Voltane::InitializeStrategies() {
    auto detection = std::make_shared<VoltaneAttackDetectionStrategy>();
    attackDetectionStrategy = detection;
    detection->Initialize(this);
    auto movement = std::make_shared<VoltaneMovementStrategy>();
    movementStrategy = movement;
    movement->Initialize(this);
}

void Voltane::UpdateBossHealthBar() {
    if (BossUIManager* ui = bossUIManager.Get())
        ui->OnBossHit();
    else
        GameDebug::LogWarning("BossUIManager为空，无法更新Boss血条！", gameObject());
}

void Voltane::OnBossDeath() {
    if (BossUIManager* ui = bossUIManager.Get())
        ui->HideBossUI();
    else
        GameDebug::LogWarning("BossUIManager为空，无法隐藏Boss UI！", gameObject());
}

void Voltane::ResetBossUI() {
    if (BossUIManager* ui = bossUIManager.Get()) {
        ui->ResetBossHp();
        ui->StopCharging();
        ui->ShowBossUI();
    } else {
        GameDebug::LogWarning("BossUIManager为空，无法重置Boss UI！", gameObject());
    }
}

void Voltane::RepelHeroOnHit() {
    Hero* hero = Hero::Instance();
    if (!hero) return;
    const engine::Vector3 away = hero->transform()->Position() - transform()->Position();
    // When both stand on the same point there is no direction to normalize, so a zero vector is
    // passed instead.
    hero->GetRepelledByShield(away.Magnitude() > 1e-5f ? away.Normalized() : engine::Vector3::Zero());
}

// Clearing the flag is what cancels the charge: AttackChargeAndAutoAttack keeps waiting but gives
// up when it wakes. With the default 0.3 s charge it wakes within the 0.5 s collapse, before the
// next charge sets the flag again.
void Voltane::StopCharging() {
    if (!isCharging) return;
    isCharging = false;
    if (BossUIManager* ui = bossUIManager.Get()) ui->StopCharging();
}

// Counts a hit unless the boss is collapsed, a hit was already taken this frame, or HIT_COOLDOWN
// has not passed since the last one. Health goes 3, 2, 1, 0; the first two hits lead to a
// teleport, the third hides the boss UI and leaves the rest to the base class.
void Voltane::PlayHit() {
    if (isInvincible || isTeleporting) return;
    const float now = engine::Time::CurrentTime();
    if (isProcessingHit || now - lastHitTime < HIT_COOLDOWN) return;
    isProcessingHit = true;
    lastHitTime = now;
    --currentHealth;
    UpdateBossHealthBar();
    if (currentHealth <= 0) {
        OnBossDeath();
        EnemyBase::PlayHit();
    } else {
        RepelHeroOnHit();
        StopCharging();
        StartCoroutine(RagdollAndTeleport());
    }
    StartCoroutine(ClearProcessingHit());
}

engine::Routine Voltane::ClearProcessingHit() {
    // The flag stays up until the end of the frame, so several colliders reporting the same blow
    // cost one hit point.
    co_await engine::WaitForEndOfFrame();
    isProcessingHit = false;
}

// The animator goes off so that it does not pose the bones against the ragdoll, and the main
// collider and body step aside for the ragdoll's own colliders.
void Voltane::EnableTemporaryRagdoll() {
    if (engine::Animator* anim = childAnimator.Get()) anim->SetEnabled(false);
    if (engine::Collider* c = selfCollider.Get()) c->SetEnabled(false);
    if (engine::Rigidbody* body = rb.Get()) body->isKinematic = true;
    SetRagdollCollidersActive(true);
}

// Undoes EnableTemporaryRagdoll and clears leftover speed, so the body does not drift after the
// move. ResetState calls it too, in case a reset comes in the middle of a collapse.
void Voltane::DisableRagdollAndRestore() {
    SetRagdollCollidersActive(false);
    if (engine::Collider* c = selfCollider.Get()) c->SetEnabled(true);
    if (engine::Rigidbody* body = rb.Get()) {
        body->isKinematic = false;
        body->SetVelocity(engine::Vector3::Zero());
        body->SetAngularVelocity(engine::Vector3::Zero());
    }
    if (engine::Animator* anim = childAnimator.Get()) anim->SetEnabled(true);
}

engine::Routine Voltane::RagdollAndTeleport() {
    isTeleporting = isInvincible = true;
    // A running strike is cancelled first; otherwise it could still hit the hero while the boss
    // lies collapsed.
    if (attackCoroutine) StopCoroutine(attackCoroutine);
    attackCoroutine = {};
    isAttacking = false;
    if (auto* fx = Korvane::Managers::HitEffectPool::Instance(); fx && chestTransform)
        fx->PlayHitEffect(chestTransform.Get(), true);
    EnableTemporaryRagdoll();
    // Voltane overrides this with an empty body, so the boss collapses on the spot without a push.
    ApplyHitForce();
    co_await engine::WaitForSeconds(kRagdollTime);
    DisableRagdollAndRestore();
    // Health is already reduced here: 2 left means the first hit, giving point 1 and a 180 degree
    // turn; 1 left gives point 2 and no turn.
    const bool first = currentHealth == 2;
    const engine::Vector3 target = first ? teleportPosition1 : teleportPosition2;
    transform()->SetPosition(target);
    transform()->SetRotation(engine::Quaternion::Euler(0.f, first ? 180.f : 0.f, 0.f));
    if (engine::Rigidbody* body = rb.Get()) body->MovePosition(target);
    // Hits are let in again only after the move, so the boss can be struck during the charge that
    // follows.
    isTeleporting = isInvincible = playerInAttackZone = false;
    StartCoroutine(AttackChargeAndAutoAttack());
}

engine::Routine Voltane::AttackChargeAndAutoAttack() {
    isCharging = true;
    if (BossUIManager* ui = bossUIManager.Get()) ui->StartCharging(attackChargeTime);
    co_await engine::WaitForSeconds(attackChargeTime);
    // A hit during the wait has cleared the flag, and this charge must not strike.
    if (!isCharging) co_return;
    isCharging = false;
    StartAttackAnimation();
}

void Voltane::StartAttackAnimation() {
    if (isHit || currentHealth <= 0) return;
    // isAttacking has to be set before AttackRoutine starts, because its loop runs only while the
    // flag is true.
    isAttacking = playerInAttackZone = true;
    if (engine::Animator* anim = childAnimator.Get()) anim->SetTrigger(ANIM_PARAM_IS_ATTACKING);
    if (attackCoroutine) StopCoroutine(attackCoroutine);
    attackCoroutine = StartCoroutine(AttackRoutine());
}

engine::Routine Voltane::PlayParticleEffectWithDelay() {
    co_await engine::WaitForSeconds(particleEffectDelay);
    if (engine::ParticleSystem* ps = lightningParticleSystem.Get()) {
        // Stopping first restarts the effect if it is still playing from an earlier strike.
        ps->Stop();
        ps->Play();
    }
}

// Checks the range once per physics step for the length of the attack clip and strikes at most
// once. A 1 s clip with 0.02 s steps gives about 50 checks, so a hero who walks in late is still
// hit. A clip length of 0 skips the loop.
engine::Routine Voltane::AttackRoutine() {
    const float length = GetAnimationClipLength(ANIM_CLIP_ATTACK);
    float elapsed = 0.f;
    StartCoroutine(PlayParticleEffectWithDelay());
    bool struck = false;
    while (elapsed < length && isAttacking) {
        co_await engine::WaitForFixedUpdate();
        elapsed += engine::Time::FixedDeltaTime();
        if (!struck && CheckHeroInAttackRange()) {
            HitHero();
            struck = true;
        }
    }
    isAttacking = false;
}

bool Voltane::CheckHeroInAttackRange() const {
    // The sphere's centre is raised by 0.5, so with the default radius of 3 it reaches from 2.5
    // below the boss's position to 3.5 above it.
    const engine::Vector3 centre = transform()->Position() + engine::Vector3(0.f, kStrikeHeight, 0.f);
    return engine::Physics::CheckSphere(centre, attackRange, heroLayer);
}

void Voltane::HitHero() {
    if (Hero* hero = Hero::Instance()) hero->OnAttackedByEnemy();
}

void Voltane::ResetState() {
    // Must come first: a collapse still waiting would otherwise teleport the boss after the reset.
    // It also stops ClearProcessingHit, which is why isProcessingHit is cleared by hand below.
    StopAllCoroutines();
    isTeleporting = isInvincible = isHit = playerInAttackZone = isAttacking = isCharging = isProcessingHit =
        false;
    currentHealth = MAX_HEALTH;
    lastHitTime = 0.f;
    transform()->SetPosition(bossPosition);
    transform()->SetRotation(engine::Quaternion::Identity());
    attackCoroutine = {};
    DisableRagdollAndRestore();
    if (engine::ParticleSystem* ps = lightningParticleSystem.Get()) ps->Stop();
    ResetBossUI();
}

}  // namespace Korvane::Characters::Enemies

// lightningParticleSystem is not registered because Start finds it on lightningExplosionYellow.
REGISTER_COMPONENT(Korvane::Characters::Enemies::Voltane) {
    using Korvane::Characters::Enemies::Voltane;
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
    t.Field("teleportPosition1", &Voltane::teleportPosition1);
    t.Field("teleportPosition2", &Voltane::teleportPosition2);
    t.Field("attackRange", &Voltane::attackRange);
    t.Field("lightningExplosionYellow", &Voltane::lightningExplosionYellow);
    t.Field("particleEffectDelay", &Voltane::particleEffectDelay);
    t.Field("attackChargeTime", &Voltane::attackChargeTime);
    t.Field("heroLayer", &Voltane::heroLayer);
    t.Field("bossUIManager", &Voltane::bossUIManager);
}
