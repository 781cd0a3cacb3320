#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"

class btTypedConstraint;
class btRigidBody;
class btTransform;

namespace engine {

class PhysicsWorld;
class Rigidbody;

// Links the Rigidbody on its own object to `connectedBody` (or to the world when empty).
// Anchor and axis are in the object's local space; the connected side's anchor is taken
// from the poses when the joint is built.
class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    Vector3 anchor;
    Vector3 axis = Vector3::Right();
    bool enableCollision = false;  // between the two linked bodies

    ~Joint() override;
    void OnEnable() override;
    void OnDisable() override;
    // True while the Bullet constraint exists (both bodies are in the world).
    bool IsBuilt() const noexcept { return constraint_ != nullptr; }

protected:
    Joint();
    // `frameA` / `frameB` put the joint axis on the frame's x axis.
    virtual std::unique_ptr<btTypedConstraint> Create(btRigidBody& a, btRigidBody* b,
                                                      const btTransform& frameA,
                                                      const btTransform& frameB) const = 0;

private:
    friend class PhysicsWorld;
    bool registered_ = false;
    std::unique_ptr<btTypedConstraint> constraint_;
    Rigidbody* builtA_ = nullptr;
    Rigidbody* builtB_ = nullptr;
};

// Rotation about `axis` only, optionally limited (degrees, relative to the pose at build time).
class HingeJoint : public Joint {
public:
    bool useLimits = false;
    float minAngle = -45.f;
    float maxAngle = 45.f;

protected:
    std::unique_ptr<btTypedConstraint> Create(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                              const btTransform& frameB) const override;
};

// A ball joint with a cone limit: twist about `axis` within ±twistLimit, swing away from it within
// swing1Limit / swing2Limit (degrees).
class CharacterJoint : public Joint {
public:
    float twistLimit = 20.f;
    float swing1Limit = 45.f;
    float swing2Limit = 45.f;

protected:
    std::unique_ptr<btTypedConstraint> Create(btRigidBody& a, btRigidBody* b, const btTransform& frameA,
                                              const btTransform& frameB) const override;
};

}  // namespace engine
