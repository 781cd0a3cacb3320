/*
 * Drives bodies into triggers and solid colliders and checks which callbacks each side gets, how
 * often and with what data. TriggerTest starts from a static zone at the origin and a kinematic
 * hero 5 units away, both with a Recorder, so the two ends of a pair can be compared. A lasting
 * trigger contact gives one enter on the step that finds it, a stay on each later step and one
 * exit, and the expected counts follow from that. Moves, size changes and layer changes are
 * noticed at the next step, while disabling a collider reports the exit at once.
 */
#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using ContactTest = PhysicsTest;

// A kinematic body with a small box, moved only by transform writes.
struct Mover {
    GameObject* go;
    Recorder* rec;
};

class TriggerTest : public PhysicsTest {
protected:
    GameObject* zone = nullptr;
    Recorder* zoneRec = nullptr;
    Mover hero{};

    void SetUp() override {
        // The zone reaches 1 from the origin on each axis and the hero's box 0.25 from its centre,
        // so along x they touch while the hero's centre is within 1.25.
        zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
        zoneRec = zone->AddComponent<Recorder>();
        hero.go = Box("Hero", {-5, 0, 0}, {0.5f, 0.5f, 0.5f});
        Body(hero.go, true);
        hero.rec = hero.go->AddComponent<Recorder>();
    }
};

TEST_F(TriggerTest, KinematicBodyMovedByPositionGetsOneEnterStaysThenOneExit) {
    Steps(3);
    EXPECT_EQ(hero.rec->triggerEnter, 0);
    // Walk through in 0.25 steps, one write per physics step.
    int stepsInside = 0;
    // 0.25 is exact in binary, so x lands on -1.25 and 1.25 without drift and the comparison in
    // the loop can be exact.
    for (float x = -4.f; x <= 4.f; x += 0.25f) {
        hero.go->transform()->SetPosition({x, 0, 0});
        Steps(1);
        if (x >= -1.25f && x <= 1.25f) ++stepsInside;  // touching counts
    }
    Steps(3);
    EXPECT_EQ(hero.rec->triggerEnter, 1);
    EXPECT_EQ(hero.rec->triggerExit, 1);
    // The first step inside is the enter, not a stay. Positions -1.25 to 1.25 make 11 steps, so 10
    // stays.
    EXPECT_EQ(hero.rec->triggerStay, stepsInside - 1);
    EXPECT_EQ(zoneRec->triggerEnter, 1);
    EXPECT_EQ(zoneRec->triggerExit, 1);
    EXPECT_EQ(zoneRec->log, (std::vector<std::string>{"TE:Hero", "TX:Hero"}));
    EXPECT_EQ(hero.rec->collisionEnter, 0);
}

TEST_F(TriggerTest, TeleportInAndOutReportsEnterAndExitOnce) {
    hero.go->transform()->SetPosition({0, 0, 0});
    Steps(1);
    EXPECT_EQ(hero.rec->triggerEnter, 1);
    Steps(2);
    EXPECT_EQ(hero.rec->triggerStay, 2);
    hero.go->GetComponent<Rigidbody>()->SetPosition({50, 0, 0});
    Steps(3);
    EXPECT_EQ(hero.rec->triggerExit, 1);
    EXPECT_EQ(zoneRec->triggerExit, 1);
    EXPECT_EQ(hero.rec->triggerStay, 2);
}

TEST_F(TriggerTest, EnablingMovingOrGrowingATriggerOntoABodyReportsEnterNextStep) {
    hero.go->transform()->SetPosition({0, 0, 0});
    auto* box = zone->GetComponent<BoxCollider>();
    box->SetEnabled(false);
    Steps(2);
    EXPECT_EQ(hero.rec->triggerEnter, 0);
    box->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(hero.rec->triggerEnter, 1);
    EXPECT_EQ(zoneRec->triggerEnter, 1);

    // Disabling reports exit to the other side only.
    box->SetEnabled(false);
    // No step runs between the disabling and this check, so the exit has to be sent from within
    // the call.
    EXPECT_EQ(hero.rec->triggerExit, 1);
    EXPECT_EQ(zoneRec->triggerExit, 0);

    // Moved onto the body.
    zone->transform()->SetPosition({10, 0, 0});
    box->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(hero.rec->triggerEnter, 1);
    zone->transform()->SetPosition({0, 0, 0});
    Steps(1);
    EXPECT_EQ(hero.rec->triggerEnter, 2);

    // Grown onto the body.
    zone->transform()->SetPosition({3, 0, 0});
    // The zone now spans 2.5 to 3.5 in x and loses the hero, which ends at 0.25. A size of 6 then
    // makes it span 0 to 6 and reach the hero again.
    box->size = {1, 1, 1};
    Steps(1);
    EXPECT_EQ(hero.rec->triggerExit, 2);
    box->size = {6, 1, 1};
    Steps(1);
    EXPECT_EQ(hero.rec->triggerEnter, 3);
}

TEST_F(TriggerTest, DestroyingReportsExitToTheSurvivor) {
    hero.go->transform()->SetPosition({0, 0, 0});
    Steps(1);
    ASSERT_EQ(zoneRec->triggerEnter, 1);
    Destroy(hero.go);  // removed at the end of the frame, after this frame's step
    Steps(1);
    EXPECT_EQ(zoneRec->triggerExit, 1);
    EXPECT_EQ(zoneRec->log.back(), "TX:Hero");
    Steps(2);
    EXPECT_EQ(zoneRec->triggerExit, 1);
    // The frame that removes the hero still runs its step first, which gives this one stay.
    // Nothing may follow the exit.
    EXPECT_EQ(zoneRec->triggerStay, 1);
}

TEST_F(TriggerTest, TriggerNeedsARigidBodyOnOneSide) {
    GameObject* rock = Box("Rock", {-0.6f, 0, 0}, {0.5f, 0.5f, 0.5f});
    auto* rockRec = rock->AddComponent<Recorder>();
    Steps(2);
    EXPECT_EQ(rockRec->triggerEnter, 0);
    EXPECT_EQ(zoneRec->triggerEnter, 0);
    // Two triggers meet when one side has a body.
    hero.go->GetComponent<BoxCollider>()->isTrigger = true;
    // At 0.5 the hero overlaps the zone but not the rock, whose right side is at -0.35, so the
    // single enter below comes from the zone.
    hero.go->transform()->SetPosition({0.5f, 0, 0});
    Steps(1);
    EXPECT_EQ(hero.rec->triggerEnter, 1);
    EXPECT_EQ(zoneRec->triggerEnter, 1);
}

TEST_F(TriggerTest, APartOfABodyIsReportedAsItself) {
    GameObject* root = CreateGameObject("Root");
    root->transform()->SetPosition({-10, 0, 0});
    Body(root, true);
    GameObject* upper = Box("Upper", {-10, 3, 0}, {0.5f, 0.5f, 0.5f});
    GameObject* lower = Box("Lower", {-10, 0, 0}, {0.5f, 0.5f, 0.5f});
    // SetParent keeps the world position, so the parts stay 3 and 0 above the root and move with
    // it. Only Lower then reaches the zone: Upper's underside is at 2.75 and the zone's top at 1.
    upper->transform()->SetParent(root->transform());
    lower->transform()->SetParent(root->transform());
    auto* upperRec = upper->AddComponent<Recorder>();
    auto* lowerRec = lower->AddComponent<Recorder>();
    root->transform()->SetPosition({0, 0, 0});
    Steps(1);
    EXPECT_EQ(lowerRec->triggerEnter, 1);
    EXPECT_EQ(upperRec->triggerEnter, 0);
    EXPECT_EQ(zoneRec->log, (std::vector<std::string>{"TE:Lower"}));
}

// Nothing moves between most of these steps: results must still follow part and shape changes.
TEST_F(TriggerTest, ABodyAtRestFollowsChangesToItsParts) {
    GameObject* root = CreateGameObject("Root");
    Body(root, true);
    GameObject* upper = Box("Upper", {0, 3, 0}, {0.5f, 0.5f, 0.5f});
    GameObject* lower = Box("Lower", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    GameObject* side = Box("Side", {0, -3, 0}, {0.5f, 0.5f, 0.5f});
    for (GameObject* g : {upper, lower, side}) g->transform()->SetParent(root->transform());
    auto* lowerRec = lower->AddComponent<Recorder>();
    Steps(5);
    EXPECT_EQ(lowerRec->triggerEnter, 1);
    EXPECT_EQ(lowerRec->triggerStay, 4);

    // Removing a part renumbers the others.
    upper->GetComponent<BoxCollider>()->SetEnabled(false);
    Steps(3);
    // Four earlier stays plus three. The log shows no exit and no second enter, so a pair has to
    // be followed by its collider and not by the part's number within the body.
    EXPECT_EQ(lowerRec->triggerStay, 7);
    EXPECT_EQ(zoneRec->log, (std::vector<std::string>{"TE:Lower"}));

    // A part moved within the resting body leaves, and comes back.
    lower->transform()->SetLocalPosition({0, 5, 0});
    Steps(2);
    lower->transform()->SetLocalPosition({0, 0, 0});
    Steps(2);
    EXPECT_EQ(zoneRec->log, (std::vector<std::string>{"TE:Lower", "TX:Lower", "TE:Lower"}));

    // A resting part whose shape shrinks out of reach leaves.
    lower->transform()->SetLocalPosition({0, 1.4f, 0});
    Steps(2);
    lower->GetComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
    Steps(2);
    EXPECT_EQ(zoneRec->log, (std::vector<std::string>{"TE:Lower", "TX:Lower", "TE:Lower", "TX:Lower"}));
    EXPECT_EQ(hero.rec->triggerEnter, 0);
}

TEST_F(TriggerTest, TimeScaleZeroRunsNoStepAndNoCallbacks) {
    hero.go->transform()->SetPosition({0, 0, 0});
    Steps(2);
    ASSERT_EQ(hero.rec->triggerStay, 1);
    Time::SetTimeScale(0.f);
    // A move made while time stands still goes unnoticed: frames run, but no step looks at the new
    // position until the scale is back at 1.
    hero.go->transform()->SetPosition({40, 0, 0});
    Steps(10);
    EXPECT_EQ(engine.PhysicsStepsThisFrame(), 0);
    EXPECT_EQ(hero.rec->triggerStay, 1);
    EXPECT_EQ(hero.rec->triggerExit, 0);
    Time::SetTimeScale(1.f);
    Steps(1);
    EXPECT_EQ(hero.rec->triggerExit, 1);
}

// Disables the other side's collider from inside its enter callback.
class Breaker : public Component {
public:
    void OnTriggerEnter(Collider* other) override { other->SetEnabled(false); }
    void OnCollisionEnter(const Collision& c) override { Destroy(c.gameObject); }
};

TEST_F(TriggerTest, ChangesMadeInsideCallbacksAreSafe) {
    zone->AddComponent<Breaker>();
    GameObject* second = Box("Second", {0, 0.2f, 0}, {0.5f, 0.5f, 0.5f});
    Body(second, true);
    auto* secondRec = second->AddComponent<Recorder>();
    // Hero and Second both overlap the zone on the first step, so both enters fall in that step
    // and one is handled after the other has already changed the scene.
    hero.go->transform()->SetPosition({0, 0, 0});
    Steps(3);
    // The collider is off before a second step can find the pair again, so no stay may follow the
    // enter.
    EXPECT_EQ(hero.rec->triggerStay, 0);
    EXPECT_EQ(secondRec->triggerStay, 0);
    EXPECT_FALSE(hero.go->GetComponent<BoxCollider>()->Enabled());
    EXPECT_FALSE(second->GetComponent<BoxCollider>()->Enabled());
}

TEST_F(ContactTest, FallingBodyGetsEnterStayAndExitWithContactData) {
    GameObject* floor = Box("Floor", {0, 0, 0}, {10, 1, 10});
    auto* floorRec = floor->AddComponent<Recorder>();
    GameObject* ball = Ball("Ball", {0, 3, 0}, 0.5f);
    Rigidbody* rb = Body(ball);
    auto* rec = ball->AddComponent<Recorder>();
    // The ball's underside drops 2 units to the floor's top at 0.5, which takes about 0.64 s or 32
    // steps. The limit of 200 ends the wait if contact never comes.
    ASSERT_TRUE(engine.RunUntil([&] { return rec->collisionEnter > 0; }, 200));
    EXPECT_EQ(rec->collisionEnter, 1);
    EXPECT_EQ(floorRec->collisionEnter, 1);
    const Collision& c = rec->lastEnter;
    EXPECT_EQ(c.gameObject, floor);
    EXPECT_EQ(c.thisCollider, ball->GetComponent<Collider>());
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_FALSE(c.contacts.empty());
    // The normal points from the other collider towards the receiver: up for the ball here, down
    // for the floor in its own record below.
    EXPECT_NEAR(c.contacts[0].normal.y, 1.f, 1e-3f);
    EXPECT_NEAR(c.contacts[0].point.y, 0.5f, 0.05f);
    // This is the other side's velocity as seen by the receiver, so the two records have opposite
    // signs. A drop of 2 gives sqrt(2 * 9.81 * 2), about 6.3, which leaves room above the 4 asked
    // for.
    EXPECT_GT(c.relativeVelocity.y, 4.f);  // the floor comes up at the falling ball
    EXPECT_GT(c.impulse.y, 0.f);
    const Collision& f = floorRec->lastEnter;
    EXPECT_EQ(f.rigidbody, rb);
    EXPECT_NEAR(f.contacts[0].normal.y, -1.f, 1e-3f);
    EXPECT_LT(f.relativeVelocity.y, -4.f);

    Steps(20);
    EXPECT_EQ(rec->collisionEnter, 1);
    EXPECT_GE(rec->collisionStay, 19);
    EXPECT_NEAR(ball->transform()->Position().y, 1.f, 0.02f);
    rb->SetPosition({0, 20, 0});
    Steps(1);
    EXPECT_EQ(rec->collisionExit, 1);
    EXPECT_EQ(floorRec->collisionExit, 1);
}

// Receivers whose override the contact callbacks must still reach: protected, private, one of
// the three, inherited. Objects without any receiver are skipped, which changes nothing else.
class StayOnly : public Component {
public:
    int stays = 0;

protected:
    void OnCollisionStay(const Collision&) override { ++stays; }
};
class PrivateTriggerExit : public Component {
public:
    int exits = 0;

private:
    void OnTriggerExit(Collider*) override { ++exits; }
};
class DerivedRecorder : public Recorder {};

// The mask is worked out at compile time from the type alone. It has to see protected, private and
// inherited overrides, because an object without the matching bit is skipped when contacts are
// reported. The negated checks make sure that callbacks a type does not override leave their bit
// clear.
static_assert(detail::CallbackMaskOf<Recorder>() & kHasCollisionCallbacks);
static_assert(detail::CallbackMaskOf<Recorder>() & kHasTriggerCallbacks);
static_assert(detail::CallbackMaskOf<DerivedRecorder>() & kHasCollisionCallbacks);
static_assert(detail::CallbackMaskOf<StayOnly>() & kHasCollisionCallbacks);
static_assert(!(detail::CallbackMaskOf<StayOnly>() & kHasTriggerCallbacks));
static_assert(detail::CallbackMaskOf<PrivateTriggerExit>() & kHasTriggerCallbacks);
static_assert(!(detail::CallbackMaskOf<BoxCollider>() & (kHasCollisionCallbacks | kHasTriggerCallbacks)));

TEST_F(ContactTest, EveryKindOfOverrideReceivesItsCallbacks) {
    Box("Floor", {0, 0, 0}, {10, 1, 10});  // no receiver on the floor
    GameObject* ball = Ball("Ball", {0, 3, 0}, 0.5f);
    Body(ball);
    auto* stay = ball->AddComponent<StayOnly>();
    auto* derived = ball->AddComponent<DerivedRecorder>();
    // The zone spans 0.5 to 1.5 in y and the ball comes to rest at 1, inside it. No exit is due
    // until the ball is moved away, which is why the count is checked both before and after that.
    GameObject* zone = Box("Zone", {0, 1, 0}, {1, 1, 1}, true);
    auto* exit = zone->AddComponent<PrivateTriggerExit>();
    Steps(80);
    EXPECT_GT(stay->stays, 10);
    EXPECT_EQ(derived->collisionEnter, 1);
    EXPECT_EQ(derived->collisionStay, stay->stays);
    EXPECT_EQ(derived->triggerEnter, 1);
    EXPECT_EQ(exit->exits, 0);
    ball->GetComponent<Rigidbody>()->SetPosition({0, 20, 0});
    Steps(1);
    EXPECT_EQ(exit->exits, 1);
    EXPECT_EQ(derived->collisionExit, 1);
}

TEST_F(ContactTest, KinematicBodyMovedIntoAWallReportsCollision) {
    GameObject* wall = Box("Wall", {3, 0, 0}, {1, 4, 1});
    auto* wallRec = wall->AddComponent<Recorder>();
    GameObject* hero = Box("Hero", {0, 0, 0});
    Body(hero, true);
    auto* rec = hero->AddComponent<Recorder>();
    // The wall's near face is at 2.5 and the hero reaches 0.5 from its centre, so they first touch
    // at x = 2, the tenth and last position. Touching without overlap must be enough.
    for (int i = 1; i <= 10; ++i) {
        hero->transform()->SetPosition({0.2f * i, 0, 0});
        Steps(1);
    }
    EXPECT_EQ(rec->collisionEnter, 1);
    EXPECT_EQ(wallRec->collisionEnter, 1);
    ASSERT_FALSE(rec->lastEnter.contacts.empty());
    EXPECT_NEAR(rec->lastEnter.contacts[0].normal.x, -1.f, 1e-3f);
    EXPECT_EQ(hero->transform()->Position().x, 2.f);  // a kinematic body is not pushed back
}

TEST_F(ContactTest, DestroyingOneSideReportsCollisionExitToTheOther) {
    Box("Floor", {0, 0, 0}, {10, 1, 10});
    GameObject* crate = Box("Crate", {0, 1, 0});
    Body(crate);
    // Its underside is 0.05 above the crate's top at 1.5, so it needs about five steps to land and
    // give the crate its second enter, after the floor's.
    GameObject* top = Box("Top", {0, 2.05f, 0});
    Body(top);
    auto* crateRec = crate->AddComponent<Recorder>();
    Steps(10);
    ASSERT_EQ(crateRec->collisionEnter, 2);
    Destroy(top);
    Steps(1);
    EXPECT_EQ(crateRec->log.back(), "CX:Top");
    EXPECT_EQ(crateRec->collisionExit, 1);
}

TEST_F(ContactTest, IgnoredLayerPairsNeitherCollideNorTrigger) {
    Box("Floor", {0, 0, 0}, {10, 1, 10}, false, 8);
    GameObject* zone = Box("Zone", {0, -3, 0}, {4, 1, 4}, true, 8);
    auto* zoneRec = zone->AddComponent<Recorder>();
    GameObject* ball = Ball("Ball", {0, 2, 0});
    ball->layer = 9;
    Body(ball);
    auto* rec = ball->AddComponent<Recorder>();
    Physics::IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    Steps(60);
    // 60 steps are 1.2 s, a fall of about 7 units from 2 to about -5, so the ball has passed
    // through both the floor and the zone.
    EXPECT_LT(ball->transform()->Position().y, -4.f);
    EXPECT_EQ(rec->collisionEnter, 0);
    EXPECT_EQ(zoneRec->triggerEnter, 0);
}

TEST_F(ContactTest, LayerChangeIsNoticedAtTheNextStep) {
    Box("Floor", {0, 0, 0}, {10, 1, 10}, false, 8);
    GameObject* ball = Ball("Ball", {0, 1.5f, 0});
    Body(ball);
    auto* rec = ball->AddComponent<Recorder>();
    Steps(30);
    ASSERT_EQ(rec->collisionEnter, 1);
    // This does nothing yet, because the ball is still on layer 0. The layer written on the next
    // line is what ends the contact.
    Physics::IgnoreLayerCollision(8, 9);
    ball->layer = 9;
    Steps(30);
    EXPECT_EQ(rec->collisionExit, 1);
    EXPECT_LT(ball->transform()->Position().y, 0.f);
}

}  // namespace
}  // namespace physics_test
