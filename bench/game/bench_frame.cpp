// Frames of the shipped game drawn by the offscreen renderer, as `korvane --headless` draws them:
// the game's scene on a level, the home screen with its panels and the victory panel. Each scene
// is built in a forked copy of this process (the game leaves its singletons behind), which times
// every frame and hands the times back. The channel is the demo adapter unless KORVANE_CHANNEL
// names another: the shipped one starts a Java VM during these frames (a frame of 0.3-0.4 s,
// and its threads share the cores), which is not what this measures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Process.h"
#include "engine/render/RenderSystem.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Autoplay/AutoPlayer.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/VictoryPanel.h"
#include "game/Runtime/Sdk/AppConfig.h"

namespace {

using Clock = std::chrono::steady_clock;
using Korvane::Autoplay::GameSession;
using Korvane::Managers::LevelManager;

constexpr int kFrames = 180;  // measured frames per scene: three seconds of game time

// Stamps where drawing starts (before the cameras) and where the frame ends (after the present).
struct DrawStart : engine::EngineModule {
    int Order() const override { return -1000000; }
    void OnRender() override { at = Clock::now(); }
    Clock::time_point at;
};
struct FrameEnd : engine::EngineModule {
    int Order() const override { return 1000000; }
    void OnEndOfFrame() override { at = Clock::now(); }
    Clock::time_point at;
};

enum class Scene { Level, Home, Victory };

int LevelIndex(const std::string& name) {
    const std::vector<std::string> names = Korvane::Autoplay::LevelNames();
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Runs in the forked copy: builds the scene, then times kFrames frames. Answers "error ..." or
// one "frame draw" pair of microseconds per line.
std::string MeasureScene(Scene scene, const std::string& level) {
    const int index = LevelIndex(level);
    if (index < 0) return "error no level " + level;
    if (!std::getenv("KORVANE_CHANNEL"))
        Zandro::AppConfig::SetChannelOverride(Zandro::ParseChannel("Unknown"));
    GameSession session(1);
    engine::Engine& eng = session.Engine();
    if (!eng.GetModule<engine::RenderSystem>().InitHeadless(540, 960)) return "error no offscreen renderer";
    std::string error;
    if (scene == Scene::Home) {
        engine::Preferences::SetString(LevelManager::CURRENT_LEVEL_PREFAB_KEY, level);
        engine::Preferences::SetInt(LevelManager::CURRENT_LEVEL_KEY, index);
        engine::Preferences::SetInt(LevelManager::UNLOCKED_MAX_LEVEL_KEY, index);
        auto main = engine::Resources::Load<engine::Template>("scenes/Main", &error);
        if (!main || !engine::Instantiate(main)) return "error cannot instantiate the main scene " + error;
        const bool home = eng.RunUntil(
            [] {
                HomePanel* h = HomePanel::Instance();
                return h && h->startGameButton && h->startGameButton->IsInteractable();
            },
            600);
        if (!home) return "error the home screen did not come up";
    } else {
        if (!session.Start(index, error)) return "error " + error;
    }
    if (scene == Scene::Victory) {
        const auto solution = Korvane::Autoplay::LoadSolution(level, &error);
        if (!solution) return "error no stored solution for " + level + ": " + error;
        bool won = false;
        for (const auto& launch : solution->launches)
            if (session.Launch(launch).outcome == Korvane::Autoplay::Outcome::Won) {
                won = true;
                break;
            }
        if (!won) return "error the stored solution did not win " + level;
        const bool shown = eng.RunUntil(
            [] {
                auto* gsm = Korvane::Managers::GameStateManager::Instance();
                return gsm && gsm->victoryPanel && gsm->victoryPanel->shown;
            },
            600);
        if (!shown) return "error the victory panel did not show";
    }
    // Opening tweens and the camera's glide settle first.
    eng.RunSeconds(1.5);
    auto& drawStart = eng.GetModule<DrawStart>();
    auto& frameEnd = eng.GetModule<FrameEnd>();
    std::ostringstream out;
    for (int i = 0; i < kFrames; ++i) {
        const Clock::time_point t0 = Clock::now();
        eng.Frame(eng.FrameSeconds());
        const Clock::time_point t1 = Clock::now();
        out << std::chrono::duration<double, std::micro>(t1 - t0).count() << ' '
            << std::chrono::duration<double, std::micro>(frameEnd.at - drawStart.at).count() << '\n';
    }
    if (const char* dir = std::getenv("KORVANE_BENCH_SCREENSHOTS")) {
        const char* names[] = {"level", "home", "victory"};
        eng.GetModule<engine::RenderSystem>().SaveScreenshot(
            std::string(dir) + "/" + names[static_cast<int>(scene)] + "-" + level + ".png");
    }
    return out.str();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

void RunScene(benchmark::State& state, Scene scene, const std::string& level) {
    engine::Log::SetStderrLevel(engine::LogLevelFilter::Off);
    engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
    const std::string answer = engine::RunIsolated([&] { return MeasureScene(scene, level); });
    std::vector<double> frame, draw;
    std::istringstream in(answer);
    double f = 0, d = 0;
    while (in >> f >> d) frame.push_back(f / 1000.0), draw.push_back(d / 1000.0);
    if (frame.size() != kFrames) {
        state.SkipWithError((answer.rfind("error ", 0) == 0 ? answer : "the measuring process died").c_str());
        return;
    }
    size_t i = 0;
    for (auto _ : state) state.SetIterationTime(frame[i++ % frame.size()] / 1000.0);
    state.counters["frame_min_ms"] = Percentile(frame, 0);
    state.counters["frame_median_ms"] = Percentile(frame, 0.5);
    state.counters["frame_max_ms"] = Percentile(frame, 1);
    state.counters["draw_median_ms"] = Percentile(draw, 0.5);
}

// The heaviest ordinary level (most blocks, enemies and effects on screen) with the hero at rest.
void BM_GameFrameLevel12(benchmark::State& state) {
    RunScene(state, Scene::Level, "Level12");
}
// A horizontal hall: the camera looks along a wide level.
void BM_GameFrameHorizontal3(benchmark::State& state) {
    RunScene(state, Scene::Level, "Level_Horizontal_3");
}
// The home screen with its panels, Level2 behind it.
void BM_GameFrameHome(benchmark::State& state) {
    RunScene(state, Scene::Home, "Level2");
}
// Level2 won by its stored solution: the victory panel over the level.
void BM_GameFrameVictory(benchmark::State& state) {
    RunScene(state, Scene::Victory, "Level2");
}

BENCHMARK(BM_GameFrameLevel12)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrameHorizontal3)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrameHome)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrameVictory)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
