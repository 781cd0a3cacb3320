/*
 * Runs the app runner with a real window and then without one, and checks that the window, the
 * renderer and the screen size agree at each step. The first engine opens a window, draws frames,
 * is resized, and then loses its window ahead of its renderer; the second runs headless. The inner
 * block ends the first engine before the second is made, so the two never exist together.
 */
#include "engine/app/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/app/Runner.h"
#include "engine/core/Engine.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

TEST(WindowTest, TheRunnerDrawsIntoItsWindowAndTheRendererNeverOutlivesIt) {
    {
        Engine eng;
        RunnerOptions ro;
        ro.width = 120;
        ro.height = 200;
        ro.frames = 3;
        Runner runner(ro);
        std::string error;
        ASSERT_TRUE(runner.Init(eng, error)) << error;
        Window& window = eng.GetModule<Window>();
        RenderSystem& rs = eng.GetModule<RenderSystem>();
        ASSERT_NE(window.Handle(), nullptr);
        EXPECT_EQ(rs.Window(), window.Handle());
        EXPECT_FALSE(rs.Headless());
        EXPECT_EQ(Screen::Width(), rs.Width());
        EXPECT_EQ(runner.Run(eng, error), 0) << error;
        EXPECT_EQ(rs.FramesRendered(), 3);
        // The engine's rasteriser draws the window: its target follows the window's size and
        // each frame reaches the window's surface.
        ASSERT_NE(rs.OffscreenSurface(), nullptr);
        EXPECT_NE(rs.Workers(), nullptr);
        // A resize takes hold in the frames that follow it, so the 150 by 230 checks come after
        // another run. That second runner is never initialised: it works on the window and
        // renderer already in the engine.
        SDL_SetWindowSize(window.Handle(), 150, 230);
        Runner more(ro);
        EXPECT_EQ(more.Run(eng, error), 0) << error;
        EXPECT_EQ(rs.Width(), 150);
        EXPECT_EQ(Screen::Height(), 230);
        EXPECT_EQ(rs.OffscreenSurface()->w, 150);
        SDL_Surface* shown = SDL_GetWindowSurface(window.Handle());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->w, 150);
        EXPECT_EQ(shown->h, 230);

        // Closing the window first takes the renderer drawing into it along.
        window.Close();
        EXPECT_EQ(rs.Renderer(), nullptr);
        EXPECT_EQ(rs.Window(), nullptr);
        ASSERT_TRUE(window.Open("again", 80, 80, error)) << error;
        // Accelerated drawing goes without the engine's own rasteriser, so neither its target
        // surface nor its workers may remain.
        ASSERT_TRUE(rs.InitOnWindow(window.Handle(), RenderSystem::WindowDrawing::Accelerated));
        EXPECT_EQ(rs.OffscreenSurface(), nullptr);
        EXPECT_EQ(rs.Workers(), nullptr);
        EXPECT_EQ(Screen::Width(), 80);
    }  // the engine shuts the renderer down before the window
    Engine eng;
    RunnerOptions ro;
    ro.headless = true;
    Runner runner(ro);
    std::string error;
    ASSERT_TRUE(runner.Init(eng, error)) << error;
    EXPECT_EQ(eng.FindModule<Window>(), nullptr) << "a headless run opens no window";
    EXPECT_FALSE(eng.GetModule<RenderSystem>().InitOnWindow(nullptr));
}

}  // namespace
}  // namespace engine
