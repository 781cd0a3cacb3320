// Simulation speed of every shipped level: its stored solution replayed through the real game
// flow with no renderer (as the automatic player plays), game time over the time it took.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/ShippedLevels.h"
#include "engine/core/Time.h"
#include "engine/platform/Process.h"
#include "game/Autoplay/AutoPlayer.h"

namespace {

using namespace Korvane::Autoplay;

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The process's user time alone: a copy pays in system time for the pages it writes after the
// fork (copy-on-write), which the game in its own process does not.
double UserSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) * 1e-6;
}

struct Run {
    bool won = false;
    double gameSeconds = 0, wallSeconds = 0, cpuSeconds = 0, userSeconds = 0;
};

// The level's solution in a fresh copy of this process (a session leaves singletons behind):
// the launches alone are timed, from the first touch to the victory.
Run ReplayLevel(int index, const LevelSolution& solution) {
    const std::string answer = engine::RunIsolated([&]() -> std::string {
        GameSession session(static_cast<uint32_t>(solution.seed));
        std::string error;
        if (!session.Start(index, error)) return "failed";
        const double game0 = engine::Time::UnscaledTimeAsDouble(), cpu0 = CpuSeconds(), user0 = UserSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        bool won = false;
        for (const AutoLaunch& l : solution.launches) {
            const Outcome o = session.Launch(l).outcome;
            if (o == Outcome::Won) won = true;
            if (o != Outcome::Settled) break;
        }
        std::ostringstream o;
        o.precision(9);
        o << won << ' ' << engine::Time::UnscaledTimeAsDouble() - game0 << ' '
          << std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count() << ' '
          << CpuSeconds() - cpu0 << ' ' << UserSeconds() - user0;
        return o.str();
    });
    Run r;
    std::istringstream in(answer);
    in >> r.won >> r.gameSeconds >> r.wallSeconds >> r.cpuSeconds >> r.userSeconds;
    return r;
}

struct Figure {
    std::string level;
    double byCpu = 0, byWall = 0, byUser = 0;
};
std::vector<Figure> figures;

// Counters: the level's game seconds, and game time over the time taken: `x_realtime` by wall
// time, `x_realtime_cpu` by the copy's CPU time, `x_realtime_user` by its user time alone, each
// of the fastest of the iterations (other work on the machine only slows a run down).
void BM_LevelReplay(benchmark::State& state, int index, const LevelSolution& solution) {
    double game = 0, bestWall = 0, bestCpu = 0, bestUser = 0;
    for (auto _ : state) {
        const Run r = ReplayLevel(index, solution);
        if (!r.won) {
            state.SkipWithError("the stored solution did not win");
            return;
        }
        game = r.gameSeconds;
        bestWall = bestWall == 0 ? r.wallSeconds : std::min(bestWall, r.wallSeconds);
        bestCpu = bestCpu == 0 ? r.cpuSeconds : std::min(bestCpu, r.cpuSeconds);
        bestUser = bestUser == 0 ? r.userSeconds : std::min(bestUser, r.userSeconds);
        state.SetIterationTime(r.wallSeconds);
    }
    state.counters["game_s"] = benchmark::Counter(game);
    state.counters["x_realtime"] = benchmark::Counter(game / bestWall);
    state.counters["x_realtime_cpu"] = benchmark::Counter(game / bestCpu);
    // A launch list shorter than the clock's tick can show no user time at all.
    const double byUser = bestUser > 0 ? game / bestUser : 0;
    state.counters["x_realtime_user"] = benchmark::Counter(byUser);
    figures.push_back({solution.level, game / bestCpu, game / bestWall, byUser});
}

void Summary(std::vector<double> v, const char* what) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    std::printf("%s: min %.0fx, median %.0fx, max %.0fx over %zu levels\n", what, v.front(), v[v.size() / 2],
                v.back(), v.size());
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> names = bench_common::ShippedLevelsOnTheDemoChannel("bench_levels");
    if (names.empty()) return 1;
    std::string error;
    for (size_t i = 0; i < names.size(); ++i) {
        auto solution = LoadSolution(names[i], &error);
        if (!solution) continue;
        benchmark::RegisterBenchmark(("BM_LevelReplay/" + names[i]).c_str(), BM_LevelReplay,
                                     static_cast<int>(i), *solution)
            ->Iterations(5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::vector<Figure> slowest = figures;
    std::sort(slowest.begin(), slowest.end(),
              [](const Figure& a, const Figure& b) { return a.byCpu < b.byCpu; });
    std::vector<double> cpu, wall, user;
    for (const Figure& f : figures) {
        cpu.push_back(f.byCpu), wall.push_back(f.byWall);
        if (f.byUser > 0) user.push_back(f.byUser);
    }
    Summary(cpu, "x real time by CPU time");
    Summary(wall, "x real time by wall time");
    Summary(user, "x real time by user time");
    for (size_t i = 0; i < slowest.size() && i < 3; ++i)
        std::printf("slowest %zu: %s %.0fx\n", i + 1, slowest[i].level.c_str(), slowest[i].byCpu);
    return 0;
}
