/*
 * Times headless drawing of the shared mesh scene in three ways: whole frames, filling the render
 * queue alone, and frames in which the camera sees nothing. The small benchmark functions pick a
 * scene and a mode and hand both to Run, which builds the scene, warms it up and times the chosen
 * work. Comparing the modes shows how much of a frame goes to geometry and how much to the rest.
 */
#include <benchmark/benchmark.h>

#include "bench/render/MeshScene.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

using namespace engine;

namespace {

enum class Mode { Frame, QueueOnly, ClearOnly };

void Run(benchmark::State& state, bool cubesOnly, Mode mode) {
    Engine eng;
    RenderSystem& rs = eng.GetModule<RenderSystem>();
    if (!rs.InitHeadless(540, 960)) {
        state.SkipWithError("no renderer");
        return;
    }
    GameObject* cam = bench::BuildMeshScene(eng, static_cast<int>(state.range(0)), cubesOnly);
    // Two frames run before timing, so first-use work is not measured.
    eng.RunFrames(2);
    Camera* camera = cam->GetComponent<Camera>();
    for (auto _ : state) {
        if (mode == Mode::Frame) {
            eng.RunFrames(1);
        } else if (mode == Mode::QueueOnly) {
            // Projection, lighting and clipping without the rasterizer.
            RenderQueue q(*camera, Rect(0, 0, 540, 960));
            eng.GetScene().VisitAll(false, [&](GameObject* g) {
                if (auto* r = g->GetComponent<Renderer>()) r->Render(q);
                return true;
            });
            benchmark::DoNotOptimize(q.TriangleCount());
        } else {
            // An empty mask excludes every layer, leaving the frame without meshes. It goes back
            // to all bits, -1, before the loop ends.
            camera->cullingMask = 0;
            eng.RunFrames(1);
            camera->cullingMask = -1;
        }
    }
    // Triangles are counted outside the timed loop through a queue of its own, so each mode
    // reports the scene's count, even the one that draws none.
    RenderQueue probe(*cam->GetComponent<Camera>(), Rect(0, 0, 540, 960));
    eng.GetScene().VisitAll(false, [&](GameObject* g) {
        if (auto* r = g->GetComponent<Renderer>()) r->Render(probe);
        return true;
    });
    state.counters["triangles"] = static_cast<double>(probe.TriangleCount());
}
void MixedMeshes(benchmark::State& state) {
    Run(state, false, Mode::Frame);
}
void Cubes(benchmark::State& state) {
    Run(state, true, Mode::Frame);
}
void MixedMeshesQueueOnly(benchmark::State& state) {
    Run(state, false, Mode::QueueOnly);
}
void EmptyFrame(benchmark::State& state) {
    Run(state, false, Mode::ClearOnly);
}
BENCHMARK(MixedMeshes)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(Cubes)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(MixedMeshesQueueOnly)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyFrame)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
