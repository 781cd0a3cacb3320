/*
 * Connects a rigid body component to its Bullet body, which is there only while body_ is set. The
 * settings are plain fields, so the velocity setters, the force methods and Sleep call Apply first
 * to hand them to the world, and then go by isKinematic. The queries and WakeUp do not apply
 * anything and go by appliedKinematic_, the mode last applied. Velocity is read from Bullet while
 * the body is dynamic and from the stored members otherwise. SetPosition and SetRotation act at
 * once through the world, while MovePosition and MoveRotation just record a target.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using detail::FromBt;
using detail::ToBt;

namespace {
// Velocity with the frozen axes zeroed.
Vector3 Masked(const Vector3& v, int constraints, int shift) {
    // Bit shift + i freezes axis i. With shift 1 and constraints 4 (FreezePositionY), bit 2 is set
    // and (3, 5, 7) becomes (3, 0, 7). Shift 4 selects the rotation bits 4 to 6.
    return {constraints & (1 << (shift + 0)) ? 0.f : v.x, constraints & (1 << (shift + 1)) ? 0.f : v.y,
            constraints & (1 << (shift + 2)) ? 0.f : v.z};
}
}  // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (registered_)
        if (auto* w = PhysicsWorld::Find()) w->RemoveBody(this);
}

void Rigidbody::OnEnable() {
    if (auto* w = PhysicsWorld::Current()) w->AddBody(this);
}

void Rigidbody::OnDisable() {
    if (auto* w = PhysicsWorld::Find()) w->RemoveBody(this);
}

void Rigidbody::Apply() {
    if (!body_) return;
    if (auto* w = PhysicsWorld::Find()) w->ApplySettings(this);
}

Vector3 Rigidbody::Velocity() const {
    // Changing isKinematic alone does not touch the Bullet body, so until the setting is applied
    // the simulated velocity is still the one to report.
    if (body_ && !appliedKinematic_) return FromBt(body_->getLinearVelocity());
    return velocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    Apply();
    velocity_ = Masked(v, constraints, 1);
    if (body_ && !isKinematic) {
        body_->setLinearVelocity(ToBt(velocity_));
        // A zero velocity does not wake the body, so stopping a sleeping body leaves it asleep.
        if (velocity_.SqrMagnitude() > 0.f) body_->activate(true);
    }
}

Vector3 Rigidbody::AngularVelocity() const {
    if (body_ && !appliedKinematic_) return FromBt(body_->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    Apply();
    angularVelocity_ = Masked(w, constraints, 4);
    if (body_ && !isKinematic) {
        body_->setAngularVelocity(ToBt(angularVelocity_));
        if (angularVelocity_.SqrMagnitude() > 0.f) body_->activate(true);
    }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    Apply();
    if (!body_ || isKinematic) return;
    // Bullet keeps the inverse mass, which is 0 for a body that forces cannot move; m is then 0
    // instead of a division by zero.
    const float m = body_->getInvMass() > 0.f ? 1.f / body_->getInvMass() : 0.f;
    switch (mode) {
        case ForceMode::Force:
            body_->applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            // Multiplying by the mass cancels Bullet's division in the step: acceleration 3 at
            // mass 2 gives force 6, and 6 / 2 is 3 again.
            body_->applyCentralForce(ToBt(force * m));
            break;
        case ForceMode::Impulse:
            body_->applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            // Writing the velocity directly bypasses Bullet's own use of the linear factor, so it
            // is multiplied in here; an axis with factor 0 gets no change.
            body_->setLinearVelocity(body_->getLinearVelocity() + ToBt(force) * body_->getLinearFactor());
            break;
    }
    body_->activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    Apply();
    if (!body_ || isKinematic) return;
    const btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            body_->applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // The inverse of the inverse inertia tensor is the inertia itself, the rotational
            // counterpart of multiplying by the mass.
            body_->applyTorque(body_->getInvInertiaTensorWorld().inverse() * t);
            break;
        case ForceMode::Impulse:
            body_->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            body_->setAngularVelocity(body_->getAngularVelocity() + t * body_->getAngularFactor());
            break;
    }
    body_->activate(true);
}

void Rigidbody::AddExplosionForce(float force, const Vector3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
    const Vector3 from = position - Vector3::Up() * upwardsModifier;
    const Vector3 d = Position() - from;
    const float dist = d.Magnitude();
    if (radius > 0.f && dist > radius) return;
    // Force 100 with radius 10 at distance 4 gives scale 1 - 4 / 10 = 0.6, a push of 60. The
    // distance is taken from the lowered point, so upwardsModifier changes the fading as well as
    // the direction.
    const float scale = radius > 0.f ? 1.f - dist / radius : 1.f;
    // At the centre there is no direction to normalise, so the push goes straight up.
    const Vector3 dir = dist > 1e-5f ? d / dist : Vector3::Up();
    AddForce(dir * (force * scale), mode);
}

Vector3 Rigidbody::Position() const {
    return transform()->Position();
}
Quaternion Rigidbody::Rotation() const {
    return transform()->Rotation();
}

void Rigidbody::SetPosition(const Vector3& p) {
    transform()->SetPosition(p);
    // Drops a pending MovePosition, so that an older target does not outlive the teleport.
    hasMove_ = false;
    if (auto* w = PhysicsWorld::Find()) w->Teleport(this);
}

void Rigidbody::SetRotation(const Quaternion& q) {
    transform()->SetRotation(q);
    hasTurn_ = false;
    if (auto* w = PhysicsWorld::Find()) w->Teleport(this);
}

void Rigidbody::MovePosition(const Vector3& p) {
    moveTo_ = p;
    hasMove_ = true;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    turnTo_ = q;
    hasTurn_ = true;
}

bool Rigidbody::IsSleeping() const {
    return body_ && !appliedKinematic_ && body_->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    Apply();
    if (!body_ || isKinematic) return;
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (body_ && !appliedKinematic_) body_->activate(true);
}

}  // namespace engine
