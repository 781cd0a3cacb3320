/*
 * Measures one physics step and one raycast in a synthetic level. Each benchmark builds its own
 * Level, whose constructor fills the world and steps it until it has settled, so set-up stays out
 * of the timing. The Counter components on bodies and trigger zones all add to one global total,
 * which the step benchmark clears after construction and divides by its steps.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

int g_events = 0;

struct Counter : Component {
    int& events = g_events;
    void OnTriggerEnter(Collider*) override { ++events; }
    void OnTriggerStay(Collider*) override { ++events; }
    void OnTriggerExit(Collider*) override { ++events; }
    void OnCollisionEnter(const Collision&) override { ++events; }
    void OnCollisionStay(const Collision&) override { ++events; }
    void OnCollisionExit(const Collision&) override { ++events; }
};

// A level-sized world: 200 static boxes (floors, walls, platforms), 30 bodies, 20 triggers.
struct Level {
    Engine engine{Engine::Options{0.02}};
    PhysicsWorld* world = nullptr;

    Level() {
        world = PhysicsWorld::Current();
        for (int i = 0; i < 200; ++i) {
            GameObject* g = CreateGameObject("Block" + std::to_string(i));
            // Twenty columns by ten rows: block 45 has column 5 and row 2 and sits at (15, 8).
            const int col = i % 20, row = i / 20;
            g->transform()->SetPosition({col * 3.f, row * 4.f, 0.f});
            g->AddComponent<BoxCollider>()->size = {2.5f, 0.5f, 1.f};
            g->layer = 8;
        }
        for (int i = 0; i < 30; ++i) {
            GameObject* g = CreateGameObject("Body" + std::to_string(i));
            // Rows are 8 apart, twice the blocks' spacing, so each body starts 0.75 above a
            // block's centre: body 17 starts at (42.3, 8.75), over the block at (42, 8).
            const int col = i % 10, row = i / 10;
            g->transform()->SetPosition({col * 6.f + 0.3f, row * 8.f + 0.75f, 0.f});
            if (i % 2)
                g->AddComponent<SphereCollider>()->radius = 0.4f;
            else
                g->AddComponent<BoxCollider>()->size = {0.8f, 0.8f, 0.8f};
            auto* rb = g->AddComponent<Rigidbody>();
            rb->constraints = RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotation;
            // Bodies 0, 5, 10 and so on are kinematic, six of the thirty.
            rb->isKinematic = i % 5 == 0;
            g->AddComponent<Counter>();
        }
        for (int i = 0; i < 20; ++i) {
            GameObject* g = CreateGameObject("Zone" + std::to_string(i));
            // Zones cycle through three heights, 1, 9 and 17, at the levels where the bodies
            // start.
            g->transform()->SetPosition({i * 3.f, 1.f + (i % 3) * 8.f, 0.f});
            auto* c = g->AddComponent<BoxCollider>();
            c->size = {2.f, 1.5f, 1.f};
            c->isTrigger = true;
            g->AddComponent<Counter>();
        }
        // Two simulated seconds let the dynamic bodies come to rest, so the timed steps don't
        // include the first fall.
        for (int i = 0; i < 100; ++i) world->Step(0.02f);  // settle
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Level level;
    // Settling has already raised callbacks; without this reset they would be spread over the
    // measured steps.
    g_events = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        level.world->Step(0.02f);
        ++steps;
    }
    state.counters["colliders"] = static_cast<double>(level.world->ColliderCount());
    state.counters["callbacksPerStep"] =
        static_cast<double>(g_events) / static_cast<double>(std::max<int64_t>(steps, 1));
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
    Level level;
    RaycastHit hit;
    int i = 0, hits = 0;
    for (auto _ : state) {
        // The start moves along x from 0 to 56, then wraps, to cover the grid's width. From y = 35
        // the ray drifts 0.1 sideways per unit down, about one column over the full height.
        const float x = static_cast<float>(i++ % 57);
        hits += Physics::Raycast({x, 35.f, 0.f}, {0.1f, -1.f, 0.f}, hit, 50.f) ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(std::max(i, 1));
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
