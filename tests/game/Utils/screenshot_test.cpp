/*
 * Takes real screenshots with a headless renderer and checks the file that results. The main
 * camera sees nothing but a red background, so the picture's content is known in advance.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "game/Utils/ScreenshotHelper.h"
#include "tests/game/GameTestSupport.h"

namespace {

class ScreenshotTest : public korvane_test::GameTest {};

TEST_F(ScreenshotTest, WritesAPngOfTheMainCameraUnderTheDataFolder) {
    ASSERT_TRUE(engine.GetModule<engine::RenderSystem>().InitHeadless(64, 64));
    engine::GameObject* camGo = engine::CreateGameObject("Camera");
    camGo->tag = "MainCamera";
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->backgroundColor = engine::Color(1.f, 0.f, 0.f, 1.f);
    auto* helper = engine::CreateGameObject("Shot")->AddComponent<ScreenshotHelper>();
    // The picture size differs from the 64 by 64 render surface, so a match shows that the
    // helper's own size was used.
    helper->resWidth = 30;
    helper->resHeight = 50;

    const std::string path = helper->TakeScreenshot();
    ASSERT_FALSE(path.empty());
    const std::filesystem::path file(path);
    EXPECT_EQ(file.parent_path(), DataDir() / "Screenshots");
    // A result of 0 from rfind with start position 0 means the name begins with this prefix.
    EXPECT_EQ(file.filename().string().rfind("Screen_30x50_", 0), 0u);
    EXPECT_EQ(file.extension(), ".png");
    SDL_Surface* img = IMG_Load(path.c_str());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->w, 30);
    EXPECT_EQ(img->h, 50);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGBA32, 0);
    // Picks the centre pixel, row 25 and column 15. Rows are stepped by pitch because they may be
    // padded, and each pixel takes four bytes in the order red, green, blue, alpha.
    const auto* px = static_cast<const uint8_t*>(rgba->pixels) + 25 * rgba->pitch + 15 * 4;
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(img);
    EXPECT_EQ(cam->targetTexture, nullptr) << "the camera is detached from the render target";
}

// Without a camera the helper returns an empty path and does not even create the Screenshots
// folder.
TEST_F(ScreenshotTest, WithoutACameraNothingIsWritten) {
    ASSERT_TRUE(engine.GetModule<engine::RenderSystem>().InitHeadless(64, 64));
    auto* helper = engine::CreateGameObject("Shot")->AddComponent<ScreenshotHelper>();
    EXPECT_TRUE(helper->TakeScreenshot().empty());
    EXPECT_FALSE(std::filesystem::exists(DataDir() / "Screenshots"));
}

}  // namespace
