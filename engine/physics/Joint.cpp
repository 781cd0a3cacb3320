/*
 * Builds Bullet's hinge and cone-twist constraints from frames whose x axis is the joint axis, and
 * registers joints with the physics world while enabled. Create only constructs the constraint and
 * passes ownership to its caller. A null second body ties the first to the world.
 */
#include "engine/physics/Joint.h"

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Joint::Joint() = default;

Joint::~Joint() {
    if (registered_)
        if (auto* w = PhysicsWorld::Find()) w->RemoveJoint(this);
}

void Joint::OnEnable() {
    if (auto* w = PhysicsWorld::Current()) w->AddJoint(this);
}

void Joint::OnDisable() {
    if (auto* w = PhysicsWorld::Find()) w->RemoveJoint(this);
}

namespace {
// Bullet's hinge turns about the frame's z axis; ours about its x axis.
btTransform XToZ(const btTransform& f) {
    // Multiplying on the right turns the frame about its own origin, so the anchor stays. The new
    // z lies on the old x line, pointing toward negative x.
    return f * btTransform(btQuaternion(btVector3(0, 1, 0), -SIMD_HALF_PI));
}
}  // namespace

std::unique_ptr<btTypedConstraint> HingeJoint::Create(btRigidBody& a, btRigidBody* b,
                                                      const btTransform& frameA,
                                                      const btTransform& frameB) const {
    std::unique_ptr<btHingeConstraint> h;
    if (b)
        h = std::make_unique<btHingeConstraint>(a, *b, XToZ(frameA), XToZ(frameB));
    else
        h = std::make_unique<btHingeConstraint>(a, XToZ(frameA));
    // Bullet takes radians: -45 degrees becomes about -0.785. Without this call the hinge turns
    // freely.
    if (useLimits) h->setLimit(minAngle * Mathf::Deg2Rad, maxAngle * Mathf::Deg2Rad);
    return h;
}

std::unique_ptr<btTypedConstraint> CharacterJoint::Create(btRigidBody& a, btRigidBody* b,
                                                          const btTransform& frameA,
                                                          const btTransform& frameB) const {
    std::unique_ptr<btConeTwistConstraint> c;
    if (b)
        c = std::make_unique<btConeTwistConstraint>(a, *b, frameA, frameB);
    else
        c = std::make_unique<btConeTwistConstraint>(a, frameA);
    // Both swings come before the twist here. Bullet's cone-twist already twists about x, so the
    // frames need no XToZ.
    c->setLimit(swing1Limit * Mathf::Deg2Rad, swing2Limit * Mathf::Deg2Rad, twistLimit * Mathf::Deg2Rad);
    return c;
}

}  // namespace engine
