/*
 * Measures the endless vertical mode in three parts: a whole automatic climb, creating a segment
 * from its template, and reusing one from the pool. During the climb two engine modules bracket
 * each frame and share one global record with the benchmark, which switches counting on after the
 * warm-up and turns the sums into averages at the end. The segment benchmarks need no player; they
 * set up an engine of their own, work inside an inner scope and put the global state back
 * afterwards.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "../alloc/AllocCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Autoplay/AutoPlayer.h"
#include "game/Autoplay/VerticalClimb.h"
#include "game/Managers/LevelSegment.h"
#include "game/Managers/LevelSegmentPool.h"
#include "game/Managers/VerticalLevelConfig.h"
#include "game/Managers/VerticalLevelManager.h"
#include "game/Runtime/Sdk/AppConfig.h"

namespace {

using Clock = std::chrono::steady_clock;

// Allocations and time of each frame, from the first module of the input phase to the last
// module of the end of the frame (the look-ahead between frames is not counted).
struct FrameStats {
    // Set by the benchmark between frames and read by both modules; frames that run while it is
    // false leave the sums untouched.
    bool counting = false;
    uint64_t allocsAtStart = 0;
    Clock::time_point startTime;
    int64_t frames = 0, framesWithAllocs = 0;
    uint64_t allocs = 0, maxAllocs = 0;
    double seconds = 0, maxSeconds = 0;
};
// Global because the engine creates the two modules itself and the benchmark passes them nothing.
FrameStats g_stats;
bool g_trace = false;  // KORVANE_ALLOC_TRACE=N: the N most frequent stacks of the counted frames

struct FrameStart : engine::EngineModule {
    // The lowest possible order puts this module ahead of the others in the input phase, so their
    // work falls inside the measurement.
    int Order() const override { return std::numeric_limits<int>::min(); }
    void OnInput() override {
        if (g_trace && g_stats.counting) alloc_counter::SetTracing(true);
        // The allocation total is read after tracing is switched on and the clock is read last,
        // which keeps this module's own work out of the figures.
        g_stats.allocsAtStart = alloc_counter::All();
        g_stats.startTime = Clock::now();
    }
};

struct FrameEnd : engine::EngineModule {
    // The highest order is the counterpart of FrameStart: the other modules' end of frame is still
    // measured.
    int Order() const override { return std::numeric_limits<int>::max(); }
    void OnEndOfFrame() override {
        // Tracing stops before the test below, so it never stays on between frames, even when
        // counting has just been switched off.
        alloc_counter::SetTracing(false);
        if (!g_stats.counting) return;
        // All() is a running total, so the difference from the start of the frame is what this
        // frame allocated.
        const uint64_t n = alloc_counter::All() - g_stats.allocsAtStart;
        const double s = std::chrono::duration<double>(Clock::now() - g_stats.startTime).count();
        ++g_stats.frames;
        // The comparison adds 1 for a frame with at least one allocation and 0 otherwise.
        g_stats.framesWithAllocs += n > 0;
        g_stats.allocs += n;
        g_stats.maxAllocs = std::max(g_stats.maxAllocs, n);
        g_stats.seconds += s;
        g_stats.maxSeconds = std::max(g_stats.maxSeconds, s);
    }
};

// A climb of the automatic player through the real home card, on the demo platform adapter
// (the look-ahead forks copies, which cannot call into a Java VM). Frames are counted from
// `warmup` game seconds on, to the end of `seconds`. No renderer draws.
void BM_VerticalClimb(benchmark::State& state) {
    const double seconds = static_cast<double>(state.range(0));
    const double warmup = static_cast<double>(state.range(1));
    // Log output would add its own time and allocations to the frames.
    engine::Log::SetStderrLevel(engine::LogLevelFilter::Off);
    Zandro::AppConfig::SetChannelOverride(Zandro::ParseChannel("Unknown"));
    const char* traceEnv = std::getenv("KORVANE_ALLOC_TRACE");
    // atoi() gives 0 for text that is not a number, so an unset variable, "0" or a word all leave
    // tracing off.
    const int traceTop = traceEnv ? std::atoi(traceEnv) : 0;
    g_trace = traceTop > 0;
    if (g_trace) {
        alloc_counter::Start();  // stacks are recorded on this thread
        alloc_counter::ClearTraces();
    }
    for (auto _ : state) {
        // Each iteration starts from zero, so the figures computed after the loop belong to the
        // last climb.
        g_stats = {};
        Korvane::Autoplay::GameSession session(1);
        // Asking for the modules is what adds them to this session's engine. It comes before the
        // climb starts, so they are in place for its first counted frame.
        session.Engine().GetModule<FrameStart>();
        session.Engine().GetModule<FrameEnd>();
        std::string error;
        if (!session.StartVertical(error)) {
            state.SkipWithError(("the climb did not start: " + error).c_str());
            break;
        }
        Korvane::Autoplay::Climber climber(session);
        using Korvane::Autoplay::Outcome;
        auto alive = [&] { return session.Observe().outcome == Outcome::Settled; };
        while (session.GameSecondsSinceStart() < seconds && alive()) {
            // The flag is set once per step and holds for all the frames the step runs. With a
            // warm-up of 20, a step begun at 19.5 s stays uncounted to its end, even past 20 s.
            g_stats.counting = session.GameSecondsSinceStart() >= warmup;
            if (!climber.Step()) break;
        }
        // Takes over when the climber has no further step but the run is still alive: frames go on
        // without launches until the time is up. If the run has ended, this loop is not entered.
        while (session.GameSecondsSinceStart() < seconds && alive()) {
            g_stats.counting = session.GameSecondsSinceStart() >= warmup;
            session.Engine().RunFrames(1);
        }
        // Ends counting before the traces are printed and the results are read.
        g_stats.counting = false;
        if (g_trace) {
            std::fprintf(stderr, "== the climb: allocation stacks of the counted frames\n");
            alloc_counter::PrintTraces(stderr, traceTop);
        }
        auto* vlm = Korvane::Managers::VerticalLevelManager::Instance();
        // Without a level manager the height is reported as 0.
        state.counters["height_m"] = vlm ? vlm->CurrentHeight() : 0;
        state.counters["game_s"] = session.GameSecondsSinceStart();
        state.counters["alive"] = alive() ? 1 : 0;
        state.counters["launches"] = climber.Launches();
    }
    // At least 1, so a climb that ends within the warm-up reports averages of 0 instead of
    // dividing by zero.
    const double frames = static_cast<double>(std::max<int64_t>(1, g_stats.frames));
    state.counters["frames"] = static_cast<double>(g_stats.frames);
    state.counters["allocs_per_frame"] = static_cast<double>(g_stats.allocs) / frames;
    state.counters["frames_with_allocs"] = static_cast<double>(g_stats.framesWithAllocs);
    state.counters["max_allocs_frame"] = static_cast<double>(g_stats.maxAllocs);
    // Seconds to microseconds: 0.9 s over 6000 frames gives 150.
    state.counters["frame_us"] = g_stats.seconds / frames * 1e6;
    state.counters["max_frame_us"] = g_stats.maxSeconds * 1e6;
}
// Args: game seconds of the climb, warm-up seconds not counted.
BENCHMARK(BM_VerticalClimb)->Args({120, 20})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One segment template of the shipped configuration instantiated (inactive, as the pool makes
// them) and destroyed, in turn over all of them: what a pool miss costs.
void BM_SegmentInstantiate(benchmark::State& state) {
    engine::Log::SetStderrLevel(engine::LogLevelFilter::Off);
    engine::Application::SetIsPlaying(true);
    engine::Preferences::OpenInMemory();
    {
        // The engine, configuration and templates live in this inner scope, so they are gone
        // before preferences are closed and the resource cache is cleared.
        engine::Engine eng;
        auto config = engine::Resources::LoadConfig<Korvane::Managers::VerticalLevelConfig>(
            "config/VerticalLevelConfig");
        // Stays empty when the configuration cannot be loaded, which leads to the skip below.
        std::vector<std::shared_ptr<engine::Template>> templates;
        if (config)
            for (const auto* list : {&config->easySegments, &config->mediumSegments, &config->hardSegments})
                for (const auto& info : *list)
                    if (info.segmentPrefab) templates.push_back(info.segmentPrefab);
        if (templates.empty()) {
            state.SkipWithError("no segment templates");
        } else {
            size_t next = 0;
            for (auto _ : state) {
                // The index wraps, so with 12 templates iteration 12 uses template 0 again and the
                // mean covers easy, medium and hard ones.
                engine::GameObject* g = engine::Instantiate(templates[next++ % templates.size()]);
                g->SetActive(false);
                state.PauseTiming();
                // Destruction is requested here and the frame that follows lets it take effect.
                // Both are untimed, and they keep old segments from piling up.
                engine::Destroy(g);
                eng.RunFrames(1);
                state.ResumeTiming();
            }
            state.counters["templates"] = static_cast<double>(templates.size());
        }
    }
    engine::Preferences::Close();
    engine::Application::SetIsPlaying(false);
    engine::Resources::ClearCache();
}
BENCHMARK(BM_SegmentInstantiate)->Unit(benchmark::kMicrosecond);

// A pooled segment handed out, placed, activated and reset, then returned: what the climb pays
// per segment once the pool is warm.
void BM_SegmentReuse(benchmark::State& state) {
    engine::Log::SetStderrLevel(engine::LogLevelFilter::Off);
    engine::Application::SetIsPlaying(true);
    engine::Preferences::OpenInMemory();
    {
        engine::Engine eng;
        auto config = engine::Resources::LoadConfig<Korvane::Managers::VerticalLevelConfig>(
            "config/VerticalLevelConfig");
        auto* pool =
            engine::CreateGameObject("LevelSegmentPool")->AddComponent<Korvane::Managers::LevelSegmentPool>();
        // Filling the pool happens before the allocation total is read, so it is charged to no
        // iteration.
        pool->Initialize(config);
        eng.RunFrames(1);
        const Korvane::Managers::DifficultyLevel kinds[] = {Korvane::Managers::DifficultyLevel::Easy,
                                                            Korvane::Managers::DifficultyLevel::Medium,
                                                            Korvane::Managers::DifficultyLevel::Hard};
        size_t next = 0;
        const uint64_t allocs0 = alloc_counter::All();
        for (auto _ : state) {
            // Difficulties take turns: easy, medium, hard, then easy again.
            engine::GameObject* g = pool->GetSegment(kinds[next++ % 3]);
            if (!g) {
                state.SkipWithError("the pool gave no segment");
                break;
            }
            // `next` has already moved on, so the first segment goes to y = 10, the 49th to 490
            // and the 50th back to 0.
            g->transform()->SetPosition({0.f, 10.f * static_cast<float>(next % 50), 0.f});
            g->SetActive(true);
            if (auto* seg = g->GetComponent<Korvane::Managers::LevelSegment>()) seg->ResetState();
            // Returned before the next request, so at most one segment is out at a time and the
            // pool can serve the loop from what it holds.
            pool->ReturnSegment(g);
        }
        // The divisor is at least 1, which covers a run that stopped before finishing an
        // iteration.
        state.counters["allocs_per_reuse"] = static_cast<double>(alloc_counter::All() - allocs0) /
                                             static_cast<double>(std::max<int64_t>(1, state.iterations()));
        // The pool is emptied while the engine that holds its objects still exists.
        pool->ClearPool();
    }
    engine::Preferences::Close();
    engine::Application::SetIsPlaying(false);
    engine::Resources::ClearCache();
}
BENCHMARK(BM_SegmentReuse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
