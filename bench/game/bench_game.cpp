#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/ShippedGame.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/RectTransform.h"
#include "game/Characters/Hero.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Panels/HomePanel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Korvane::Characters::Hero;
using Korvane::Managers::LevelManager;

using bench_common::TempStore;

// CPU time of the whole process (every thread: the drawing workers too), in seconds.
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void Tap(engine::Engine& eng, engine::Vector2 p) {
    engine::Input::PointerDown(0, p);
    eng.Frame(eng.FrameSeconds());
    engine::Input::PointerUp(0, p);
    eng.Frame(eng.FrameSeconds());
}

// The measured part: the start button tapped, then a tap every 1.5 s. Not inlined, so that a
// profiler can collect just this (valgrind --toggle-collect='*PlayMeasured*').
[[gnu::noinline]] void PlayMeasured(engine::Engine& eng, HomePanel* home, double gameSeconds,
                                    int64_t& launches, int64_t& frames) {
    const double end = engine::Time::UnscaledTimeAsDouble() + gameSeconds;
    const engine::Rect r = engine::RectTransformUtility::ScreenRect(
        static_cast<const engine::RectTransform*>(home->startGameButton->transform()));
    Tap(eng, {r.x + r.width / 2, r.y + r.height / 2});
    const engine::Vector2 offsets[] = {{150, 40}, {20, 200}, {-150, 40}};
    double nextTap = engine::Time::UnscaledTimeAsDouble() + 1.5;
    int turn = 0;
    bool wasMoving = false;
    while (engine::Time::UnscaledTimeAsDouble() < end) {
        Hero* hero = Hero::Instance();
        // The camera is looked up only when a tap is due: the loop measures the game.
        engine::Camera* cam =
            hero && engine::Time::UnscaledTimeAsDouble() >= nextTap ? engine::Camera::Main() : nullptr;
        if (cam) {
            const engine::Vector3 hs = cam->WorldToScreenPoint(hero->Center());
            Tap(eng, engine::Vector2(hs.x, hs.y) + offsets[turn++ % 3]);
            frames += 2;
            nextTap += 1.5;
        }
        eng.Frame(eng.FrameSeconds());
        ++frames;
        const bool moving = hero && hero->isMoving;
        if (moving && !wasMoving) ++launches;
        wasMoving = moving;
    }
}

// The game's scene with Level2 behind the home screen, the start button tapped, then the hero
// sent off by a tap every 1.5 s, to the right, up and to the left in turn.
void BM_LevelSimulation(benchmark::State& state) {
    const double gameSeconds = static_cast<double>(state.range(0));
    const bool render = state.range(1) != 0;
    engine::Log::SetStderrLevel(engine::LogLevelFilter::Off);
    engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
    int64_t launches = 0, frames = 0;
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TempStore store(1);
            engine::Application::SetIsPlaying(true);
            engine::Engine eng;
            const char* why = "";
            HomePanel* home = bench_common::StartAtHomeScreen(eng, render, why);
            if (!home) {
                state.SkipWithError(why);
                break;
            }
            eng.RunSeconds(2.0);
            state.ResumeTiming();

            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = ProcessCpuSeconds();
            PlayMeasured(eng, home, gameSeconds, launches, frames);
            cpu += ProcessCpuSeconds() - c0;
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.PauseTiming();
            engine::Input::Reset();
        }
        engine::Application::SetIsPlaying(false);
        engine::Resources::ClearCache();
        state.ResumeTiming();
    }
    const double iters = static_cast<double>(state.iterations());
    state.counters["launches"] = benchmark::Counter(static_cast<double>(launches) / iters);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / iters);
    if (wall > 0) state.counters["x_realtime"] = benchmark::Counter(gameSeconds * iters / wall);
    // By the CPU time of all threads: what the play costs the machine, whatever the thread count.
    if (cpu > 0) {
        state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000 / iters);
        state.counters["x_realtime_cpu"] = benchmark::Counter(gameSeconds * iters / cpu);
    }
}
// Args: game seconds, with the offscreen renderer (1) or simulation only (0).
BENCHMARK(BM_LevelSimulation)->Args({60, 0})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LevelSimulation)->Args({10, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// In-process start-up: open the store, the offscreen renderer, load and instantiate
// scenes/Main from a cold resource cache, run the first frame.
void BM_StartupInProcess(benchmark::State& state) {
    engine::Log::SetStderrLevel(engine::LogLevelFilter::Off);
    engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
    for (auto _ : state) {
        {
            TempStore store(1);
            engine::Application::SetIsPlaying(true);
            engine::Engine eng;
            eng.GetModule<engine::InputModule>();
            if (!eng.GetModule<engine::RenderSystem>().InitHeadless(540, 960) ||
                !bench_common::LoadMainScene()) {
                state.SkipWithError("cannot start");
                break;
            }
            eng.Frame(eng.FrameSeconds());
            state.PauseTiming();
        }
        engine::Application::SetIsPlaying(false);
        engine::Resources::ClearCache();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The whole process: `korvane --headless --frames 1` on a store at Level2, spawned and waited for.
void BM_StartupProcess(benchmark::State& state) {
    const std::string exe = KORVANE_EXE;
    TempStore store(1);
    engine::Preferences::Close();  // the child opens it
    const std::string dataDir = store.Dir().string();
    std::vector<std::string> args = {exe,     "--headless", "--frames",   "1",
                                     "--log", "off",        "--data-dir", dataDir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot spawn korvane");
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("korvane --headless --frames 1 failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    engine::Preferences::Open(store.Dir());  // the store's destructor closes it
}
BENCHMARK(BM_StartupProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
