/*
 * Decides when an enemy may attack and where it should aim. The zone-fed strategies take their
 * input from SetPlayerInAttackZone, with fire hitting the hero inside that call and rebound
 * slowing it until TriggerRepelEffect pushes it away. The sight strategies cast a ray toward the
 * hero in Update and latch a result that stays until ResetAttackState. The enemy and hero
 * references are looked up again or tested before use, and target queries fall back to the enemy's
 * own position, then to zero.
 */
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Hero.h"

namespace Korvane::Characters::Enemies {

using Korvane::Characters::Hero;

namespace {
engine::Vector3 NormalizedOrZero(const engine::Vector3& v) {
    // Vectors too short to give a dependable direction become zero, so an enemy standing on its
    // target gets no direction instead of a division by almost nothing.
    return v.Magnitude() > 1e-5f ? v.Normalized() : engine::Vector3::Zero();
}
}  // namespace

engine::Vector3 PlayerPositionOr(const EnemyBase* enemy) {
    if (engine::GameObject* player = engine::GameObject::FindWithTag("Player"))
        return player->transform()->Position();
    return enemy ? enemy->GetTransform()->Position() : engine::Vector3::Zero();
}

// ---- fire

void FireAttackDetectionStrategy::SetPlayerInAttackZone(bool inZone) {
    playerInAttackZone = inZone;
    if (!inZone) {
        lastAttackedPlayer.Reset();
        return;
    }
    engine::GameObject* player = engine::GameObject::FindWithTag("Player");
    // AttackZone repeats this call while the hero stays inside. The first call stores the player
    // below and later ones return here, until a false call clears the memory and lets the next
    // entry hit again.
    if (!player || player == lastAttackedPlayer.Get()) return;
    if (Hero* hero = player->GetComponent<Hero>()) {
        hero->OnAttackedByEnemy();
        // Stored only after a Hero was found and hit, so a tagged object without that component is
        // tried again on the next call.
        lastAttackedPlayer = player;
    }
}

void FireAttackDetectionStrategy::OnDisable() {
    lastAttackedPlayer.Reset();
    playerInAttackZone = false;
}

// ---- rebound

void ReboundAttackDetectionStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    RefreshHeroReference();
}

void ReboundAttackDetectionStrategy::RefreshHeroReference() {
    // The singleton is preferred and the tag search is the fallback. When both fail, the earlier
    // heroComponent is kept.
    if (Hero* hero = Hero::Instance()) {
        heroComponent = hero;
        return;
    }
    if (engine::GameObject* player = engine::GameObject::FindWithTag("Player"))
        if (Hero* hero = player->GetComponent<Hero>()) heroComponent = hero;
}

void ReboundAttackDetectionStrategy::SetPlayerInAttackZone(bool inZone) {
    // Between the push and the re-arm, zone reports are dropped, exits included. ResetAllStates
    // then clears playerInAttackZone, so a hero still inside has to be reported again by a stay
    // event.
    if (hasTriggeredRepel) return;
    // Entry sets isAttackInProgress, so the stay calls that follow stop here and the slow-down is
    // applied once. A false call passes through and lifts it.
    if (inZone && isAttackInProgress) return;
    playerInAttackZone = inZone;
    hasTriggeredRepel = false;
    isAttackInProgress = inZone;
    if (inZone) RefreshHeroReference();
    if (heroComponent && Hero::Instance()) {
        heroComponent->isSlowingDownForShield = inZone;
        heroComponent->SetShieldEffectState(inZone);
    }
}

bool ReboundAttackDetectionStrategy::IsPlayerInAttackRange() {
    return playerInAttackZone && !(enemy && enemy->IsAttacking()) && !hasTriggeredRepel;
}

void ReboundAttackDetectionStrategy::TriggerRepelEffect() {
    if (hasTriggeredRepel) return;
    RefreshHeroReference();
    Hero* hero = heroComponent.Get();
    if (!hero || !Hero::Instance()) return;
    // The push needs either a hero that entered the zone or an enemy in mid-attack; a stray push
    // frame with neither does nothing.
    if (!isAttackInProgress && !(enemy && enemy->IsAttacking())) return;
    // Set before the hero is touched, so that a repeated push frame returns at the top until the
    // re-arm.
    hasTriggeredRepel = true;
    const engine::Vector3 dir =
        enemy ? NormalizedOrZero(enemy->GetTransform()->Forward()) : engine::Vector3::Zero();
    hero->GetRepelledByShield(dir);
    hero->isSlowingDownForShield = false;
    hero->SetShieldEffectState(false);
    // The delayed re-arm runs on the enemy, which must be active to host it. Otherwise the latch
    // stays set until ResetAllStates, which OnDisable also calls. The shared pointer passed in
    // keeps this strategy alive through the wait.
    if (EnemyBase* e = enemy.Get(); e && e->gameObject()->ActiveInHierarchy())
        e->StartCoroutine(RearmRoutine(shared_from_this()));
}

engine::Routine ReboundAttackDetectionStrategy::RearmRoutine(
    std::shared_ptr<ReboundAttackDetectionStrategy> self) {
    co_await engine::WaitForSeconds(kRearmDelay);
    self->ResetAllStates();
}

void ReboundAttackDetectionStrategy::ResetAllStates() {
    hasTriggeredRepel = false;
    isAttackInProgress = false;
    playerInAttackZone = false;
}

void ReboundAttackDetectionStrategy::OnDisable() {
    ResetAllStates();
    if (Hero* hero = heroComponent.Get(); hero && Hero::Instance()) {
        hero->isSlowingDownForShield = false;
        hero->SetShieldEffectState(false);
        hero->ForceResetShieldStates();
    }
    heroComponent.Reset();
}

// ---- none

engine::Vector3 NoAttackDetectionStrategy::GetAttackTargetPosition() {
    return enemy ? enemy->GetTransform()->Position() : engine::Vector3::Zero();
}

// ---- raycast

void RaycastAttackDetectionStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    if (engine::GameObject* player = engine::GameObject::FindWithTag("Player"))
        heroTarget = player->transform();
}

void RaycastAttackDetectionStrategy::Update() {
    EnemyBase* e = enemy.Get();
    engine::Transform* hero = heroTarget.Get();
    // Once an attack is due, canAttack is false and scanning stops here until ResetAttackState.
    if (!canAttack || !hero || !e) return;
    const engine::Vector3 from = e->GetTransform()->Position();
    const engine::Vector3 dir = NormalizedOrZero(hero->Position() - from);
    engine::RaycastHit hit;
    const bool seen = engine::Physics::Raycast(from + engine::Vector3::Up() * 0.4f, dir, hit, detectRange,
                                               engine::Physics::AllLayers) &&
                      hit.gameObject && hit.gameObject->CompareTag("Player");
    if (!seen) {
        // Any break in sight restarts the count: with attackDelay at 1, 0.9 seconds of sight
        // followed by one blocked frame begins again from 0.
        heroDetectTime = 0.f;
        return;
    }
    e->GetTransform()->SetEulerAngles(engine::Vector3(0.f, hero->Position().x > from.x ? 270.f : 0.f, 0.f));
    heroDetectTime += engine::Time::DeltaTime();
    if (heroDetectTime >= attackDelay) {
        // IsPlayerInAttackRange reads the cleared canAttack as an attack being due.
        canAttack = false;
        heroDetectTime = 0.f;
    }
}

engine::Vector3 RaycastAttackDetectionStrategy::GetAttackTargetPosition() {
    if (engine::Transform* hero = heroTarget.Get()) return hero->Position();
    return enemy ? enemy->GetTransform()->Position() : engine::Vector3::Zero();
}

void FlyEnemyAttackDetectionStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    if (Hero* hero = Hero::Instance()) heroTransform = hero->transform();
}

void FlyEnemyAttackDetectionStrategy::Update() {
    EnemyBase* e = enemy.Get();
    engine::Transform* hero = heroTransform.Get();
    if (attackTriggered || !hero || !e) return;
    const engine::Vector3 from = e->GetTransform()->Position();
    const engine::Vector3 heroPos = hero->Position();
    // The sight line goes to the hero's centre; its pivot is at its feet, on the surface it stands on.
    const Hero* body = hero->GetComponent<Hero>();
    const engine::Vector3 sightAt = body ? body->Center() : heroPos;
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(from, NormalizedOrZero(sightAt - from), hit, detectRange,
                                 engine::Physics::AllLayers) &&
        hit.gameObject && hit.gameObject->CompareTag("Player")) {
        // The hero's pivot is stored, not the point the ray aimed at. It is a snapshot, so the
        // attack goes to where the hero was seen even if it has moved since.
        detectedHeroPosition = heroPos;
        heroDetected = attackTriggered = true;
    }
}

engine::Vector3 FlyEnemyAttackDetectionStrategy::GetAttackTargetPosition() {
    if (heroDetected) return detectedHeroPosition;
    return enemy ? enemy->GetTransform()->Position() : engine::Vector3::Zero();
}

}  // namespace Korvane::Characters::Enemies
