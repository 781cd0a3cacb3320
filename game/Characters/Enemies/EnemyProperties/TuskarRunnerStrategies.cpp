/*
 * Runs an enemy back and forth between two end points and reports a hit when it runs into the
 * hero. CycleLoop paces the phases while Move drives the body during the run, and the two meet in
 * isCharging: whoever clears it ends the run, and the loop goes on to StunPhase. The loop also
 * sets the charging and invincible state on TuskarRunner, which the detection strategy reads to
 * know when contact counts. After a hit the detection asks TuskarRunner to stop the run.
 */
#include "game/Characters/Enemies/EnemyProperties/TuskarRunnerStrategies.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Characters/Enemies/TuskarRunner.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"

namespace Korvane::Characters::Enemies {

// ---- movement

void TuskarRunnerMovementStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    tuskarRunner = dynamic_cast<TuskarRunner*>(owner);
    if (!owner) return;
    UpdateEndpointPositions();
    // For another kind of owner the ends lie around its current position: x 10 with a move range
    // of 4 gives 6 and 14.
    if (!tuskarRunner) {
        const float x = owner->GetTransform()->Position().x;
        leftPosition = x - owner->GetMoveRange();
        rightPosition = x + owner->GetMoveRange();
    }
    engine::Vector3 p = owner->GetTransform()->Position();
    p.x = leftPosition;
    owner->GetTransform()->SetPosition(p);
    // The body gets the new place as well as the transform, so both start at the left end, which
    // is why the first direction is right.
    if (engine::Rigidbody* body = owner->GetRigidbody()) body->MovePosition(p);
    currentDirection = 1;
    SetFacingDirection();
    StopLoop();
    StartLoop();
}

void TuskarRunnerMovementStrategy::UpdateEndpointPositions() {
    if (TuskarRunner* t = tuskarRunner.Get()) {
        leftPosition = t->GetLeftEndpointPosition().x;
        rightPosition = t->GetRightEndpointPosition().x;
    }
}

void TuskarRunnerMovementStrategy::SetFacingDirection() {
    EnemyBase* e = enemy.Get();
    if (!e) return;
    engine::Vector3 euler = e->GetTransform()->Rotation().EulerAngles();
    euler.y = currentDirection > 0 ? 0.f : 180.f;
    e->GetTransform()->SetRotation(engine::Quaternion::Euler(euler));
}

void TuskarRunnerMovementStrategy::StopLoop() {
    if (EnemyBase* e = enemy.Get(); e && movementCoroutine) e->StopCoroutine(movementCoroutine);
    movementCoroutine = {};
}

void TuskarRunnerMovementStrategy::StartLoop() {
    // The loop holds a shared_ptr to this strategy and so keeps it alive while it runs.
    if (EnemyBase* e = enemy.Get(); e && e->gameObject()->ActiveInHierarchy())
        movementCoroutine = e->StartCoroutine(CycleLoop(shared_from_this()));
}

void TuskarRunnerMovementStrategy::OnDisable() {
    // The loop goes first, so it cannot raise the flags again after they are cleared.
    StopLoop();
    isCharging = isStunning = false;
    StopMoving();
}

void TuskarRunnerMovementStrategy::StopMoving() {
    if (EnemyBase* e = enemy.Get()) HaltEnemy(e);
}

// Ends the run but not the cycle: CycleLoop sees isCharging cleared after its next fixed update
// and enters the stun.
void TuskarRunnerMovementStrategy::StopCharging() {
    isCharging = false;
    if (TuskarRunner* t = tuskarRunner.Get()) t->SetCharging(false);
    StopMoving();
}

// Clears only this strategy's flags and leaves the loop running, so a run in progress still goes
// on to its stun.
void TuskarRunnerMovementStrategy::ResetStates() {
    isCharging = isStunning = false;
    StopMoving();
}

void TuskarRunnerMovementStrategy::CorrectDirectionIfAtEndpoint() {
    EnemyBase* e = enemy.Get();
    if (!e) return;
    const float x = e->GetTransform()->Position().x;
    // With the right end at 14, x 13.95 is 0.05 away and turns the enemy left. Away from both ends
    // the direction stays as it is, as after a run that was cut short.
    if (std::abs(x - rightPosition) <= kEndpointTolerance)
        currentDirection = -1;
    else if (std::abs(x - leftPosition) <= kEndpointTolerance)
        currentDirection = 1;
    else
        return;
    SetFacingDirection();
}

void TuskarRunnerMovementStrategy::TurnAround() {
    currentDirection = -currentDirection;
    SetFacingDirection();
}

void TuskarRunnerMovementStrategy::MarkStunned() {
    // Move calls this on arrival and StunPhase calls it again; the flag lets the animator trigger
    // fire once per stun.
    if (stunTriggered) return;
    if (EnemyBase* e = enemy.Get())
        if (engine::Animator* anim = e->GetAnimator()) anim->SetTrigger(kStunTrigger);
    if (TuskarRunner* t = tuskarRunner.Get()) t->ShowChargeEmpty();
    stunTriggered = true;
}

engine::Routine TuskarRunnerMovementStrategy::StunPhase(std::shared_ptr<TuskarRunnerMovementStrategy> self) {
    self->isCharging = false;
    TuskarRunner* t = self->tuskarRunner.Get();
    if (t) t->SetCharging(false);
    self->StopMoving();
    if (t) {
        t->ShowChargeEmpty();
        // Invincibility ends with the run; the loop turns it on again when the next run begins.
        t->SetInvincible(false);
    }
    self->isStunning = true;
    self->MarkStunned();
    if (t) t->PlayStunEffect();
    co_await engine::WaitForSeconds(kStunTime);
    self->isStunning = false;
    // Fetched anew, because the boss may have been destroyed during the wait and the earlier
    // pointer would dangle.
    if (TuskarRunner* r = self->tuskarRunner.Get()) r->StopStunEffect();
    self->stunTriggered = false;
}

engine::Routine TuskarRunnerMovementStrategy::CycleLoop(std::shared_ptr<TuskarRunnerMovementStrategy> self) {
    for (;;) {
        while (self->enemy && self->enemy->IsAttacking()) co_await engine::NextFrame();
        if (!self->enemy) co_return;
        // Charge.
        self->StopMoving();
        TuskarRunner* t = self->tuskarRunner.Get();
        // A new cycle may hit the hero again. The cast gives null for another detection strategy,
        // and the reset is then skipped.
        if (auto* d =
                dynamic_cast<TuskarRunnerAttackDetectionStrategy*>(self->enemy->GetAttackDetectionStrategy()))
            d->hasHitHero = false;
        if (t) t->StartBossCharging();
        // The 0.6 s stands in for the charge time when the owner is not a TuskarRunner.
        co_await engine::WaitForSeconds(t ? t->GetChargeTime() : 0.6f);
        // Run.
        self->CorrectDirectionIfAtEndpoint();
        // From here ShouldMove answers true. The direction was corrected just before, since both
        // Move and the target below depend on it.
        self->isCharging = true;
        if (TuskarRunner* r = self->tuskarRunner.Get()) {
            r->SetInvincible(true);
            r->SetCharging(true);
            r->ShowChargeFull();
        }
        self->enemy->SetMovingState(true);
        const int dir = self->currentDirection;
        const float target = dir > 0 ? self->rightPosition : self->leftPosition;
        for (;;) {
            co_await engine::WaitForFixedUpdate();
            // The run ends in one of two ways: Move or StopCharging has cleared isCharging, or the
            // position test below finds the end reached first. Both lead to the stun.
            if (!self->isCharging || !self->enemy) break;
            const float x = self->enemy->GetTransform()->Position().x;
            if (dir > 0 ? x >= target : x <= target) break;
        }
        if (!self->enemy) co_return;
        // Stun.
        co_await StunPhase(self);
        self->TurnAround();
        co_await engine::WaitForSeconds(kTurnPause);
    }
}

void TuskarRunnerMovementStrategy::Move() {
    EnemyBase* e = enemy.Get();
    if (!e || !isCharging) return;
    e->SetMovingState(true);
    const float target = currentDirection > 0 ? rightPosition : leftPosition;
    TuskarRunner* t = tuskarRunner.Get();
    // The rush speed belongs to TuskarRunner; another owner runs at its ordinary move speed.
    const float speed = t ? t->GetRushSpeed() : e->GetMoveSpeed();
    if (engine::Rigidbody* body = e->GetRigidbody()) {
        const engine::Vector3 v = body->Velocity();
        body->SetVelocity({speed * currentDirection, v.y, 0.f});
    } else {
        engine::Vector3 p = e->GetTransform()->Position();
        p.x += speed * currentDirection * engine::Time::FixedDeltaTime();
        e->GetTransform()->SetPosition(p);
    }
    const float x = e->GetTransform()->Position().x;
    if (currentDirection > 0 ? x >= target : x <= target) {
        // Arrival stops the body in this same step. The loop then enters StunPhase, where
        // MarkStunned does nothing because the flag is already set.
        MarkStunned();
        StopCharging();
    }
}

// Drops the cycle at whatever phase it is in and starts a new one after the delay. The stopped
// loop will not reach its own cleanup, so invincibility, the stun effect and the flags are undone
// here.
void TuskarRunnerMovementStrategy::InterruptAndRestartReadingWithDelay(float delaySeconds) {
    StopLoop();
    isCharging = false;
    TuskarRunner* t = tuskarRunner.Get();
    if (t) t->SetCharging(false);
    StopMoving();
    if (t) {
        t->SetInvincible(false);
        t->ShowChargeEmpty();
        t->StopStunEffect();
    }
    isStunning = stunTriggered = false;
    if (EnemyBase* e = enemy.Get()) {
        e->SetMovingState(false);
        // The latest call wins: with a delay of 2 s, a second call 1 s after the first moves the
        // restart to 3 s after the first.
        if (restartCoroutine) e->StopCoroutine(restartCoroutine);
        restartCoroutine = e->StartCoroutine(RestartAfter(shared_from_this(), delaySeconds));
    }
}

engine::Routine TuskarRunnerMovementStrategy::RestartAfter(std::shared_ptr<TuskarRunnerMovementStrategy> self,
                                                           float delay) {
    co_await engine::WaitForSeconds(delay);
    self->restartCoroutine = {};
    // Something may have started a loop during the delay, and two loops would drive the same
    // flags.
    self->StopLoop();
    self->StartLoop();
}

// ---- detection

void TuskarRunnerAttackDetectionStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    tuskarRunner = dynamic_cast<TuskarRunner*>(owner);
    if (Hero* hero = Hero::Instance()) heroTransform = hero->transform();
    heroLayer = engine::LayerMask::GetMask({"Hero"});
    // A mask of 0 would match no layer, so the check then searches all layers and relies on the
    // tag alone.
    useHeroLayerMask = heroLayer != 0;
}

engine::Vector3 TuskarRunnerAttackDetectionStrategy::GetAttackTargetPosition() {
    return PlayerPositionOr(enemy.Get());
}

void TuskarRunnerAttackDetectionStrategy::CheckChargingCollision() {
    TuskarRunner* t = tuskarRunner.Get();
    if (!t) return;
    // Contact counts only while both states hold. Outside a run the flag is cleared, ready for the
    // next one.
    if (!(t->IsCharging() && t->IsInvincible())) {
        hasHitHero = false;
        return;
    }
    if (hasHitHero) return;
    engine::Collider* own = t->gameObject()->GetComponent<engine::Collider>();
    if (!own) return;
    const engine::Bounds b = own->GetBounds();
    thread_local std::vector<engine::Collider*> found;  // kept between frames
    // The extents are half sizes, measured from the centre of the enemy's own collider.
    engine::Physics::OverlapBox(b.center, b.extents, found, t->transform()->Rotation(),
                                useHeroLayerMask ? heroLayer : engine::Physics::AllLayers);
    for (engine::Collider* c : found) {
        if (c && c->CompareTag("Player")) {
            // Set before the hit is passed on, so later checks in the same run return early.
            hasHitHero = true;
            HitHero();
            return;
        }
    }
}

void TuskarRunnerAttackDetectionStrategy::HitHero() {
    Hero* hero = Hero::Instance();
    if (!hero) return;
    Q_GameFramework::GameDebug::Log("TuskarRunner冲撞命中主角！");
    hero->OnAttackedByEnemy();
    if (TuskarRunner* t = tuskarRunner.Get()) t->ForceStopChargeAndMovement();
}

}  // namespace Korvane::Characters::Enemies
