/*
 * Tests of the hero's flight from launch to landing. HandleMove looks for the surface ahead, picks
 * an animation and the web lines, and sets a target for the hero's centre; the flight then steps
 * toward it until it is close enough, snaps onto it and settles. Most tests place walls with known
 * faces and compare the landing with the face plus a small offset that depends on direction. Other
 * routes into the same flight are the portal exit and the forced bounce. Animator, body and slow
 * motion manager come from the shared fixture.
 */
#include "engine/core/Log.h"
#include "engine/physics/Collision.h"
#include "game/Framework/GameDebug.h"
#include "tests/game/Characters/HeroTestSupport.h"

namespace hero_test {
namespace {

using MT = Hero::MoveDirectionType;

TEST(HeroDirectionRules, ClassesAndLandingOffsets) {
    struct Case {
        Vector3 dir;
        MT type;
        Vector3 landing;  // for a hit at the origin with normal (0, 1, 0)
    };
    const Case cases[] = {
        {{0.05f, 0.05f, 0}, MT::None, {0, 0.24f, 0}},
        {{1, 0, 0}, MT::Right, {0.01f, 0.24f, 0}},
        {{-1, 0, 0}, MT::Left, {-0.01f, 0.24f, 0}},
        {{0.31f, 0.9f, 0}, MT::Right, {0.01f, 0.24f, 0}},
        {{0.2f, 0.98f, 0}, MT::Up, {0, 0.23f, 0}},
        {{0, -1, 0}, MT::Down, {0, 0.28f, 0}},
        {{0.25f, 0.5f, 0}, MT::Diagonal, {0.01f, 0.19f, 0}},
        {{-0.2f, -0.2f, 0.9f}, MT::Diagonal, {-0.01f, 0.24f, 0}},
        {{0.08f, -0.05f, 0.5f}, MT::Diagonal, {0, 0.2f, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hero::GetMoveDirectionType(c.dir), c.type) << c.dir.x << "," << c.dir.y;
        ExpectNear(Hero::CalculateOffsetPosition({}, {0, 1, 0}, c.dir), c.landing, 1e-5f);
    }
}

TEST_F(HeroTest, AWallCloserThanTheThresholdReplaysTheLandingAndStays) {
    Floor();
    Wall("Near", {0.9f, 2, 0}, {1, 4, 2});  // its face 0.4 to the right of the centre
    Hero* hero = MakeHero({0, kOnFloor, 0});
    const Vector3 before = hero->transform()->Position();
    // The wall on the right and the floor below are both too near to fly to.
    for (Vector3 aim : {Vector3{1, 0, 0}, Vector3{0, -1, 0}}) {
        // The animator is moved to another state first, so finding Ground Landing afterwards shows
        // that it was played again and not just left over.
        animator->Play("Walk", 0, 0.f);
        hero->HandleMove(aim);
        EXPECT_FALSE(hero->isMoving);
        EXPECT_EQ(State(), "Ground Landing");
        engine.RunFrames(10);
        ExpectNear(hero->transform()->Position(), before, 1e-4f, "the hero does not move");
    }
}

TEST_F(HeroTest, AimingSlightlyDownWalksAlongTheSameFloorWithoutWebLines) {
    Floor();
    Hero* hero = MakeHero({0, kOnFloor, 0});
    // Normalized this is about (0.958, -0.287), which meets the floor the hero already stands on.
    // That makes it a walk, so no web line is shot.
    hero->HandleMove(Vector3(1, -0.3f, 0).Normalized());
    ASSERT_TRUE(hero->isMoving);
    EXPECT_EQ(State(), "Walk");
    EXPECT_FALSE(Web(hero, "SkeinWebLeft")->IsMoving());
    EXPECT_FALSE(Web(hero, "SkeinWebRight")->IsMoving());
    ASSERT_TRUE(RunUntilLanded(hero));
    // Hit point x = 0.28 / 0.3 * 1 = 0.9333; landing: + 0.24 up, x + 0.01, centre minus offset.
    ExpectNear(hero->transform()->Position(), {0.9433f, -0.06f, 0}, 2e-3f);
    EXPECT_EQ(State(), "Ground Landing");
}

TEST_F(HeroTest, OnALeftWallUpIntoTheWallRunsUpAndUpAwayFlies) {
    Wall("Left", {-1.5f, 0, 0}, {1, 40, 2});  // face at x = -1
    Wall("Ceiling", {0, 8.5f, 0}, {40, 1, 2});
    // Centre 0.23 from the wall.
    Hero* hero = MakeHero({-0.77f, 3, 0});
    // The wall is 0.23 away and the slope is 0.98 / 0.2 = 4.9, so the ray climbs about 1.13 before
    // it hits. From y = 3 that takes the hero past 4, with the same 0.23 kept from the wall.
    hero->HandleMove(Vector3(-0.2f, 0.98f, 0).Normalized());
    ASSERT_TRUE(hero->isMoving);
    EXPECT_EQ(State(), "Wall Run Up To Wall");
    EXPECT_FALSE(Web(hero, "SkeinWebRight")->IsMoving());
    ASSERT_TRUE(RunUntilLanded(hero));
    EXPECT_GT(hero->transform()->Position().y, 4.f) << "higher on the same wall";
    EXPECT_NEAR(hero->transform()->Position().x, -0.77f, 0.02f);
    EXPECT_EQ(State(), "Wall Landing");

    engine.RunFrames(10);  // settle, and let the surface cache expire
    hero->HandleMove(Vector3(0.2f, 0.98f, 0).Normalized());
    ASSERT_TRUE(hero->isMoving);
    // Either launch animation is accepted here; what matters is that it is a flight to the ceiling
    // and not another wall run.
    EXPECT_TRUE(State() == "Fly From Ground To Ceil 1" || State() == "Fly From Air To Ceil") << State();
    EXPECT_TRUE(Web(hero, "SkeinWebLeft")->IsMoving()) << "an upward launch uses both hands";
    EXPECT_TRUE(Web(hero, "SkeinWebRight")->IsMoving());
    ASSERT_TRUE(RunUntilLanded(hero));
    EXPECT_EQ(State(), "Ceil Landing");
    EXPECT_NEAR(hero->Center().y, 8.f - 0.25f, 0.02f);
}

TEST_F(HeroTest, SidewaysLaunchUsesOnlyTheRightLineAndLandsOnTheWallFacingIt) {
    Floor();
    Wall("Right", {6.5f, 0, 0}, {1, 40, 2});  // face at x = 6
    Hero* hero = MakeHero({0, kOnFloor, 0});
    hero->HandleMove({1, 0.2f, 0});
    EXPECT_EQ(State(), "Air Shoot To Wall");
    EXPECT_FALSE(Web(hero, "SkeinWebLeft")->IsMoving());
    EXPECT_TRUE(Web(hero, "SkeinWebRight")->IsMoving());
    ASSERT_TRUE(RunUntilLanded(hero));
    // The face is at x = 6 and the centre stops 0.23 before it, at 5.77.
    EXPECT_NEAR(hero->Center().x, 6.f - 0.23f, 1e-3f);
    EXPECT_EQ(State(), "Wall Landing");
    ExpectNear(hero->transform()->Rotation() * Vector3(0, 0, 1), {1, 0, 0}, 1e-4f, "faces the wall");
}

// The arrival radius lies between 0.27 and 0.31. Depth is left out of the distance, but the final
// snap uses the whole target, z included.
TEST_F(HeroTest, ArrivalIsTestedInXAndYOnly) {
    Hero* hero = MakeHero({0, 3, 0});
    hero->HandleMove({1, 0, 0});
    ASSERT_TRUE(hero->isMoving);
    const Vector3 c = hero->Center();
    // Replaces the target that HandleMove chose, so the remaining distance is exact.
    Access::SetTarget(*hero, c + Vector3(0.25f, 0.1f, 3.f));  // 0.27 away in the plane, far in depth
    engine.RunFrames(1);
    EXPECT_FALSE(hero->isMoving);
    // The target is a position for the centre; the transform goes there minus centerOffset.
    ExpectNear(hero->transform()->Position(), c + Vector3(0.25f, 0.1f, 3.f) - Hero::centerOffset, 1e-4f);

    engine.RunFrames(6);  // past the settling steps
    hero->HandleMove({1, 0, 0});
    Access::SetTarget(*hero, hero->Center() + Vector3(0.31f, 0, 0));
    engine.RunFrames(1);
    // One step at speed 5 is 0.1, which leaves 0.21. That is inside the radius, so the next frame
    // arrives.
    EXPECT_TRUE(hero->isMoving) << "0.31 is not arrived; one step of 0.1 follows";
    engine.RunFrames(1);
    EXPECT_FALSE(hero->isMoving);
}

// Distance flown in 0.5 s of real time from the air toward a far wall.
class HeroSpeedTest : public HeroTest {
protected:
    // Measures in real time, so the result shows whether the flight follows the game's time scale.
    // At speed 5 half a second gives 2.5 units; slowed to 0.2 it gives 0.5.
    float Flown(Hero* hero) {
        const float x0 = hero->transform()->Position().x;
        engine.RunSeconds(0.5);
        return hero->transform()->Position().x - x0;
    }
};

TEST_F(HeroSpeedTest, EnemySlowMotionKeepsRealSpeedWhileAimingSlowsTheFlight) {
    Wall("Far", {100, 0, 0}, {1, 40, 2});
    Hero* hero = MakeHero({0, 3, 0});
    hero->HandleMove({1, 0, 0});
    EXPECT_NEAR(Flown(hero), 2.5f, 0.15f) << "normal speed 5";

    const std::string enemy = smm->ApplyAttackSlowMotion(100.f);
    // A frame passes before measuring so that the manager has put the new time scale in force.
    engine.RunFrames(1);
    ASSERT_FLOAT_EQ(engine::Time::TimeScale(), 0.2f);
    EXPECT_NEAR(Flown(hero), 2.5f, 0.15f) << "enemy slow motion is compensated";
    smm->RemoveSlowMotionEffect(enemy);

    // The hero tells its own aiming from other slow motions by this id. With the id set it does
    // not compensate, and the flight slows with the game.
    Access::SetAimingSlowMotionId(*hero, smm->ApplyDirectionSelectSlowMotion(0.2f, 2));
    engine.RunFrames(1);
    EXPECT_NEAR(Flown(hero), 0.5f, 0.1f) << "aiming slows the flight with the game";
    smm->RemoveSlowMotionEffect(Access::AimingSlowMotionId(*hero));
    // Cleared so that the last part depends on the attacking flag alone.
    Access::SetAimingSlowMotionId(*hero, {});

    Access::SetAttacking(*hero, true);
    smm->ApplyAttackSlowMotion(100.f);
    engine.RunFrames(1);
    EXPECT_NEAR(Flown(hero), 0.5f, 0.1f) << "the hero's own strike slows it too";
}

TEST_F(HeroSpeedTest, AZeroMultiplierStillMovesAtOnePercent) {
    Wall("Far", {100, 0, 0}, {1, 40, 2});
    Hero* hero = MakeHero({0, 3, 0});
    // The multiplier is raised to 0.01, so the hero creeps but can still arrive: 5 * 0.01 * 0.5 s
    // = 0.025 units.
    hero->SetExternalSpeedMultiplier(0.f);
    EXPECT_FLOAT_EQ(hero->externalSpeedMultiplier, 0.01f);
    hero->HandleMove({1, 0, 0});
    EXPECT_NEAR(Flown(hero), 0.025f, 0.003f);
}

TEST_F(HeroTest, PortalExitRotatedNinetyDegreesTurnsARightwardFlightUp) {
    Wall("Right", {20.5f, 0, 0}, {1, 40, 2});
    Wall("Ceiling", {0, 8.5f, 0}, {40, 1, 2});
    Hero* hero = MakeHero({0, 3, 0});
    hero->HandleMove({1, 0, 0});
    engine.RunFrames(3);

    // Entering the portal stops the flight and makes the body kinematic, so it can be placed at
    // the exit without physics interfering. Leaving restores the flight, and only then is its
    // direction turned by the portal's angle.
    hero->SetTeleportState(true);
    EXPECT_TRUE(hero->IsInvincible());
    EXPECT_FALSE(hero->isMoving);
    EXPECT_TRUE(body->isKinematic);
    body->SetPosition({2, 3, 0});
    hero->SetTeleportState(false);
    EXPECT_FALSE(hero->IsInvincible());
    EXPECT_TRUE(hero->isMoving) << "restored";
    hero->RecalculateTargetPositionAfterTeleport(90.f);
    ExpectNear(hero->moveDirection, {0, 1, 0}, 1e-4f);
    ASSERT_TRUE(Access::Target(*hero).has_value());
    // The search starts again from the exit at x = 2. The ceiling's face is at y = 8 and the
    // centre stops 0.25 below it, at 7.75.
    ExpectNear(*Access::Target(*hero), {2, 8.f - 0.25f, 0}, 1e-3f);
    ExpectNear(Access::FinalTargetNormal(*hero), {0, -1, 0}, 1e-4f);
    ASSERT_TRUE(RunUntilLanded(hero));
    EXPECT_EQ(State(), "Ceil Landing");
}

// A resting hero has no direction to rotate. The call gives up before setting a target, so the
// hero does not start to move.
TEST_F(HeroTest, PortalRecalculationWithoutADirectionWarnsAndChangesNothing) {
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    engine::LogCapture logs;
    Hero* hero = MakeHero({0, 3, 0});
    hero->RecalculateTargetPositionAfterTeleport(90.f);
    Q_GameFramework::GameDebug::needDebugLogShow = false;
    EXPECT_FALSE(hero->isMoving);
    EXPECT_FALSE(Access::Target(*hero).has_value());
    EXPECT_TRUE(logs.Contains("[PortalRecalc] currentMoveDir magnitude too small. Aborting."));
}

TEST_F(HeroTest, DepthCorrectionPutsTheHeroBackOnThePlane) {
    Hero* hero = MakeHero({1, 3, 0});
    body->SetPosition({1, 3, 1.5f});
    body->SetVelocity({1, 0, 4});
    // The contact handler corrects depth even when there is nothing to strike. It changes only z,
    // in position and velocity, and moves body and transform together without waiting for a frame.
    hero->OnCollisionEnter(engine::Collision{});  // a contact with nothing attackable
    ExpectNear(body->Position(), {1, 3, 0}, 1e-6f);
    ExpectNear(hero->transform()->Position(), {1, 3, 0}, 1e-6f);
    EXPECT_FLOAT_EQ(body->Velocity().z, 0.f);

    // The limit lies between 0.8 and 1.5, so small drifts in depth are tolerated.
    body->SetPosition({1, 3, 0.8f});
    hero->OnCollisionEnter(engine::Collision{});
    EXPECT_FLOAT_EQ(body->Position().z, 0.8f) << "inside the band: left alone";
}

// For a few steps after landing the hero is held at the landing point. A launch in that time is
// accepted at once, but the hold wins until it ends and the flight starts from there.
TEST_F(HeroTest, ALaunchDuringTheSettlingStepsIsPinnedUntilTheFifth) {
    Floor();
    Wall("Right", {3.5f, 0, 0}, {1, 40, 2});
    Hero* hero = MakeHero({0, kOnFloor, 0});
    hero->HandleMove({1, 0.3f, 0});
    ASSERT_TRUE(RunUntilLanded(hero));
    ASSERT_TRUE(Access::Settling(*hero));
    const Vector3 landing = hero->transform()->Position();

    hero->HandleMove({-1, 0, 0});
    ASSERT_TRUE(hero->isMoving);
    int pinned = 0;
    // A squared distance of 1e-8 means 0.0001 units, far less than one flight step of 0.1, so the
    // loop ends on the first frame that really moves. The limit of 8 keeps it finite if the hero
    // never leaves.
    for (int i = 0; i < 8 && (hero->transform()->Position() - landing).SqrMagnitude() < 1e-8f; ++i) {
        engine.RunFrames(1);
        if ((hero->transform()->Position() - landing).SqrMagnitude() < 1e-8f) ++pinned;
    }
    EXPECT_GE(pinned, 4);
    EXPECT_LE(pinned, 5);
    EXPECT_FALSE(Access::Settling(*hero));
    EXPECT_TRUE(hero->isMoving);
    EXPECT_LT(hero->transform()->Position().x, landing.x) << "the flight begins after the settling";
}

TEST_F(HeroTest, ForceBounceUpFliesToTheCeilingAsARepel) {
    Floor();
    Wall("Ceiling", {0, 6.5f, 0}, {40, 1, 2});
    Hero* hero = MakeHero({0, kOnFloor, 0});
    // Nothing is aimed here; the hero finds the ceiling itself and flies as if thrown back by a
    // shield. The face is at y = 6, so the centre ends at 5.75.
    hero->ForceBounceUp();
    EXPECT_TRUE(hero->isMoving);
    EXPECT_EQ(State(), "Repel By Shield");
    ASSERT_TRUE(RunUntilLanded(hero));
    EXPECT_FALSE(hero->isBeingRepelled) << "arrival ends the repel";
    EXPECT_NEAR(hero->Center().y, 6.f - 0.25f, 1e-3f);
}

TEST_F(HeroTest, RestingHeroStaysPutAndItsDriftIsStopped) {
    Floor();
    Hero* hero = MakeHero({0, kOnFloor, 0});
    engine.RunFrames(20);
    body->SetVelocity({3, 0, 0});
    // Unchecked, a speed of 3 would carry the hero 0.12 units in two frames of 0.02 s, beyond the
    // 0.1 allowed below. The drift is braked through the velocity, as the body must not become
    // kinematic.
    engine.RunFrames(2);
    EXPECT_LT(body->Velocity().SqrMagnitude(), 0.05f);
    EXPECT_NEAR(hero->transform()->Position().x, 0.f, 0.1f);
    EXPECT_FALSE(body->isKinematic);
}

}  // namespace
}  // namespace hero_test
