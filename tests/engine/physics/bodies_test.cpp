/*
 * Checks how rigid bodies respond to forces, drag, constraints, teleports, sleep, ragdoll
 * switching and joints, and that the physics components can be found and created by name. The
 * usual pattern is to build a scene with the fixture, change a body, run a known number of steps
 * and compare with a value worked out by hand. Some checks run no step first, which pins down the
 * effects that must be immediate. The registration test does not use the fixture and makes its own
 * engine.
 */
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Ragdoll.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using BodyTest = PhysicsTest;

TEST_F(BodyTest, ConstrainedBodyStaysOnThePlaneAndUnrotatedUnderImpulses) {
    Box("Floor", {0, -1, 0}, {40, 1, 4});
    GameObject* slope = Box("Slope", {4, 0, 0}, {3, 0.5f, 3});
    // Tilted about all three axes, so its faces can push the hero along z and try to turn it.
    slope->transform()->SetEulerAngles({30, 20, 35});
    GameObject* hero = Box("Hero", {0, 0.5f, 0});
    Rigidbody* rb = Body(hero);
    rb->constraints = RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotation;
    const Vector3 pushes[] = {{8, 3, 5}, {-2, 6, -9}, {5, 1, 3}, {0, 0, 20}, {-6, 2, 1}};
    float maxZ = 0.f, maxAngle = 0.f;
    for (const Vector3& p : pushes) {
        rb->AddForce(p, ForceMode::Impulse);
        rb->AddTorque({3, 4, 5}, ForceMode::Impulse);
        for (int i = 0; i < 40; ++i) {
            Steps(1);
            maxZ = std::max(maxZ, std::abs(hero->transform()->Position().z));
            maxAngle =
                std::max(maxAngle, Quaternion::Angle(hero->transform()->Rotation(), Quaternion::Identity()));
        }
    }
    // Exact zeros, not tolerances: the constraint has to remove the frozen motion, not just pull
    // the body back afterwards.
    EXPECT_EQ(maxZ, 0.f);
    EXPECT_EQ(maxAngle, 0.f);
    EXPECT_EQ(rb->Velocity().z, 0.f);
    EXPECT_EQ(rb->AngularVelocity().SqrMagnitude(), 0.f);
}

TEST_F(BodyTest, ForceModes) {
    struct Case {
        ForceMode mode;
        float expected;  // velocity after one step from a push of 10 on a body of mass 2
    };
    // 10 / 2 = 5 for the impulse, 10 for the velocity change, 10 / 2 * 0.02 = 0.1 for the force
    // and 10 * 0.02 = 0.2 for the acceleration. Mass counts in the first and third, the step
    // length in the last two.
    const Case cases[] = {{ForceMode::Impulse, 5.f},
                          {ForceMode::VelocityChange, 10.f},
                          {ForceMode::Force, 10.f / 2.f * 0.02f},
                          {ForceMode::Acceleration, 10.f * 0.02f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        GameObject* g = Ball("B", {0, 0, 0});
        Rigidbody* rb = Body(g, false, false);
        rb->mass = 2.f;
        rb->angularDrag = 0.f;
        rb->AddForce({10, 0, 0}, c.mode);
        Steps(1);
        EXPECT_NEAR(rb->Velocity().x, c.expected, 1e-4f);
        // The position moves by the velocity the step has just produced, so the impulse case gives
        // 5 * 0.02 = 0.1.
        EXPECT_NEAR(g->transform()->Position().x, c.expected * 0.02f, 1e-4f);
        // The next case puts its ball at the same point, so this one must be gone at once or the
        // two would overlap.
        DestroyImmediate(g);
    }
}

TEST_F(BodyTest, ExplosionPushesAwayAndFadesWithDistance) {
    GameObject* nearG = Ball("Near", {1, 0, 0});
    GameObject* farG = Ball("Far", {0, 3, 0});
    GameObject* outG = Ball("Out", {0, -6, 0});
    Rigidbody* nearB = Body(nearG, false, false);
    Rigidbody* farB = Body(farG, false, false);
    Rigidbody* outB = Body(outG, false, false);
    for (Rigidbody* r : {nearB, farB, outB})
        r->AddExplosionForce(10.f, {0, 0, 0}, 5.f, 0.f, ForceMode::Impulse);
    // The push fades linearly with the distance to the body's centre: 10 * (1 - 1/5) = 8 here and
    // 10 * (1 - 3/5) = 4 for the far ball. The third is 6 away, outside the radius of 5, and gets
    // exactly nothing.
    EXPECT_NEAR(nearB->Velocity().x, 10.f * (1.f - 1.f / 5.f), 1e-4f);
    EXPECT_NEAR(nearB->Velocity().y, 0.f, 1e-4f);
    EXPECT_NEAR(farB->Velocity().y, 10.f * (1.f - 3.f / 5.f), 1e-4f);
    EXPECT_EQ(outB->Velocity(), Vector3::Zero());
    // The upwards modifier lowers the centre, so the push gains lift.
    nearB->SetVelocity(Vector3::Zero());
    nearB->AddExplosionForce(10.f, {0, 0, 0}, 0.f, 1.f, ForceMode::VelocityChange);
    EXPECT_GT(nearB->Velocity().y, 0.f);
}

TEST_F(BodyTest, GravityDragAndKinematicSwitch) {
    GameObject* g = Ball("B", {0, 10, 0});
    Rigidbody* rb = Body(g);
    Steps(50);  // one second of free fall
    EXPECT_NEAR(rb->Velocity().y, -9.81f, 0.01f);

    rb->isKinematic = true;
    const Vector3 held = g->transform()->Position();
    Steps(10);
    EXPECT_EQ(g->transform()->Position(), held);
    EXPECT_NEAR(rb->Velocity().y, -9.81f, 0.01f);  // held while kinematic

    rb->isKinematic = false;
    // With gravity off and the old fall speed cleared, y must stay at its held value and drag
    // alone changes x.
    rb->useGravity = false;
    rb->SetVelocity({0, 0, 0});
    rb->drag = 10.f;
    rb->SetVelocity({4, 0, 0});
    Steps(1);
    // Drag divides the velocity: 4 / (1 + 10 * 0.02) = 3.33. In this form even a large drag slows
    // the body without reversing it.
    EXPECT_NEAR(rb->Velocity().x, 4.f / (1.f + 10.f * 0.02f), 1e-4f);
    EXPECT_NEAR(g->transform()->Position().y, held.y, 1e-5f);
}

TEST_F(BodyTest, SetPositionTeleportsAndMovePositionAppliesAtTheStep) {
    GameObject* g = Box("B", {0, 0, 0});
    Rigidbody* rb = Body(g, true);
    rb->SetPosition({5, 1, 0});
    // SetPosition shows in the transform and in queries without a step, whereas the MovePosition
    // below leaves the transform alone until the step runs.
    EXPECT_EQ(g->transform()->Position(), Vector3(5, 1, 0));
    EXPECT_TRUE(Physics::CheckSphere({5, 1, 0}, 0.1f));
    rb->MovePosition({6, 1, 0});
    EXPECT_EQ(g->transform()->Position(), Vector3(5, 1, 0));
    Steps(1);
    EXPECT_EQ(g->transform()->Position(), Vector3(6, 1, 0));
    EXPECT_TRUE(Physics::CheckSphere({6, 1, 0}, 0.1f));
    rb->SetRotation(Quaternion::Euler(0, 0, 90));
    EXPECT_NEAR(Quaternion::Angle(g->transform()->Rotation(), Quaternion::Euler(0, 0, 90)), 0.f, 1e-3f);
}

TEST_F(BodyTest, SleepAndWake) {
    GameObject* g = Ball("B", {0, 0, 0});
    Rigidbody* rb = Body(g, false, false);
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
    rb->Sleep();
    rb->AddForce({1, 0, 0}, ForceMode::Impulse);
    EXPECT_FALSE(rb->IsSleeping());
}

TEST_F(BodyTest, RagdollSwitchesChildBodiesAndCollidersTogether) {
    GameObject* root = CreateGameObject("Hero");
    Body(root, true);
    auto* own = root->AddComponent<CapsuleCollider>();
    auto* ragdoll = root->AddComponent<Ragdoll>();
    std::vector<Rigidbody*> parts;
    for (int i = 0; i < 3; ++i) {
        GameObject* limb = Ball("Limb" + std::to_string(i), {0, static_cast<float>(i), 0}, 0.3f);
        limb->transform()->SetParent(root->transform());
        parts.push_back(Body(limb));
    }
    ragdoll->SetRagdollActive(false);
    // The root's own body was added before the ragdoll, yet it is not counted: Bodies holds the
    // three limbs.
    ASSERT_EQ(ragdoll->Bodies().size(), 3u);
    Steps(5);
    for (Rigidbody* r : parts) {
        EXPECT_TRUE(r->isKinematic);
        EXPECT_FALSE(r->GetComponent<Collider>()->Enabled());
    }
    EXPECT_TRUE(own->Enabled());
    const float y0 = parts[0]->transform()->Position().y;
    ragdoll->SetRagdollActive(true);
    // The ragdoll leaves the root's own collider alone, so the caller turns it off. Otherwise the
    // capsule would still overlap the limb that shares its centre.
    own->SetEnabled(false);
    Steps(10);
    // Ten steps are 0.2 s, or about 0.2 of free fall, well past the 0.1 asked for.
    EXPECT_LT(parts[0]->transform()->Position().y, y0 - 0.1f);
    EXPECT_TRUE(root->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_EQ(root->transform()->Position(), Vector3::Zero());
}

TEST_F(BodyTest, JointsHoldBodiesTogether) {
    GameObject* anchor = Box("Anchor", {0, 5, 0}, {0.5f, 0.5f, 0.5f});
    Rigidbody* anchorBody = Body(anchor, true);
    GameObject* arm = Box("Arm", {1, 5, 0}, {1, 0.2f, 0.2f});
    Body(arm);
    auto* hinge = arm->AddComponent<HingeJoint>();
    hinge->connectedBody = anchorBody;
    // Box sets the collider's size and leaves the transform unscaled, so -0.5 is the arm's left
    // end, at world {0.5, 5, 0}. The leg's anchor likewise lies at its top, {0, 4, 0}.
    hinge->anchor = {-0.5f, 0, 0};
    hinge->axis = {0, 0, 1};
    GameObject* leg = Box("Leg", {0, 3.5f, 0}, {0.2f, 1, 0.2f});
    Body(leg);
    auto* cone = leg->AddComponent<CharacterJoint>();
    cone->connectedBody = anchorBody;
    cone->anchor = {0, 0.5f, 0};
    cone->axis = {0, 1, 0};
    float lowest = 5.f;
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        // The arm may be swinging back up when the loop ends, so the lowest point is kept. Its
        // centre is 0.5 from the pivot, so 4.5 is the limit and the check asks for below 4.6.
        lowest = std::min(lowest, arm->transform()->Position().y);
    }
    EXPECT_TRUE(hinge->IsBuilt());
    EXPECT_TRUE(cone->IsBuilt());
    // The hinge swings the arm down about z, keeping its pivot; it stays in the plane.
    const Vector3 pivot = arm->transform()->TransformPoint({-0.5f, 0, 0});
    EXPECT_NEAR(Vector3::Distance(pivot, {0.5f, 5, 0}), 0.f, 0.05f);
    EXPECT_LT(lowest, 5.f - 0.4f);
    EXPECT_NEAR(arm->transform()->Position().z, 0.f, 1e-3f);
    const Vector3 top = leg->transform()->TransformPoint({0, 0.5f, 0});
    EXPECT_NEAR(Vector3::Distance(top, {0, 4, 0}), 0.f, 0.05f);
    // Without its connected body the joint holds on to the world.
    DestroyImmediate(anchor);
    Steps(1);
    EXPECT_FALSE(hinge->connectedBody);
    EXPECT_TRUE(hinge->IsBuilt());  // now held by the world
}

TEST(PhysicsRegistration, ComponentsAndFieldsAreRegistered) {
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"BoxCollider", {"size", "center", "isTrigger"}},
        {"SphereCollider", {"radius", "center"}},
        {"CapsuleCollider", {"radius", "height", "direction"}},
        {"Rigidbody", {"mass", "drag", "angularDrag", "useGravity", "isKinematic", "constraints"}},
        {"HingeJoint", {"connectedBody", "anchor", "axis", "useLimits", "minAngle", "maxAngle"}},
        {"CharacterJoint", {"connectedBody", "twistLimit", "swing1Limit", "swing2Limit"}},
        {"Ragdoll", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const ComponentType* t = TypeRegistry::Find(c.type);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->create);
        for (const char* f : c.fields) EXPECT_NE(t->FindField(f), nullptr) << f;
    }
    EXPECT_EQ(TypeOf<CapsuleDirection>()->EnumValue("ZAxis"), 2);
    EXPECT_EQ(TypeOf<RigidbodyConstraints::Flags>()->EnumValue("FreezeRotation"), 112);
    EXPECT_EQ(TypeOf<ForceMode>()->EnumValue("VelocityChange"), 3);

    Engine engine;
    GameObject* g = CreateGameObject("Made");
    // A component made by name must be a working collider at once: the query below runs without
    // any step.
    auto* c = dynamic_cast<BoxCollider*>(TypeRegistry::AddComponent(g, "BoxCollider"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(Physics::CheckSphere(Vector3::Zero(), 0.1f));
}

}  // namespace
}  // namespace physics_test
