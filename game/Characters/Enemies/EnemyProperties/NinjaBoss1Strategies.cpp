#include "game/Characters/Enemies/EnemyProperties/NinjaBoss1Strategies.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Characters/Enemies/NinjaBoss1.h"

namespace Korvane::Characters::Enemies {

// ---- detection

void NinjaBoss1AttackDetectionStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    ninjaBoss = dynamic_cast<NinjaBoss1*>(owner);
}

engine::Vector3 NinjaBoss1AttackDetectionStrategy::GetAttackTargetPosition() {
    return PlayerPositionOr(enemy.Get());
}

void NinjaBoss1AttackDetectionStrategy::SetPlayerInAttackZone(bool inZone) {
    const bool wasInZone = playerInAttackZone;
    playerInAttackZone = inZone;
    if (!wasInZone && inZone && !isAttackInProgress) {
        isAttackInProgress = true;
        if (NinjaBoss1* b = ninjaBoss.Get()) b->StartAttackPrepare();
    }
}

void NinjaBoss1AttackDetectionStrategy::ForceCheckAttackCondition() {
    if (!playerInAttackZone || isAttackInProgress) return;
    isAttackInProgress = true;
    if (NinjaBoss1* b = ninjaBoss.Get()) b->StartAttackPrepare();
}

// ---- movement

void NinjaBoss1MovementStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    ninjaBoss = dynamic_cast<NinjaBoss1*>(owner);
    if (!owner) return;
    startX = owner->GetTransform()->Position().x;
    moveDir = owner->GetInitialMoveDir() < 0 ? -1 : 1;
    StopLoop();
    StartLoop();
}

void NinjaBoss1MovementStrategy::StopLoop() {
    if (EnemyBase* e = enemy.Get(); e && moveCoroutine) e->StopCoroutine(moveCoroutine);
    moveCoroutine = {};
}

void NinjaBoss1MovementStrategy::StartLoop() {
    if (EnemyBase* e = enemy.Get(); e && e->gameObject()->ActiveInHierarchy())
        moveCoroutine = e->StartCoroutine(PatrolLoop(shared_from_this()));
}

bool NinjaBoss1MovementStrategy::ReachedTarget(float targetX, int dir) const {
    EnemyBase* e = enemy.Get();
    if (!e) return true;
    const float x = e->GetTransform()->Position().x;
    return dir > 0 ? x >= targetX : x <= targetX;
}

engine::Routine NinjaBoss1MovementStrategy::PatrolLoop(std::shared_ptr<NinjaBoss1MovementStrategy> self) {
    auto baseAttacking = [self] { return self->enemy && self->enemy->IsAttacking(); };
    auto busy = [self] {
        NinjaBoss1* b = self->ninjaBoss.Get();
        return b && b->IsChargingOrAttacking();
    };
    for (;;) {
        while (baseAttacking()) co_await engine::NextFrame();
        if (busy() || !self->enemy) co_return;
        self->enemy->SetMovingState(false);
        self->isMoving = false;
        co_await engine::WaitForSeconds(kIdleTime);
        while (baseAttacking()) co_await engine::NextFrame();
        if (busy() || !self->enemy) co_return;
        self->enemy->SetMovingState(true);
        self->isMoving = true;
        const int d = self->moveDir;
        const float range = self->enemy->GetMoveRange();
        const float target = d > 0 ? self->startX + range : self->startX - range;
        while (self->isMoving && !self->ReachedTarget(target, d)) {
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

void NinjaBoss1MovementStrategy::Move() {
    if (EnemyBase* e = enemy.Get()) PatrolStep(e, startX, moveDir);
}

void NinjaBoss1MovementStrategy::StopMoving() {
    isMoving = false;
    if (EnemyBase* e = enemy.Get()) HaltEnemy(e);
}

void NinjaBoss1MovementStrategy::OnAttackStart() {
    StopMoving();
    StopLoop();
}

void NinjaBoss1MovementStrategy::ContinueMovementAfterAttack() {
    StopLoop();
    StartLoop();
}

}  // namespace Korvane::Characters::Enemies
