/*
 * Registers the physics types with the type registry: enums as pairs of text and value, and the
 * layer mask record and the components as lists of field names tied to member pointers. Inside a
 * record or component block, `t` describes that one type, its base coming before its own fields.
 * Derived colliders and joints list just what they add and name their parent through Base, so
 * shared fields such as center or anchor are stated once. The name strings are separate from the
 * C++ identifiers, so renaming a member leaves its registered name as it was until the string is
 * changed too.
 */
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Ragdoll.h"
#include "engine/physics/Rigidbody.h"

REGISTER_ENUM(engine::ForceMode, {"Force", engine::ForceMode::Force},
              {"Acceleration", engine::ForceMode::Acceleration}, {"Impulse", engine::ForceMode::Impulse},
              {"VelocityChange", engine::ForceMode::VelocityChange});
REGISTER_ENUM(engine::CapsuleDirection, {"XAxis", engine::CapsuleDirection::XAxis},
              {"YAxis", engine::CapsuleDirection::YAxis}, {"ZAxis", engine::CapsuleDirection::ZAxis});
REGISTER_ENUM(engine::QueryTriggerInteraction, {"UseGlobal", engine::QueryTriggerInteraction::UseGlobal},
              {"Ignore", engine::QueryTriggerInteraction::Ignore},
              {"Collide", engine::QueryTriggerInteraction::Collide});
// The last three names are unions of the single-axis bits: FreezePosition is 2 | 4 | 8 = 14,
// FreezeRotation is 16 | 32 | 64 = 112 and FreezeAll is 126. A mix such as FreezePositionX |
// FreezePositionY = 6 has no name of its own in this table.
REGISTER_ENUM(engine::RigidbodyConstraints::Flags, {"None", engine::RigidbodyConstraints::None},
              {"FreezePositionX", engine::RigidbodyConstraints::FreezePositionX},
              {"FreezePositionY", engine::RigidbodyConstraints::FreezePositionY},
              {"FreezePositionZ", engine::RigidbodyConstraints::FreezePositionZ},
              {"FreezeRotationX", engine::RigidbodyConstraints::FreezeRotationX},
              {"FreezeRotationY", engine::RigidbodyConstraints::FreezeRotationY},
              {"FreezeRotationZ", engine::RigidbodyConstraints::FreezeRotationZ},
              {"FreezePosition", engine::RigidbodyConstraints::FreezePosition},
              {"FreezeRotation", engine::RigidbodyConstraints::FreezeRotation},
              {"FreezeAll", engine::RigidbodyConstraints::FreezeAll});

REGISTER_RECORD(engine::LayerMask) {
    t.Field("value", &engine::LayerMask::value);
}

REGISTER_COMPONENT(engine::Collider) {
    t.Base<engine::Component>();
    t.Field("center", &engine::Collider::center);
    t.Field("isTrigger", &engine::Collider::isTrigger);
}
REGISTER_COMPONENT(engine::BoxCollider) {
    t.Base<engine::Collider>();
    t.Field("size", &engine::BoxCollider::size);
}
REGISTER_COMPONENT(engine::SphereCollider) {
    t.Base<engine::Collider>();
    t.Field("radius", &engine::SphereCollider::radius);
}
REGISTER_COMPONENT(engine::CapsuleCollider) {
    t.Base<engine::Collider>();
    t.Field("radius", &engine::CapsuleCollider::radius);
    t.Field("height", &engine::CapsuleCollider::height);
    t.Field("direction", &engine::CapsuleCollider::direction);
}
// Just the public settings are listed. Velocities, pending moves and the last applied values are
// private runtime state and have no registered name here.
REGISTER_COMPONENT(engine::Rigidbody) {
    t.Base<engine::Component>();
    t.Field("mass", &engine::Rigidbody::mass);
    t.Field("drag", &engine::Rigidbody::drag);
    t.Field("angularDrag", &engine::Rigidbody::angularDrag);
    t.Field("useGravity", &engine::Rigidbody::useGravity);
    t.Field("isKinematic", &engine::Rigidbody::isKinematic);
    // A plain int member, not the Flags enum, so it can hold a mix such as FreezePositionX |
    // FreezeRotationZ = 2 | 64 = 66.
    t.Field("constraints", &engine::Rigidbody::constraints);
}
REGISTER_COMPONENT(engine::Joint) {
    t.Base<engine::Component>();
    t.Field("connectedBody", &engine::Joint::connectedBody);
    t.Field("anchor", &engine::Joint::anchor);
    t.Field("axis", &engine::Joint::axis);
    t.Field("enableCollision", &engine::Joint::enableCollision);
}
REGISTER_COMPONENT(engine::HingeJoint) {
    t.Base<engine::Joint>();
    t.Field("useLimits", &engine::HingeJoint::useLimits);
    t.Field("minAngle", &engine::HingeJoint::minAngle);
    t.Field("maxAngle", &engine::HingeJoint::maxAngle);
}
REGISTER_COMPONENT(engine::CharacterJoint) {
    t.Base<engine::Joint>();
    t.Field("twistLimit", &engine::CharacterJoint::twistLimit);
    t.Field("swing1Limit", &engine::CharacterJoint::swing1Limit);
    t.Field("swing2Limit", &engine::CharacterJoint::swing2Limit);
}
REGISTER_COMPONENT(engine::Ragdoll) {
    t.Base<engine::Component>();
}
