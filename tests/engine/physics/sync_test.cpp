#include <functional>
#include <optional>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

// A wall under a holder object, seen by a ray from the origin along +x. Poses and bounds are
// cached between steps; each change below must reach the world at the next step.
struct Scene {
    GameObject* holder;
    GameObject* other;  // a second possible parent, at (3, 0, 0)
    GameObject* wall;   // local (5, 0, 0), unit box
    BoxCollider* box;
};

enum class Kind { Static, Trigger, Kinematic, Dynamic };

struct Where {
    float x, half;  // centre on the x axis and half width of the wall
};

struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    std::function<void(Scene&)> then;  // a second change after one more step, or empty
    std::optional<Where> where;        // after the changes; none: not found by queries
};

class SyncTest : public PhysicsTest {
protected:
    Scene Build(Kind kind) {
        Scene s{};
        s.holder = CreateGameObject("Holder");
        s.other = CreateGameObject("Other");
        s.other->transform()->SetPosition({3, 0, 0});
        s.wall = Box("Wall", {5, 0, 0}, Vector3::One(), kind == Kind::Trigger);
        s.wall->transform()->SetParent(s.holder->transform());
        s.box = s.wall->GetComponent<BoxCollider>();
        if (kind == Kind::Kinematic) Body(s.wall, true);
        if (kind == Kind::Dynamic) Body(s.wall, false, false);
        return s;
    }
    // The ray finds the exact pose; the small sphere finds the broadphase bounds too.
    static void ExpectWall(const std::optional<Where>& w) {
        RaycastHit hit;
        const bool rayHit = Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 50.f);
        if (w && w->x - w->half > 0.f) {
            ASSERT_TRUE(rayHit);
            EXPECT_NEAR(hit.distance, w->x - w->half, 1e-4f);
        } else {
            EXPECT_FALSE(rayHit);
        }
        if (w) {
            EXPECT_TRUE(Physics::CheckSphere({w->x, 0, 0}, 0.05f));
        }
        EXPECT_EQ(Physics::CheckSphere({5, 0, 0}, 0.05f),
                  w && w->x - w->half <= 5.f && w->x + w->half >= 5.f);
    }
};

TEST_F(SyncTest, EveryChangeOfPoseShapeOrLayerReachesTheWorldAtTheNextStep) {
    const Case cases[] = {
        {"unchanged", nullptr, nullptr, Where{5, 0.5f}},
        {"moved",
         [](Scene& s) {
             s.wall->transform()->SetLocalPosition({7, 0, 0});
         },
         nullptr, Where{7, 0.5f}},
        {"parent moved",
         [](Scene& s) {
             s.holder->transform()->SetPosition({2, 0, 0});
         },
         nullptr, Where{7, 0.5f}},
        {"parent turned away",
         [](Scene& s) {
             s.holder->transform()->SetRotation(Quaternion::Euler({0, 180, 0}));
         },
         nullptr, Where{-5, 0.5f}},
        {"parent scaled",
         [](Scene& s) {
             s.holder->transform()->SetLocalScale({2, 1, 1});
         },
         nullptr, Where{10, 1}},
        {"reparented", [](Scene& s) { s.wall->transform()->SetParent(s.other->transform(), false); }, nullptr,
         Where{8, 0.5f}},
        {"resized",
         [](Scene& s) {
             s.box->size = {3, 1, 1};
         },
         nullptr, Where{5, 1.5f}},
        {"centre moved",
         [](Scene& s) {
             s.box->center = {1, 0, 0};
         },
         nullptr, Where{6, 0.5f}},
        {"moved and back before the step",
         [](Scene& s) {
             s.wall->transform()->SetLocalPosition({7, 0, 0});
             s.wall->transform()->SetLocalPosition({5, 0, 0});
         },
         nullptr, Where{5, 0.5f}},
        {"moved, then back",
         [](Scene& s) {
             s.wall->transform()->SetLocalPosition({7, 0, 0});
         },
         [](Scene& s) {
             s.wall->transform()->SetLocalPosition({5, 0, 0});
         },
         Where{5, 0.5f}},
        {"parent moved, then the wall",
         [](Scene& s) {
             s.holder->transform()->SetPosition({2, 0, 0});
         },
         [](Scene& s) {
             s.wall->transform()->SetLocalPosition({1, 0, 0});
         },
         Where{3, 0.5f}},
        {"resized, then back",
         [](Scene& s) {
             s.box->size = {3, 1, 1};
         },
         [](Scene& s) { s.box->size = Vector3::One(); }, Where{5, 0.5f}},
        {"layer not hit by rays", [](Scene& s) { s.wall->layer = 2; }, nullptr, std::nullopt},
        {"layer changed, then back", [](Scene& s) { s.wall->layer = 2; }, [](Scene& s) { s.wall->layer = 0; },
         Where{5, 0.5f}},
    };
    const std::pair<Kind, const char*> kinds[] = {{Kind::Static, "static"},
                                                  {Kind::Trigger, "trigger"},
                                                  {Kind::Kinematic, "kinematic"},
                                                  {Kind::Dynamic, "dynamic"}};
    for (const auto& [kind, kindName] : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kindName) + ": " + c.name);
            Scene s = Build(kind);
            Steps(2);  // synced once and cached
            ExpectWall(Where{5, 0.5f});
            if (c.change) c.change(s);
            Steps(1);
            if (c.then) {
                c.then(s);
                Steps(1);
            }
            ExpectWall(c.where);
            for (GameObject* g : {s.wall, s.holder, s.other}) Destroy(g);
            Steps(1);
        }
    }
}

// Settings written as plain fields (no method call) reach the body at the next step, also
// after steps in which they were unchanged.
TEST_F(PhysicsTest, EverySettingWrittenAsAFieldReachesTheBodyAtTheNextStep) {
    struct SettingCase {
        const char* name;
        bool gravity;  // before the change
        std::function<void(Rigidbody*)> change;
        std::function<void(Rigidbody*, GameObject*)> expect;  // runs its own steps
    };
    const SettingCase cases[] = {
        {"gravity turned on", false, [](Rigidbody* r) { r->useGravity = true; },
         [this](Rigidbody* r, GameObject*) {
             Steps(1);
             EXPECT_LT(r->Velocity().y, 0.f);
         }},
        {"gravity turned off", true, [](Rigidbody* r) { r->useGravity = false; },
         [this](Rigidbody* r, GameObject*) {
             Steps(1);
             const float v = r->Velocity().y;
             Steps(2);
             EXPECT_EQ(r->Velocity().y, v);
         }},
        {"made kinematic", true, [](Rigidbody* r) { r->isKinematic = true; },
         [this](Rigidbody*, GameObject* g) {
             Steps(1);
             const Vector3 p = g->transform()->Position();
             Steps(3);
             EXPECT_EQ(g->transform()->Position(), p);
         }},
        {"frozen along y", true, [](Rigidbody* r) { r->constraints = RigidbodyConstraints::FreezePositionY; },
         [this](Rigidbody*, GameObject* g) {
             Steps(1);
             const float y = g->transform()->Position().y;
             Steps(3);
             EXPECT_EQ(g->transform()->Position().y, y);
         }},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = Ball("Ball", {0, 10, 0});
        Rigidbody* r = Body(g, false, c.gravity);
        Steps(3);  // settings applied, then left alone
        c.change(r);
        c.expect(r, g);
        Destroy(g);
        Steps(1);
    }
}

// A kinematic body moved by its transform is met by a dynamic one at its new place, also after
// resting in between (its bounds were cached while it rested).
TEST_F(SyncTest, KinematicBodyMovedAfterRestingCollidesAtItsNewPlace) {
    GameObject* pusher = Box("Pusher", {0, 0, 0});
    Body(pusher, true);
    GameObject* ball = Ball("Ball", {3, 0, 0});
    Rigidbody* rb = Body(ball, false, false);
    auto* rec = ball->AddComponent<Recorder>();
    Steps(5);
    EXPECT_EQ(rec->collisionEnter, 0);
    pusher->transform()->SetPosition({2.2f, 0, 0});
    Steps(1);
    EXPECT_EQ(rec->collisionEnter, 1);
    EXPECT_GT(rb->Velocity().x, 0.f);
}

// A resting kinematic body sleeps after two still steps; its contacts with a static wall are
// still reported every step, it pushes nothing while asleep, and the first move wakes it with
// the velocity of that move.
TEST_F(SyncTest, ARestingKinematicBodyKeepsItsContactsAndWakesWhenMoved) {
    Box("Wall", {0, -1, 0}, {2, 1, 1});
    GameObject* lift = Box("Lift", {0, 0, 0});
    Body(lift, true);
    auto* rec = lift->AddComponent<Recorder>();
    GameObject* ball = Ball("Ball", {3, 0, 0});
    Rigidbody* rb = Body(ball, false, false);
    Steps(10);
    EXPECT_EQ(rec->collisionEnter, 1);
    EXPECT_EQ(rec->collisionStay, 9) << "a sleeping kinematic body still reports its stays";
    EXPECT_EQ(rec->collisionExit, 0);
    EXPECT_EQ(rb->Velocity().x, 0.f);
    lift->transform()->SetPosition({2.2f, 0, 0});
    Steps(1);
    EXPECT_GT(rb->Velocity().x, 0.f) << "woken by its move, it pushes";
    EXPECT_EQ(rec->collisionExit, 1) << "and it left the wall";
}

// A body whose one collider sits at its origin collides with that shape itself: it lands where
// a compound body lands, and a second collider (or one off centre) brings the compound back.
TEST_F(SyncTest, ABodyWithOneColliderRestsLikeACompoundAndTakesNewParts) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 1});
    GameObject* single = Box("Single", {-3, 2, 0});
    Rigidbody* a = Body(single);
    a->constraints = RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotation;
    GameObject* offset = Box("Offset", {3, 2, 0});
    offset->GetComponent<BoxCollider>()->center = {0, 0.25f, 0};
    Rigidbody* b = Body(offset);
    b->constraints = a->constraints;
    auto* rec = single->AddComponent<Recorder>();
    Steps(100);
    EXPECT_NEAR(single->transform()->Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(offset->transform()->Position().y, 0.25f, 0.02f);
    EXPECT_EQ(rec->collisionEnter, 1);
    EXPECT_EQ(rec->lastEnter.thisCollider, single->GetComponent<BoxCollider>());

    // A second part below the first: dropped again, the body rests one box higher.
    GameObject* foot = Box("Foot", single->transform()->Position() + Vector3(0, -1, 0));
    foot->transform()->SetParent(single->transform());
    single->transform()->SetPosition({-3, 3, 0});
    Steps(100);
    EXPECT_NEAR(single->transform()->Position().y, 1.5f, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-3, 5, 0}, {0, -1, 0}, hit, 10.f));
    EXPECT_EQ(hit.collider, single->GetComponent<BoxCollider>());
    // And with the foot gone, the one collider carries the body alone again.
    Destroy(foot);
    single->transform()->SetPosition({-3, 2, 0});
    Steps(100);
    EXPECT_NEAR(single->transform()->Position().y, 0.5f, 0.02f);
    ASSERT_TRUE(Physics::Raycast({-3, 5, 0}, {0, -1, 0}, hit, 10.f));
    EXPECT_EQ(hit.collider, single->GetComponent<BoxCollider>());
}

}  // namespace
}  // namespace physics_test
