/*
 * Tests coroutines, frame and fixed-step timing, multicast events and object handles by driving a
 * real Engine with explicit frame counts or simulated seconds. The coroutine tests start routines
 * on a component that the fixture creates, then advance time and compare the recorded steps with
 * the expected order. A routine's first step runs inside StartCoroutine, so counts already include
 * it before any frame has run. Time scale and fixed step are set through the static Time
 * interface, so the order of those calls within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

class Host : public Component {
public:
    std::vector<std::string> log;
    int fixedSeen = 0;
    void FixedUpdate() override { ++fixedSeen; }
};

// Lives as a local in a coroutine frame, so the flag turns true only when that frame is torn down.
struct DtorProbe {
    bool* flag;
    ~DtorProbe() { *flag = true; }
};

// The pointers are copied into the coroutine frame but what they point to is not, so the caller's
// vector must outlive the routine.
Routine Steps(Host* h, std::vector<std::string>* out, double wait) {
    out->push_back("first");
    co_await WaitForSeconds(wait);
    out->push_back("second");
    co_await NextFrame();
    out->push_back("third");
    (void)h;
}

// Never returns by itself, which means the probe can report only a frame destroyed from outside.
Routine Forever(bool* destroyed, int* steps) {
    DtorProbe p{destroyed};
    for (;;) {
        ++*steps;
        co_await NextFrame();
    }
}

class SeqFixture : public ::testing::Test {
public:
    // Must stay declared before host: members initialize in declaration order, and host's
    // initializer creates a game object.
    Engine engine;
    Host* host = CreateGameObject("host")->AddComponent<Host>();
};

}  // namespace

TEST_F(SeqFixture, FirstStepRunsInsideStartAndWaitsHonourTimeScale) {
    std::vector<std::string> out;
    Coroutine c = host->StartCoroutine(Steps(host, &out, 0.5));
    ASSERT_EQ(out, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(c.IsRunning());
    Time::SetTimeScale(0.f);
    // Six times the wait passes in unscaled time, yet none of it may count.
    engine.RunSeconds(3.0);
    EXPECT_EQ(out.size(), 1u);  // scaled wait stands still at scale 0
    Time::SetTimeScale(1.f);
    const double t0 = Time::CurrentTimeAsDouble();
    ASSERT_TRUE(engine.RunUntil([&] { return out.size() == 2; }, 100));
    EXPECT_GE(Time::CurrentTimeAsDouble() - t0, 0.5 - 1e-6);
    // The wait ends on the first frame at or past its deadline, so it may overshoot by at most one
    // 1/60 s frame.
    EXPECT_LT(Time::CurrentTimeAsDouble() - t0, 0.5 + 1.0 / 60 + 1e-6);
    // This frame ends the NextFrame wait, and the routine then runs off its end, which is why the
    // handle stops reporting it as running.
    engine.RunFrames(1);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_FALSE(c.IsRunning());
}

TEST_F(SeqFixture, RealtimeWaitRunsAtScaleZero) {
    std::vector<std::string> out;
    auto r = [](std::vector<std::string>* o) -> Routine {
        co_await WaitForSecondsRealtime(0.2);
        o->push_back("done");
    };
    Time::SetTimeScale(0.f);
    host->StartCoroutine(r(&out));
    // The extra 0.05 s is three frames of margin beyond the 0.2 s wait.
    engine.RunSeconds(0.25);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(SeqFixture, StoppingNeverRunsAnotherStepAndDestroysTheFrame) {
    struct Case {
        const char* name;
        std::function<void(SeqFixture&, Coroutine&)> stop;
    };
    const std::vector<Case> cases = {
        {"StopCoroutine", [](SeqFixture& f, Coroutine& c) { f.host->StopCoroutine(c); }},
        {"StopAllCoroutines", [](SeqFixture& f, Coroutine&) { f.host->StopAllCoroutines(); }},
        {"deactivate owner", [](SeqFixture& f, Coroutine&) { f.host->gameObject()->SetActive(false); }},
        {"destroy owner", [](SeqFixture& f, Coroutine&) { DestroyImmediate(f.host->gameObject()); }},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        // A case that destroys the owner leaves host null, so the next one needs a new object.
        if (!host) host = CreateGameObject("host")->AddComponent<Host>();
        // Undoes the deactivating case, since a routine cannot start on an inactive object.
        host->gameObject()->SetActive(true);
        bool destroyed = false;
        int steps = 0;
        Coroutine c = host->StartCoroutine(Forever(&destroyed, &steps));
        // Taken before the stop so that it can tell afterwards whether the component still exists;
        // the raw pointer cannot.
        Ref<Host> hostRef(host);
        engine.RunFrames(2);
        // One step inside StartCoroutine plus one for each of the two frames.
        EXPECT_EQ(steps, 3);
        cs.stop(*this, c);
        // Checked before another frame runs, so the frame must be destroyed by the stopping call
        // itself.
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(c.IsRunning());
        engine.RunFrames(3);
        EXPECT_EQ(steps, 3);
        if (!hostRef) host = nullptr;
    }
}

TEST_F(SeqFixture, CannotStartOnInactiveObject) {
    host->gameObject()->SetActive(false);
    std::vector<std::string> out;
    LogCapture cap;
    Coroutine c = host->StartCoroutine(Steps(host, &out, 0));
    EXPECT_FALSE(c);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(cap.Count(LogType::Error), 1u);
}

TEST_F(SeqFixture, StopFromInsideOwnStepEndsAtSuspension) {
    int after = 0;
    auto r = [](Host* h, int* a) -> Routine {
        h->StopAllCoroutines();
        ++*a;  // the current step still finishes
        co_await NextFrame();
        ++*a;
    };
    host->StartCoroutine(r(host, &after));
    engine.RunFrames(3);
    EXPECT_EQ(after, 1);
}

TEST_F(SeqFixture, NestedSequenceAndWaitingOnAHandle) {
    std::vector<std::string> out;
    auto child = [](std::vector<std::string>* o) -> Routine {
        o->push_back("child.start");
        co_await WaitForSeconds(0.1);
        o->push_back("child.end");
    };
    auto parent = [child](std::vector<std::string>* o) -> Routine {
        o->push_back("parent.start");
        // Awaiting a routine directly runs it up to its first suspension at once, so child.start
        // is recorded before any engine frame.
        co_await child(o);
        o->push_back("parent.after");
    };
    host->StartCoroutine(parent(&out));
    EXPECT_EQ(out, (std::vector<std::string>{"parent.start", "child.start"}));
    engine.RunSeconds(0.2);
    EXPECT_EQ(out, (std::vector<std::string>{"parent.start", "child.start", "child.end", "parent.after"}));

    // Waiting on a handle; the waiter resumes in the frame the other one ends.
    std::vector<std::string> out2;
    Coroutine longOne = host->StartCoroutine(child(&out2));
    auto waiter = [](Coroutine c, std::vector<std::string>* o) -> Routine {
        co_await c;
        o->push_back("waiter");
    };
    host->StartCoroutine(waiter(longOne, &out2));
    engine.RunSeconds(0.2);
    EXPECT_EQ(out2, (std::vector<std::string>{"child.start", "child.end", "waiter"}));
}

TEST_F(SeqFixture, WaitUntilAndFixedUpdate) {
    bool flag = false;
    int resumed = 0;
    auto r = [](bool* f, int* n) -> Routine {
        co_await WaitUntil([f] { return *f; });
        ++*n;
        co_await WaitForFixedUpdate();
        ++*n;
    };
    host->StartCoroutine(r(&flag, &resumed));
    engine.RunFrames(3);
    EXPECT_EQ(resumed, 0);
    flag = true;
    engine.RunFrames(1);
    EXPECT_EQ(resumed, 1);
    // Three frames cover 0.05 s, enough for at least two fixed steps of 0.02 s.
    engine.RunFrames(3);
    EXPECT_EQ(resumed, 2);
}

TEST_F(SeqFixture, PhysicsStepsFollowTimeScaleAndStep) {
    // 60 frames of 1/60 s at step 0.02 is 50 steps.
    engine.RunSeconds(1.0);
    EXPECT_NEAR(host->fixedSeen, 50, 1);
    host->fixedSeen = 0;
    Time::SetTimeScale(0.f);
    engine.RunSeconds(1.0);
    EXPECT_EQ(host->fixedSeen, 0);
    Time::SetTimeScale(1.f);
    // A zero step must give no fixed updates; a catch-up loop subtracting zero from its remaining
    // time would never end.
    Time::SetFixedDeltaTime(0.f);
    engine.RunSeconds(1.0);
    EXPECT_EQ(host->fixedSeen, 0);
    // Slow motion: scale 0.2 with the step scaled too keeps 50 steps per real second.
    Time::SetTimeScale(0.2f);
    // One real second is 0.2 scaled seconds, and 0.2 / 0.004 gives 50 steps.
    Time::SetFixedDeltaTime(0.02f * 0.2f);
    engine.RunSeconds(1.0);
    EXPECT_NEAR(host->fixedSeen, 50, 1);
    EXPECT_NEAR(Time::FixedUnscaledDeltaTime(), 0.02f, 1e-6f);
    // A step change between frames takes effect on the next frame.
    host->fixedSeen = 0;
    Time::SetTimeScale(1.f);
    Time::SetFixedDeltaTime(0.01f);
    engine.RunSeconds(1.0);
    EXPECT_NEAR(host->fixedSeen, 100, 1);
    // A long stall is capped.
    host->fixedSeen = 0;
    // Uncapped, 10 s at a step of 0.01 would be 1000 updates; the bound allows at most 0.34 s of
    // catch-up.
    engine.Frame(10.0);
    EXPECT_LE(host->fixedSeen, 34);
}

// ------------------------------------------------------------------ events

namespace {
struct Listener : Component {
    int hits = 0;
    void OnHit(int v) { hits += v; }
};
struct Plain {
    int hits = 0;
    void OnHit(int v) { hits += v; }
};
}  // namespace

TEST(EventTest, RemoveThenAddBindsOnce) {
    Engine engine;
    Event<int> ev;
    Plain p;
    for (int i = 0; i < 3; ++i) {
        // On the first pass nothing is bound yet, so removing an absent handler must be harmless.
        ev.Remove(&p, &Plain::OnHit);
        ev.Add(&p, &Plain::OnHit);
    }
    EXPECT_EQ(ev.Count(), 1u);
    ev.Invoke(2);
    EXPECT_EQ(p.hits, 2);
    ev.Remove(&p, &Plain::OnHit);
    ev.Invoke(2);
    EXPECT_EQ(p.hits, 2);
}

TEST(EventTest, SelfRemovalDuringDispatchKeepsTheRest) {
    Event<> ev;
    std::vector<int> order;
    // Declared ahead of Add because the handler captures it by reference and reads it only at
    // dispatch, after the assignment.
    EventToken t1 = 0;
    t1 = ev.Add([&] {
        order.push_back(1);
        ev.Remove(t1);
    });
    ev.Add([&] { order.push_back(2); });
    ev.Add([&] {
        order.push_back(3);
        // Runs on every dispatch: the second Invoke calls one such handler and adds another for a
        // third.
        ev.Add([&] { order.push_back(4); });  // joins the next dispatch
    });
    ev.Invoke();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    order.clear();
    ev.Invoke();
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4}));
    ev.Clear();
    EXPECT_TRUE(ev.Empty());
}

TEST(EventTest, HandlerOfDestroyedObjectIsSkipped) {
    Engine engine;
    Event<int> ev;
    auto* l = CreateGameObject("l")->AddComponent<Listener>();
    ev.Add(l, &Listener::OnHit);
    int lambdaHits = 0;
    // A lambda has no object of its own to track, so l is passed as the owner whose destruction
    // silences it.
    ev.Add(l, [&](int) { ++lambdaHits; });
    ev.Invoke(1);
    EXPECT_EQ(l->hits, 1);
    DestroyImmediate(l->gameObject());
    ev.Invoke(1);  // would touch freed memory if not skipped
    EXPECT_EQ(lambdaHits, 1);
}

// Entries of removed handlers are reused: nothing of the old handler (its function, its
// member call, its owner) reaches the new one.
TEST(EventTest, AReusedEntryKeepsNothingOfTheRemovedHandler) {
    Engine engine;
    Event<int> ev;
    auto* l = CreateGameObject("l")->AddComponent<Listener>();
    Plain p;
    int lambdaHits = 0;
    ev.Add(l, &Listener::OnHit);  // owned by l, a member call
    ev.Remove(l, &Listener::OnHit);
    const EventToken lambda = ev.Add([&](int v) { lambdaHits += v; });  // takes that entry
    DestroyImmediate(l->gameObject());
    ev.Invoke(3);
    EXPECT_EQ(lambdaHits, 3);  // not skipped for the old owner, not calling the old member
    ev.Remove(lambda);
    // The opposite change, from a stored function to a member call; lambdaHits staying at 3 shows
    // the old function is gone.
    ev.Add(&p, &Plain::OnHit);
    ev.Invoke(4);
    EXPECT_EQ(p.hits, 4);
    EXPECT_EQ(lambdaHits, 3);
    EXPECT_EQ(ev.Count(), 1u);
}

TEST(HandleTest, RefEmptiesAfterEndOfFrame) {
    Engine engine;
    GameObject* g = CreateGameObject("g");
    auto* h = g->AddComponent<Host>();
    Ref<Host> rh(h);
    // A handle converted to the base type must empty together with the one it came from.
    Ref<Component> rc(rh);
    Ref<GameObject> rg(g);
    Destroy(h);
    EXPECT_TRUE(rh);  // still there until the frame ends
    engine.RunFrames(1);
    EXPECT_FALSE(rh);
    EXPECT_FALSE(rc);
    EXPECT_TRUE(rg);
    EXPECT_EQ(g->GetComponent<Host>(), nullptr);
    Ref<GameObject> copy = rg;
    Destroy(g);
    engine.RunFrames(1);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(copy == nullptr);
}

TEST_F(SeqFixture, ANamedOwningConditionSurvivesTheWait) {
    auto flag = std::make_shared<bool>(false);
    int steps = 0;
    auto r = [](std::shared_ptr<bool> f, int* n) -> Routine {
        auto set = [f] { return *f; };  // owns state: named, not a temporary
        co_await WaitUntil(set);
        ++*n;
        // Capturing by reference is fine here because set lives in the coroutine frame for the
        // whole wait.
        co_await WaitWhile([&set] { return !set(); });
        ++*n;
    };
    host->StartCoroutine(r(flag, &steps));
    engine.RunFrames(2);
    *flag = true;
    engine.RunFrames(3);
    EXPECT_EQ(steps, 2);
    // The copies held by the parameter and by set are released with the finished frame, leaving
    // only the test's own.
    EXPECT_EQ(flag.use_count(), 1);
}

TEST_F(SeqFixture, ShutdownFromAConditionEndsThePass) {
    int checks = 0;
    auto r = [](CoroutineScheduler* s, int* n) -> Routine {
        auto stop = [s, n] {
            if (++*n == 2) s->Shutdown();  // the first check is at the wait itself
            return false;
        };
        co_await WaitUntil(stop);
    };
    // Gives the scheduler a second waiting routine, so the shutdown happens with another entry
    // still in the list.
    auto idle = []() -> Routine { co_await WaitUntil([] { return false; }); };
    host->StartCoroutine(r(&engine.Scheduler(), &checks));
    host->StartCoroutine(idle());
    ASSERT_EQ(engine.Scheduler().ActiveCount(), 2u);
    engine.RunFrames(2);
    // The first check came at the wait and the second in frame one, where it shut the scheduler
    // down; frame two must not poll again.
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(engine.Scheduler().ActiveCount(), 0u);
}
