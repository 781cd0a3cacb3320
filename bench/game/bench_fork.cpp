// The cost of the automatic player's forks: a session started on a shipped level is forked and
// the copy ends at once, or plays one launch first (what the search does per candidate). Per
// fork: wall time, system time in the parent and in the copy, the copy's page faults, and the
// session's mappings.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/ShippedLevels.h"
#include "engine/platform/Process.h"
#include "game/Autoplay/AutoPlayer.h"

namespace {

using namespace Korvane::Autoplay;

constexpr int kForks = 40;

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

int Mappings() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int n = 0;
    while (std::getline(maps, line)) ++n;
    return n;
}

// In a copy holding the session: `kForks` forks, each copy ending at once or after a launch.
// "wall parentSys childSys childFaults mappings", per fork, or "failed".
std::string MeasureForks(int levelIndex, bool play) {
    return engine::RunIsolated([&]() -> std::string {
        GameSession session(1);
        std::string error;
        if (!session.Start(levelIndex, error)) return "failed";
        engine::PreferLargePages();  // as the search's steps
        const std::vector<float> angles = session.CandidateAngles();
        const AutoLaunch launch{angles.empty() ? 90.f : angles.front(), 0};
        rusage self0{}, kids0{}, self1{}, kids1{};
        ::getrusage(RUSAGE_SELF, &self0);
        ::getrusage(RUSAGE_CHILDREN, &kids0);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kForks; ++i)
            engine::RunIsolated([&]() -> std::string {
                if (play) session.Launch(launch);
                return {};
            });
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ::getrusage(RUSAGE_SELF, &self1);
        ::getrusage(RUSAGE_CHILDREN, &kids1);
        std::ostringstream o;
        o << wall / kForks << ' ' << (Seconds(self1.ru_stime) - Seconds(self0.ru_stime)) / kForks << ' '
          << (Seconds(kids1.ru_stime) - Seconds(kids0.ru_stime)) / kForks << ' '
          << static_cast<double>(kids1.ru_minflt - kids0.ru_minflt) / kForks << ' ' << Mappings();
        return o.str();
    });
}

// Counters: the least of each figure over the iterations (other work on the machine only adds).
void BM_Fork(benchmark::State& state, int levelIndex, bool play) {
    double best[5] = {0, 0, 0, 0, 0};
    for (auto _ : state) {
        double f[5];
        std::istringstream in(MeasureForks(levelIndex, play));
        if (!(in >> f[0] >> f[1] >> f[2] >> f[3] >> f[4])) {
            state.SkipWithError("the level did not start");
            return;
        }
        for (int k = 0; k < 5; ++k) best[k] = best[k] == 0 ? f[k] : std::min(best[k], f[k]);
        state.SetIterationTime(f[0]);
    }
    state.counters["wall_ms"] = benchmark::Counter(best[0] * 1e3);
    state.counters["parent_sys_ms"] = benchmark::Counter(best[1] * 1e3);
    state.counters["copy_sys_ms"] = benchmark::Counter(best[2] * 1e3);
    state.counters["copy_faults"] = benchmark::Counter(best[3]);
    state.counters["mappings"] = benchmark::Counter(best[4]);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> names = bench_common::ShippedLevelsOnTheDemoChannel("bench_fork");
    if (names.empty()) return 1;
    for (const char* level : {"Level12", "Level_Hazards_1"})
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == level)
                for (bool play : {false, true})
                    benchmark::RegisterBenchmark(
                        (std::string("BM_Fork/") + level + (play ? "/one_launch" : "/exit_at_once")).c_str(),
                        BM_Fork, static_cast<int>(i), play)
                        ->Iterations(5)
                        ->UseManualTime()
                        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
