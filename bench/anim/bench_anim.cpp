/*
 * Times the Animator stepping a small figure through a still pose, a looping one, and fades
 * between them. Building Figures starts an engine, parses the controller once and hands it to
 * twelve animators, all outside the timed loop. Each benchmark then calls Step, which drives the
 * animators directly, so no engine frame is part of the result.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

// A figure of six parts: a held pose, a swinging loop, and a one-shot that ends on a held pose.
const char* kFigure = R"({
  "states": [
    {"name": "Hold", "length": 0.5, "curves": [
      {"path": "Body", "property": "rotation", "keys": [{"t": 0, "v": [5, 0, 0]}, {"t": 0.5, "v": [5, 0, 0]}]},
      {"path": "Head", "property": "rotation", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 0.5, "v": [0, 0, 0]}]},
      {"path": "ArmL", "property": "rotation", "keys": [{"t": 0, "v": [-20, 0, 0]}, {"t": 0.5, "v": [-20, 0, 0]}]},
      {"path": "ArmR", "property": "rotation", "keys": [{"t": 0, "v": [20, 0, 0]}, {"t": 0.5, "v": [20, 0, 0]}]},
      {"path": "LegL", "property": "rotation", "keys": [{"t": 0, "v": [10, 0, 0]}, {"t": 0.5, "v": [10, 0, 0]}]},
      {"path": "", "property": "position", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 0.5, "v": [0, 0, 0]}]}]},
    {"name": "Swing", "length": 0.6, "loop": true, "curves": [
      {"path": "Body", "property": "rotation", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 0.3, "v": [8, 0, 0]}, {"t": 0.6, "v": [0, 0, 0]}]},
      {"path": "ArmL", "property": "rotation", "keys": [{"t": 0, "v": [-30, 0, 0]}, {"t": 0.3, "v": [30, 0, 0]}, {"t": 0.6, "v": [-30, 0, 0]}]},
      {"path": "ArmR", "property": "rotation", "keys": [{"t": 0, "v": [30, 0, 0]}, {"t": 0.3, "v": [-30, 0, 0]}, {"t": 0.6, "v": [30, 0, 0]}]},
      {"path": "LegL", "property": "rotation", "keys": [{"t": 0, "v": [20, 0, 0]}, {"t": 0.3, "v": [-20, 0, 0]}, {"t": 0.6, "v": [20, 0, 0]}]},
      {"path": "", "property": "position", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 0.3, "v": [0, 0.1, 0]}, {"t": 0.6, "v": [0, 0, 0]}]}]}
  ]
})";

// The engine member is built before the constructor body creates objects. The vector holds plain
// pointers and frees nothing.
struct Figures {
    Engine engine;
    std::vector<Animator*> animators;

    explicit Figures(const char* state) {
        std::string error;
        auto ctl = AnimatorController::FromJson(kFigure, error);
        for (int i = 0; i < 12; ++i) {
            GameObject* g = CreateGameObject("Figure" + std::to_string(i));
            // These names match curve paths in kFigure, except LegR, which has no curve in either
            // state.
            for (const char* part : {"Body", "Head", "ArmL", "ArmR", "LegL", "LegR"})
                CreateGameObject(part, g->transform());
            Animator* a = g->AddComponent<Animator>();
            a->runtimeAnimatorController = ctl;
            a->SetEnabled(false);  // stepped by the benchmark
            a->Play(state, 0, 0.f);
            animators.push_back(a);
        }
    }
    void Step() {
        // The fixed step makes the work independent of machine speed: one 0.6 s Swing loop takes
        // 36 steps.
        for (Animator* a : animators) a->Update(1.f / 60.f);
    }
};

// Twelve figures stepped once (one frame).
void BM_AnimatorHeldPose(benchmark::State& state) {
    Figures f("Hold");
    for (auto _ : state) f.Step();
}
BENCHMARK(BM_AnimatorHeldPose);

void BM_AnimatorSwingingPose(benchmark::State& state) {
    Figures f("Swing");
    for (auto _ : state) f.Step();
}
BENCHMARK(BM_AnimatorSwingingPose);

// A cross-fade between the two every 30 frames.
void BM_AnimatorCrossFades(benchmark::State& state) {
    Figures f("Hold");
    int frame = 0;
    for (auto _ : state) {
        // The increment comes first, so frames 1 to 29 play plain Hold. Frame 30 fades to Swing
        // (30 % 60 is not zero), 60 back to Hold, 90 to Swing again. A 0.25 s fade spans 15 steps,
        // about half of each 30.
        if (++frame % 30 == 0)
            for (Animator* a : f.animators) a->CrossFadeInFixedTime(frame % 60 ? "Swing" : "Hold", 0.25f, 0);
        f.Step();
    }
}
BENCHMARK(BM_AnimatorCrossFades);

}  // namespace

BENCHMARK_MAIN();
