/*
 * Ties Bullet constraints to the registered joints. AddJoint and body changes only set
 * jointsDirty_, and SyncJoints later builds, keeps or drops each constraint by comparing the
 * bodies it finds now with builtA_ and builtB_, the pair the constraint was built for. A
 * constraint has to leave the Bullet world before it or either of its bodies is freed.
 */
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using detail::Pose;
using detail::ToBt;
using detail::WorldPose;

// ---------------------------------------------------------------- registration of joints

void PhysicsWorld::AddJoint(Joint* j) {
    if (j->registered_) return;
    j->registered_ = true;
    joints_.push_back(j);
    jointsDirty_ = true;
}

void PhysicsWorld::RemoveJoint(Joint* j) {
    if (!j->registered_) return;
    j->registered_ = false;
    if (j->constraint_) impl_->world.removeConstraint(j->constraint_.get());
    j->constraint_.reset();
    j->builtA_ = j->builtB_ = nullptr;
    joints_.erase(std::remove(joints_.begin(), joints_.end(), j), joints_.end());
}

// Drops the constraints but keeps the joints registered, so SyncJoints can build them again once
// the body is back.
void PhysicsWorld::RemoveJointsOf(Rigidbody* r) {
    for (Joint* j : joints_) {
        if (j->constraint_ && (j->builtA_ == r || j->builtB_ == r)) {
            impl_->world.removeConstraint(j->constraint_.get());
            j->constraint_.reset();
            j->builtA_ = j->builtB_ = nullptr;
        }
    }
    jointsDirty_ = true;
}

// ---------------------------------------------------------------- building constraints

void PhysicsWorld::SyncJoints() {
    jointsDirty_ = false;
    for (Joint* j : joints_) {
        Rigidbody* a = nullptr;
        for (auto& comp : j->gameObject()->Components()) {
            auto* r = dynamic_cast<Rigidbody*>(comp.get());
            if (r && r->registered_) {
                a = r;
                break;
            }
        }
        Rigidbody* b = j->connectedBody.Get();
        if (b && !b->registered_) b = nullptr;
        const bool wantsB = j->connectedBody.Get() != nullptr;
        // No connectedBody ties a to the world, but one that is set and not registered makes the
        // joint wait without a constraint.
        const bool ok = a && (!wantsB || b) && a != b;
        if (j->constraint_ && (!ok || j->builtA_ != a || j->builtB_ != b)) {
            impl_->world.removeConstraint(j->constraint_.get());
            j->constraint_.reset();
            j->builtA_ = j->builtB_ = nullptr;
        }
        if (j->constraint_ || !ok) continue;
        const Pose pa = WorldPose(a->transform());
        const Vector3 anchorW = j->transform()->TransformPoint(j->anchor);
        Vector3 axisW = (pa.rot * j->axis).Normalized();
        if (axisW.SqrMagnitude() == 0.f) axisW = pa.rot * Vector3::Right();
        const btTransform frameW = ToBt(anchorW, Quaternion::FromToRotation(Vector3::Right(), axisW));
        const btTransform frameA = a->body_->getWorldTransform().inverse() * frameW;
        // Both frames describe the same world frame. With no rotation, an anchor at height 3 and
        // bodies at heights 2 and 5 give local heights 1 and -2. Without b the world frame itself
        // is used.
        const btTransform frameB = b ? b->body_->getWorldTransform().inverse() * frameW : frameW;
        j->constraint_ = j->Create(*a->body_, b ? b->body_.get() : nullptr, frameA, frameB);
        if (!j->constraint_) continue;
        impl_->world.addConstraint(j->constraint_.get(), !j->enableCollision);
        j->builtA_ = a;
        j->builtB_ = b;
    }
}

}  // namespace engine
