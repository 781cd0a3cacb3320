// The hero's strike, its death and ragdoll, the shield zone and repel, and the revive reset.
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/Audio/AudioManager.h"
#include "game/Blocks/HitEffectPool.h"
#include "game/Characters/Enemies/IEnemyAttackable.h"
#include "game/Characters/Hero.h"
#include "game/Characters/HeroInternal.h"
#include "game/Framework/GameDebug.h"
#include "game/GameLayers.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Utils/PhysicsUtils.h"

using Korvane::Audio::SoundType;
using Korvane::Characters::Enemies::IEnemyAttackable;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::HitEffectPool;
using Korvane::Managers::PlayerControlAggregator;
using Q_GameFramework::GameDebug;

namespace Korvane::Characters {

namespace {
// While the flag stands, CheckPreAttack starts nothing new and a contact strikes without
// restarting the animation.
constexpr float kAttackResetDelay = 0.5f;
constexpr float kStrikeSlowMotionSeconds = 0.4f;
constexpr float kDeathSlowMotionSeconds = 1.f;
constexpr float kDeathPushForce = 20.f;
constexpr float kDeathPushRandomness = 1.5f;
constexpr float kRepelRayLength = 50.f;
constexpr const char* kDefaultAttackState = "Attack From Ground To Wall";

// Null stands for no object, no Enemy tag, no attackable component or an enemy that refuses the
// attack, so callers can pass an unchecked pointer.
IEnemyAttackable* AttackableEnemy(engine::GameObject* go) {
    if (!go || !go->CompareTag("Enemy")) return nullptr;
    IEnemyAttackable* target = go->GetComponent<IEnemyAttackable>();
    return target && target->CanBeAttacked() ? target : nullptr;
}

void PlaySound(SoundType type) {
    AudioManager* audio = nullptr;
    if (AudioManager::TryGet(audio)) audio->PlaySound(type);
}
}  // namespace

// ---- strike

void Hero::CheckPreAttack() {
    // Starts the attack animation ahead of contact; the strike itself is reported by
    // OnCollisionEnter. With the defaults the sphere's front reaches 1.5 + 0.5 = 2 units from the
    // centre.
    if (!isMoving || combat_.isPlayerAttacking || isHit) return;
    const engine::Vector3 dir = moveDirection.Normalized();
    if (dir.SqrMagnitude() == 0.f) return;
    engine::RaycastHit hit;
    if (!engine::Physics::SphereCast(Center(), preAttackRadius, dir, hit, preAttackDistance, enemyLayerMask))
        return;
    if (AttackableEnemy(hit.gameObject)) TriggerAttackAnimationAndSound();
}

void Hero::TriggerAttackAnimationAndSound() {
    combat_.isPlayerAttacking = true;
    isSlowingDownForShield = false;
    SetSkeinWebState(false);
    if (engine::Animator* anim = animator.Get()) {
        // The default covers an empty list, which has no element to draw.
        const std::string_view state =
            attackAnimations.empty()
                ? std::string_view(kDefaultAttackState)
                : std::string_view(attackAnimations[static_cast<size_t>(
                      engine::Random::Range(0, static_cast<int>(attackAnimations.size())))]);
        anim->Play(state, -1, 0.f);
    }
    PlaySound(SoundType::HeroKick);
    StartCoroutine(ResetAttackFlagAfterDelay());
}

engine::Routine Hero::ResetAttackFlagAfterDelay() {
    // StopAllCoroutines can drop this wait, so OnAttackedByEnemy and ResetHeroState clear the flag
    // themselves.
    co_await engine::WaitForSeconds(kAttackResetDelay);
    combat_.isPlayerAttacking = false;
}

void Hero::OnCollisionEnter(const engine::Collision& collision) {
    // Comes before the tests, so the depth is also corrected on contacts that strike nothing.
    ForceCorrectZAxisAfterCollision();
    if (isHit) return;
    engine::GameObject* other = collision.gameObject;
    if (!AttackableEnemy(other)) return;
    if (!combat_.isPlayerAttacking) TriggerAttackAnimationAndSound();
    OnPlayerAttackEnemy.Invoke(other);
    PlayAttackSlashEffect();
    ApplyAttackSlowMotion(kStrikeSlowMotionSeconds);
}

// ---- death

bool Hero::CanBeKilled() const {
    // isHit stays set until a revive, so a further attack on a dead hero does nothing and the
    // death is not announced twice.
    if (isHit || IsInvincible()) return false;
    // The defeat is refused while the screens withhold control, so a death then would leave a
    // dead hero in play: the death is refused too.
    PlayerControlAggregator* gate = nullptr;
    if (PlayerControlAggregator::TryGet(gate) && !gate->IsAllowedFromUI()) return false;
    return true;
}

void Hero::OnAttackedByEnemy() {
    if (!CanBeKilled()) return;
    // Saved before moveDirection is zeroed below, since ApplyHitForce pushes the ragdoll against
    // it.
    combat_.deathMoveDirection = moveDirection;
    // Set early, so an attack that comes in from one of the calls below is refused by CanBeKilled.
    isHit = true;
    flight_.targetPosition.reset();
    StopAllCoroutines();
    isMoving = false;
    flight_.isStoppingMovement = false;
    combat_.isPlayerAttacking = false;
    moveDirection = engine::Vector3::Zero();
    SetSkeinWebState(false);
    HideDirectionArrow();
    // Ended before ApplyHitSlowMotion starts the death's own, so the aim and strike do not run on
    // alongside it.
    EndSlowMotions(kAimingSlowMo | kStrikeSlowMo);
    if (HitEffectPool* pool = HitEffectPool::Instance(); pool && chestTransform)
        pool->PlayHitEffect(chestTransform.Get(), false);
    PlaySound(SoundType::HeroDeath);
    ApplyHitSlowMotion(kDeathSlowMotionSeconds);
    EnableRagdoll();
    OnHeroDeath.Invoke();
    if (GameStateManager* gsm = GameStateManager::Instance())
        gsm->TriggerDefeat();
    else
        GameDebug::LogWarning("[Hero] GameStateManager实例未找到，无法触发失败！", gameObject());
}

void Hero::EnableRagdoll() {
    // A running animator would keep posing the limbs against the physics.
    if (engine::Animator* anim = animator.Get()) anim->SetEnabled(false);
    if (engine::Collider* c = selfCollider.Get()) c->SetEnabled(false);
    // Must come before ApplyHitForce, because a kinematic body ignores forces.
    SetRagdollCollidersActive(true);
    if (engine::Rigidbody* body = rb.Get()) body->isKinematic = true;
    ApplyHitForce();
}

void Hero::SetRagdollCollidersActive(bool active) {
    for (auto& c : combat_.ragdollColliders)
        if (c) c->SetEnabled(active);
    // Colliders and bodies switch in opposite senses: active means collider on and kinematic off.
    for (auto& body : combat_.ragdollRigidbodies)
        if (body) body->isKinematic = !active;
}

void Hero::ApplyHitForce() {
    // A hero killed flying up (0, 1, 0) is pushed down (0, -1, 0); one killed at rest, with a
    // squared length of 0.01 or less, is pushed along +x.
    const engine::Vector3 dir = combat_.deathMoveDirection.SqrMagnitude() > 0.01f
                                    ? (-combat_.deathMoveDirection).Normalized()
                                    : engine::Vector3(1.f, 0.f, 0.f);
    for (auto& body : combat_.ragdollRigidbodies)
        if (body) PhysicsUtils::ApplyHitForce(body.Get(), dir, kDeathPushForce, kDeathPushRandomness);
}

// ---- shield

void Hero::SetShieldEffectState(bool inShieldZone) {
    if (inShieldZone) SetSkeinWebState(false);
}

void Hero::ForceResetShieldStates() {
    // Clears the two flags alone; a repel flight under way keeps its target and direction.
    isSlowingDownForShield = false;
    isBeingRepelled = false;
}

void Hero::GetRepelledByShield(engine::Vector3 reboundDirection) {
    if (isHit || isBeingRepelled) return;
    isSlowingDownForShield = false;
    isBeingRepelled = true;
    repelSpeedMultiplier = 1.f;
    // From here to isTouchValid the aim is dropped without the test in CancelDirectionSelection,
    // so a finger still down cannot launch in the middle of the repel.
    EndSlowMotions(kAllSlowMo);
    HideDirectionArrow();
    isSelectingDirection = false;
    aim_.slowMoPending = false;
    aim_.isTouchValid = false;
    // Stopped before the new target is written, so nothing the stop resets can undo it;
    // StartRepelMovement then finds the target in place.
    StopMovingForRepel();
    const engine::Vector3 dir = reboundDirection.Normalized();
    flight_.targetPosition = RaycastEndPoint(Center(), dir, kRepelRayLength, 1 << Korvane::kLayerWall);
    SetSkeinWebState(false);
    StartRepelMovement(dir);
}

// ---- revive

void Hero::ResetHeroState(bool startWithInvincible) {
    isInvincible = startWithInvincible;
    flight_.isTeleportInvincible = isHit = isMoving = flight_.isStoppingMovement = false;
    combat_.isPlayerAttacking = isBeingRepelled = isSlowingDownForShield = false;
    flight_.lastPhysicsPreventionTime = 0.f;
    flight_.targetPosition.reset();
    moveDirection = aim_.selectedDirection = flight_.lastNonZeroMoveDir = engine::Vector3::Zero();
    flight_.lastWallNormal = flight_.finalTargetNormal = engine::Vector3::Zero();
    combat_.deathMoveDirection = engine::Vector3::Zero();
    isSelectingDirection = aim_.slowMoPending = aim_.isTouchValid = false;
    aim_.touchStartTime = 0.f;
    aim_.touchStartPosition = engine::Vector2::Zero();
    flight_.positionStateCached = false;
    flight_.lastPositionDetectionTime = 0.f;
    flight_.cachedPositionState = HeroPositionState::Unknown;
    // A reset left waiting from before the revive would otherwise clear the attack flag of a later
    // strike too early.
    StopAllCoroutines();
    if (engine::Rigidbody* body = rb.Get()) {
        // EnableRagdoll made the body kinematic; it has to be dynamic again before velocities are
        // written.
        body->isKinematic = false;
        body->SetVelocity(engine::Vector3::Zero());
        body->SetAngularVelocity(engine::Vector3::Zero());
        body->SetPosition(transform()->Position());
        body->constraints = hero_detail::kBodyConstraints;
        body->drag = 10.f;
        body->angularDrag = 10.f;
    }
    // Undoes EnableRagdoll step by step: own collider and animator on, limbs back to colliders off
    // and kinematic.
    if (engine::Collider* c = selfCollider.Get()) c->SetEnabled(true);
    if (engine::Animator* anim = animator.Get()) anim->SetEnabled(true);
    SetRagdollCollidersActive(false);
    SetSkeinWebState(false);
    SetSpeedSkillEffectActive(false);
    SetStrengthSkillEffectActive(false);
    SetSpeedAfterimageActive(false);
    HideDirectionArrow();
    EndSlowMotions(kAllSlowMo);
    // Written a second time after the calls above, so both are false on return whatever those
    // calls did.
    isBeingRepelled = isSlowingDownForShield = false;
}

void Hero::PlayIdleOnCurrentSurface() {
    engine::Animator* anim = animator.Get();
    if (!anim) return;
    // Ground and Unknown share the ground landing, so a hero with no surface found still gets a
    // pose.
    switch (DetectCurrentPositionByRaycast()) {
        case HeroPositionState::Ceiling:
            anim->Play("Ceil Landing", -1, 0.f);
            break;
        case HeroPositionState::LeftWall:
        case HeroPositionState::RightWall:
            anim->Play("Wall Landing", -1, 0.f);
            break;
        default:
            anim->Play("Ground Landing", -1, 0.f);
            break;
    }
}

}  // namespace Korvane::Characters
