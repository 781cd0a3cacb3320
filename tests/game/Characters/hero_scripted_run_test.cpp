#include <filesystem>

#include "engine/render/Camera.h"
#include "game/Managers/LevelManager.h"
#include "tests/game/Characters/HeroTestSupport.h"

namespace hero_test {
namespace {

namespace fs = std::filesystem;
using Korvane::Managers::CameraFollowMode;
using Korvane::Managers::CameraManager;

// The shipped hero and camera rig in the fixture level, played by scripted touches.
class HeroScriptedRunTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (auto reset :
             {&Korvane::Managers::PlayerControlAggregator::ResetForTesting,
              &Korvane::Managers::SlowMotionManager::ResetForTesting, &CameraManager::ResetForTesting,
              &Korvane::Managers::CameraShakeManager::ResetForTesting, &SettingsManager::ResetForTesting,
              &Korvane::Managers::LevelManager::ResetForTesting})
            reset();
        // An asset root holding the shipped assets and the fixture level.
        root = DataDir() / "assets";
        const fs::path source = fs::path(KORVANE_SOURCE_DIR);
        fs::copy(source / "assets", root, fs::copy_options::recursive);
        fs::create_directories(root / "fixtures");
        fs::copy_file(source / "tests/game/Characters/fixtures/HeroFixtureLevel.json",
                      root / "fixtures/HeroFixtureLevel.json");
        engine::Resources::SetRoot(root.string());
        engine::Screen::SetSize(540, 960);
        engine::Input::Reset();
        engine.GetModule<engine::InputModule>();
    }
    void TearDown() override {
        engine::Input::Reset();
        Korvane::Managers::LevelManager::OnLevelChanged.Clear();
        engine::Resources::ClearCache();
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
        GameTest::TearDown();
    }
    fs::path root;
};

TEST_F(HeroScriptedRunTest, AimDragReleaseFliesToTheWallLandsAndTheCameraFollowsInsideTheBounds) {
    auto rigT = engine::Resources::Load<engine::Template>("scenes/CameraRig");
    auto levelT = engine::Resources::Load<engine::Template>("fixtures/HeroFixtureLevel");
    ASSERT_TRUE(rigT && levelT);
    auto* gate = Korvane::Managers::PlayerControlAggregator::Instance();
    gate->SetAllowFromUI(true);
    CameraManager* cm = engine::Instantiate(rigT)->GetComponent<CameraManager>();
    ASSERT_NE(cm, nullptr);
    engine::Instantiate(levelT);
    Hero* hero = Hero::Instance();
    ASSERT_NE(hero, nullptr);
    engine.RunFrames(1);  // start-up of the rig and the hero

    // The level manager's steps of a load: mode and bounds, then the change.
    cm->SetCameraFollowMode(CameraFollowMode::Omnidirectional);
    const Vector2 minB{-6, -1}, maxB{6, 13};
    cm->SetCameraBounds(true, minB, maxB);
    Korvane::Managers::LevelManager::OnLevelChanged.Invoke(0);
    ASSERT_TRUE(engine.RunUntil([&] { return cm->playerTransform && !cm->isInSmoothTransition; }, 300));
    ASSERT_TRUE(gate->IsControlEnabled()) << "the glide's block is gone";
    engine::Camera* cam = engine::Camera::Main();
    ASSERT_NE(cam, nullptr);
    const float halfW = 5.f * cam->Aspect();
    auto insideBounds = [&] {
        const Vector3 c = cam->transform()->Position();
        return c.x >= minB.x + halfW - 1e-4f && c.x <= maxB.x - halfW + 1e-4f && c.y >= minB.y + 5 - 1e-4f &&
               c.y <= maxB.y - 5 + 1e-4f;
    };
    EXPECT_TRUE(insideBounds());

    // Touch up and to the right of the hero, then drag along a shallow stroke to the right.
    const Vector3 hs = cam->WorldToScreenPoint(hero->Center());
    const Vector2 start{hs.x + 200, hs.y + 40};
    engine::Input::PointerDown(0, start);
    engine.RunFrames(1);
    ASSERT_TRUE(hero->isSelectingDirection);
    EXPECT_TRUE(Access::ArrowShown(*hero)) << "the aim arrow shows";
    engine.RunFrames(8);  // held: the aiming slow motion starts
    EXPECT_FALSE(Access::AimingSlowMotionId(*hero).empty());
    engine::Input::PointerMove(0, start + Vector2(150, 37));
    engine.RunFrames(1);
    engine::Input::PointerUp(0, start + Vector2(150, 37));
    engine.RunFrames(1);
    ASSERT_TRUE(hero->isMoving);
    EXPECT_FALSE(Access::ArrowShown(*hero));
    EXPECT_GT(hero->moveDirection.x, 0.9f);

    // In flight: the right-hand web line is drawn toward the wall and the camera keeps up.
    engine.RunFrames(3);
    auto* line = hero->transform()->Find("SkeinWebRight")->gameObject()->GetComponent<engine::LineRenderer>();
    EXPECT_TRUE(line->Enabled());
    EXPECT_GE(line->PositionCount(), 11);
    bool alwaysInside = true;
    ASSERT_TRUE(engine.RunUntil(
        [&] {
            alwaysInside = alwaysInside && insideBounds();
            return !hero->isMoving;
        },
        600));
    EXPECT_TRUE(alwaysInside);

    // Landed on the right wall with the landing its normal selects, facing it.
    EXPECT_NEAR(hero->Center().x, 5.f - 0.23f, 1e-3f);
    EXPECT_EQ(hero->animator->GetCurrentAnimatorStateInfo(0).name, "Wall Landing");
    ExpectNear(Access::FinalTargetNormal(*hero), {-1, 0, 0}, 1e-4f);
    engine.RunFrames(2);
    EXPECT_FALSE(line->Enabled());
    const Vector3 c = cam->transform()->Position();
    EXPECT_NEAR(c.x, maxB.x - halfW, 1e-4f) << "the follow is clamped at the right edge";
    EXPECT_NEAR(c.y, std::clamp(hero->transform()->Position().y, minB.y + 5, maxB.y - 5), 1e-4f);
}

}  // namespace
}  // namespace hero_test
