/*
 * Builds small scenes from walls, a hero and a manager with child tentacles, then checks the
 * ring's directions, the kill range and the stages of a shot over engine time. The helpers for
 * tentacles and managers assemble their object while it is inactive and switch it on last. Attacks
 * start at the manager, and the results are read from the tentacles, their lines and a count of
 * hero deaths. That count comes from a static event, so its handler is added and removed around
 * each test.
 */
#include "game/Weapons/Tentacle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/LineRenderer.h"
#include "game/GameLayers.h"
#include "game/Weapons/TentacleManager.h"
#include "tests/game/Characters/Enemies/EnemyTestSupport.h"

using Korvane::Weapons::Tentacle;
using Korvane::Weapons::TentacleManager;

namespace {

class TentacleTest : public korvane_test::EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        deaths = 0;
        token = Hero::OnHeroDeath.Add([this] { ++deaths; });
    }
    void TearDown() override {
        // Removed before the base tears down, because the handler captures this fixture and the
        // event outlives it.
        Hero::OnHeroDeath.Remove(token);
        EnemyTest::TearDown();
    }
    Tentacle* MakeTentacle(engine::Transform* parent, bool main) {
        engine::GameObject* go = engine::CreateGameObject(main ? "Main" : "Ring", parent);
        // Kept inactive until the line renderer and the main flag are in place, so code that runs
        // on activation finds both.
        go->SetActive(false);
        go->AddComponent<engine::LineRenderer>();
        auto* t = go->AddComponent<Tentacle>();
        t->isMainTentacle = main;
        go->SetActive(true);
        return t;
    }
    // Nothing here fills the manager's own tentacle fields: it sorts its children into
    // mainTentacle and decorativeTentacles by itself, so they are made before it is switched on.
    TentacleManager* MakeManager(int decorative, bool withMain) {
        engine::GameObject* go = engine::CreateGameObject("Tentacles");
        go->SetActive(false);
        auto* tm = go->AddComponent<TentacleManager>();
        tm->tentaclePoint = go->transform();
        if (withMain) MakeTentacle(go->transform(), true);
        for (int i = 0; i < decorative; ++i) MakeTentacle(go->transform(), false);
        go->SetActive(true);
        engine.RunFrames(1);
        return tm;
    }
    void MakeWall(engine::Vector3 at, engine::Vector3 size) {
        engine::GameObject* go = engine::CreateGameObject("Wall");
        go->layer = Korvane::kLayerWall;
        go->transform()->SetPosition(at);
        go->AddComponent<engine::BoxCollider>()->size = size;
    }
    Hero* HeroAt(engine::Vector3 p) {
        Hero* hero = MakeHero(p.x);
        hero->gameObject()->layer = Korvane::kLayerHero;
        hero->transform()->SetPosition(p);
        return hero;
    }
    int deaths = 0;
    engine::EventToken token = 0;
};

// The cases fit one segment per 0.15 units: 1.575 gives 10.5 and goes to 10, 2.625 gives 17.5 and
// goes to 18, and 0.75 gives 5, which is lifted to 8. A length of 12 would give 80 and is cut to
// 60.
TEST_F(TentacleTest, SegmentCountRoundsHalfToEvenWithinEightToSixty) {
    struct Case {
        float length;
        int segments;
    };
    for (const Case c :
         {Case{0.75f, 8}, Case{1.2f, 8}, Case{12.f, 60}, Case{1.575f, 10}, Case{2.625f, 18}, Case{3.f, 20}})
        EXPECT_EQ(Tentacle::SegmentCountFor(c.length), c.segments) << c.length;
}

TEST_F(TentacleTest, AShotEndsAtMaxDistanceOrJustShortOfTheFirstWall) {
    const engine::Vector3 o(0.f, 0.f, 0.f);
    // The direction has length 2, yet the shot ends at 15, so the direction's length must not
    // scale the distance.
    const engine::Vector3 free =
        Tentacle::RaycastEndPoint(o, {0.f, 2.f, 0.f}, 15.f, 1 << Korvane::kLayerWall);
    EXPECT_NEAR(free.y, 15.f, 1e-4f);
    MakeWall({4.5f, 0.f, 0.f}, {1.f, 4.f, 2.f});
    engine.RunFrames(1);
    const engine::Vector3 hit = Tentacle::RaycastEndPoint(o, {1.f, 0.f, 0.f}, 15.f, 1 << Korvane::kLayerWall);
    // The wall is centred at 4.5 and 1 wide, so its near face is at 4 and the shot ends 0.01 in
    // front of it.
    EXPECT_NEAR(hit.x, 3.99f, 1e-4f);
}

// Twelve directions lie 30 degrees apart. With 8 tentacles, direction 8 falls on tentacle 0 again,
// but that one must still point to 0 degrees, so the first direction given stands. With 15, the
// last three stay idle.
TEST_F(TentacleTest, TheRingGivesDirectionKToTentacleKModN) {
    struct Case {
        int tentacles;
        int firing;
    };
    for (const Case c : {Case{8, 8}, Case{12, 12}, Case{15, 12}}) {
        TentacleManager* tm = MakeManager(c.tentacles, false);
        tm->ExecuteTentacleAttack(false, {});
        int firing = 0;
        for (size_t i = 0; i < tm->decorativeTentacles.size(); ++i) {
            Tentacle* t = tm->decorativeTentacles[i].Get();
            if (!t->IsShooting()) continue;
            ++firing;
            const engine::Vector3 d = (t->endPoint - t->startPoint).Normalized();
            const float deg = std::atan2(d.y, d.x) * 180.f / 3.14159265f;
            // atan2 answers between -180 and 180; adding 360 and taking the remainder turns -90
            // into 270, the angle of tentacle 9.
            EXPECT_NEAR(std::fmod(deg + 360.f, 360.f), 30.f * static_cast<float>(i), 0.01f) << c.tentacles;
        }
        EXPECT_EQ(firing, c.firing) << c.tentacles;
        EXPECT_FALSE(tm->mainTentacle) << "no main tentacle was made";
        tm->ForceStopAllTentacles();
        engine::Destroy(tm->gameObject());
        engine.RunFrames(1);
    }
}

TEST_F(TentacleTest, TheMainTentacleKillsWithinOneUnitInXYOnlyAndOnlyOnce) {
    struct Case {
        engine::Vector3 hero;
        float bezierHeight;
        bool killed;
    };
    const Case cases[] = {
        {{3.f, 0.9f, 0.f}, 0.f, true},    // beside the straight line
        {{3.f, 1.1f, 0.f}, 0.f, false},   // just out of reach
        {{3.f, 0.9f, 5.f}, 0.f, true},    // another depth: Z is ignored
        {{1.5f, 1.6f, 0.f}, 3.f, true},   // reached only by the curve's early bulge
        {{1.5f, 1.6f, 0.f}, 0.f, false},  // the same place with no bulge
    };
    // Its near face is at x 6, so each main shot runs past the target at x 5 and ends at 5.99.
    MakeWall({6.5f, 0.f, 0.f}, {1.f, 6.f, 2.f});
    for (const Case& c : cases) {
        deaths = 0;
        Hero* hero = HeroAt(c.hero);
        TentacleManager* tm = MakeManager(0, true);
        Tentacle* main = tm->mainTentacle.Get();
        ASSERT_TRUE(main);
        main->bezierHeight = c.bezierHeight;
        engine.RunFrames(1);
        tm->ExecuteTentacleAttack(true, {5.f, 0.f, 0.f});
        ASSERT_TRUE(main->IsShooting());
        // Long enough for the whole shot: growing takes about 0.25 s at 24 units per second, then
        // come the stay and the retraction.
        engine.RunSeconds(1.2f);
        EXPECT_FALSE(main->IsActive());
        // Comparing with exactly 1 also catches a second kill while the tentacle stays in reach.
        EXPECT_EQ(deaths, c.killed ? 1 : 0) << c.hero.x << "," << c.hero.y << "," << c.hero.z;
        engine::Destroy(tm->gameObject());
        engine::Destroy(hero->gameObject());
        engine.RunFrames(1);
    }
}

TEST_F(TentacleTest, AShotGrowsStaysAndRetractsThenItsLineIsHidden) {
    TentacleManager* tm = MakeManager(1, true);
    Tentacle* main = tm->mainTentacle.Get();
    Tentacle* ring = tm->decorativeTentacles.at(0).Get();
    MakeWall({6.5f, 0.f, 0.f}, {1.f, 40.f, 2.f});
    engine.RunFrames(1);
    tm->ExecuteTentacleAttack(true, {3.f, 0.f, 0.f});  // ring tentacle 0 also goes right
    // The target at x 3 gives only the direction; the wall's face at 6 sets the length.
    const float length = 5.99f;
    auto* line = main->lineRenderer.Get();
    EXPECT_TRUE(line->Enabled());
    engine.RunSeconds(length / 24.f + 0.05f);
    // 5.99 units give 40 segments, and a line of 40 segments has 41 points.
    ASSERT_EQ(line->PositionCount(), Tentacle::SegmentCountFor(length) + 1);
    EXPECT_NEAR(line->GetPosition(line->PositionCount() - 1).x, length, 1e-3f);
    EXPECT_NEAR(line->GetPosition(10).y, 0.f, 1e-4f) << "straight once grown";
    engine.RunSeconds(0.5f);
    EXPECT_TRUE(main->isRetracting);
    engine.RunSeconds(0.3f);
    EXPECT_FALSE(main->IsActive());
    EXPECT_FALSE(line->Enabled());
    EXPECT_TRUE(ring->IsActive()) << "the decorative shot grows at 8 units per second";
    EXPECT_TRUE(tm->HasActiveTentacles());
    engine.RunSeconds(length / 8.f);
    EXPECT_FALSE(tm->HasActiveTentacles());
}

TEST_F(TentacleTest, ForceStopDuringTheDisplayHidesEveryLineAtOnce) {
    TentacleManager* tm = MakeManager(12, true);
    engine.RunFrames(1);
    tm->ExecuteTentacleAttack(true, {1.f, 1.f, 0.f});
    engine.RunSeconds(0.7f);
    // Guards the test's premise: with no shot still running, the stop would have nothing to hide.
    ASSERT_TRUE(tm->HasActiveTentacles());
    tm->ForceStopAllTentacles();
    EXPECT_FALSE(tm->HasActiveTentacles());
    EXPECT_FALSE(tm->mainTentacle->lineRenderer->Enabled());
    for (auto& t : tm->decorativeTentacles) EXPECT_FALSE(t->lineRenderer->Enabled());
}

}  // namespace
