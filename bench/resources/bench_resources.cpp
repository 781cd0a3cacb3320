// Parsing and instantiating a level-sized template: 300 objects, 900 components.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

using namespace engine;

namespace benchres {
// The three types give the template a mix of field kinds to read: numbers, a flag, vectors, a
// colour, a string, references and a list.
struct Body : Component {
    float mass = 1.f;
    Vector3 velocity;
    bool kinematic = false;
};
struct Look : Component {
    Color tint;
    std::string spriteName;
    int order = 0;
};
struct Link : Component {
    Ref<GameObject> target;
    Ref<Body> body;
    std::vector<float> weights;
};
}  // namespace benchres

// The field names registered here and below are the keys LevelJson() writes under "fields", so
// both must change together.
REGISTER_COMPONENT(benchres::Body) {
    t.Base<engine::Component>();
    t.Field("mass", &benchres::Body::mass);
    t.Field("velocity", &benchres::Body::velocity);
    t.Field("kinematic", &benchres::Body::kinematic);
}
REGISTER_COMPONENT(benchres::Look) {
    t.Base<engine::Component>();
    t.Field("tint", &benchres::Look::tint);
    t.Field("spriteName", &benchres::Look::spriteName);
    t.Field("order", &benchres::Look::order);
}
REGISTER_COMPONENT(benchres::Link) {
    t.Base<engine::Component>();
    t.Field("target", &benchres::Link::target);
    t.Field("body", &benchres::Link::body);
    t.Field("weights", &benchres::Link::weights);
}

namespace {

// 1 root, 19 groups of 15 objects and 14 loose objects: 300 objects, 3 components each.
std::string LevelJson() {
    std::string s = R"({"objects": [)";
    int index = 0;
    // Appends one object to the text and returns its index, which callers pass on as the parent of
    // later objects. A parent thus stands before its children in the list.
    auto object = [&](const std::string& name, int parent) {
        // The index doubles as the comma test: only object 0 has nothing before it.
        if (index) s += ",";
        s += R"({"name": ")" + name + "\"";
        // The root passes -1 and gets no "parent" key.
        if (parent >= 0) s += R"(, "parent": )" + std::to_string(parent);
        s += R"(, "transform": {"position": [1.5, 2, 0], "rotation": [0, 0, 30]}, "components": [)";
        s += R"({"type": "Body", "fields": {"mass": 2.5, "velocity": [1, 0, 0], "kinematic": true}},)";
        s += R"({"type": "Look", "fields": {"tint": [1, 0.5, 0.25, 1], "spriteName": "enemy", "order": 3}},)";
        s += R"({"type": "Link", "fields": {"target": ".", "body": ".", "weights": [0.1, 0.2, 0.3]}}]})";
        return index++;
    };
    object("Level", -1);
    for (int g = 0; g < 19; ++g) {
        int group = object("Group" + std::to_string(g), 0);
        // Item names repeat from group to group; parents are given by index, so this causes no
        // mix-up. The groups and the root make 1 + 19 * 15 = 286 objects, and the loop below fills
        // up to 300.
        for (int k = 0; k < 14; ++k) object("Item" + std::to_string(k), group);
    }
    while (index < 300) object("Loose" + std::to_string(index), 0);
    return s + "]}";
}

struct Fixture {
    std::string dir;
    Fixture() {
        // mkdtemp() writes the final name over the X's, so it needs a buffer it may change.
        std::string tmpl = (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is loaded.
        std::ofstream(dir + "/Level.json") << LevelJson();
        Resources::SetRoot(dir);
    }
    ~Fixture() {
        Resources::ClearCache();
        std::error_code ec;
        // The overload with an error code doesn't throw on a file system error, which matters in a
        // destructor.
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_ParseLevelTemplate(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        // Without this, iterations after the first could get the cached template and no parsing
        // would be timed.
        Resources::ClearCache();
        auto t = Resources::Load<Template>("Level");
        if (!t || t->ComponentCount() != 900) state.SkipWithError("bad template");
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_ParseLevelTemplate)->Unit(benchmark::kMillisecond);

void BM_InstantiateLevelTemplate(benchmark::State& state) {
    // Locals go in reverse order: the template reference first, then the engine, and last the
    // fixture, which clears the cache and deletes the directory.
    Fixture f;
    Engine engine;
    auto t = Resources::Load<Template>("Level");
    if (!t || t->ObjectCount() != 300) {
        state.SkipWithError("bad template");
        return;
    }
    for (auto _ : state) {
        GameObject* g = Instantiate(t);
        benchmark::DoNotOptimize(g);
        // Removal is not timed, but it has to happen each round: otherwise the scene would grow by
        // 300 objects per iteration.
        state.PauseTiming();
        DestroyImmediate(g);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiateLevelTemplate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
