/*
 * Drives an enemy from its first frame to its death and reuse. Each Update lets detection look
 * first, then movement, and then HandleAttackLogic may start an attack; FixedUpdate does the
 * actual moving. The Hero events bring in strikes and the hero's death, and the flags isHit,
 * isInvincible and isHeroDeath gate what still runs. PlayHit turns the enemy into a ragdoll and
 * DelayedDestroy hands it to the pool or destroys it. ResetState undoes all this, and derived
 * kinds supply the strategies.
 */
#include "game/Characters/Enemies/EnemyBase.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Audio/AudioManager.h"
#include "game/Blocks/HitEffectPool.h"
#include "game/Characters/Enemies/EnemyProperties/AttackZone.h"
#include "game/Characters/Hero.h"
#include "game/Managers/CameraShakeManager.h"
#include "game/Managers/EnemyPoolManager.h"
#include "game/Managers/SlowMotionManager.h"
#include "game/Panels/InGamePanel.h"
#include "game/Utils/PhysicsUtils.h"

namespace Korvane::Characters::Enemies {

using Korvane::Characters::Hero;
using Korvane::Managers::CameraShakeManager;
using Korvane::Managers::EnemyPoolManager;
using Korvane::Managers::HitEffectPool;
using Korvane::Managers::SlowMotionManager;

void EnemyBase::Start() {
    // The components come first because the ragdoll setup compares against selfCollider and rb to
    // leave them out.
    InitializeComponents();
    InitializeRagdollSystem();
    // A reset may already have built the pair, in which case it is kept.
    if (!attackDetectionStrategy || !movementStrategy) InitializeStrategies();
    InitializeChestTransform();
    StartMovementIfEnabled();
    if (!cachedHeroReference) cachedHeroReference = Hero::Instance();
}

void EnemyBase::OnEnable() {
    // Old subscriptions are removed before new ones are added, so enabling twice in a row does not
    // make one strike call the handler twice.
    Hero::OnPlayerAttackEnemy.Remove(attackToken_);
    Hero::OnHeroDeath.Remove(deathToken_);
    attackToken_ = Hero::OnPlayerAttackEnemy.Add(
        this, [this](engine::GameObject* obj) { OnPlayerAttackEnemyHandler(obj); });
    deathToken_ = Hero::OnHeroDeath.Add(this, [this] { OnHeroDeathHandler(); });
    StartMovementIfEnabled();
}

void EnemyBase::OnDisable() {
    Hero::OnPlayerAttackEnemy.Remove(attackToken_);
    Hero::OnHeroDeath.Remove(deathToken_);
    attackToken_ = deathToken_ = 0;
    StopAllCoroutines();
    if (attackDetectionStrategy) attackDetectionStrategy->OnDisable();
    if (movementStrategy) movementStrategy->OnDisable();
}

void EnemyBase::Update() {
    // A dying enemy, or one whose hero is dead, neither detects nor attacks, and its strategies
    // get no update.
    if (isHit || isInvincible || isHeroDeath) return;
    if (attackDetectionStrategy) attackDetectionStrategy->Update();
    if (movementStrategy) movementStrategy->Update();
    HandleAttackLogic();
}

void EnemyBase::FixedUpdate() {
    if (isHit || isHeroDeath) return;
    // Movement is held back during an attack even if the strategy still wants to move.
    if (movementStrategy && movementStrategy->ShouldMove() && !isAttacking) movementStrategy->Move();
}

void EnemyBase::InitializeComponents() {
    childAnimator = GetComponentInChildren<engine::Animator>(false);
    rb = GetComponent<engine::Rigidbody>();
    selfCollider = GetComponent<engine::Collider>();
}

// Counts also the parts that InitializeRagdollSystem leaves out, such as the enemy's own collider,
// so the reserved room can exceed the final lists.
void EnemyBase::ReserveRagdoll() {
    size_t colliders = 0, bodies = 0;
    gameObject()->VisitSubtree(true, [&colliders, &bodies](engine::GameObject* g) {
        // Each comparison adds 1 or 0, so one pass over the components counts both kinds.
        for (const auto& c : g->Components()) {
            colliders += dynamic_cast<engine::Collider*>(c.get()) != nullptr;
            bodies += dynamic_cast<engine::Rigidbody*>(c.get()) != nullptr;
        }
        return true;
    });
    ragdollColliders.reserve(colliders);
    ragdollRigidbodies.reserve(bodies);
}

// Collects the limb colliders and bodies and puts them to rest while the enemy lives. Clearing the
// lists keeps their capacity, so room made by ReserveRagdoll is still there.
void EnemyBase::InitializeRagdollSystem() {
    // Filled in place by visiting the subtree: no lists of its components are made.
    ragdollColliders.clear();
    ragdollRigidbodies.clear();
    gameObject()->VisitSubtree(true, [this](engine::GameObject* g) {
        for (const auto& comp : g->Components()) {
            auto* c = dynamic_cast<engine::Collider*>(comp.get());
            // The main collider, attack zones and weapons stay out of the list because they must
            // keep working while the ragdoll is off; listed, they would be disabled just below.
            if (!c || c == selfCollider.Get() || c->GetComponent<AttackZone>() ||
                c->CompareTag("EnemyWeapon"))
                continue;
            ragdollColliders.emplace_back(c);
        }
        return true;
    });
    for (auto& c : ragdollColliders) c->SetEnabled(false);
    gameObject()->VisitSubtree(false, [this](engine::GameObject* g) {
        for (const auto& comp : g->Components()) {
            auto* body = dynamic_cast<engine::Rigidbody*>(comp.get());
            if (!body || body == rb.Get() || body->CompareTag("EnemyWeapon")) continue;
            ragdollRigidbodies.emplace_back(body);
            // Kinematic limbs follow the animation instead of falling under physics.
            body->isKinematic = true;
        }
        return true;
    });
    SetRagdollCollidersActive(false);
}

void EnemyBase::InitializeChestTransform() {
    engine::Transform* chest = transform()->Find("Chest");
    // Falls back to the enemy's own transform, so hit effects have a place to appear on models
    // without a "Chest" child.
    chestTransform = chest ? chest : transform();
}

void EnemyBase::StartMovementIfEnabled() {
    if (movementStrategy) movementStrategy->Initialize(this);
}

void EnemyBase::HandleAttackLogic() {
    // Update has tested most of these flags already, but both strategies have run since then and
    // may have changed them.
    if (attackDetectionStrategy && attackDetectionStrategy->IsPlayerInAttackRange() && !isAttacking &&
        !isHit && !isInvincible && !isHeroDeath)
        StartAttack();
}

void EnemyBase::StartAttack() {
    isAttacking = true;
    playerInAttackZone = true;
    if (movementStrategy) {
        movementStrategy->StopMoving();
        movementStrategy->OnAttackStart();
    }
    if (engine::Rigidbody* body = rb.Get(); body && !body->isKinematic)
        body->SetVelocity(engine::Vector3::Zero());
    if (engine::Animator* anim = childAnimator.Get()) {
        SetIsMoving(false);
        anim->SetTrigger(ANIM_PARAM_IS_ATTACKING);
    }
    // Slow motion and AttackRoutine use the same clip length, so both are sized to the animation.
    ApplyAttackSlowMotion(GetAnimationClipLength(ANIM_CLIP_ATTACK));
    if (attackCoroutine) StopCoroutine(attackCoroutine);
    attackCoroutine = StartCoroutine(AttackRoutine());
}

engine::Routine EnemyBase::AttackRoutine() {
    co_await engine::WaitForSeconds(GetAnimationClipLength(ANIM_CLIP_ATTACK));
    // Lowering the flag lets FixedUpdate move again and HandleAttackLogic start the next attack.
    isAttacking = false;
    if (movementStrategy) movementStrategy->OnAttackEnd();
}

void EnemyBase::ApplyAttackSlowMotion(float duration) {
    SlowMotionManager* smm = nullptr;
    if (!SlowMotionManager::TryGet(smm)) return;
    // The previous effect is removed by its id first, so repeated attacks of one enemy do not pile
    // up. An empty id means that none has been applied yet.
    if (!attackSlowMotionEffectId.empty()) smm->RemoveSlowMotionEffect(attackSlowMotionEffectId);
    attackSlowMotionEffectId = smm->ApplyAttackSlowMotion(duration, 0.2f, 1);
}

// Returns the length of the first clip with exactly this name. Without an animator, a controller
// or a match it returns 0.5 s, so callers get a usable wait.
float EnemyBase::GetAnimationClipLength(const std::string& clipName) {
    engine::Animator* anim = childAnimator.Get();
    if (!anim || !anim->runtimeAnimatorController) return 0.5f;
    for (const auto& clip : anim->runtimeAnimatorController->animationClips)
        if (clip.name == clipName) return clip.length;
    return 0.5f;
}

// Kills with a single hit. isInvincible rises at once and stays up until ResetState, so later
// calls return early and the death is announced once.
void EnemyBase::PlayHit() {
    if (isInvincible) return;
    isHit = true;
    isInvincible = true;
    AudioManager* audio = nullptr;
    if (AudioManager::TryGet(audio)) audio->PlaySound(Korvane::Audio::SoundType::EnemyHit);
    OnEnemyDeath.Invoke(gameObject());
    CameraShakeManager* shake = nullptr;
    if (CameraShakeManager::TryGet(shake)) shake->ShakeCamera(-1.f, -1.f);
    // Must come before DelayedDestroy is started below, which would otherwise be stopped too. It
    // also ends a running AttackRoutine, so isAttacking can stay true until ResetState.
    StopAllCoroutines();
    attackCoroutine = {};
    // The attack zone is switched off so that the falling body no longer acts as an attacker.
    if (AttackZone* zone = GetComponentInChildren<AttackZone>(true)) {
        zone->SetEnabled(false);
        if (auto* c = zone->GetComponent<engine::Collider>()) c->SetEnabled(false);
    }
    EnableRagdoll();
    InGamePanel::OnEnemyDefeated();
    if (HitEffectPool* fx = HitEffectPool::Instance(); fx && chestTransform)
        fx->PlayHitEffect(chestTransform.Get());
    StartCoroutine(DelayedDestroy());
}

void EnemyBase::EnableRagdoll() {
    // The animator goes first because it would keep posing the limbs against the physics. The
    // limbs are then released before ApplyHitForce, since forces do not move kinematic bodies,
    // while the root is made kinematic and stays put.
    if (engine::Animator* anim = childAnimator.Get()) anim->SetEnabled(false);
    if (engine::Collider* c = selfCollider.Get()) c->SetEnabled(false);
    SetRagdollCollidersActive(true);
    if (engine::Rigidbody* body = rb.Get()) body->isKinematic = true;
    ApplyHitForce();
}

void EnemyBase::ApplyHitForce() {
    engine::Vector3 dir(1.f, 0.f, 0.f);
    // The limit applies to the squared length, so it stands for a speed of 0.1. A direction of
    // (0.05, 0, 0) gives 0.0025 and falls back to +x; (0, 0, 2) gives 4 and becomes (0, 0, 1).
    if (Hero* hero = cachedHeroReference.Get(); hero && hero->moveDirection.SqrMagnitude() > 0.01f)
        dir = hero->moveDirection.Normalized();
    for (auto& body : ragdollRigidbodies)
        if (body) PhysicsUtils::ApplyHitForce(body.Get(), dir, 30.f, 2.f);
}

void EnemyBase::OnPlayerAttackEnemyHandler(engine::GameObject* enemyObj) {
    if (enemyObj == gameObject() && !isInvincible) PlayHit();
}

void EnemyBase::OnHeroDeathHandler() {
    isHeroDeath = true;
    if (attackDetectionStrategy) attackDetectionStrategy->OnDisable();
}

void EnemyBase::NotifyHeroRevived() {
    // Detection is cleared while the enemy is still frozen, so the next Update does not go on from
    // what it had seen before the hero died.
    if (attackDetectionStrategy) attackDetectionStrategy->OnDisable();
    isHeroDeath = false;
}

engine::Routine EnemyBase::DelayedDestroy() {
    co_await engine::WaitForSeconds(kDestroyDelay);
    EnemyPoolManager* pool = nullptr;
    // If there is no pool, or it does not take the enemy back, the object is destroyed instead.
    if (EnemyPoolManager::TryGet(pool) && pool->TryReturnEnemy(gameObject())) co_return;
    engine::Destroy(gameObject());
}

// Reverses PlayHit and EnableRagdoll: collider, body and animator come back, the limbs go to rest
// and the flags fall. Derived kinds get fresh strategies through the virtual InitializeStrategies.
void EnemyBase::ResetState() {
    isHeroDeath = isAttacking = isHit = isInvincible = playerInAttackZone = false;
    gameObject()->SetActive(true);
    if (engine::Collider* c = selfCollider.Get()) c->SetEnabled(true);
    if (engine::Rigidbody* body = rb.Get()) {
        // The body leaves kinematic mode before its velocities are cleared, so that it starts
        // again as a moving body without leftover speed.
        body->isKinematic = false;
        body->SetVelocity(engine::Vector3::Zero());
        body->SetAngularVelocity(engine::Vector3::Zero());
    }
    if (engine::Animator* anim = childAnimator.Get()) anim->SetEnabled(true);
    SetRagdollCollidersActive(false);
    StopAllCoroutines();
    attackCoroutine = {};
    InitializeStrategies();
    ResetAttackZone();
    SetIsMoving(false);
}

void EnemyBase::ResetAttackZone() {
    if (AttackZone* zone = GetComponentInChildren<AttackZone>(true)) {
        zone->SetEnabled(true);
        if (auto* c = zone->GetComponent<engine::Collider>()) c->SetEnabled(true);
        zone->ResetStrategy();
    }
}

void EnemyBase::SetIsMoving(bool moving) {
    engine::Animator* anim = childAnimator.Get();
    if (!anim || !anim->runtimeAnimatorController) return;
    const auto& params = anim->parameters();
    // The parameter is looked up first, so animator controllers that do not define it are left
    // alone.
    if (std::any_of(params.begin(), params.end(),
                    [](const auto& p) { return p.name == ANIM_PARAM_IS_MOVING; }))
        anim->SetBool(ANIM_PARAM_IS_MOVING, moving);
}

// Switches both lists together but in opposite senses: active turns colliders on and kinematic
// off. Entries are checked because a limb may have been destroyed since it was collected.
void EnemyBase::SetRagdollCollidersActive(bool active) {
    for (auto& c : ragdollColliders)
        if (c) c->SetEnabled(active);
    for (auto& body : ragdollRigidbodies)
        if (body) body->isKinematic = !active;
}

}  // namespace Korvane::Characters::Enemies

// Derived kinds name this type as their base, so the three movement settings are registered once
// here.
REGISTER_COMPONENT(Korvane::Characters::Enemies::EnemyBase) {
    t.Field("moveSpeed", &Korvane::Characters::Enemies::EnemyBase::moveSpeed);
    t.Field("initialMoveDir", &Korvane::Characters::Enemies::EnemyBase::initialMoveDir);
    t.Field("moveRange", &Korvane::Characters::Enemies::EnemyBase::moveRange);
}
