/*
 * Loads each level of the shipped order, instantiates it and checks that its layout can be played:
 * the right actors, camera bounds that fit the walls, floor under hero and guards, and wired
 * mechanisms. ForEachLevel drives the tests: it hands each instance to a check and destroys it
 * before loading the next. WallBoxes turns the solid wall colliders into plain boxes, and
 * Supported looks for floor among them. No frames are run, so the checks see the levels as they
 * are built, before anything moves.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Blocks/Button.h"
#include "game/Blocks/DeadZone.h"
#include "game/Blocks/Flame.h"
#include "game/Blocks/Laser.h"
#include "game/Blocks/Portal.h"
#include "game/Characters/Enemies/BombEnemy.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Enemies/FlyEnemy.h"
#include "game/Characters/Enemies/Girl.h"
#include "game/Characters/Enemies/ShieldEnemy.h"
#include "game/Characters/Hero.h"
#include "game/GameLayers.h"
#include "game/Managers/CoinTrigger.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelOrderConfig.h"
#include "tests/game/GameTestSupport.h"

namespace {

using Korvane::Characters::Hero;
using Korvane::Characters::Enemies::BombEnemy;
using Korvane::Characters::Enemies::EnemyBase;
using Korvane::Characters::Enemies::FlyEnemy;
using Korvane::Characters::Enemies::Girl;
using Korvane::Characters::Enemies::ShieldEnemy;
using Korvane::Managers::CameraFollowMode;
using Korvane::Managers::CoinTrigger;
using Korvane::Managers::Level;
using Korvane::Managers::LevelInfo;
using Korvane::Managers::LevelOrderConfig;

constexpr float kViewHalfHeight = 5.f;
// Half the width of a view with 540 by 960 proportions: 5 * 540 / 960 = 2.8125, so the whole view
// is 5.625 wide and 10 high.
constexpr float kViewHalfWidth = 5.f * 540.f / 960.f;
constexpr float kBodyHalfWidth = 0.2f;  // an enemy's body collider is 0.4 wide
// How far a wall's top may lie above or below an actor's position and still count as the floor it
// stands on.
constexpr float kOnSurface = 0.05f;

// An axis-aligned box in world units, lower left corner first. The code relies on x0 <= x1 and y0
// <= y1, which holds because the corners come from a collider's minimum and maximum.
struct Box {
    float x0, y0, x1, y1;
};

// Every shipped level in play order, instantiated one at a time.
class LevelLayoutTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The root must be set before the order is loaded, since the config path is relative to
        // it. A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use the
        // order without checking it.
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");  // the shipped levels
        order = engine::Resources::LoadConfig<LevelOrderConfig>("config/LevelOrderConfig");
        ASSERT_TRUE(order);
        ASSERT_FALSE(order->levelSequence.empty());
    }
    void TearDown() override {
        // Cache and root are static and outlive the fixture; clearing both keeps the shipped
        // assets from reaching a later test.
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        GameTest::TearDown();
    }

    // Calls `check(name, root)` for each level of the order; the instance is destroyed after.
    template <typename F>
    void ForEachLevel(F&& check) {
        for (const auto& info : order->levelSequence) {
            // Adds the level's name to any failure reported in this pass, as the checks themselves
            // seldom print it.
            SCOPED_TRACE(info.prefabName);
            // The two parts are joined as they are, so the path in the config has to bring its own
            // separator.
            auto t = engine::Resources::Load<engine::Template>(order->levelPrefabPath + info.prefabName);
            ASSERT_TRUE(t);
            engine::GameObject* root = engine::Instantiate(t);
            ASSERT_NE(root, nullptr);
            // An ASSERT that fails inside the check returns from that check only: the instance is
            // still destroyed and the next level still runs. The ASSERTs in this loop end the
            // whole walk instead.
            check(info.prefabName, root);
            // Removal has to be immediate, because no frame runs between two levels that could
            // carry out a deferred one.
            engine::DestroyImmediate(root);
        }
    }

    static std::vector<Box> WallBoxes(engine::GameObject* root) {
        std::vector<Box> boxes;
        for (engine::Collider* c : root->GetComponentsInChildren<engine::Collider>(true)) {
            // Triggers on the wall layer stop nobody, so they count neither as floor nor as part
            // of the outer walls.
            if (c->gameObject()->layer != Korvane::kLayerWall || c->isTrigger) continue;
            const engine::Bounds b = c->GetBounds();
            boxes.push_back({b.Min().x, b.Min().y, b.Max().x, b.Max().y});
        }
        return boxes;
    }

    // A wall whose top is at `y` under the whole span [x0, x1].
    static bool Supported(const std::vector<Box>& walls, float x0, float x1, float y) {
        // One box must carry the whole span; two boxes that meet under it do not count. For a span
        // from 1.8 to 2.2 at y 0, a wall from 1 to 3 with its top at 0.04 passes, and one from 2
        // to 3 fails.
        for (const Box& w : walls)
            if (std::abs(w.y1 - y) < kOnSurface && w.x0 <= x0 + 1e-3f && w.x1 >= x1 - 1e-3f) return true;
        return false;
    }

    std::shared_ptr<LevelOrderConfig> order;
};

// A rescue level holds one girl in her cage and a coin level its coins (and no guards, whose
// defeat would win it before the coins); every other level has guards.
TEST_F(LevelLayoutTest, EachLevelHasItsLevelRootOneHeroAndGuards) {
    ForEachLevel([this](const std::string& name, engine::GameObject* root) {
        Level* level = root->GetComponent<Level>();
        ASSERT_NE(level, nullptr) << "the root carries the level";
        EXPECT_TRUE(level->useCameraBounds);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        const bool horizontal = name.rfind("Level_Horizontal_", 0) == 0;
        EXPECT_EQ(level->cameraFollowMode,
                  horizontal ? CameraFollowMode::Horizontal : CameraFollowMode::Vertical);
        EXPECT_EQ(root->GetComponentsInChildren<Hero>(true).size(), 1u);
        // Goes from the name to the index and back to the entry, which also checks that both
        // lookups agree with the sequence being walked.
        const LevelInfo* info = order->GetLevelBySequenceIndex(order->GetSequenceIndexByPrefabName(name));
        ASSERT_NE(info, nullptr);
        const auto girls = root->GetComponentsInChildren<Girl>(true);
        if (info->isSpecialRescueLevel) {
            // Must be fatal, since front() on an empty list is undefined.
            ASSERT_EQ(girls.size(), 1u);
            EXPECT_TRUE(girls.front()->RescueCage()) << "the girl knows her cage";
        } else {
            EXPECT_TRUE(girls.empty());
        }
        // A level flagged both as rescue and as coin level is treated as a rescue level and needs
        // enemies.
        if (info->isCoinCollectLevel && !info->isSpecialRescueLevel) {
            EXPECT_FALSE(root->GetComponentsInChildren<CoinTrigger>(true).empty());
            EXPECT_TRUE(root->GetComponentsInChildren<EnemyBase>(true).empty());
        } else {
            EXPECT_FALSE(root->GetComponentsInChildren<EnemyBase>(true).empty());
        }
        EXPECT_FALSE(WallBoxes(root).empty());
    });
}

TEST_F(LevelLayoutTest, CameraBoundsKeepTheViewInsideTheWallsAndHoldEveryone) {
    ForEachLevel([](const std::string&, engine::GameObject* root) {
        Level* level = root->GetComponent<Level>();
        ASSERT_NE(level, nullptr);
        const auto walls = WallBoxes(root);
        ASSERT_FALSE(walls.empty());
        // Grows from the first wall to the box around all of them, which is why the list must not
        // be empty.
        Box outer = walls.front();
        for (const Box& w : walls)
            outer = {std::min(outer.x0, w.x0), std::min(outer.y0, w.y0), std::max(outer.x1, w.x1),
                     std::max(outer.y1, w.y1)};
        const engine::Vector2 mn = level->worldMinBounds, mx = level->worldMaxBounds;
        EXPECT_GE(mn.x, outer.x0 - 1e-3f);
        EXPECT_GE(mn.y, outer.y0 - 1e-3f);
        EXPECT_LE(mx.x, outer.x1 + 1e-3f);
        EXPECT_LE(mx.y, outer.y1 + 1e-3f);
        // The bounds must be at least 5.625 by 10 apart, or no camera position could keep the
        // whole view between them.
        EXPECT_GE(mx.x - mn.x, 2.f * kViewHalfWidth) << "the view fits between the bounds";
        EXPECT_GE(mx.y - mn.y, 2.f * kViewHalfHeight);
        // A camera that follows along one axis keeps the other coordinate at 0, so the view's half
        // size must fit on both sides of 0 there. For vertical following that means bounds from
        // -2.8125 or less to 2.8125 or more in x.
        if (level->cameraFollowMode == CameraFollowMode::Vertical) {
            EXPECT_LE(mn.x, -kViewHalfWidth) << "a camera at x 0 stays inside";
            EXPECT_GE(mx.x, kViewHalfWidth);
        } else {
            EXPECT_LE(mn.y, -kViewHalfHeight) << "a camera at y 0 stays inside";
            EXPECT_GE(mx.y, kViewHalfHeight);
        }
        std::vector<engine::Transform*> actors;
        for (Hero* h : root->GetComponentsInChildren<Hero>(true)) actors.push_back(h->transform());
        for (EnemyBase* e : root->GetComponentsInChildren<EnemyBase>(true)) actors.push_back(e->transform());
        for (engine::Transform* t : actors) {
            const engine::Vector3 p = t->Position();
            // The comparison is strict: an actor exactly on a bound fails. Depth plays no part.
            EXPECT_TRUE(p.x > mn.x && p.x < mx.x && p.y > mn.y && p.y < mx.y) << t->gameObject()->name;
        }
    });
}

// A guard that walks off its ledge, or a hero that starts in the air, breaks the level.
TEST_F(LevelLayoutTest, TheHeroAndEveryGuardStandOnASurfaceWideEnoughForThePatrol) {
    ForEachLevel([](const std::string&, engine::GameObject* root) {
        const auto walls = WallBoxes(root);
        for (Hero* h : root->GetComponentsInChildren<Hero>(true)) {
            const engine::Vector3 p = h->transform()->Position();
            // Position is the foot level, so its y is compared directly with a wall's top, over
            // 0.2 to each side.
            EXPECT_TRUE(Supported(walls, p.x - 0.2f, p.x + 0.2f, p.y)) << "hero start";
        }
        for (EnemyBase* e : root->GetComponentsInChildren<EnemyBase>(true)) {
            // The flyer hovers; the girl faces the camera.
            if (dynamic_cast<FlyEnemy*>(e) || dynamic_cast<Girl*>(e)) continue;  // hovers
            const engine::Vector3 p = e->transform()->Position();
            // A patroller keeps its centre over the surface; a shield or a bomber stands on its whole width.
            const bool patrols =
                dynamic_cast<ShieldEnemy*>(e) == nullptr && dynamic_cast<BombEnemy*>(e) == nullptr;
            // A patroller at x 2 with a range of 1.5 needs one wall from 0.5 to 3.5; a standing
            // guard there needs only 1.8 to 2.2.
            const float reach = patrols ? e->moveRange : kBodyHalfWidth;
            EXPECT_TRUE(Supported(walls, p.x - reach, p.x + reach, p.y)) << e->gameObject()->name;
        }
    });
}

// The shield repels along its forward: it must face along the level's plane. A flyer turns to
// its dive when it starts it.
TEST_F(LevelLayoutTest, EveryGuardFacesSideways) {
    ForEachLevel([](const std::string&, engine::GameObject* root) {
        for (EnemyBase* e : root->GetComponentsInChildren<EnemyBase>(true)) {
            // The flyer hovers; the girl faces the camera.
            if (dynamic_cast<FlyEnemy*>(e) || dynamic_cast<Girl*>(e)) continue;
            const engine::Vector3 f = e->transform()->Forward();
            // Left and right both pass through the absolute value. Forward has length 1, so an x
            // near 1 leaves almost nothing for the other axes.
            EXPECT_NEAR(std::abs(f.x), 1.f, 1e-3f) << e->gameObject()->name;
        }
    });
}

// A portal without its exit, a button without a gate or a hero starting in a lethal volume
// makes a level that cannot be played as built.
TEST_F(LevelLayoutTest, MechanismsAreWiredAndNothingLethalTouchesTheStart) {
    ForEachLevel([](const std::string&, engine::GameObject* root) {
        for (auto* p : root->GetComponentsInChildren<Korvane::Blocks::Portal>(true)) {
            EXPECT_TRUE(p->targetPortal) << p->gameObject()->name;
            EXPECT_EQ(p->gameObject()->layer, Korvane::kLayerBreakable) << "darts find portals there";
        }
        for (auto* b : root->GetComponentsInChildren<Korvane::Blocks::Button>(true))
            EXPECT_TRUE(b->targetGate) << b->gameObject()->name;
        for (auto* l : root->GetComponentsInChildren<Korvane::Blocks::Laser>(true)) {
            EXPECT_TRUE(l->redLaserStart && l->redLaserEnd) << l->gameObject()->name;
            EXPECT_TRUE(l->transform()->Find("LaserCollider")) << l->gameObject()->name;
        }
        // Holds null for a flame or dead zone without a collider on its own object; the loop below
        // fails on that before using it.
        std::vector<engine::Collider*> lethal;
        for (auto* f : root->GetComponentsInChildren<Korvane::Blocks::Flame>(true))
            lethal.push_back(f->GetComponent<engine::Collider>());
        for (auto* d : root->GetComponentsInChildren<Korvane::Blocks::DeadZone>(true))
            lethal.push_back(d->GetComponent<engine::Collider>());
        for (Hero* h : root->GetComponentsInChildren<Hero>(true)) {
            const engine::Vector3 c = h->transform()->Position() + Hero::centerOffset;
            for (engine::Collider* z : lethal) {
                ASSERT_NE(z, nullptr);
                const engine::Bounds b = z->GetBounds();
                // Tests the hero as a square reaching 0.2 from its centre. Against a volume with
                // half size 0.5 the two overlap when the centres are less than 0.7 apart on both
                // axes; being close on one axis alone is harmless.
                const bool touches = std::abs(c.x - b.center.x) < b.extents.x + 0.2f &&
                                     std::abs(c.y - b.center.y) < b.extents.y + 0.2f;
                EXPECT_FALSE(touches) << z->gameObject()->name;
            }
        }
    });
}

}  // namespace
