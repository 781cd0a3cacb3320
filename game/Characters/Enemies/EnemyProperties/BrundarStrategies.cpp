#include "game/Characters/Enemies/EnemyProperties/BrundarStrategies.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/Characters/Enemies/Brundar.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"

namespace Korvane::Characters::Enemies {

// ---- detection

void BrundarAttackDetectionStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    brundar = dynamic_cast<Brundar*>(owner);
}

engine::Vector3 BrundarAttackDetectionStrategy::GetAttackTargetPosition() {
    return PlayerPositionOr(enemy.Get());
}

void BrundarAttackDetectionStrategy::SetPlayerInAttackZone(bool inZone) {
    const bool wasInZone = playerInAttackZone;
    playerInAttackZone = inZone;
    if (!wasInZone && inZone && !isAttackInProgress) {
        isAttackInProgress = true;
        if (Brundar* b = brundar.Get()) b->StartAttackPrepare();
    }
}

void BrundarAttackDetectionStrategy::ForceCheckAttackCondition() {
    if (!playerInAttackZone || isAttackInProgress) return;
    isAttackInProgress = true;
    if (Brundar* b = brundar.Get()) b->StartAttackPrepare();
}

// ---- movement

void BrundarMovementStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    brundar = dynamic_cast<Brundar*>(owner);
    if (!owner) return;
    startX = owner->GetTransform()->Position().x;
    moveDir = owner->GetInitialMoveDir() < 0 ? -1 : 1;
    StopLoop();
    StartLoop();
}

void BrundarMovementStrategy::StopLoop() {
    if (EnemyBase* e = enemy.Get(); e && moveCoroutine) e->StopCoroutine(moveCoroutine);
    moveCoroutine = {};
}

void BrundarMovementStrategy::StartLoop() {
    if (EnemyBase* e = enemy.Get(); e && e->gameObject()->ActiveInHierarchy())
        moveCoroutine = e->StartCoroutine(BrundarMoveIdleLoop(shared_from_this()));
}

bool BrundarMovementStrategy::ReachedTarget(float targetX, int dir) const {
    EnemyBase* e = enemy.Get();
    if (!e) return true;
    const float x = e->GetTransform()->Position().x;
    return dir > 0 ? x >= targetX : x <= targetX;
}

engine::Routine BrundarMovementStrategy::BrundarMoveIdleLoop(std::shared_ptr<BrundarMovementStrategy> self) {
    auto baseAttacking = [self] { return self->enemy && self->enemy->IsAttacking(); };
    auto busy = [self] {
        Brundar* b = self->brundar.Get();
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

void BrundarMovementStrategy::Move() {
    if (EnemyBase* e = enemy.Get()) PatrolStep(e, startX, moveDir);
}

void BrundarMovementStrategy::StopMoving() {
    isMoving = false;
    if (EnemyBase* e = enemy.Get()) HaltEnemy(e);
}

void BrundarMovementStrategy::OnAttackStart() {
    StopMoving();
    StopLoop();
}

void BrundarMovementStrategy::ContinueMovementAfterAttack() {
    StopLoop();
    StartLoop();
}

}  // namespace Korvane::Characters::Enemies
