// Heap allocations per frame of scripted play, drawing included, counted by the process's own
// malloc (AllocCounter.cpp). KORVANE_ALLOC_TRACE=N prints the N most frequent call stacks of
// the allocations made after the warm-up, per level.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AllocCounter.h"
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
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Characters/Hero.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/HomePanel.h"

namespace {

namespace fs = std::filesystem;
using Korvane::Characters::Hero;
using Korvane::Managers::LevelManager;

constexpr double kPlaySeconds = 60.0;
constexpr double kWarmUpSeconds = 10.0;

using bench_common::TempStore;

struct Counts {
    std::vector<uint64_t> perFrame;  // main thread, after the warm-up
    uint64_t warmUp = 0;
    uint64_t otherThreads = 0;
};

// One frame, its main-thread allocations appended to `out` when `record` is set.
void CountedFrame(engine::Engine& eng, bool record, Counts& c) {
    const uint64_t main0 = alloc_counter::Main(), all0 = alloc_counter::All();
    eng.Frame(eng.FrameSeconds());
    const uint64_t main = alloc_counter::Main() - main0;
    const uint64_t all = alloc_counter::All() - all0;
    if (record) {
        c.perFrame.push_back(main);
        c.otherThreads += all - main;
    } else {
        c.warmUp += main;
    }
}

// The start button tapped, then the hero sent off every 1.5 s (to the right, up, to the left).
void Play(engine::Engine& eng, HomePanel* home, Counts& c, bool trace) {
    const double start = engine::Time::UnscaledTimeAsDouble();
    const double warmEnd = start + kWarmUpSeconds, end = start + kPlaySeconds;
    const engine::Rect r = engine::RectTransformUtility::ScreenRect(
        static_cast<const engine::RectTransform*>(home->startGameButton->transform()));
    const engine::Vector2 startAt{r.x + r.width / 2, r.y + r.height / 2};
    engine::Input::PointerDown(0, startAt);
    CountedFrame(eng, false, c);
    engine::Input::PointerUp(0, startAt);
    CountedFrame(eng, false, c);
    const engine::Vector2 offsets[] = {{150, 40}, {20, 200}, {-150, 40}};
    double nextTap = start + 1.5;
    int turn = 0;
    bool tracing = false;
    while (engine::Time::UnscaledTimeAsDouble() < end) {
        const double now = engine::Time::UnscaledTimeAsDouble();
        const bool record = now >= warmEnd;
        if (record && trace && !tracing) {
            alloc_counter::SetTracing(true);
            tracing = true;
        }
        Hero* hero = Hero::Instance();
        if (hero && now >= nextTap) {
            if (engine::Camera* cam = engine::Camera::Main()) {
                const engine::Vector3 hs = cam->WorldToScreenPoint(hero->Center());
                const engine::Vector2 p = engine::Vector2(hs.x, hs.y) + offsets[turn++ % 3];
                engine::Input::PointerDown(0, p);
                CountedFrame(eng, record, c);
                engine::Input::PointerUp(0, p);
            }
            nextTap += 1.5;
        }
        CountedFrame(eng, record, c);
    }
    alloc_counter::SetTracing(false);
}

void BM_AllocationsPerFrame(benchmark::State& state) {
    const int levelIndex = static_cast<int>(state.range(0));
    const bool render = state.range(1) != 0;
    const char* traceEnv = std::getenv("KORVANE_ALLOC_TRACE");
    const int traceTop = traceEnv ? std::atoi(traceEnv) : 0;
    alloc_counter::Start();
    engine::Log::SetStderrLevel(engine::LogLevelFilter::Off);
    engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
    Counts c;
    c.perFrame.reserve(1 << 14);  // the benchmark's own list takes nothing in the counted frames
    for (auto _ : state) {
        TempStore store(levelIndex);
        engine::Application::SetIsPlaying(true);
        {
            engine::Engine eng;
            const char* why = "";
            HomePanel* home = bench_common::StartAtHomeScreen(eng, render, why);
            if (!home) {
                state.SkipWithError(why);
                break;
            }
            eng.RunSeconds(2.0);
            if (traceTop > 0) alloc_counter::ClearTraces();
            Play(eng, home, c, traceTop > 0);
            if (traceTop > 0) {
                std::fprintf(stderr, "== level index %d, render %d: allocation stacks after the warm-up\n",
                             levelIndex, render ? 1 : 0);
                alloc_counter::PrintTraces(stderr, traceTop);
            }
            engine::Input::Reset();
        }
        engine::Application::SetIsPlaying(false);
        engine::Resources::ClearCache();
    }
    if (c.perFrame.empty()) return;
    std::vector<uint64_t> sorted = c.perFrame;
    std::sort(sorted.begin(), sorted.end());
    uint64_t total = 0, framesWith = 0;
    for (uint64_t n : c.perFrame) {
        total += n;
        framesWith += n ? 1 : 0;
    }
    const double frames = static_cast<double>(c.perFrame.size());
    state.counters["frames"] = frames;
    state.counters["allocs"] = static_cast<double>(total);
    state.counters["per_frame"] = static_cast<double>(total) / frames;
    state.counters["frames_with"] = static_cast<double>(framesWith);
    state.counters["median"] = static_cast<double>(sorted[sorted.size() / 2]);
    state.counters["max"] = static_cast<double>(sorted.back());
    state.counters["warm_up"] = static_cast<double>(c.warmUp);
    state.counters["other_threads"] = static_cast<double>(c.otherThreads);
}
// Args: level index (Level2, Level12, Level_Horizontal_3), drawing on (1) or off (0).
BENCHMARK(BM_AllocationsPerFrame)
    ->ArgNames({"level", "render"})
    ->Args({1, 1})
    ->Args({25, 1})
    ->Args({26, 1})
    ->Args({1, 0})
    ->Args({25, 0})
    ->Args({26, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Labels whose text changes every frame (a score that never repeats, a timer, a Chinese level
// name, a wrapped line of known glyphs, the last three in cycles) on a 540x960 offscreen target: the time of
// a frame that draws the changes, and its main-thread allocations once every text has been seen
// (`allocs_per_change`; `allocs_per_steady_frame`: the same frames with no change).
void BM_LabelTextChange(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    alloc_counter::Start();
    using namespace engine;
    Engine engine;
    if (!engine.GetModule<RenderSystem>().InitHeadless(540, 960)) {
        state.SkipWithError("no renderer");
        return;
    }
    GameObject* c = CreateGameObject("Canvas");
    c->AddComponent<Canvas>();
    c->AddComponent<CanvasScaler>();
    std::vector<Text*> labels;
    for (int k = 0; k < 4; ++k) {
        auto* rt = CreateGameObject("Label", c->transform())->UseTransform<RectTransform>();
        rt->SetAnchoredPosition(Vector2(0, 600 - k * 300.f));
        rt->SetSizeDelta(Vector2(k == 3 ? 600.f : 900.f, 280));
        auto* t = rt->gameObject()->AddComponent<Text>();
        t->fontSize = k == 3 ? 40 : 64;
        t->alignment = TextAnchor::MiddleCenter;
        labels.push_back(t);
    }
    const char* const names[] = {"开始", "攀登", "击杀", "连杀", "胜利"};
    const auto show = [&](int i) {  // the score from i, the others from i modulo their cycles
        labels[0]->text = "Score " + std::to_string(i * 37);
        labels[1]->text = "00:" + std::to_string(10 + i % 50);
        labels[2]->text = std::string("第 ") + std::to_string(i % 64 + 1) + " 关 " + names[i % 5];
        labels[3]->text =
            std::string("Drag to aim ") + names[i % 5] + " release to strike " + std::to_string(i % 9);
    };
    constexpr int kTexts = 200;
    for (int i = 0; i < kTexts; ++i) show(i), engine.RunFrames(1);
    uint64_t steady = alloc_counter::Main();
    engine.RunFrames(10);
    steady = alloc_counter::Main() - steady;
    int i = 0;
    uint64_t changed = 0;
    for (auto _ : state) {
        show(kTexts + i++);  // the strings themselves are the caller's, not counted
        const uint64_t before = alloc_counter::Main();
        engine.RunFrames(1);
        changed += alloc_counter::Main() - before;
    }
    state.counters["allocs_per_change"] = static_cast<double>(changed) / std::max(1, i);
    state.counters["allocs_per_steady_frame"] = static_cast<double>(steady) / 10.0;
}
BENCHMARK(BM_LabelTextChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
