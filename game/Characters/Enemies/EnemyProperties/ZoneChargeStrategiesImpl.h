/*
 * Starts a boss's attack when the hero enters its zone and walks the boss up and down between
 * attacks. Detection turns repeated contact reports into single StartAttackPrepare calls, with
 * isAttackInProgress held until OnAttackCompleted. Movement runs PatrolLoop, which sets isMoving
 * for Move to act on and gives up for good once the boss is busy. ContinueMovementAfterAttack
 * therefore has to start a new loop.
 */
#pragma once

// The definitions of ZoneChargeStrategies.h, for the one .cpp of each boss that instantiates them
// (after including the boss's own header).
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/ZoneChargeStrategies.h"

namespace Korvane::Characters::Enemies {

// ---- detection

template <class Boss>
void ZoneChargeAttackDetection<Boss>::Initialize(EnemyBase* owner) {
    enemy = owner;
    // The cast needs Boss to be a complete type, and gives null for an owner of another kind.
    boss = dynamic_cast<Boss*>(owner);
}

template <class Boss>
engine::Vector3 ZoneChargeAttackDetection<Boss>::GetAttackTargetPosition() {
    return PlayerPositionOr(enemy.Get());
}

template <class Boss>
void ZoneChargeAttackDetection<Boss>::SetPlayerInAttackZone(bool inZone) {
    const bool wasInZone = playerInAttackZone;
    playerInAttackZone = inZone;
    // Only the step from outside to inside counts: the reports true, true, false, true start an
    // attack at the first and, if OnAttackCompleted came in between, at the fourth.
    if (!wasInZone && inZone && !isAttackInProgress) {
        isAttackInProgress = true;
        if (Boss* b = boss.Get()) b->StartAttackPrepare();
    }
}

template <class Boss>
void ZoneChargeAttackDetection<Boss>::ForceCheckAttackCondition() {
    // Covers the hero who entered during an attack and stayed: later contacts are no new entry, so
    // this call starts the next attack once the last is completed.
    if (!playerInAttackZone || isAttackInProgress) return;
    isAttackInProgress = true;
    if (Boss* b = boss.Get()) b->StartAttackPrepare();
}

// ---- movement

template <class Boss>
void ZoneChargeMovement<Boss>::Initialize(EnemyBase* owner) {
    enemy = owner;
    boss = dynamic_cast<Boss*>(owner);
    if (!owner) return;
    startX = owner->GetTransform()->Position().x;
    moveDir = owner->GetInitialMoveDir() < 0 ? -1 : 1;
    StopLoop();
    StartLoop();
}

template <class Boss>
void ZoneChargeMovement<Boss>::StopLoop() {
    if (EnemyBase* e = enemy.Get(); e && moveCoroutine) e->StopCoroutine(moveCoroutine);
    moveCoroutine = {};
}

template <class Boss>
void ZoneChargeMovement<Boss>::StartLoop() {
    // The this-> is required, because shared_from_this comes from a base that depends on Boss.
    if (EnemyBase* e = enemy.Get(); e && e->gameObject()->ActiveInHierarchy())
        moveCoroutine = e->StartCoroutine(PatrolLoop(this->shared_from_this()));
}

template <class Boss>
bool ZoneChargeMovement<Boss>::ReachedTarget(float targetX, int dir) const {
    EnemyBase* e = enemy.Get();
    // Without an enemy the walk counts as finished, so the loop can end.
    if (!e) return true;
    const float x = e->GetTransform()->Position().x;
    return dir > 0 ? x >= targetX : x <= targetX;
}

template <class Boss>
engine::Routine ZoneChargeMovement<Boss>::PatrolLoop(std::shared_ptr<ZoneChargeMovement> self) {
    auto baseAttacking = [self] { return self->enemy && self->enemy->IsAttacking(); };
    auto busy = [self] {
        Boss* b = self->boss.Get();
        return b && b->IsChargingOrAttacking();
    };
    for (;;) {
        while (baseAttacking()) co_await engine::NextFrame();
        // An ordinary attack is waited out above, but a charging or attacking boss ends the loop.
        if (busy() || !self->enemy) co_return;
        self->enemy->SetMovingState(false);
        self->isMoving = false;
        co_await engine::WaitForSeconds(kIdleTime);
        while (baseAttacking()) co_await engine::NextFrame();
        if (busy() || !self->enemy) co_return;
        self->enemy->SetMovingState(true);
        self->isMoving = true;
        // Held for the whole leg, since PatrolStep may change moveDir at the bound.
        const int d = self->moveDir;
        const float range = self->enemy->GetMoveRange();
        const float target = d > 0 ? self->startX + range : self->startX - range;
        while (self->isMoving && !self->ReachedTarget(target, d)) {
            // In mid-walk either kind of attack ends the loop, and the halt comes first so that
            // the boss does not slide on.
            if (baseAttacking() || busy()) {
                self->StopMoving();
                co_return;
            }
            co_await engine::WaitForFixedUpdate();
        }
        self->StopMoving();
        co_await engine::WaitForSeconds(kPauseTime);
        self->moveDir = -self->moveDir;
    }
}

template <class Boss>
void ZoneChargeMovement<Boss>::Move() {
    if (EnemyBase* e = enemy.Get()) PatrolStep(e, startX, moveDir);
}

template <class Boss>
void ZoneChargeMovement<Boss>::StopMoving() {
    isMoving = false;
    if (EnemyBase* e = enemy.Get()) HaltEnemy(e);
}

template <class Boss>
void ZoneChargeMovement<Boss>::OnAttackStart() {
    // Stopping the loop alone would leave isMoving and the body's velocity as the walk had set
    // them.
    StopMoving();
    StopLoop();
}

template <class Boss>
void ZoneChargeMovement<Boss>::ContinueMovementAfterAttack() {
    // The new loop begins with the idle wait but keeps startX and moveDir, so the patrol stays
    // around its first position.
    StopLoop();
    StartLoop();
}

}  // namespace Korvane::Characters::Enemies
