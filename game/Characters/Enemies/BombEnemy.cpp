/*
 * Runs the throw cycle of an enemy that holds one bomb at a time in currentBomb. Start fills the
 * hand through CreateBomb; EnemyBase::HandleAttackLogic later calls StartAttack, which fixes the
 * target and starts AttackAnimationRoutine. That routine calls ThrowBomb, the bomb's callback
 * leads to OnBombExploded, and BombRespawnRoutine brings the next bomb. bombThrown limits an
 * attack to one throw, and isWaitingForBombRespawn holds off new attacks during the respawn delay.
 * PlayHit, OnDisable and ResetEnemyState break the cycle through StopSequences.
 */
#include "game/Characters/Enemies/BombEnemy.h"

#include <algorithm>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Template.h"
#include "game/Audio/AudioManager.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/SlowMotionManager.h"
#include "game/Weapons/Bomb.h"

namespace Korvane::Characters::Enemies {

using Korvane::Weapons::Bomb;

void BombEnemy::InitializeStrategies() {
    auto detection = std::make_shared<RaycastAttackDetectionStrategy>();
    // The range and delay are handed over before Initialize, so the strategy is set up with this
    // enemy's values already in place.
    detection->SetDetectionParameters(detectRange, attackDelay);
    attackDetectionStrategy = detection;
    detection->Initialize(this);
    movementStrategy = std::make_shared<StaticMovementStrategy>();
    movementStrategy->Initialize(this);
}

void BombEnemy::Start() {
    EnemyBase::Start();
    CreateBomb();
}

// Looks at the direct children of the spawn point and takes the first one tagged "Bomb" or with
// "Bomb" in its name, so "Bomb(Clone)" matches. Without a spawn point or a match it returns false
// and leaves currentBomb as it was.
bool BombEnemy::AdoptChildBomb() {
    engine::Transform* spawn = bombSpawnPoint.Get();
    if (!spawn) return false;
    for (int i = 0; i < spawn->ChildCount(); ++i) {
        engine::GameObject* child = spawn->GetChild(i)->gameObject();
        if (child->CompareTag("Bomb") || child->name.find("Bomb") != std::string::npos) {
            currentBomb = child;
            return true;
        }
    }
    return false;
}

// Keeps a held bomb, else adopts one already under the spawn point, and only then instantiates, so
// repeated calls do not stack bombs. Without a prefab or spawn point the hand stays empty.
void BombEnemy::CreateBomb() {
    if (currentBomb) return;
    if (AdoptChildBomb()) return;
    engine::Transform* spawn = bombSpawnPoint.Get();
    if (!bombPrefab || !spawn) return;
    engine::GameObject* bomb = engine::Instantiate(bombPrefab, spawn->Position(), spawn->Rotation(), spawn);
    if (!bomb) return;
    // The tag lets AdoptChildBomb find this instance later, whatever the prefab is called.
    bomb->tag = "Bomb";
    currentBomb = bomb;
}

// Replaces the base version instead of extending it, because the slow motion here starts
// slowMotionDelay into the animation and not at once.
void BombEnemy::StartAttack() {
    if (isWaitingForBombRespawn) return;
    slowMotionApplied = false;
    isAttacking = true;
    playerInAttackZone = true;
    if (movementStrategy) {
        movementStrategy->StopMoving();
        movementStrategy->OnAttackStart();
    }
    if (engine::Rigidbody* body = rb.Get(); body && !body->isKinematic)
        body->SetVelocity(engine::Vector3::Zero());
    if (engine::Animator* anim = childAnimator.Get()) anim->SetTrigger(ANIM_PARAM_IS_ATTACKING);
    bombThrown = false;
    // The target is fixed before the wind-up, so the throw does not follow a hero who moves on.
    // Without a detection strategy the enemy's own position is used.
    attackTargetPosition = attackDetectionStrategy ? attackDetectionStrategy->GetAttackTargetPosition()
                                                   : transform()->Position();
    if (bombAttackCoroutine) StopCoroutine(bombAttackCoroutine);
    bombAttackCoroutine = StartCoroutine(AttackAnimationRoutine());
}

engine::Routine BombEnemy::AttackRoutine() {
    co_return;
}

engine::Routine BombEnemy::AttackAnimationRoutine() {
    const float clip = GetAnimationClipLength(ANIM_CLIP_ATTACK);
    co_await engine::NextFrame();
    if (childAnimator) {
        // The delays below count from the moment the animator enters the attack state, not from
        // the trigger, so a slow transition does not make the throw come early. The loop also ends
        // if the animator goes away.
        while (childAnimator && !childAnimator->GetCurrentAnimatorStateInfo(0).IsName(ANIM_CLIP_ATTACK))
            co_await engine::NextFrame();
    }
    co_await engine::WaitForSeconds(slowMotionDelay);
    if (!slowMotionApplied) {
        if (Korvane::Managers::SlowMotionManager::Instance()) {
            // The slow motion lasts for the rest of the clip but at least 0.3 s: with a delay of
            // 0.2, a 1 s clip gives 0.8, while a 0.4 s clip gives 0.2, raised to 0.3.
            ApplyAttackSlowMotion(std::max(clip - slowMotionDelay, 0.3f));
            slowMotionApplied = true;
        } else {
            Q_GameFramework::GameDebug::LogWarning("BombEnemy: SlowMotionManager.Instance 为 null", this);
        }
    }
    // throwBombTime also counts from the start of the state, so the time already waited is taken
    // off: 0.5 - 0.2 leaves 0.3 s. If nothing is left, the throw follows at once.
    if (throwBombTime - slowMotionDelay > 0.f)
        co_await engine::WaitForSeconds(throwBombTime - slowMotionDelay);
    if (!bombThrown && currentBomb) ThrowBomb();
    if (clip - throwBombTime > 0.f) co_await engine::WaitForSeconds(clip - throwBombTime);
    // A last try at the end of the clip if the first throw did not happen; bombThrown prevents a
    // second one.
    if (!bombThrown && currentBomb) ThrowBomb();
    isAttacking = false;
    if (auto* raycast = dynamic_cast<RaycastAttackDetectionStrategy*>(attackDetectionStrategy.get()))
        raycast->ResetAttackState();
}

void BombEnemy::ThrowBomb() {
    engine::GameObject* held = currentBomb.Get();
    if (!held || bombThrown) return;
    AudioManager* audio = nullptr;
    if (AudioManager::TryGet(audio)) audio->PlaySound(Korvane::Audio::SoundType::BombThrow);
    Bomb* bomb = held->GetComponent<Bomb>();
    if (!bomb) return;
    // The explosion may come after this enemy is gone, so the callback holds a Ref and checks it
    // instead of capturing the raw pointer.
    engine::Ref<BombEnemy> self(this);
    bomb->Throw(attackTargetPosition, [self] {
        if (BombEnemy* e = self.Get()) e->OnBombExploded();
    });
    // The hand is emptied so that CreateBomb later makes a new bomb instead of keeping the one in
    // flight.
    currentBomb.Reset();
    bombThrown = true;
}

void BombEnemy::OnBombExploded() {
    if (!gameObject()->ActiveInHierarchy() || !Enabled()) return;
    if (bombRespawnCoroutine) StopCoroutine(bombRespawnCoroutine);
    bombRespawnCoroutine = StartCoroutine(BombRespawnRoutine());
}

engine::Routine BombEnemy::BombRespawnRoutine() {
    isWaitingForBombRespawn = true;
    co_await engine::WaitForSeconds(bombRespawnDelay);
    // The bomb is made before the flag falls, so StartAttack is not let through ahead of the
    // refill.
    CreateBomb();
    isWaitingForBombRespawn = false;
}

void BombEnemy::StopSequences() {
    if (bombAttackCoroutine) StopCoroutine(bombAttackCoroutine);
    if (bombRespawnCoroutine) StopCoroutine(bombRespawnCoroutine);
    bombAttackCoroutine = {};
    bombRespawnCoroutine = {};
}

// Lets the held bomb fall and puts out its effects, then ends the pending throw or respawn before
// the base class handles the death.
void BombEnemy::PlayHit() {
    if (engine::GameObject* held = currentBomb.Get()) {
        if (auto* body = held->GetComponent<engine::Rigidbody>()) body->useGravity = true;
        if (Bomb* bomb = held->GetComponent<Bomb>()) bomb->DisableAllParticleEffects();
    }
    StopSequences();
    bombThrown = isWaitingForBombRespawn = slowMotionApplied = false;
    if (auto* raycast = dynamic_cast<RaycastAttackDetectionStrategy*>(attackDetectionStrategy.get()))
        raycast->ResetAttackState();
    EnemyBase::PlayHit();
}

void BombEnemy::OnDisable() {
    StopSequences();
    EnemyBase::OnDisable();
}

void BombEnemy::ResetEnemyState() {
    Q_GameFramework::GameDebug::Log("[BombEnemy] 重置炸弹敌人状态: " + gameObject()->name, this);
    StopSequences();
    bombThrown = isWaitingForBombRespawn = slowMotionApplied = false;
    attackTargetPosition = engine::Vector3::Zero();
    // The reference may be empty while a bomb still hangs under the spawn point; adopting it here
    // lets it be reset in place and avoids making a second one.
    if (!currentBomb) AdoptChildBomb();
    if (engine::GameObject* held = currentBomb.Get()) {
        if (auto* body = held->GetComponent<engine::Rigidbody>()) {
            body->useGravity = false;
            body->SetVelocity(engine::Vector3::Zero());
            body->SetAngularVelocity(engine::Vector3::Zero());
            body->isKinematic = false;
        }
        if (engine::Transform* spawn = bombSpawnPoint.Get()) {
            if (held->transform()->Parent() != spawn) held->transform()->SetParent(spawn, false);
            held->transform()->SetLocalPosition(engine::Vector3::Zero());
            held->transform()->SetLocalRotation(engine::Quaternion::Identity());
        }
        held->tag = "Bomb";
    }
    ResetState();
    InitializeStrategies();
    if (!currentBomb) CreateBomb();
    Q_GameFramework::GameDebug::Log("[BombEnemy] 炸弹敌人状态重置完成: " + gameObject()->name, this);
}

}  // namespace Korvane::Characters::Enemies

REGISTER_COMPONENT(Korvane::Characters::Enemies::BombEnemy) {
    using Korvane::Characters::Enemies::BombEnemy;
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
    t.Field("bombSpawnPoint", &BombEnemy::bombSpawnPoint);
    t.Field("bombPrefab", &BombEnemy::bombPrefab);
    t.Field("detectRange", &BombEnemy::detectRange);
    t.Field("attackDelay", &BombEnemy::attackDelay);
    t.Field("throwBombTime", &BombEnemy::throwBombTime);
    t.Field("bombRespawnDelay", &BombEnemy::bombRespawnDelay);
    t.Field("slowMotionDelay", &BombEnemy::slowMotionDelay);
}
