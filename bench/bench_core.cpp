/*
 * Measures core engine costs: Update dispatch, Ref access, coroutine resumption and heap
 * allocations in a steady scene. Each benchmark builds its own Engine and objects before the timed
 * loop, and those that depend on frames run a few first, so that start-up work stays out of the
 * figures.
 */
#include <benchmark/benchmark.h>

#include "alloc/AllocCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
struct Spinner : Component {
    float angle = 0.f;
    void Update() override { angle += 0.5f; }
};

// Start launches a coroutine that never finishes by itself, so there is always one waiting to be
// resumed. It keeps a raw pointer to its component and writes through it on every resumption.
struct Looper : Component {
    uint64_t steps = 0;
    static Routine Loop(Looper* self) {
        for (;;) {
            ++self->steps;
            co_await NextFrame();
        }
    }
    void Start() override { StartCoroutine(Loop(this)); }
};
}  // namespace

// Per-frame cost of dispatching Update to 10,000 components (reported per component).
static void BM_UpdateDispatch10k(benchmark::State& state) {
    Engine eng;
    Time::SetFixedDeltaTime(0.f);  // no physics steps: measure Update alone
    for (int i = 0; i < 10000; ++i) CreateGameObject("s")->AddComponent<Spinner>();
    eng.RunFrames(2);
    // Calls the dispatch alone rather than a whole Frame, which would add the engine's other work.
    for (auto _ : state) eng.GetScene().DispatchUpdate();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UpdateDispatch10k);

static void BM_RefDereference(benchmark::State& state) {
    Engine eng;
    auto* s = CreateGameObject("s")->AddComponent<Spinner>();
    Ref<Spinner> r(s);
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.Get());
        // Makes the compiler assume memory changed, so Get is not computed once and reused across
        // iterations.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RefDereference);

// One sequence resumption: 1,000 sequences, one frame resumes each once.
static void BM_SequenceResume(benchmark::State& state) {
    Engine eng;
    Time::SetFixedDeltaTime(0.f);
    for (int i = 0; i < 1000; ++i) CreateGameObject("l")->AddComponent<Looper>();
    eng.RunFrames(2);
    for (auto _ : state) eng.Scheduler().AfterUpdate(), eng.Frame(0.0);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SequenceResume);

// A steady scene (updates and sequences): heap allocations per frame.
static void BM_SteadyFrameAllocations(benchmark::State& state) {
    Engine eng;
    for (int i = 0; i < 1000; ++i) CreateGameObject("s")->AddComponent<Spinner>();
    for (int i = 0; i < 100; ++i) CreateGameObject("l")->AddComponent<Looper>();
    eng.RunFrames(10);
    // Read after the warm-up, so allocations from setup and the first ten frames are not counted.
    const uint64_t before = alloc_counter::All();
    int64_t frames = 0;
    for (auto _ : state) {
        eng.Frame(1.0 / 60.0);
        ++frames;
    }
    // An average that may be fractional: 50 allocations over 100 frames give 0.5. The divisor
    // falls back to 1 when no frame ran.
    state.counters["allocs_per_frame"] =
        static_cast<double>(alloc_counter::All() - before) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_SteadyFrameAllocations);

BENCHMARK_MAIN();
