/*
 * Moves enemies by splitting the work between code that decides and a Move that acts. The patrol's
 * coroutine sets isMoving and the idle state, ShouldMove reports isMoving, and Move turns it into
 * velocity and facing through PatrolStep. The flying strategy has no coroutine:
 * StartFlyingToTarget fixes a direction, and Move follows it until isFlying is cleared. PatrolStep
 * and HaltEnemy are free functions that keep no state, so other strategies can call them with
 * their own startX and moveDir.
 */
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Enemies/FlyEnemy.h"

namespace Korvane::Characters::Enemies {

namespace {
constexpr float kStartIdle = 3.f;
constexpr float kEndIdle = 2.f;
}  // namespace

void PatrolMovementStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    if (!owner) return;
    startX = owner->GetTransform()->Position().x;
    moveDir = owner->GetInitialMoveDir() < 0 ? -1 : 1;
    isIdling = false;
    // Stopping first keeps a repeated Initialize for the same enemy from leaving two loops
    // running.
    StopLoop();
    StartLoop();
}

void PatrolMovementStrategy::StopLoop() {
    if (EnemyBase* e = enemy.Get(); e && moveCoroutine) e->StopCoroutine(moveCoroutine);
    moveCoroutine = {};
}

void PatrolMovementStrategy::StartLoop() {
    // An inactive object gets no loop, and moveCoroutine stays empty. shared_from_this needs a
    // shared_ptr to own this strategy already.
    if (EnemyBase* e = enemy.Get(); e && e->gameObject()->ActiveInHierarchy())
        moveCoroutine = e->StartCoroutine(PatrolRoutine(shared_from_this()));
}

void PatrolMovementStrategy::SetIdleState(bool idle) {
    // Setting the same state again raises no event, so listeners hear changes only.
    if (isIdling == idle) return;
    isIdling = idle;
    OnIdleStateChanged.Invoke(idle);
}

bool PatrolMovementStrategy::ReachedTarget(float targetX, int dir) const {
    EnemyBase* e = enemy.Get();
    // A vanished enemy counts as arrived, which ends the walking loop instead of leaving it
    // waiting.
    if (!e) return true;
    const float x = e->GetTransform()->Position().x;
    return dir > 0 ? x >= targetX : x <= targetX;
}

// Static, with the shared_ptr taken by value: the coroutine's own copy keeps the strategy alive
// across every wait, which a plain this pointer would not do.
engine::Routine PatrolMovementStrategy::PatrolRoutine(std::shared_ptr<PatrolMovementStrategy> self) {
    auto attacking = [self] { return self->enemy && self->enemy->IsAttacking(); };
    while (self->enemy) {
        while (attacking()) co_await engine::NextFrame();
        self->enemy->SetMovingState(false);
        self->isMoving = false;
        self->SetIdleState(true);
        co_await engine::WaitForSeconds(kStartIdle);
        while (attacking()) co_await engine::NextFrame();
        // The enemy may have been destroyed during the waits above, so it is tested again before
        // use.
        if (!self->enemy) co_return;
        self->SetIdleState(false);
        self->enemy->SetMovingState(true);
        self->isMoving = true;
        // A copy for the whole leg, because PatrolStep may change moveDir at the bound while
        // target still belongs to the old direction.
        const int dir = self->moveDir;
        const float range = self->enemy->GetMoveRange();
        const float target = dir > 0 ? self->startX + range : self->startX - range;
        while (self->isMoving && !self->ReachedTarget(target, dir)) {
            // An attack in mid-walk only pauses the leg: the flags go down, the loop waits, and
            // the walk resumes towards the same target.
            if (attacking()) {
                self->enemy->SetMovingState(false);
                self->isMoving = false;
                while (attacking()) co_await engine::NextFrame();
                if (!self->enemy) co_return;
                self->enemy->SetMovingState(true);
                self->isMoving = true;
            }
            co_await engine::WaitForFixedUpdate();
        }
        self->StopMoving();
        self->SetIdleState(true);
        co_await engine::WaitForSeconds(kEndIdle);
        self->SetIdleState(false);
        self->moveDir = -self->moveDir;
    }
}

void PatrolStep(EnemyBase* e, float startX, int& moveDir) {
    engine::Transform* t = e->GetTransform();
    const float x = t->Position().x;
    const float range = e->GetMoveRange();
    // With startX 10 and range 3, x at 13 or more turns it left and x at 7 or less turns it right;
    // in between moveDir keeps its value. moveDir is a reference, so the caller's field changes.
    if (x >= startX + range)
        moveDir = -1;
    else if (x <= startX - range)
        moveDir = 1;
    if (engine::Rigidbody* body = e->GetRigidbody()) {
        const engine::Vector3 v = body->Velocity();
        // The vertical speed is kept so that falling goes on undisturbed; sideways drift in z is
        // removed.
        body->SetVelocity(engine::Vector3(e->GetMoveSpeed() * static_cast<float>(moveDir), v.y, 0.f));
    }
    const engine::Vector3 euler = t->EulerAngles();
    t->SetEulerAngles(engine::Vector3(euler.x, moveDir > 0 ? 90.f : -90.f, euler.z));
}

void HaltEnemy(EnemyBase* e) {
    e->SetMovingState(false);
    // A kinematic body is not driven by velocity, so it is left alone.
    if (engine::Rigidbody* body = e->GetRigidbody(); body && !body->isKinematic)
        body->SetVelocity(engine::Vector3::Zero());
}

void PatrolMovementStrategy::Move() {
    if (EnemyBase* e = enemy.Get()) PatrolStep(e, startX, moveDir);
}

void PatrolMovementStrategy::StopMoving() {
    isMoving = false;
    if (EnemyBase* e = enemy.Get()) HaltEnemy(e);
}

void PatrolMovementStrategy::OnAttackStart() {
    StopLoop();
}

void PatrolMovementStrategy::OnAttackEnd() {
    StopLoop();
    // Cleared without the event, so that the restarted loop's SetIdleState(true) counts as a
    // change and reaches the listeners.
    isIdling = false;
    StartLoop();
}

void PatrolMovementStrategy::OnDisable() {
    StopLoop();
    isMoving = false;
    isIdling = false;
}

void FlyEnemyMovementStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    flyEnemy = dynamic_cast<FlyEnemy*>(owner);
}

void FlyEnemyMovementStrategy::StartFlyingToTarget(engine::Vector3 target) {
    targetPosition = target;
    EnemyBase* e = enemy.Get();
    const engine::Vector3 delta = e ? target - e->GetTransform()->Position() : engine::Vector3::Zero();
    // The length test avoids normalizing a zero vector when the target is where the enemy already
    // stands. From (0, 4, 0) to (3, 0, 0) the delta is (3, -4, 0) with length 5, giving (0.6,
    // -0.8, 0); at flySpeed 5 the velocity is (3, -4, 0).
    flyDirection = delta.Magnitude() > 1e-5f ? delta.Normalized() : engine::Vector3::Zero();
    isFlying = true;
    if (e) e->SetMovingState(true);
}

void FlyEnemyMovementStrategy::Move() {
    EnemyBase* e = enemy.Get();
    if (!isFlying || !e) return;
    if (engine::Rigidbody* body = e->GetRigidbody()) {
        body->SetVelocity(flyDirection * flySpeed);
    } else {
        engine::Transform* t = e->GetTransform();
        // Without a body the step is scaled by the fixed time step, so this has to run once per
        // physics step to keep flySpeed.
        t->SetPosition(t->Position() + flyDirection * (flySpeed * engine::Time::FixedDeltaTime()));
    }
    if (flyDirection != engine::Vector3::Zero()) {
        engine::Transform* t = e->GetTransform();
        const engine::Vector3 euler = t->EulerAngles();
        // A dive straight up or down has x equal to 0 and takes the 180 degree side.
        t->SetEulerAngles(engine::Vector3(euler.x, flyDirection.x > 0.f ? 0.f : 180.f, euler.z));
    }
}

void FlyEnemyMovementStrategy::StopMoving() {
    isFlying = false;
    EnemyBase* e = enemy.Get();
    if (!e) return;
    e->SetMovingState(false);
    if (engine::Rigidbody* body = e->GetRigidbody(); body && !body->isKinematic)
        body->SetVelocity(engine::Vector3::Zero());
}

}  // namespace Korvane::Characters::Enemies
