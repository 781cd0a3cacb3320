/*
 * Checks that the camera draws only in the space between the frame's top and bottom bands. The
 * fixture loads the panel from the assets folder and sets it over an orthographic camera. The
 * tests then change the window size, run a frame, and compare three things that must agree: the
 * camera's pixel rectangle, the bands' screen rectangles and the frame's own PlayAreaPixels.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/RectTransform.h"
#include "game/Ui/PlayAreaFrame.h"
#include "tests/game/GameTestSupport.h"

namespace {

using Korvane::Ui::PlayAreaFrame;

// The shipped frame (panels/PlayAreaFrame) over a main camera.
class PlayAreaFrameTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
        // The window size and the tagged camera are in place before the frame is instantiated.
        // Nothing passes the camera to the frame, so it has to find it by itself.
        engine::Screen::SetSize(540, 960);
        engine::GameObject* camGo = engine::CreateGameObject("Main Camera");
        camGo->tag = "MainCamera";
        cam = camGo->AddComponent<engine::Camera>();
        cam->orthographic = true;
        std::string error;
        auto t = engine::Resources::Load<engine::Template>("panels/PlayAreaFrame", &error);
        ASSERT_TRUE(t) << error;
        root = engine::Instantiate(t);
        ASSERT_TRUE(root);
        frame = root->GetComponent<PlayAreaFrame>();
        ASSERT_TRUE(frame);
        engine.RunFrames(1);
    }
    void TearDown() override {
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        GameTest::TearDown();
    }
    engine::Rect Band(const engine::Ref<engine::RectTransform>& band) const {
        return engine::RectTransformUtility::ScreenRect(band.Get());
    }

    engine::Camera* cam = nullptr;
    engine::GameObject* root = nullptr;
    PlayAreaFrame* frame = nullptr;
};

// The camera draws exactly the screen between the two bands, at the window's size of the
// moment, and the whole screen again once the frame is switched off.
TEST_F(PlayAreaFrameTest, TheCameraViewportIsTheScreenBetweenTheBands) {
    ASSERT_TRUE(frame->topBand && frame->bottomBand);
    // The first two sizes share the 9:16 shape, the third is wider and the last is taller, so both
    // the scale and the proportions of the bands are tried.
    for (auto [w, h] :
         {std::pair{540, 960}, std::pair{720, 1280}, std::pair{600, 800}, std::pair{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine::Screen::SetSize(w, h);
        engine.RunFrames(1);
        // Screen y grows upwards here: the bottom band starts at 0 and the top band ends at the
        // window height.
        const engine::Rect view = cam->PixelRect();
        const engine::Rect top = Band(frame->topBand), bottom = Band(frame->bottomBand);
        EXPECT_NEAR(view.x, 0.f, 1e-3f);
        EXPECT_NEAR(view.width, static_cast<float>(w), 1e-2f);
        EXPECT_NEAR(view.y, bottom.y + bottom.height, 0.05f) << "on the bottom band";
        EXPECT_NEAR(view.y + view.height, top.y, 0.05f) << "under the top band";
        EXPECT_NEAR(top.y + top.height, static_cast<float>(h), 0.05f);
        EXPECT_NEAR(bottom.y, 0.f, 0.05f);
        const engine::Rect asked = frame->PlayAreaPixels(w, h);
        EXPECT_NEAR(asked.y, view.y, 0.05f);
        EXPECT_NEAR(asked.height, view.height, 0.05f);
    }
    engine::Screen::SetSize(540, 960);
    engine.RunFrames(1);
    // Each band takes 250 * 0.5 = 125 pixels, which leaves 960 - 250 = 710 for the camera.
    EXPECT_NEAR(cam->PixelRect().height, 960.f - 2 * 125.f, 0.05f)
        << "bands of 250 canvas units at half scale";
    // No frame runs before the check, so the full viewport has to come back as part of switching
    // the frame off.
    root->SetActive(false);
    EXPECT_EQ(cam->rect, (engine::Rect{0.f, 0.f, 1.f, 1.f}));
}

// A screen too short for both bands keeps a play area of at least a pixel.
TEST_F(PlayAreaFrameTest, ATinyScreenKeepsAPlayArea) {
    const engine::Rect r = frame->PlayAreaPixels(100, 40);
    EXPECT_GE(r.height, 1.f);
    EXPECT_GE(r.y, 0.f);
    EXPECT_LE(r.y + r.height, 40.f);
}

}  // namespace
