#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/render/MeshScene.h"
#include "bench/ui/UiScene.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UISystem.h"

using namespace engine;

namespace {

// The UI scene on a 540x960 software target.
struct UiScene {
    Engine engine;
    RenderSystem* rs = nullptr;
    UiScene() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        rs = &engine.GetModule<RenderSystem>();
        rs->InitHeadless(540, 960);
        bench::BuildUiScene();
        engine.RunFrames(2);
    }
};

void BM_Render200UiElements(benchmark::State& state) {
    UiScene s;
    UISystem* ui = UISystem::Current();
    for (auto _ : state) {
        ui->Rebuild();
        ui->Draw();
    }
    state.counters["elements"] = static_cast<double>(ui->Entries().size());
}
BENCHMARK(BM_Render200UiElements)->Unit(benchmark::kMillisecond);

void BM_UiHitTest(benchmark::State& state) {
    UiScene s;
    UISystem* ui = UISystem::Current();
    ui->Rebuild();
    float y = 10.f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui->Raycast(Vector2(270.f, y)));
        y = y > 950.f ? 10.f : y + 7.f;
    }
}
BENCHMARK(BM_UiHitTest)->Unit(benchmark::kMicrosecond);

// The list rebuild the event system runs once per frame before hit tests.
void BM_UiLayoutRebuild(benchmark::State& state) {
    UiScene s;
    UISystem* ui = UISystem::Current();
    for (auto _ : state) ui->Rebuild();
}
BENCHMARK(BM_UiLayoutRebuild)->Unit(benchmark::kMicrosecond);

// The whole frame the goal is about: 300 meshes of bench_render's mix under the 200 elements
// above, cleared, drawn and presented on the 540x960 software target.
void BM_Frame300MeshesAnd200UiElements(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    Engine engine;
    if (!engine.GetModule<RenderSystem>().InitHeadless(540, 960)) {
        state.SkipWithError("no renderer");
        return;
    }
    bench::BuildMeshScene(engine, 300, false);
    bench::BuildUiScene();
    engine.RunFrames(2);
    for (auto _ : state) engine.RunFrames(1);
    state.counters["elements"] = static_cast<double>(UISystem::Current()->Entries().size());
}
BENCHMARK(BM_Frame300MeshesAnd200UiElements)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
