/*
 * Runs a camera manager on a small rig in the test engine and checks where the rig ends up and
 * which orthographic size the camera gets after following, panning, zooming, shaking and the
 * victory close-up. The tests hand it a target or let a level change find the hero, run frames for
 * a known time, then compare position, size, the gate's active blocks and the signals raised. The
 * events are static, so handlers are taken off again once a test is done with them. Frames last
 * 1/60 s, which lets a test stop just before or just after a timed change.
 */
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/LevelOrderConfig.h"
#include "tests/game/Characters/HeroTestSupport.h"

namespace camera_test {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using Korvane::Managers::CameraFollowMode;
using Korvane::Managers::CameraManager;
using Korvane::Managers::LevelManager;

// A camera rig at the origin with its orthographic camera (540x960 screen, size 5, so the view
// is 5.625 x 10 units) and a plain target object standing in for the hero.
class CameraManagerTest : public hero_test::HeroTest {
protected:
    // The base fixture's camera is destroyed at once and replaced by a new rig. The rig stays
    // inactive while it is put together, so the camera child and the emptied background list are
    // in place before activation starts the manager. The frame at the end gives the start-up a
    // chance to run before the test body.
    void SetUp() override {
        HeroTest::SetUp();
        LevelManager::ResetForTesting();
        engine::DestroyImmediate(camera->gameObject());
        GameObject* rig = engine::CreateGameObject("CameraRig");
        rig->SetActive(false);
        GameObject* camGo = engine::CreateGameObject("Camera", rig->transform());
        camGo->transform()->SetLocalPosition({0, 0, -10});
        cam = camGo->AddComponent<engine::Camera>();
        cam->orthographic = true;
        cm = rig->AddComponent<CameraManager>();
        cm->backgroundRenderers.clear();  // no background layers unless a test adds them
        rig->SetActive(true);
        target = engine::CreateGameObject("Target")->transform();
        engine.SetFrameSeconds(1.0 / 60.0);
        engine.RunFrames(1);
    }
    void TearDown() override {
        // The event is static and would otherwise carry this test's handlers into the next one.
        LevelManager::OnLevelChanged.Clear();
        HeroTest::TearDown();
    }
    // This is the position of the rig, not of the camera child 10 units behind it, which is why
    // the expected z is 0 throughout.
    Vector3 CamPos() const { return cm->transform()->Position(); }
    bool Blocked(const char* block) const { return gate->GetActiveBlocks().count(block) > 0; }

    engine::Camera* cam = nullptr;
    CameraManager* cm = nullptr;
    engine::Transform* target = nullptr;
};

TEST_F(CameraManagerTest, FollowsByModeWithinTheBounds) {
    cm->SetPlayerTransform(target);
    target->SetPosition({3, 7, 0});
    struct Case {
        CameraFollowMode mode;
        Vector3 expected;
    };
    // The cases share one rig, so they also show that an axis no longer followed goes back to 0: y
    // is 7 after the vertical case and 0 again in the horizontal one.
    for (Case c : {Case{CameraFollowMode::Vertical, {0, 7, 0}}, Case{CameraFollowMode::Horizontal, {3, 0, 0}},
                   Case{CameraFollowMode::Omnidirectional, {3, 7, 0}}}) {
        cm->SetFollowMode(c.mode);
        engine.RunFrames(1);
        hero_test::ExpectNear(CamPos(), c.expected, 1e-5f);
    }
    // Bounds 20 tall: y stays within [min + 5, max - 5]; bounds 4 wide (view 5.625): x in the middle.
    cm->SetCameraBounds(true, {-1, -10}, {3, 10});
    // The target is far outside on both axes. y stops at 10 - 5 = 5, and x takes the middle of the
    // narrow bounds, (-1 + 3) / 2 = 1.
    target->SetPosition({30, 30, 0});
    engine.RunFrames(1);
    hero_test::ExpectNear(CamPos(), {1, 5, 0}, 1e-5f);
    // On the opposite side y stops at -10 + 5 = -5, while x stays at 1 because the view is wider
    // than the bounds.
    target->SetPosition({-30, -30, 0});
    engine.RunFrames(1);
    hero_test::ExpectNear(CamPos(), {1, -5, 0}, 1e-5f);
}

TEST_F(CameraManagerTest, ShakeOffsetIsAddedAfterTheClamp) {
    cm->SetPlayerTransform(target);
    cm->SetFollowMode(CameraFollowMode::Omnidirectional);
    // Half the view's width is 5 * 540 / 960 = 2.8125, so the clamp leaves (0, 0) as the one
    // possible position. Whatever the rig shows beyond that is the shake; a clamp applied after
    // the shake would have removed it.
    cm->SetCameraBounds(true, {-2.8125f, -5}, {2.8125f, 5});  // exactly the view: no room
    auto* shake = Korvane::Managers::CameraShakeManager::Instance();
    shake->ShakeCamera(1.f, 0.5f);
    engine.RunFrames(1);
    // Read after the frame has run, so it is the offset which that frame added to the rig.
    const Vector3 off = shake->CurrentShakeOffset();
    EXPECT_GT(off.SqrMagnitude(), 0.f);
    hero_test::ExpectNear(CamPos(), off, 1e-5f);
    hero_test::ExpectNear(cm->currentAppliedShakeOffset, off, 1e-6f);
}

TEST_F(CameraManagerTest, LevelChangeFindsTheHeroAndGlidesToTheClampedTargetHoldingTheBlock) {
    hero_test::Hero* hero = MakeHero({2, 4, 0});
    cm->SetFollowMode(CameraFollowMode::Omnidirectional);
    // With a half height of 5 the centre may rise to 6 - 5 = 1, below the hero's y of 4.
    // Horizontally the limit is 10 - 2.8125 = 7.1875, so the hero's x of 2 is kept.
    cm->SetCameraBounds(true, {-10, -10}, {10, 6});
    int transitions = 0;
    auto token = CameraManager::OnCameraTransitionStateChanged.Add([&](bool) { ++transitions; });
    LevelManager::OnLevelChanged.Invoke(0);
    EXPECT_FALSE(cm->isInitialTransition);
    // The two runs add up to 0.13 s and straddle the 0.1 s wait: no glide yet after 0.07 s, a
    // glide under way after the second run.
    engine.RunSeconds(0.07);
    EXPECT_FALSE(cm->isInSmoothTransition) << "the search waits 0.1 s";
    engine.RunSeconds(0.06);
    ASSERT_TRUE(cm->isInSmoothTransition);
    EXPECT_EQ(cm->playerTransform.Get(), hero->transform());
    EXPECT_EQ(cm->heroComponent.Get(), hero);
    EXPECT_TRUE(Blocked("CameraTransition"));
    // The wait and the glide together take 0.9 s and 1.03 s have now passed, so the rig has
    // arrived and the block is released.
    engine.RunSeconds(0.9);  // level-switch glide: 0.8 s
    EXPECT_FALSE(cm->isInSmoothTransition);
    EXPECT_FALSE(Blocked("CameraTransition"));
    hero_test::ExpectNear(CamPos(), {2, 1, 0}, 1e-5f, "y clamped to max - 5");
    // The handler counts both values of the flag: one signal for the start of the glide and one
    // for its end.
    EXPECT_EQ(transitions, 2);
    // The handler refers to a local counter, so it has to go before the test returns.
    CameraManager::OnCameraTransitionStateChanged.Remove(token);
}

TEST_F(CameraManagerTest, ALevelWithoutAHeroIsSearchedElevenTimesThenWarnsOnce) {
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    engine::LogCapture logs;
    LevelManager::OnLevelChanged.Invoke(0);
    // After 5.0 s ten retries are counted and the search is still on. The next 0.2 s take it past
    // the last attempt, where it gives up with a single warning.
    engine.RunSeconds(5.0);
    EXPECT_TRUE(cm->IsSearchingForPlayer());
    EXPECT_EQ(cm->findPlayerRetryCount, 10);
    engine.RunSeconds(0.2);
    EXPECT_FALSE(cm->IsSearchingForPlayer());
    // The switch is static, so it is turned off again once the logging part is over.
    Q_GameFramework::GameDebug::needDebugLogShow = false;
    EXPECT_EQ(logs.Count(engine::LogType::Warning), 1u);
    EXPECT_TRUE(logs.Contains("[CameraManager] 已达到最大重试次数"));
    EXPECT_FALSE(cm->isInSmoothTransition);
    // A failed search starts no glide and leaves no block behind that would need releasing.
    EXPECT_TRUE(gate->GetActiveBlocks().empty());
}

TEST_F(CameraManagerTest, VictoryCloseupFramesTheHeroAndResetReturnsToXZero) {
    cm->SetPlayerTransform(target);
    cm->SetFollowMode(CameraFollowMode::Omnidirectional);
    // The frame run here puts the camera at y 2, which is the height the reset has to restore
    // later.
    target->SetPosition({1, 2, 0});
    engine.RunFrames(1);
    std::vector<bool> signals;
    auto token = CameraManager::OnVictoryCloseupStateChanged.Add([&](bool on) { signals.push_back(on); });

    Q_GameFramework::GameDebug::needDebugLogShow = true;
    engine::LogCapture logs;
    cm->ResetCameraToNormal();
    EXPECT_TRUE(signals.empty()) << "no close-up: nothing";
    cm->StartVictoryCloseup();
    EXPECT_TRUE(Blocked("VictoryCloseup"));
    // The target moves after the close-up has begun. The camera still ends at (2, 3), so the
    // close-up aims at the target's current position and not at the one it had at the start.
    target->SetPosition({2, 3, 0});
    engine.RunSeconds(1.3);
    hero_test::ExpectNear(CamPos(), {2, 3, 0}, 1e-5f);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 2.f);
    // A second start during the close-up is refused with a log line and raises no further signal,
    // as the list of signals at the end confirms.
    cm->StartVictoryCloseup();
    EXPECT_TRUE(logs.Contains("[CameraManager] 无法开始胜利特写：已经在特写状态"));
    Q_GameFramework::GameDebug::needDebugLogShow = false;

    cm->ResetCameraToNormal();
    // Checked without running a frame: the reset moves the rig and restores the size within the
    // call. y is the 2 from before the close-up, not the target's present 3.
    hero_test::ExpectNear(CamPos(), {0, 2, 0}, 1e-5f, "x 0, the saved y");
    EXPECT_FLOAT_EQ(cam->orthographicSize, 5.f);
    EXPECT_FALSE(Blocked("VictoryCloseup"));
    EXPECT_EQ(signals, (std::vector<bool>{true, false}));
    CameraManager::OnVictoryCloseupStateChanged.Remove(token);
}

TEST_F(CameraManagerTest, ZoomDuringTheCloseupIsRecordedAndAppliedAfterTheReset) {
    cm->SetPlayerTransform(target);
    cm->StartVictoryCloseup();
    engine.RunSeconds(1.3);
    cm->SmoothGameplayZoomOverride(true, 7.f, 0.35f);
    // The override is requested but the close-up keeps its size of 2 for as long as it lasts.
    engine.RunFrames(2);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 2.f);
    cm->ResetCameraToNormal();
    // One frame is enough to reach 7: the recorded override is applied directly and does not ease
    // over its 0.35 s.
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 7.f);
}

TEST_F(CameraManagerTest, EasedZoomReachesItsTargetAndAPanEndsIt) {
    cm->SetPlayerTransform(target);
    cm->SmoothGameplayZoomOverride(true, 7.f, 0.35f);
    EXPECT_TRUE(cm->isZoomTransition);
    // 0.1 s into a 0.35 s ease the size must lie strictly between the default 5 and the target 7;
    // the next 0.3 s take it past the end.
    engine.RunSeconds(0.1);
    EXPECT_GT(cam->orthographicSize, 5.f);
    EXPECT_LT(cam->orthographicSize, 7.f);
    engine.RunSeconds(0.3);
    EXPECT_FALSE(cm->isZoomTransition);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 7.f);

    cm->SmoothGameplayZoomOverride(false, 0.f, 0.35f);
    engine.RunSeconds(0.1);
    // The pan begins 0.1 s into the ease back to the default and ends that ease at once. With
    // false as the last argument the pan holds the block named below, and it lets go after its 0.5
    // s.
    cm->SmoothMoveToPosition({4, 4, 99}, 0.5f, false);
    EXPECT_FALSE(cm->isZoomTransition);
    EXPECT_TRUE(Blocked("CameraPanNoHideUI"));
    engine.RunSeconds(0.6);
    EXPECT_FALSE(Blocked("CameraPanNoHideUI"));
    EXPECT_FLOAT_EQ(cam->orthographicSize, 5.f) << "the follow applies the default at once";
}

// Fitted to the level, inside a viewport 710 pixels tall (between the HUD's bands): a vertical
// level's view spans its bounds' width and a horizontal one's their height; every other size
// (the speed skill's zoom, the close-up) keeps its ratio to the default, and the bottom of a
// vertical level sits on the viewport's bottom edge.
TEST_F(CameraManagerTest, AFittedViewSpansTheLevelAcrossTheAxisItDoesNotFollow) {
    // The viewport starts 125 pixels above the bottom of the 960 pixel screen and is 710 pixels
    // tall.
    cam->rect = {0.f, 125.f / 960.f, 1.f, 710.f / 960.f};
    cm->fitViewToLevel = true;
    cm->SetPlayerTransform(target);
    target->SetPosition({-1.6f, -4.f, 0});
    struct Case {
        CameraFollowMode mode;
        Vector2 min, max;
        float halfHeight;
    };
    // The aspect is that of the viewport, not of the whole screen. For the vertical level, 5.8
    // wide, the half height is 2.9 * 710 / 540, about 3.813; for the horizontal one it is half of
    // its height of 10, and the omnidirectional one keeps the default 5.
    const float aspect = 540.f / 710.f;
    for (Case c : {Case{CameraFollowMode::Vertical, {-2.9f, -5.f}, {2.9f, 11.5f}, 2.9f / aspect},
                   Case{CameraFollowMode::Horizontal, {-2.9f, -5.f}, {14.5f, 5.f}, 5.f},
                   Case{CameraFollowMode::Omnidirectional, {-10.f, -10.f}, {10.f, 10.f}, 5.f}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        cm->SetFollowMode(c.mode);
        cm->SetCameraBounds(true, c.min, c.max);
        engine.RunFrames(2);  // the follow clamps with the size it then applies for the next frame
        EXPECT_NEAR(cam->orthographicSize, c.halfHeight, 1e-4f);
        // The scale is the fitted half height over the default 5, for the vertical level about
        // 3.813 / 5 = 0.763.
        EXPECT_NEAR(cm->LevelViewScale(), c.halfHeight / 5.f, 1e-5f);
        if (c.mode == CameraFollowMode::Vertical) {
            // The depth of 10 reaches the plane z = 0, because the camera sits at z -10. The
            // centre is clamped to -5 + 3.813 = -1.187, above the target's -4, so the lower edge
            // falls on -5.
            EXPECT_NEAR(cam->ViewportToWorldPoint({0.f, 0.f, 10.f}).x, -2.9f, 1e-3f) << "wall to wall";
            EXPECT_NEAR(cam->ViewportToWorldPoint({0.f, 0.f, 10.f}).y, -5.f, 1e-3f)
                << "the floor at the bottom";
        }
        // The requested 5.8 is scaled by the fit: about 3.813 * 5.8 / 5 = 4.423 in the vertical
        // level and a plain 5.8 in the other two.
        cm->SetGameplayZoomOverride(true, 5.8f);
        engine.RunFrames(1);
        EXPECT_NEAR(cam->orthographicSize, c.halfHeight * 5.8f / 5.f, 1e-4f) << "the speed skill's zoom";
        // The override is dropped so that the next case measures the fitted default size again.
        cm->SetGameplayZoomOverride(false, 0.f);
    }
    cm->SetFollowMode(CameraFollowMode::Vertical);
    cm->SetCameraBounds(true, {-2.9f, -5.f}, {2.9f, 11.5f});
    cm->StartVictoryCloseup();
    engine.RunSeconds(1.3);
    // The close-up's size of 2 shrinks by the same ratio, to about 1.525.
    EXPECT_NEAR(cam->orthographicSize, 2.f * (2.9f / aspect) / 5.f, 1e-4f) << "the close-up";
    cm->ResetCameraToNormal();
    EXPECT_NEAR(cam->orthographicSize, 2.9f / aspect, 1e-4f);
    cm->fitViewToLevel = false;  // the sizes are plain half heights again
    cm->SetFollowMode(CameraFollowMode::Vertical);
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 5.f);
    EXPECT_FLOAT_EQ(cm->LevelViewScale(), 1.f);
}

TEST_F(CameraManagerTest, APanOfNoLengthLandsWithinTheCall) {
    int transitions = 0;
    auto token = CameraManager::OnCameraTransitionStateChanged.Add([&](bool) { ++transitions; });
    // With a duration of zero the start and end signals are both raised inside the call and the
    // block is already released on return. The z of 50 is ignored; the rig keeps its own depth.
    cm->SmoothMoveToPosition({3, -2, 50}, 0.f, true);
    hero_test::ExpectNear(CamPos(), {3, -2, 0}, 1e-6f);
    EXPECT_EQ(transitions, 2);
    EXPECT_FALSE(Blocked("CameraTransition"));
    EXPECT_FALSE(cm->isInSmoothTransition);
    CameraManager::OnCameraTransitionStateChanged.Remove(token);
}

TEST_F(CameraManagerTest, BackgroundIsChosenByTemplateNameAndIndex) {
    auto cfg = std::make_shared<Korvane::Managers::LevelOrderConfig>();
    // Position in this list is the level index used below: X_15 is level 0 and Level5 is level 4.
    // Higher indices have no entry.
    for (const char* n : {"X_15", "X_5", "X_31", "X_ab", "Level5"})
        cfg->levelSequence.push_back(Korvane::Managers::LevelInfo(n, "", false, 0));
    GameObject* lmGo = engine::CreateGameObject("LevelManager");
    lmGo->SetActive(false);
    auto* lm = lmGo->AddComponent<LevelManager>();
    lm->levelOrderConfig = cfg;
    lm->SetEnabled(false);  // no level loading here
    lmGo->SetActive(true);

    auto* bg = engine::CreateGameObject("Bg")->AddComponent<engine::SpriteRenderer>();
    cm->backgroundRenderers = {bg};
    cm->backgroundSprites.clear();
    // Six separate sprites let the pointer comparison below tell which one was chosen.
    for (int i = 0; i < 6; ++i) cm->backgroundSprites.push_back(std::make_shared<engine::Sprite>());
    cm->horizontalBackgroundSprite = std::make_shared<engine::Sprite>();
    cm->newArtBackgroundSprite = std::make_shared<engine::Sprite>();

    struct Case {
        int level;
        int index;
    };
    // Template names starting with X_ give negative indices. The others fit ten levels to a
    // sprite, wrapping after six: level 9 gives 0, level 10 gives 1, and level 65 gives 65 / 10 =
    // 6, which wraps to 0.
    for (Case c : {Case{0, -3}, Case{1, -2}, Case{2, -2}, Case{3, -2}, Case{4, 0}, Case{9, 0}, Case{10, 1},
                   Case{65, 0}}) {
        LevelManager::OnLevelChanged.Invoke(c.level);
        EXPECT_EQ(cm->GetCurrentBackgroundIndex(), c.index) << c.level;
    }
    EXPECT_EQ(bg->sprite, cm->backgroundSprites[0]);
    // Level 65 left index 0 in force and level 5 gives 0 too, so a cleared sprite that stays
    // cleared shows the change was skipped.
    bg->sprite = nullptr;
    LevelManager::OnLevelChanged.Invoke(5);
    EXPECT_EQ(bg->sprite, nullptr) << "the same index does not touch the renderers again";
    // The calculation can be asked without changing level: 61 / 10 = 6 wraps to 0, and 11 / 10 =
    // 1.
    EXPECT_EQ(cm->CalculateBackgroundSpriteIndex(61), 0);
    EXPECT_EQ(cm->CalculateBackgroundSpriteIndex(11), 1);
}

}  // namespace
}  // namespace camera_test
