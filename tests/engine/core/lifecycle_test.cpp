/*
 * Records component callbacks as lines of text and checks when the engine runs them: on
 * activation, within a frame, on destruction, and while callbacks themselves change the scene.
 * Probe writes its lines through a global pointer that the fixture aims at its own vector for the
 * length of one test. Take hands over the lines so far and empties the vector, so each check sees
 * just what happened since the last one. The remaining tests cover lookups, transforms,
 * application callbacks and modules created in the middle of a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Points at the running test's vector and is null between tests; callbacks that arrive while it is
// null are dropped.
std::vector<std::string>* g_trace = nullptr;

void Trace(const std::string& s) {
    if (g_trace) g_trace->push_back(s);
}

// Records every callback as "<name>.<Callback>".
std::string g_nextId = "p";

class Probe : public Component {
public:
    // Read from the global while the component is constructed. AddComponent takes no id and
    // already runs Awake before it returns, so an id set afterwards would miss the first lines.
    std::string id = g_nextId;
    void Awake() override { Trace(id + ".Awake"); }
    void OnEnable() override { Trace(id + ".OnEnable"); }
    void Start() override { Trace(id + ".Start"); }
    void Update() override { Trace(id + ".Update"); }
    void LateUpdate() override { Trace(id + ".LateUpdate"); }
    void FixedUpdate() override { Trace(id + ".FixedUpdate"); }
    void OnDisable() override { Trace(id + ".OnDisable"); }
    void OnDestroy() override { Trace(id + ".OnDestroy"); }
};

// Adds a Probe "inner" from its own Awake.
class Spawner : public Component {
public:
    void Awake() override {
        Trace("s.Awake");
        auto* p = gameObject()->AddComponent<Probe>();
        (void)p;
        Trace("s.Awake.end");
    }
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override { g_trace = &trace; }
    // Has to happen before the members are destroyed: the trace is declared after the engine and
    // so goes first, and callbacks run by the engine's own shutdown would otherwise write into a
    // vector that is gone.
    void TearDown() override { g_trace = nullptr; }
    Probe* AddProbe(GameObject* g, const std::string& id) {
        // The id is set just for this one creation and then put back to "p", the id that a probe
        // added by Spawner is expected to carry.
        g_nextId = id;
        auto* p = g->AddComponent<Probe>();
        g_nextId = "p";
        return p;
    }
    std::vector<std::string> Take() {
        auto t = trace;
        trace.clear();
        return t;
    }
    Engine engine;
    std::vector<std::string> trace;
};

using Trace_t = std::vector<std::string>;

}  // namespace

TEST_F(Fixture, LifeCycleTable) {
    struct Case {
        const char* name;
        // May be empty, as in the first row, which rests on the checks made before the action.
        std::function<void(Fixture&, GameObject*)> act;
        Trace_t expected;
    };
    // Each case starts from an active object with one probe "a" that has run one frame.
    const std::vector<Case> cases = {
        {"first frame order", nullptr, {}},
        {"deactivate", [](Fixture&, GameObject* g) { g->SetActive(false); }, {"a.OnDisable"}},
        {"deactivate twice is one disable",
         [](Fixture&, GameObject* g) {
             g->SetActive(false);
             g->SetActive(false);
         },
         {"a.OnDisable"}},
        {"reactivate",
         [](Fixture&, GameObject* g) {
             g->SetActive(false);
             g->SetActive(true);
         },
         {"a.OnDisable", "a.OnEnable"}},
        {"disable component",
         [](Fixture&, GameObject* g) { g->GetComponent<Probe>()->SetEnabled(false); },
         {"a.OnDisable"}},
        {"destroy defers", [](Fixture&, GameObject* g) { Destroy(g); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = CreateGameObject("obj");
        Probe* a = AddProbe(g, "a");
        // Awake and OnEnable run inside AddComponent when the object is active, so both are there
        // before a frame has run.
        EXPECT_EQ(Take(), (Trace_t{"a.Awake", "a.OnEnable"}));
        engine.RunFrames(1);
        auto first = Take();
        // Start runs before the first physics step and update.
        ASSERT_GE(first.size(), 3u);
        // Only the ends of the frame are pinned down, as the number of physics steps between them
        // depends on timing.
        EXPECT_EQ(first.front(), "a.Start");
        EXPECT_EQ(first.back(), "a.LateUpdate");
        if (c.act) c.act(*this, g);
        EXPECT_EQ(Take(), c.expected);
        (void)a;
        // Removes the object at once, also when the row already marked it for destruction. The
        // Take that follows discards the callbacks this causes, so the next row starts with an
        // empty trace.
        DestroyImmediate(g);
        Take();
    }
}

TEST_F(Fixture, DestroyRunsDisableThenDestroyAtEndOfFrame) {
    GameObject* g = CreateGameObject("obj");
    AddProbe(g, "a");
    GameObject* child = CreateGameObject("child", g->transform());
    AddProbe(child, "c");
    engine.RunFrames(1);
    Take();
    // References are taken while the objects are alive: they must hold until the end of the frame
    // and read as null afterwards, for the child as well as for the object destroyed.
    Ref<GameObject> rg(g), rc(child);
    Ref<Probe> rp(g->GetComponent<Probe>());
    Destroy(g);
    // This line must come first in the trace, which shows that Destroy itself ran no callback.
    Trace("after");  // code after Destroy still runs
    EXPECT_TRUE(rg);
    EXPECT_TRUE(rp);
    engine.RunFrames(1);
    auto t = Take();
    // The frame's updates still reach the object, then removal: disables before destroys.
    auto pos = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) - t.begin(); };
    EXPECT_EQ(t.front(), "after");
    EXPECT_LT(pos("a.OnDisable"), pos("a.OnDestroy"));
    // The child's disable comes before the parent's destroy: the whole subtree is switched off
    // before the destroy callbacks begin.
    EXPECT_LT(pos("c.OnDisable"), pos("a.OnDestroy"));
    EXPECT_LT(pos("a.LateUpdate"), pos("a.OnDisable"));
    EXPECT_FALSE(rg);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rp);
    EXPECT_EQ(rp.Get(), nullptr);
}

TEST_F(Fixture, InactiveObjectRunsNothingUntilActivated) {
    GameObject* parent = CreateGameObject("parent");
    parent->SetActive(false);
    GameObject* g = CreateGameObject("obj", parent->transform());
    // The object's own flag is on and only its parent is off, yet Awake waits too. It runs when
    // the parent is activated, not when the probe is added.
    AddProbe(g, "a");
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(g->ActiveInHierarchy());
    EXPECT_TRUE(g->ActiveSelf());
    engine.RunFrames(2);
    EXPECT_TRUE(Take().empty());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Trace_t{"a.Awake", "a.OnEnable"}));
    engine.RunFrames(1);
    EXPECT_EQ(Take().front(), "a.Start");
    // Destroying an object that never woke runs no OnDestroy.
    GameObject* sleeper = CreateGameObject("sleeper", parent->transform());
    // Switched off before the probe is added, so Awake has not run by the time the object is
    // destroyed.
    sleeper->SetActive(false);
    AddProbe(sleeper, "z");
    DestroyImmediate(sleeper);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Fixture, AddComponentInsideAwakeRunsItsCreationInside) {
    GameObject* g = CreateGameObject("obj");
    g->AddComponent<Spawner>();
    EXPECT_EQ(Take(), (Trace_t{"s.Awake", "p.Awake", "p.OnEnable", "s.Awake.end"}));
    EXPECT_EQ(g->GetComponents<Probe>().size(), 1u);
    engine.RunFrames(1);
    auto t = Take();
    // The probe was added while another component of the same object was still waking, and must
    // still be started and updated exactly once in the frame.
    EXPECT_EQ(std::count(t.begin(), t.end(), "p.Start"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "p.Update"), 1);
}

TEST_F(Fixture, ActivationRunsParentsBeforeChildren) {
    GameObject* root = CreateGameObject("root");
    root->SetActive(false);
    AddProbe(root, "r");
    GameObject* c1 = CreateGameObject("c1", root->transform());
    AddProbe(c1, "c1");
    GameObject* c2 = CreateGameObject("c2", c1->transform());
    AddProbe(c2, "c2");
    root->SetActive(true);
    // Each object completes both Awake and OnEnable before its child begins, so a child's Awake
    // can rely on a parent that is already enabled.
    EXPECT_EQ(Take(),
              (Trace_t{"r.Awake", "r.OnEnable", "c1.Awake", "c1.OnEnable", "c2.Awake", "c2.OnEnable"}));
}

namespace {
// Destroys a list of objects from its Update, including ones that update after it.
class Killer : public Component {
public:
    // Held as references because the victims are gone after the first frame while this component
    // keeps updating; the null check then skips them.
    std::vector<Ref<GameObject>> victims;
    int updates = 0;
    void Update() override {
        ++updates;
        for (auto& v : victims)
            if (v) Destroy(v.Get());
    }
};
class Counter : public Component {
public:
    int updates = 0;
    int* sink = nullptr;  // outlives the component
    void Update() override {
        ++updates;
        if (sink) ++*sink;
    }
};
class SelfDisabler : public Component {
public:
    int updates = 0;
    Ref<Component> other;
    void Update() override {
        ++updates;
        SetEnabled(false);
        if (other) other->SetEnabled(false);
    }
};
}  // namespace

// The expectations depend on the creation order, which is also the update order: the killer, its
// five victims, the self-disabler, then the counter that it switches off.
TEST_F(Fixture, DestroyAndDisableDuringIteration) {
    GameObject* a = CreateGameObject("a");
    auto* killer = a->AddComponent<Killer>();
    std::vector<Counter*> counters;
    // The counts are kept outside the components, as the victims no longer exist when they are
    // read.
    int victimUpdates[5] = {};
    for (int i = 0; i < 5; ++i) {
        counters.push_back(CreateGameObject("v")->AddComponent<Counter>());
        counters.back()->sink = &victimUpdates[i];
    }
    for (auto* c : counters) killer->victims.emplace_back(c->gameObject());
    GameObject* d = CreateGameObject("d");
    auto* dis = d->AddComponent<SelfDisabler>();
    auto* later = CreateGameObject("later")->AddComponent<Counter>();
    dis->other = later;
    engine.RunFrames(1);
    // Marked objects still update this frame; removal at its end.
    for (int n : victimUpdates) EXPECT_EQ(n, 1);
    EXPECT_EQ(dis->updates, 1);
    EXPECT_EQ(later->updates, 0);  // disabled before its turn
    engine.RunFrames(3);
    // One frame plus three gives four updates. The self-disabler stays at one, since it switched
    // itself off in its first.
    EXPECT_EQ(killer->updates, 4);
    EXPECT_EQ(dis->updates, 1);
    // The objects holding the killer, the self-disabler and the last counter are left; the five
    // victims are gone.
    EXPECT_EQ(engine.GetScene().ObjectCount(), 3u);
}

TEST_F(Fixture, TimedDestroyCountsScaledTime) {
    GameObject* g = CreateGameObject("g");
    Ref<GameObject> r(g);
    Destroy(g, 0.5f);
    Time::SetTimeScale(0.f);
    // With a time scale of 0, these two seconds add nothing to the 0.5 s delay. Back at scale 1,
    // 0.4 s leaves the object alive and the next 0.2 s brings the total to 0.6 s and removes it.
    engine.RunSeconds(2.0);
    EXPECT_TRUE(r);
    Time::SetTimeScale(1.f);
    engine.RunSeconds(0.4);
    EXPECT_TRUE(r);
    engine.RunSeconds(0.2);
    EXPECT_FALSE(r);
}

TEST_F(Fixture, HierarchyLookups) {
    GameObject* root = CreateGameObject("root");
    GameObject* a = CreateGameObject("a", root->transform());
    GameObject* b = CreateGameObject("b", a->transform());
    GameObject* hidden = CreateGameObject("hidden", root->transform());
    hidden->SetActive(false);
    AddProbe(b, "b");
    AddProbe(hidden, "h");
    b->tag = "Enemy";
    EXPECT_EQ(root->transform()->Find("a/b"), b->transform());
    EXPECT_EQ(root->transform()->Find("a/x"), nullptr);
    // Looking up a child by path also finds inactive objects, whereas the scene-wide
    // GameObject::Find below passes them over. The component searches skip them unless true is
    // passed.
    EXPECT_EQ(root->transform()->Find("hidden"), hidden->transform());
    EXPECT_EQ(root->GetComponentInChildren<Probe>()->id, "b");
    EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 2u);
    // The search upwards begins at the object itself, so b's own transform is the answer and not
    // its parent's.
    EXPECT_EQ(b->GetComponentInParent<Transform>(), b->transform());
    EXPECT_EQ(GameObject::FindWithTag("Enemy"), b);
    EXPECT_EQ(GameObject::Find("hidden"), nullptr);
    EXPECT_EQ(FindObjectsOfType<Probe>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Probe>(true).size(), 2u);
    EXPECT_EQ(b->transform()->HierarchyPath(), "root/a/b");
}

TEST_F(Fixture, TransformParentingKeepsOrResetsWorldPose) {
    GameObject* p = CreateGameObject("p");
    p->transform()->SetPosition({10, 0, 0});
    p->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
    p->transform()->SetLocalScale({2, 2, 2});
    GameObject* c = CreateGameObject("c");
    c->transform()->SetPosition({10, 2, 0});
    // Keeps the world pose. The child sits 2 above the parent; undoing the 90 degree turn makes
    // that (2, 0, 0), and dividing by the scale 2 gives the local position (1, 0, 0).
    c->transform()->SetParent(p->transform(), true);
    EXPECT_TRUE(c->transform()->Position() == Vector3(10, 2, 0));
    EXPECT_TRUE(c->transform()->LocalPosition() == Vector3(1, 0, 0));
    EXPECT_TRUE(c->transform()->LossyScale() == Vector3(1, 1, 1));
    // The local pose stays: world moves with the parent.
    GameObject* d = CreateGameObject("d");
    d->transform()->SetLocalPosition({1, 0, 0});
    // The same sum the other way: (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved
    // by the parent to (10, 2, 0).
    d->transform()->SetParent(p->transform(), false);
    EXPECT_TRUE(d->transform()->Position() == Vector3(10, 2, 0));
    EXPECT_TRUE(p->transform()->InverseTransformPoint(d->transform()->Position()) == Vector3(1, 0, 0));
    // The first child kept its world rotation, so its right still points right. The second takes
    // on the parent's quarter turn, so its right points up.
    EXPECT_TRUE(c->transform()->Right() == Vector3::Right());
    EXPECT_TRUE(d->transform()->Right() == Vector3::Up());
    // Sibling order.
    EXPECT_EQ(d->transform()->GetSiblingIndex(), 1);
    d->transform()->SetAsFirstSibling();
    EXPECT_EQ(p->transform()->GetChild(0), d->transform());
    // A parent cannot become its own descendant's child.
    LogCapture cap;
    // The request is refused with one logged error, and the parent stays a root.
    p->transform()->SetParent(c->transform());
    EXPECT_EQ(p->transform()->Parent(), nullptr);
    EXPECT_EQ(cap.Count(LogType::Error), 1u);
}

TEST_F(Fixture, ApplicationCallbacksReachEveryActiveComponent) {
    struct PauseProbe : Component {
        std::vector<std::string> seen;
        void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
        void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
        void OnApplicationQuit() override { seen.push_back("quit"); }
    };
    auto* pp = CreateGameObject("x")->AddComponent<PauseProbe>();
    engine.SetFocused(false);
    engine.SetPaused(true);
    engine.SetPaused(false);
    engine.Quit();
    // A second request must not reach the components again: the expected list holds a single
    // "quit".
    engine.Quit();
    EXPECT_EQ(pp->seen, (Trace_t{"blur", "pause", "resume", "quit"}));
    EXPECT_TRUE(engine.IsQuitRequested());
}

namespace {
struct LateModule : EngineModule {
    int animated = 0;
    int Order() const override { return -5; }
    void OnAnimate() override { ++animated; }
};
// Makes many modules the first time it runs, as a click handler creating the first tween would.
struct SpawningModule : EngineModule {
    bool spawned = false;
    // Runs while the engine is going through its modules for the input phase, so these additions
    // change the set of modules in the middle of that walk. The flag limits this to the first
    // frame.
    void OnInput() override {
        if (spawned) return;
        spawned = true;
        Engine* e = Engine::Current();
        e->GetModule<LateModule>();
        // Each empty struct is a type of its own, so each GetModule call makes one more module and
        // the set grows by six in a single callback.
        struct M1 : EngineModule {};
        struct M2 : EngineModule {};
        struct M3 : EngineModule {};
        struct M4 : EngineModule {};
        struct M5 : EngineModule {};
        e->GetModule<M1>();
        e->GetModule<M2>();
        e->GetModule<M3>();
        e->GetModule<M4>();
        e->GetModule<M5>();
    }
};
}  // namespace

TEST(EngineModules, AModuleMadeDuringAPhaseJoinsTheFrameSafely) {
    Engine engine;
    engine.GetModule<SpawningModule>();
    engine.RunFrames(1);
    ASSERT_NE(engine.FindModule<LateModule>(), nullptr);
    // Input comes before animation within a frame, so a module made during input is animated once
    // in that same frame and once more in the next.
    EXPECT_EQ(engine.FindModule<LateModule>()->animated, 1);  // joined the later phases of that frame
    engine.RunFrames(1);
    EXPECT_EQ(engine.FindModule<LateModule>()->animated, 2);
}
