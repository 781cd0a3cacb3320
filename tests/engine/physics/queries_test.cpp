/*
 * Checks rays, casts, overlaps, bounds and closest points against positions and distances worked
 * out from simple shapes. Most tests build a scene and query it at once, because new colliders are
 * visible without a step. A step is run where an existing object has been moved through its
 * transform. Hits name the collider, its object and the rigid body it belongs to, if there is one.
 * Ordering, layer masks, trigger choice and starting inside a shape have tests of their own, and
 * the layer names are checked last without a scene.
 */
#include <array>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

using QueryTest = PhysicsTest;

TEST_F(QueryTest, RayGivesPointAndNormalOnEachSideOfAWall) {
    GameObject* wall = Box("Wall", {0, 0, 0}, {2, 4, 1});
    struct Case {
        Vector3 origin, dir, point, normal;
        float distance;
    };
    const Case cases[] = {
        {{-5, 0.5f, 0}, {1, 0, 0}, {-1, 0.5f, 0}, {-1, 0, 0}, 4.f},
        {{5, -0.5f, 0}, {-1, 0, 0}, {1, -0.5f, 0}, {1, 0, 0}, 4.f},
        {{0.3f, 6, 0}, {0, -1, 0}, {0.3f, 2, 0}, {0, 1, 0}, 4.f},
        {{-0.3f, -7, 0}, {0, 1, 0}, {-0.3f, -2, 0}, {0, -1, 0}, 5.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << c.dir.x << "," << c.dir.y);
        RaycastHit hit;
        // The direction has length 3 while the expected distances are in world units, so the query
        // has to normalize it.
        ASSERT_TRUE(Physics::Raycast(c.origin, c.dir * 3.f, hit, 50.f));
        ExpectNear(hit.point, c.point);
        ExpectNear(hit.normal, c.normal);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_EQ(hit.gameObject, wall);
        EXPECT_EQ(hit.transform, wall->transform());
        EXPECT_EQ(hit.collider, wall->GetComponent<BoxCollider>());
        EXPECT_EQ(hit.rigidbody, nullptr);
        // A range that ends 0.01 short of the wall must miss, so the limit applies to the distance
        // along the ray.
        EXPECT_FALSE(Physics::Raycast(c.origin, c.dir, c.distance - 0.01f));
    }
}

TEST_F(QueryTest, RayAgainstSpheresAndCapsules) {
    Ball("Ball", {0, 0, 0}, 1.f);
    GameObject* c = CreateGameObject("Capsule");
    c->transform()->SetPosition({10, 0, 0});
    c->transform()->SetEulerAngles({0, 0, 90});  // a y capsule lying along x
    auto* cap = c->AddComponent<CapsuleCollider>();
    cap->radius = 0.5f;
    cap->height = 3.f;
    struct Case {
        Vector3 origin, dir, point, normal;
    };
    // height includes the caps, so the capsule spans 8.5 to 11.5 in x and its right cap is centred
    // on x = 11. The last ray comes down 0.25 beyond that centre: sqrt(0.5 * 0.5 - 0.25 * 0.25) =
    // 0.4330 is the height of the hit, and dividing both offsets by the radius gives the normal
    // {0.5, 0.8660}.
    const Case cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}},
        {{0, 5, 0}, {0, -1, 0}, {0, 1, 0}, {0, 1, 0}},
        {{10, 5, 0}, {0, -1, 0}, {10, 0.5f, 0}, {0, 1, 0}},                      // side
        {{20, 0, 0}, {-1, 0, 0}, {11.5f, 0, 0}, {1, 0, 0}},                      // cap tip
        {{11.25f, 5, 0}, {0, -1, 0}, {11.25f, 0.4330f, 0}, {0.5f, 0.8660f, 0}},  // on the cap
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.origin.x << "," << k.origin.y);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(k.origin, k.dir, hit, 50.f));
        ExpectNear(hit.point, k.point);
        ExpectNear(hit.normal, k.normal);
    }
}

TEST_F(QueryTest, LayerMaskSelectsLayers) {
    LayerMask::SetLayerName(8, "Wall");
    LayerMask::SetLayerName(9, "Hero");
    Box("Wall", {3, 0, 0}, Vector3::One(), false, 8);
    Box("Hidden", {6, 0, 0}, Vector3::One(), false, Physics::kIgnoreRaycastLayer);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 20.f, LayerMask::GetMask({"Hero"})));
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 20.f, LayerMask::GetMask({"Wall"})));
    EXPECT_EQ(hit.gameObject->name, "Wall");
    // The default mask skips the ignore-raycast layer; all layers do not.
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 20.f).size(), 1u);
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 20.f, Physics::AllLayers).size(), 2u);
    // An unknown name yields an empty mask, which must match no layer rather than fall back to the
    // default.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 20.f, LayerMask::GetMask({"NoSuchLayer"})));
}

TEST_F(QueryTest, RaycastAllIsNearestFirstWithTiesInCreationOrder) {
    // Created out of distance order, so a result in creation order would fail. The two Tie boxes
    // share one position, where creation order has to decide.
    Box("C", {6, 0, 0});
    Box("A", {2, 0, 0});
    Box("B", {4, 0, 0});
    Box("Tie1", {8, 0, 0});
    Box("Tie2", {8, 0, 0});
    const auto hits = Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 20.f);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.gameObject->name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "Tie1", "Tie2"}));
    EXPECT_NEAR(hits[0].distance, 1.5f, 1e-3f);
    EXPECT_NEAR(hits[3].distance, 7.5f, 1e-3f);
}

TEST_F(QueryTest, RayAndCastStartingInsideAColliderSkipIt) {
    Box("Around", {0, 0, 0}, {2, 2, 2});
    Box("Beyond", {5, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 20.f));
    EXPECT_EQ(hit.gameObject->name, "Beyond");
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 20.f).size(), 1u);
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.25f, {1, 0, 0}, hit, 20.f));
    EXPECT_EQ(hit.gameObject->name, "Beyond");
    // The near face is at 4.5 and the sphere's front leads its centre by 0.25, so the centre
    // travels 4.25.
    EXPECT_NEAR(hit.distance, 4.25f, 1e-2f);
    // From outside, the same box is hit.
    ASSERT_TRUE(Physics::Raycast({-5, 0, 0}, {1, 0, 0}, hit, 20.f));
    EXPECT_EQ(hit.gameObject->name, "Around");
}

TEST_F(QueryTest, TriggerChoice) {
    Box("Zone", {3, 0, 0}, Vector3::One(), true);
    using Q = QueryTriggerInteraction;
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 10.f));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 10.f, Physics::AllLayers, Q::Ignore));
    // This changes what a query without an explicit choice does. Passing Collide still finds the
    // zone, for rays and for overlaps.
    Physics::SetQueriesHitTriggers(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 10.f));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 10.f, Physics::AllLayers, Q::Collide));
    EXPECT_TRUE(Physics::OverlapSphere({3, 0, 0}, 0.2f).empty());
    EXPECT_EQ(Physics::OverlapSphere({3, 0, 0}, 0.2f, Physics::AllLayers, Q::Collide).size(), 1u);
}

TEST_F(QueryTest, SphereCastNearestAndAll) {
    Box("Floor", {0, 0, 0}, {10, 1, 10});
    Box("Shelf", {0, 3, 0}, {10, 0.2f, 10});
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 6, 0}, 0.5f, {0, -1, 0}, hit, 20.f));
    EXPECT_EQ(hit.gameObject->name, "Shelf");
    // The distance is how far the sphere's centre travels: 6 - 3.1 - 0.5 = 2.4, with the shelf's
    // top at 3.1. The hit point lies on the surface instead. A range of 2, tried at the end,
    // therefore finds nothing.
    EXPECT_NEAR(hit.distance, 6.f - 3.1f - 0.5f, 1e-2f);
    ExpectNear(hit.point, {0, 3.1f, 0}, 1e-2f);
    ExpectNear(hit.normal, {0, 1, 0}, 1e-2f);
    const auto all = Physics::SphereCastAll({0, 6, 0}, 0.5f, {0, -1, 0}, 20.f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gameObject->name, "Shelf");
    EXPECT_EQ(all[1].gameObject->name, "Floor");
    EXPECT_NEAR(all[1].distance, 6.f - 0.5f - 0.5f, 1e-2f);
    EXPECT_FALSE(Physics::SphereCast({0, 6, 0}, 0.5f, {0, -1, 0}, hit, 2.f));
}

TEST_F(QueryTest, BoxCastAllHitsInDistanceOrder) {
    Box("Far", {6, 0, 0});
    Box("Near", {3, 0, 0});
    Box("Off", {3, 5, 0});
    // BoxCastAll takes half extents, whereas Box takes full sizes, so the moving box is a unit
    // cube. It meets Near after 3 - 0.5 - 0.5 = 2. Off starts at y = 4.5, well above the sweep,
    // which ends at 0.5.
    const auto hits =
        Physics::BoxCastAll({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, Quaternion::Identity(), 20.f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject->name, "Near");
    EXPECT_NEAR(hits[0].distance, 2.f, 1e-2f);
    ExpectNear(hits[0].normal, {-1, 0, 0}, 1e-2f);
    EXPECT_EQ(hits[1].gameObject->name, "Far");
}

TEST_F(QueryTest, OverlapsAndCheckSphere) {
    GameObject* a = Box("A", {0, 0, 0});
    GameObject* b = Ball("B", {1.5f, 0, 0}, 0.5f);
    Box("Far", {10, 0, 0});
    // The sphere spans 0.45 to 1.05 in x, so it reaches A's face at 0.5 and B's edge at 1.0 by
    // 0.05 each.
    const auto found = Physics::OverlapSphere({0.75f, 0, 0}, 0.3f);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->gameObject(), a);
    EXPECT_EQ(found[1]->gameObject(), b);

    std::array<Collider*, 1> one{};
    // Two colliders match but the array holds one, so the result is the number written, not the
    // number found.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0.75f, 0, 0}, 0.3f, one), 1);
    EXPECT_EQ(one[0]->gameObject(), a);
    std::array<Collider*, 4> four{};
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0.75f, 0, 0}, 0.3f, four, LayerMask(1 << 3)), 0);

    // A box turned 45 degrees reaches a corner an axis-aligned one misses.
    const Vector3 probe{0, 1.8f, 0};
    // The upright box ends at 0.8, above A's top at 0.5. Turned by 45 degrees, its corner reaches
    // sqrt(2), about 1.41, below the probe, down to 0.39.
    EXPECT_TRUE(Physics::OverlapBox(probe, {1.f, 1.f, 0.5f}).empty());
    const auto turned = Physics::OverlapBox(probe, {1.f, 1.f, 0.5f}, Quaternion::Euler(0, 0, 45));
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_EQ(turned[0]->gameObject(), a);
    EXPECT_EQ(Physics::OverlapBoxNonAlloc(probe, {1.f, 1.f, 0.5f}, four, Quaternion::Euler(0, 0, 45)), 1);

    EXPECT_TRUE(Physics::CheckSphere({10, 0.9f, 0}, 0.45f));
    EXPECT_FALSE(Physics::CheckSphere({10, 1.1f, 0}, 0.45f));
}

TEST_F(QueryTest, WorldBoundsAndClosestPoint) {
    GameObject* g = Box("Turned", {1, 2, 0}, {4, 2, 1});
    g->transform()->SetEulerAngles({0, 0, 90});
    const Bounds b = g->GetComponent<BoxCollider>()->GetBounds();
    ExpectNear(b.center, {1, 2, 0});
    // The quarter turn about z swaps the x and y half sizes of the 4 by 2 box.
    ExpectNear(b.extents, {1, 2, 0.5f});
    ExpectNear(g->GetComponent<BoxCollider>()->ClosestPoint({10, 2, 0}), {2, 2, 0});

    GameObject* s = Ball("Scaled", {0, 0, 0}, 0.5f);
    s->transform()->SetLocalScale({1, 3, 1});
    s->GetComponent<SphereCollider>()->center = {0, 1, 0};
    const Bounds sb = s->GetComponent<SphereCollider>()->GetBounds();
    ExpectNear(sb.center, {0, 3, 0});
    // A sphere stays round under uneven scale: its radius takes the largest factor, 0.5 * 3 = 1.5.
    // The centre offset is scaled per axis, so 1 in y becomes 3.
    ExpectNear(sb.extents, {1.5f, 1.5f, 1.5f});

    GameObject* c = CreateGameObject("Capsule");
    auto* cap = c->AddComponent<CapsuleCollider>();
    cap->radius = 0.5f;
    cap->height = 3.f;
    cap->direction = CapsuleDirection::XAxis;
    // Along x the half height of 1.5 lies in x and the radius in y and z. Changed fields show here
    // without a step.
    ExpectNear(cap->GetBounds().extents, {1.5f, 0.5f, 0.5f});
    ExpectNear(cap->ClosestPoint({0, 5, 0}), {0, 0.5f, 0});
    // Queries see a moved static collider once a step has synced it.
    c->transform()->SetPosition({0, 10, 0});
    Steps(1);
    EXPECT_TRUE(Physics::CheckSphere({1.4f, 10, 0}, 0.05f));
}

TEST_F(QueryTest, HitsOnABodyNameTheColliderThatWasHit) {
    GameObject* root = CreateGameObject("Root");
    Rigidbody* rb = Body(root, true);
    GameObject* upper = Box("Upper", {0, 2, 0});
    GameObject* lower = Box("Lower", {0, -2, 0});
    // The body exists before the parts are parented, and they must still join it: hits then give
    // the root's body as rigidbody but the part as gameObject.
    upper->transform()->SetParent(root->transform());
    lower->transform()->SetParent(root->transform());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-5, -2, 0}, {1, 0, 0}, hit, 20.f));
    EXPECT_EQ(hit.gameObject, lower);
    EXPECT_EQ(hit.rigidbody, rb);
    ASSERT_TRUE(Physics::Raycast({-5, 2, 0}, {1, 0, 0}, hit, 20.f));
    EXPECT_EQ(hit.gameObject, upper);
    // The parts follow the body.
    root->transform()->SetPosition({0, 10, 0});
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({-5, 8, 0}, {1, 0, 0}, hit, 20.f));
    EXPECT_EQ(hit.gameObject, lower);
    EXPECT_EQ(upper->GetComponent<Collider>()->AttachedRigidbody(), rb);
}

TEST(LayerMaskTest, NamesAndMasks) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    // -1 marks an unknown name. GetMask has to leave such a name out instead of shifting by it, so
    // the mask below is 0.
    EXPECT_EQ(LayerMask::NameToLayer("Missing"), -1);
    EXPECT_EQ(LayerMask::GetMask({"Missing"}), 0);
    LayerMask::SetLayerName(12, "DeadZone");
    EXPECT_EQ(LayerMask::NameToLayer("DeadZone"), 12);
    EXPECT_EQ(LayerMask::LayerToName(12), "DeadZone");
    EXPECT_EQ(LayerMask::LayerToName(40), "");
    EXPECT_EQ(LayerMask::GetMask({"Water", "DeadZone", "Missing"}), (1 << 4) | (1 << 12));
}

}  // namespace
}  // namespace physics_test
