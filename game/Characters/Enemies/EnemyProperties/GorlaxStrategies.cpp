/*
 * Runs Gorlax's cycle of walking to a bound, preparing an attack and turning back. Move pushes the
 * body while PatrolRoutine watches for the bound, then calls StartAttackPrepare and waits for the
 * attack to pass. During the charge the detection strategy casts a ray at the hero, and its last
 * result decides whether an attack is due once charging is complete. The end of an attack reverses
 * the direction and starts a new routine, while an interruption restarts it in the same direction.
 */
#include "game/Characters/Enemies/EnemyProperties/GorlaxStrategies.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Characters/Enemies/Gorlax.h"
#include "game/Characters/Hero.h"

namespace Korvane::Characters::Enemies {

// ---- detection

void GorlaxAttackDetectionStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    // Null for any other enemy type. Detection then stays idle, and the patrol ends at its first
    // bound without an attack.
    gorlax = dynamic_cast<Gorlax*>(owner);
    if (Hero* hero = Hero::Instance()) heroTransform = hero->transform();
    heroLayer = engine::LayerMask::GetMask({"Hero"});
    // An empty mask would match no collider, so in that case CheckHeroInRange compares the tag
    // instead.
    useHeroLayerMask = heroLayer != 0;
}

void GorlaxAttackDetectionStrategy::Update() {
    if (Gorlax* g = gorlax.Get(); g && g->IsCharging()) CheckHeroInRange();
}

bool GorlaxAttackDetectionStrategy::IsPlayerInAttackRange() {
    Gorlax* g = gorlax.Get();
    // The rays are cast while charging but the answer is withheld until the charge is complete, so
    // the last ray of the charge decides.
    return isPlayerDetected && g && !g->IsCharging() && g->HasCompletedCharging();
}

engine::Vector3 GorlaxAttackDetectionStrategy::GetAttackTargetPosition() {
    if (engine::Transform* hero = heroTransform.Get()) return hero->Position();
    EnemyBase* e = enemy.Get();
    return e ? e->GetTransform()->Position() : engine::Vector3::Zero();
}

void GorlaxAttackDetectionStrategy::SetAttackPhase(AttackPhase phase) {
    currentPhase = phase;
    if (phase == AttackPhase::Execute)
        if (Gorlax* g = gorlax.Get()) g->ExecuteTentacleAttack();
}

void GorlaxAttackDetectionStrategy::CheckHeroInRange() {
    engine::Transform* hero = heroTransform.Get();
    EnemyBase* e = enemy.Get();
    if (!hero || !e) return;
    const engine::Vector3 from = e->GetTransform()->Position();
    const engine::Vector3 dir = (hero->Position() - from).Normalized();
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(from + engine::Vector3::Up() * 0.5f, dir, hit, detectRange)) {
        isPlayerDetected = false;
        return;
    }
    engine::Collider* c = hit.collider;
    // The first thing the ray meets must be the hero, so an obstacle in between clears the
    // detection. The layer index becomes a bit before it meets the mask: layer 3 gives 1 << 3,
    // which is 8.
    isPlayerDetected =
        c && (useHeroLayerMask ? ((1 << c->gameObject()->layer) & heroLayer) != 0 : c->CompareTag("Player"));
}

// ---- movement

void GorlaxMovementStrategy::Initialize(EnemyBase* owner) {
    enemy = owner;
    gorlax = dynamic_cast<Gorlax*>(owner);
    if (!owner) return;
    const float x = owner->GetTransform()->Position().x;
    // The bounds are fixed around the position at this moment: x of 4 with a range of 3 gives 1
    // and 7. They don't follow the enemy later.
    leftPosition = x - owner->GetMoveRange();
    rightPosition = x + owner->GetMoveRange();
    Face();
    RestartLoop();
}

void GorlaxMovementStrategy::Face() {
    EnemyBase* e = enemy.Get();
    if (!e) return;
    // The figures are modelled facing the camera: +x is a quarter turn.
    engine::Transform* t = e->GetTransform();
    const engine::Vector3 euler = t->EulerAngles();
    t->SetEulerAngles(engine::Vector3(euler.x, currentDirection > 0 ? 90.f : -90.f, euler.z));
}

void GorlaxMovementStrategy::RestartLoop() {
    EnemyBase* e = enemy.Get();
    if (!e) return;
    // The old routine is stopped first, so that two loops never drive the same flags.
    if (movementCoroutine) e->StopCoroutine(movementCoroutine);
    movementCoroutine = {};
    if (e->gameObject()->ActiveInHierarchy())
        movementCoroutine = e->StartCoroutine(PatrolRoutine(shared_from_this()));
}

bool GorlaxMovementStrategy::ReachedTarget() const {
    EnemyBase* e = enemy.Get();
    // A missing enemy counts as arrived, so the patrol loop can't wait forever for it.
    if (!e) return true;
    const float x = e->GetTransform()->Position().x;
    return currentDirection > 0 ? x >= rightPosition : x <= leftPosition;
}

engine::Routine GorlaxMovementStrategy::PatrolRoutine(std::shared_ptr<GorlaxMovementStrategy> self) {
    for (;;) {
        self->attackInterrupted = false;
        self->isMoving = true;
        // The loop only watches. Movement comes from Move, which is allowed while ShouldMove
        // returns isMoving.
        while (self->isMoving && !self->attackInterrupted) {
            co_await engine::WaitForFixedUpdate();
            // Checked again because Move may have reached the bound and cleared isMoving during
            // the wait.
            if (!self->isMoving || self->attackInterrupted) break;
            if (self->ReachedTarget()) {
                self->StopMoving();
                break;
            }
        }
        if (self->attackInterrupted) continue;
        Gorlax* g = self->gorlax.Get();
        if (!g) co_return;
        g->StartAttackPrepare();
        co_await engine::WaitForSeconds(0.1f);
        if (self->attackInterrupted) continue;
        auto attacking = [self] {
            return self->attackInterrupted || (self->enemy && self->enemy->IsAttacking());
        };
        auto done = [self] { return self->attackInterrupted || !self->enemy || !self->enemy->IsAttacking(); };
        // The start has to be awaited before the end, because done is already true while the
        // attack has not begun.
        co_await engine::WaitUntil(attacking);
        co_await engine::WaitUntil(done);
        // The attack's end restarts the patrol (ContinueMovementAfterAttack or the resume).
        co_return;
    }
}

void GorlaxMovementStrategy::Move() {
    EnemyBase* e = enemy.Get();
    if (!e) return;
    e->SetMovingState(true);
    const float dir = static_cast<float>(currentDirection);
    if (engine::Rigidbody* body = e->GetRigidbody()) {
        const engine::Vector3 v = body->Velocity();
        // Vertical speed is kept so that falling goes on undisturbed, and depth speed is zeroed to
        // hold the enemy in its plane.
        body->SetVelocity(engine::Vector3(e->GetMoveSpeed() * dir, v.y, 0.f));
    } else {
        engine::Transform* t = e->GetTransform();
        // Without a body the position is stepped by hand: at speed 2 and a fixed step of 0.02
        // seconds, each call moves 0.04.
        t->SetPosition(t->Position() +
                       engine::Vector3::Right() * dir * e->GetMoveSpeed() * engine::Time::FixedDeltaTime());
    }
    if (ReachedTarget()) StopMoving();
}

void GorlaxMovementStrategy::StopMoving() {
    isMoving = false;
    if (EnemyBase* e = enemy.Get()) HaltEnemy(e);
}

void GorlaxMovementStrategy::ContinueMovementAfterAttack() {
    // Reversed before the restart, since with the old direction ReachedTarget would still be true
    // at the bound and the patrol would stop at once.
    currentDirection = -currentDirection;
    Face();
    RestartLoop();
}

void GorlaxMovementStrategy::InterruptAndResetToMovement() {
    // The running routine is stopped by RestartLoop, and the new one clears this flag as it
    // begins.
    attackInterrupted = true;
    if (Gorlax* g = gorlax.Get()) g->SetCharging(false);
    RestartLoop();
}

void GorlaxMovementStrategy::OnDisable() {
    if (EnemyBase* e = enemy.Get(); e && movementCoroutine) e->StopCoroutine(movementCoroutine);
    // The handle is emptied so that a later RestartLoop doesn't try to stop a routine that is
    // already gone.
    movementCoroutine = {};
    isMoving = attackInterrupted = false;
    StopMoving();
}

}  // namespace Korvane::Characters::Enemies
