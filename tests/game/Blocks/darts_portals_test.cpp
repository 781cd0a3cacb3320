/*
 * Checks dart launchers, portals and slowly turning blocks against a timeline worked out from
 * their settings. A launcher takes darts from its own container, sends them off at each interval
 * and takes them back after their lifetime. Portals move darts and the hero to their target and
 * turn the flight by the exit's angle, with a cooldown that stops an immediate second passage. The
 * hero's passage also waits for a camera pan, so that test swaps the fixture's camera for a full
 * camera rig. Many checks sit just before or after an expected event, and changing an interval or
 * lifetime moves all of them.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Blocks/Dart.h"
#include "game/Blocks/DartLauncher.h"
#include "game/Blocks/Portal.h"
#include "game/Blocks/RotatableBlock.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/LevelManager.h"
#include "tests/game/Characters/HeroTestAccess.h"
#include "tests/game/Characters/HeroTestSupport.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using hero_test::ExpectNear;
using hero_test::Hero;
using Korvane::Blocks::Dart;
using Korvane::Blocks::DartLauncher;
using Korvane::Blocks::Portal;
using Korvane::Blocks::RotatableBlock;
using Korvane::Managers::CameraFollowMode;
using Korvane::Managers::CameraManager;

class DartPortalTest : public hero_test::HeroTest {
protected:
    // The first dart leaves after delay plus interval, not at once: with the defaults that is 2 s
    // after activation.
    DartLauncher* MakeLauncher(Vector3 at, DartLauncher::LaunchDirection d, float interval = 2.f,
                               float lifetime = 5.f, float delay = 0.f) {
        GameObject* go = engine::CreateGameObject("Launcher");
        go->SetActive(false);
        go->transform()->SetPosition(at);
        auto* l = go->AddComponent<DartLauncher>();
        l->dartPrefab = engine::Resources::Load<engine::Template>("korvane levels/pieces/Dart");
        l->direction = d;
        l->fireInterval = interval;
        l->dartLifetime = lifetime;
        l->initialDelay = delay;
        go->SetActive(true);
        return l;
    }
    // A portal (its trigger on the Breakable layer) at `at`, turned `z` degrees.
    Portal* MakePortal(const char* name, Vector3 at, float z = 0.f, float cooldown = 1.f) {
        GameObject* go = engine::CreateGameObject(name);
        go->SetActive(false);
        go->layer = Korvane::kLayerBreakable;
        go->transform()->SetPosition(at);
        go->transform()->SetEulerAngles({0, 0, z});
        go->AddComponent<engine::BoxCollider>()->size = {0.6f, 0.6f, 2.f};
        auto* p = go->AddComponent<Portal>();
        p->cooldown = cooldown;
        go->SetActive(true);
        return p;
    }
    static int InFlight(DartLauncher* l) {
        int n = 0;
        // An entry counts only if its reference is still set and its object is active; the null
        // test has to come first.
        for (const auto& d : l->ActiveDarts()) n += d && d->gameObject()->ActiveSelf();
        return n;
    }
};

// Darts leave at 2, 4, 6 and 8 s and live for 5 s, so the first one ends at 7 s. That gives three
// in flight at 6.2, two at 7.25 and three again at 8.25. A lifetime of 5 over an interval of 2
// never needs more than three, so the count must not grow.
TEST_F(DartPortalTest, ThreeDartsServeTheDefaultsAndAFullAirMakesMore) {
    DartLauncher* l = MakeLauncher({0, 0, 0}, DartLauncher::LaunchDirection::Left);
    ASSERT_EQ(l->DartCount(), 3);
    EXPECT_EQ(l->Container()->gameObject()->name, "DartPool");
    EXPECT_EQ(l->Container()->Parent(), l->transform());
    struct Mark {
        double at;
        int flying;
    } marks[] = {{1.95, 0}, {2.1, 1}, {4.15, 2}, {6.2, 3}, {7.25, 2}, {8.25, 3}};
    double now = 0.0;
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.at);
        // The marks are absolute times, so only the difference to the previous mark is run.
        engine.RunSeconds(m.at - now);
        now = m.at;
        EXPECT_EQ(InFlight(l), m.flying);
        EXPECT_EQ(l->DartCount(), 3) << "no dart is made after creation";
    }
    Dart* d = l->ActiveDarts().front().Get();
    EXPECT_LT(d->Velocity().x, 0.f);
    EXPECT_LT(d->transform()->LocalScale().x, 0.f) << "mirrored for Left";
    EXPECT_EQ(d->transform()->Parent(), l->Container()) << "in flight too";

    // One dart per second with a 5 s life puts five in the air at 5.5 s, more than the three made
    // at creation, so the launcher has to add some.
    DartLauncher* busy = MakeLauncher({0, 20, 0}, DartLauncher::LaunchDirection::Up, 1.f, 5.f);
    engine.RunSeconds(5.5);
    EXPECT_EQ(InFlight(busy), 5);
    EXPECT_GE(busy->DartCount(), 5);
    // A set drops duplicates, so equal sizes prove that each entry is a different dart.
    std::set<const Dart*> distinct;
    for (const auto& r : busy->ActiveDarts()) distinct.insert(r.Get());
    EXPECT_EQ(distinct.size(), busy->ActiveDarts().size()) << "no dart in flight is handed out again";
}

// The first dart leaves at 0.5 + 1 = 1.5 s and the second at 2.5 s, hence two at 2.6 s. After the
// reset the same 1.5 s applies again: none at 1.45 s, one at 1.55 s.
TEST_F(DartPortalTest, AResetTakesEveryDartOutOfTheAirAndRestartsTheWait) {
    DartLauncher* l = MakeLauncher({0, 0, 0}, DartLauncher::LaunchDirection::Down, 1.f, 5.f, 0.5f);
    engine.RunSeconds(2.6);
    ASSERT_EQ(InFlight(l), 2);
    l->ResetState();
    EXPECT_TRUE(l->ActiveDarts().empty());
    EXPECT_EQ(l->IdleCount(), 3);
    // The argument includes inactive objects; without them the loop would find no idle dart to
    // check.
    for (Dart* d : l->Container()->gameObject()->GetComponentsInChildren<Dart>(true))
        EXPECT_FALSE(d->gameObject()->ActiveSelf());
    engine.RunSeconds(1.45);
    EXPECT_EQ(InFlight(l), 0);
    engine.RunSeconds(0.1);
    EXPECT_EQ(InFlight(l), 1) << "initialDelay + fireInterval after the reset";
}

// A sends darts to B, which is turned 90 degrees, so a flight to the right leaves upwards along x
// = 10. C lies on that path and leads to x = -10, so an unchanged x shows that the cooldown held
// it back.
TEST_F(DartPortalTest, DartsPassPortalsTurnedByTheExitAndOnlyOncePerCooldown) {
    Portal* a = MakePortal("A", {2, 0, 0});
    Portal* b = MakePortal("B", {10, 0, 0}, 90.f);
    Portal* c = MakePortal("C", {10, 1.0f, 0}, 0.f);
    Portal* d = MakePortal("D", {-10, -10, 0});
    a->targetPortal = b;
    c->targetPortal = d;
    DartLauncher* l = MakeLauncher({0, 0, 0}, DartLauncher::LaunchDirection::Right);
    engine.RunSeconds(2.05);
    ASSERT_EQ(InFlight(l), 1);
    Dart* dart = l->ActiveDarts().front().Get();
    // A's box begins at x = 1.7, which the dart reaches about 0.68 s after launch. It has already
    // flown for about 0.05 s, so 0.7 s more takes it in.
    engine.RunSeconds(0.7);  // 2.5 u/s: reaches A
    ExpectNear(dart->Velocity(), {0, 2.5f, 0}, 1e-4f, "turned 90 degrees: flying up");
    EXPECT_NEAR(dart->transform()->Position().x, 10.f, 1e-4f);
    engine.RunSeconds(0.6);  // through C within the cooldown
    EXPECT_NEAR(dart->transform()->Position().x, 10.f, 1e-4f) << "C did not take it";
    EXPECT_GT(dart->transform()->Position().y, 1.2f);
    // Without a target a portal lets darts pass.
    EXPECT_FALSE(d->TryTeleportDart(dart));
}

TEST_F(DartPortalTest, TheHeroPassesAfterThePanAndEachPortalKeepsItsCooldown) {
    engine::DestroyImmediate(camera->gameObject());
    GameObject* rig = engine::CreateGameObject("CameraRig");
    rig->SetActive(false);
    GameObject* camGo = engine::CreateGameObject("Camera", rig->transform());
    camGo->transform()->SetLocalPosition({0, 0, -10});
    camGo->AddComponent<engine::Camera>()->orthographic = true;
    CameraManager* cm = rig->AddComponent<CameraManager>();
    cm->backgroundRenderers.clear();
    rig->SetActive(true);
    cm->SetFollowMode(CameraFollowMode::Vertical);

    Wall("Right", {8, 0, 0}, {1, 40, 2});
    Portal* a = MakePortal("A", {0, 0, 0});
    Portal* b = MakePortal("B", {3, 12, 0}, 90.f);
    GameObject* spawn = engine::CreateGameObject("Spawn", b->transform());
    // Set in world space after parenting, so B's 90 degree turn does not shift the spawn point.
    spawn->transform()->SetPosition({3, 11, 0});
    b->spawnPoint = spawn->transform();
    a->targetPortal = b;
    b->targetPortal = a;
    Hero* hero = MakeHero({-3, -0.3f, 0});
    engine.RunFrames(1);
    hero->HandleMove({1, 0, 0});  // flies right through A toward the wall
    // The wait is limited to 200 frames, so a hero that misses the portal fails the test instead
    // of hanging it.
    ASSERT_TRUE(
        engine.RunUntil([&] { return Korvane::Characters::HeroTestAccess::TeleportInvincible(*hero); }, 200));
    const double entered = engine::Time::CurrentTimeAsDouble();
    const float camX = cm->transform()->Position().x;
    EXPECT_TRUE(hero->IsInvincible()) << "hidden in the pan, nothing kills it";
    // A direct hit during the pan, to show that the protection really blocks it and is not just a
    // flag.
    hero->OnAttackedByEnemy();
    EXPECT_FALSE(hero->isHit);
    ASSERT_TRUE(engine.RunUntil(
        [&] { return !Korvane::Characters::HeroTestAccess::TeleportInvincible(*hero); }, 200));
    EXPECT_NEAR(engine::Time::CurrentTimeAsDouble() - entered, 0.8, 0.05) << "after the pan";
    EXPECT_NEAR(cm->transform()->Position().x, camX, 1e-4f) << "a vertical camera pans in y only";
    EXPECT_GT(cm->transform()->Position().y, 8.f);
    ExpectNear(hero->transform()->Position(), {3, 11, 0}, 0.05f, "at B's spawn point");
    // The flight turned by B's 90 degrees: right became up.
    engine.RunFrames(3);
    // The spawn point is at y = 11, so a higher y with x unchanged shows the hero flying up and
    // not merely placed there.
    EXPECT_GT(hero->transform()->Position().y, 11.05f);
    EXPECT_NEAR(hero->transform()->Position().x, 3.f, 0.05f);
    // A is stamped on entry and B on arrival, so the two times differ by the length of the pan.
    // With B's cooldown starting at arrival, the hero is not sent straight back through it.
    EXPECT_NEAR(b->lastTeleportTime - a->lastTeleportTime, 0.8f, 1e-4f);
    EXPECT_GT(a->lastTeleportTime, 0.f);
}

TEST_F(DartPortalTest, APortalWithoutAnExitWarnsAndLeavesTheHeroInPlay) {
    // A static switch, set back to false below so that later tests do not inherit it.
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    engine::LogCapture cap;
    Wall("Right", {8, 0, 0}, {1, 40, 2});
    MakePortal("Lonely", {0, 0, 0});
    Hero* hero = MakeHero({-3, -0.3f, 0});
    engine.RunFrames(1);
    hero->HandleMove({1, 0, 0});
    engine.RunFrames(120);
    Q_GameFramework::GameDebug::needDebugLogShow = false;
    EXPECT_TRUE(cap.Contains(engine::LogType::Warning, "[Lonely] 传送门没有设置 TargetPortal！"));
    EXPECT_FALSE(Korvane::Characters::HeroTestAccess::TeleportInvincible(*hero));
    // The wall's near face is at x = 7.5, so passing 7 means the flight went through the portal at
    // 0 and on to the wall.
    EXPECT_GT(hero->transform()->Position().x, 7.f) << "flew on to the wall";
}

// The turn is 30 degrees times the game time passed: one second at scale 0.5 is half a game
// second, so 15 degrees. The sign follows isForward.
TEST_F(DartPortalTest, ATurningBlockTurnsThirtyDegreesPerGameSecondSlowedBySlowMotion) {
    struct Case {
        bool forward;
        float scale, degrees;
    } cases[] = {{true, 1.f, 30.f}, {false, 1.f, -30.f}, {true, 0.5f, 15.f}};
    engine::DestroyImmediate(smm->gameObject());  // the time scale is set here directly
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        GameObject* go = engine::CreateGameObject("Bar");
        auto* r = go->AddComponent<RotatableBlock>();
        r->isForward = c.forward;
        engine::Time::SetTimeScale(c.scale);
        // The physics step shrinks with the time scale, so a slowed second still holds as many
        // steps as a normal one.
        engine::Time::SetFixedDeltaTime(0.02f * c.scale);
        engine.RunSeconds(1.0);
        float z = go->transform()->EulerAngles().z;
        // Angles may be read back as 0 to 360, so a turn of -30 appears as 330 and is brought back
        // to -30 here.
        if (z > 180.f) z -= 360.f;
        EXPECT_NEAR(z, c.degrees, 0.7f);
        // Time settings are global, so they return to normal before the next case and the next
        // test.
        engine::Time::SetTimeScale(1.f);
        engine::Time::SetFixedDeltaTime(0.02f);
        engine::DestroyImmediate(go);
    }
}

}  // namespace
