#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

using namespace engine;

namespace {

// Meshes of the game's kinds (blocks with edges, spheres, capsules, cylinders) filling a
// portrait view, drawn by the software renderer at 540x960.
enum class Mode { Frame, QueueOnly, ClearOnly };

void Run(benchmark::State& state, bool cubesOnly, Mode mode) {
    Engine eng;
    RenderSystem& rs = eng.GetModule<RenderSystem>();
    if (!rs.InitHeadless(540, 960)) {
        state.SkipWithError("no renderer");
        return;
    }
    GameObject* cam = eng.GetScene().CreateGameObject("Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetPosition({0, 0, -16});
    cam->AddComponent<Camera>();
    auto block = std::make_shared<Material>();
    block->color = Color(0.17f, 0.19f, 0.26f);
    block->edgeWidth = 2;
    auto bright = std::make_shared<Material>();
    bright->color = Color(0.25f, 0.8f, 1.0f);
    const PrimitiveType kinds[] = {PrimitiveType::Cube, PrimitiveType::Cube, PrimitiveType::Sphere,
                                   PrimitiveType::Capsule, PrimitiveType::Cylinder};
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        const PrimitiveType k = cubesOnly ? PrimitiveType::Cube : kinds[i % 5];
        GameObject* g = CreatePrimitive(k);
        g->transform()->SetPosition({-4.5f + (i % 15) * 0.64f, -8.5f + (i / 15) * 0.9f, (i % 3) * 0.3f});
        g->transform()->SetLocalScale(Vector3::One() * 0.55f);
        g->transform()->SetEulerAngles({0, 0, static_cast<float>(i * 7 % 90)});
        g->GetComponent<MeshRenderer>()->SetSharedMaterial(k == PrimitiveType::Cube ? block : bright);
    }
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
            camera->cullingMask = 0;
            eng.RunFrames(1);
            camera->cullingMask = -1;
        }
    }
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
