/*
 * Drives an Animator through a small JSON controller and checks its playback time, events,
 * parameters, transitions and pose blending. The fixture builds an object with an arm child, an
 * event receiver and an Animator that is switched off, so time moves when a test calls Update
 * itself; one test enables it again and lets the engine run frames. The controller text is shared
 * by the fixture's tests, which rely on its names, lengths and ordering. Events travel from that
 * text by function name to the registered receiver, which counts them and can call back into the
 * Animator. A last test, outside the fixture, feeds malformed controllers to the parser.
 */
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

using namespace engine;

namespace {

// Counts the animation events it receives.
class EventProbe : public Component {
public:
    int raise1 = 0, raise2 = 0;
    std::vector<float> raise1Times;
    Animator* animator = nullptr;
    // Empty means Raise2 counts the event and leaves the state alone.
    std::string playOnRaise2;  // a state to switch to from inside the event
    void Raise1() {
        ++raise1;
        if (animator) raise1Times.push_back(animator->GetCurrentAnimatorStateInfo(0).normalizedTime);
    }
    void Raise2(int) {
        ++raise2;
        // This runs while Animator::Update is still delivering events, so it tests a state change
        // made in the middle of a pass.
        if (animator && !playOnRaise2.empty()) animator->Play(playOnRaise2, 0, 0.f);
    }
};

}  // namespace

// Events find their receiver by name, so the strings here must match the "function" entries in
// kController.
REGISTER_COMPONENT(EventProbe) {
    t.Base<engine::Component>();
    t.Method("Raise1", &EventProbe::Raise1);
    t.Method("Raise2", &EventProbe::Raise2);
}

namespace {

// Idle and Walk loop, while Attack, Hit Front and Start do not. Walk to Idle is the one transition
// with a fade, of 0.2; Attack leaves by exit time alone. Walk and Attack refer to named clips, the
// other states carry their own length. Tests depend on the order of parameters and clips, so new
// entries can shift what they expect.
const char* kController = R"({
  "parameters": [
    {"name": "isMoving", "type": "bool"},
    {"name": "isAttacking", "type": "trigger"},
    {"name": "attackPhase", "type": "int", "default": 2},
    {"name": "speedFactor", "type": "float", "default": 0.5}
  ],
  "clips": [
    {"name": "Attack", "length": 1.0, "events": [{"time": 0.5, "function": "Raise1"}, {"time": 0.8, "function": "Raise2", "arg": 3}]},
    {"name": "Walk", "length": 1.0, "loop": true, "events": [{"time": 0.5, "function": "Raise1"}]}
  ],
  "layers": [{
    "name": "Base Layer",
    "default": "Idle",
    "states": [
      {"name": "Idle", "length": 2.0, "loop": true,
       "curves": [{"path": "Arm", "property": "rotation", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 2, "v": [0, 0, 0]}]}]},
      {"name": "Walk", "clip": "Walk"},
      {"name": "Attack", "clip": "Attack"},
      {"name": "Hit Front", "length": 0.5,
       "curves": [{"path": "Arm", "property": "rotation", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 0.5, "v": [0, 0, 90]}]}]},
      {"name": "Start", "length": 1.0, "events": [{"time": 0, "function": "Raise1"}]}
    ],
    "transitions": [
      {"from": "Any", "to": "Attack", "conditions": [{"param": "isAttacking"}]},
      {"from": "Idle", "to": "Walk", "conditions": [{"param": "isMoving", "mode": "if"}]},
      {"from": "Walk", "to": "Idle", "conditions": [{"param": "isMoving", "mode": "ifNot"}], "duration": 0.2},
      {"from": "Attack", "to": "Idle", "exitTime": 1.0}
    ]
  }]
})";

class AnimatorTest : public ::testing::Test {
protected:
    // Declared first so that it is built before the objects below and destroyed after them; the
    // initialisers that follow create objects and need a live engine.
    Engine engine;
    GameObject* go = CreateGameObject("Enemy");
    // Named to match the "Arm" path of the rotation curves and parented to the Animator's object,
    // so the curves have a transform to turn.
    Transform* arm = CreateGameObject("Arm", go->transform())->transform();
    EventProbe* probe = go->AddComponent<EventProbe>();
    Animator* anim = go->AddComponent<Animator>();

    void SetUp() override {
        std::string error;
        anim->runtimeAnimatorController = AnimatorController::FromJson(kController, error);
        // A fatal failure in SetUp also skips the test body, so no test runs without a controller.
        ASSERT_TRUE(anim->runtimeAnimatorController) << error;
        anim->SetEnabled(false);  // stepped by hand
        probe->animator = anim;
    }
    bool In(const char* state) const { return anim->GetCurrentAnimatorStateInfo(0).IsName(state); }
};

// The running time goes 0.3, 0.6, 0.9, 1.6, 4.6, 4.6, and the event lies at 0.5, 1.5, 2.5, 3.5 and
// 4.5. The 3 s step crosses three of these at once, taking the count from 2 to 5, and the zero
// step adds nothing.
TEST_F(AnimatorTest, EventFiresOncePerPassEvenWhenAFrameJumpsOverIt) {
    anim->SetBool("isMoving", true);  // stays in Walk
    anim->Play("Walk", 0, 0.f);
    struct Step {
        float dt;
        int total;
    };
    // Looping clip of 1 s, event at 0.5 s.
    for (const Step& s :
         {Step{0.3f, 0}, Step{0.3f, 1}, Step{0.3f, 1}, Step{0.7f, 2}, Step{3.0f, 5}, Step{0.f, 5}}) {
        anim->Update(s.dt);
        EXPECT_EQ(probe->raise1, s.total) << "after a step of " << s.dt;
    }

    // Non-looping: once, at its time, and never after the end.
    probe->raise1 = 0;
    anim->Play("Attack", 0, 0.f);
    anim->Update(0.9f);  // over both events
    EXPECT_EQ(probe->raise1, 1);
    EXPECT_EQ(probe->raise2, 1);
    // This passes the exit time, so Attack gives way to Idle. isMoving is still true, so carrying
    // the leftover time on into Walk would raise Raise1 again and break the count.
    anim->Update(5.f);
    EXPECT_EQ(probe->raise1, 1);
}

TEST_F(AnimatorTest, EventAtTheStartFiresOnEntryAndReceiverMaySwitchState) {
    anim->Play("Start", 0, 0.f);
    anim->Update(0.01f);
    // The second step shows that an event at time 0 belongs to the entry and is not raised again
    // by the update after it.
    anim->Update(0.01f);
    EXPECT_EQ(probe->raise1, 1);

    // Raise2 switches to Walk: the rest of Attack's pass is dropped, Walk starts from 0.
    probe->playOnRaise2 = "Walk";
    anim->Play("Attack", 0, 0.f);
    // The step passes 0.5 and 0.8, so Raise2 calls Play with 0.05 s of the step left. That rest
    // must not be added to Walk. isMoving is false, so the check has to come before another Update
    // could take Walk back to Idle.
    anim->Update(0.85f);
    EXPECT_TRUE(In("Walk"));
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f);
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheStateItStarts) {
    anim->Update(0.1f);
    EXPECT_TRUE(In("Idle"));
    anim->SetTrigger("isAttacking");
    EXPECT_TRUE(anim->GetBool("isAttacking"));
    anim->Update(0.1f);
    EXPECT_TRUE(In("Attack"));
    EXPECT_TRUE(In("Base Layer.Attack"));
    // Taking the transition clears the trigger within the same Update.
    EXPECT_FALSE(anim->GetBool("isAttacking"));

    // Set again while in Attack: Attack does not restart; the trigger waits, and starts it
    // again once the exit transition has gone back to Idle.
    anim->SetTrigger("isAttacking");
    anim->Update(0.5f);
    EXPECT_TRUE(In("Attack"));
    EXPECT_TRUE(anim->GetBool("isAttacking"));
    anim->Update(0.5f);  // exit time reached
    // The trigger is still set, yet Idle is what shows: one Update takes one transition here, and
    // the restart of Attack waits for the next.
    EXPECT_TRUE(In("Idle"));
    anim->Update(0.01f);
    EXPECT_TRUE(In("Attack"));
    EXPECT_FALSE(anim->GetBool("isAttacking"));
    EXPECT_LT(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f);
}

TEST_F(AnimatorTest, BoolTransitionsAndCrossFade) {
    anim->SetBool("isMoving", true);
    anim->Update(0.1f);
    EXPECT_TRUE(In("Walk"));
    EXPECT_TRUE(anim->GetBool("isMoving"));  // bools are not consumed
    anim->SetBool("isMoving", false);
    // The current state is already the target, Idle, while the 0.2 fade from Walk is still
    // running.
    anim->Update(0.1f);
    EXPECT_TRUE(In("Idle"));
    EXPECT_TRUE(anim->IsInTransition(0));
    // The update that began the fade must count towards it: 0.1 + 0.15 passes 0.2, while 0.15
    // alone would not.
    anim->Update(0.15f);
    EXPECT_FALSE(anim->IsInTransition(0));
}

TEST_F(AnimatorTest, CrossFadeZeroSwitchesAtOnceAndFadeBlendsThePose) {
    anim->CrossFade("Hit Front", 0.f, 0, 0.f);
    EXPECT_TRUE(In("Hit Front"));
    EXPECT_FALSE(anim->IsInTransition(0));
    // Reaches the last key of Hit Front at 0.5 s, which turns the arm to 90 degrees.
    anim->Update(0.5f);
    EXPECT_NEAR(arm->LocalEulerAngles().z, 90.f, 0.1f);

    // Fading back to Idle over 0.2 s: half way the arm is half way down.
    anim->CrossFadeInFixedTime("Idle", 0.2f, 0, 0.f);
    EXPECT_TRUE(In("Idle"));
    EXPECT_TRUE(anim->IsInTransition(0));
    anim->Update(0.1f);
    EXPECT_NEAR(arm->LocalEulerAngles().z, 45.f, 1.f);
    anim->Update(0.1f);
    EXPECT_FALSE(anim->IsInTransition(0));
    // A w of 1 is the identity rotation, so the arm is fully back at Idle's zero angle.
    EXPECT_NEAR(arm->LocalRotation().w, 1.f, 1e-4);
}

TEST_F(AnimatorTest, PlayNormalizedTimeAndStateInfo) {
    // Play takes a fraction of the length, not seconds: 0.25 of Idle's 2 s is 0.5 s. It shows in
    // the state info without an Update.
    anim->Play("Idle", 0, 0.25f);
    AnimatorStateInfo info = anim->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Idle"));
    EXPECT_FALSE(info.IsName("Walk"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(info.length, 2.f);
    EXPECT_TRUE(info.loop);

    anim->Play("Idle");  // already playing: keeps its time
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    anim->Play("Hit Front");
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f);
    // 1 s over a length of 0.5 s gives a normalized time of 2.
    anim->Update(1.f);  // non-looping time runs on past 1
    info = anim->GetCurrentAnimatorStateInfo(0);
    EXPECT_FALSE(info.loop);
    EXPECT_FLOAT_EQ(info.normalizedTime, 2.f);

    LogCapture log;
    anim->Play("Nope");
    anim->Play("Nope");
    // Repeating the same unknown state name warns once, so a call made each frame does not flood
    // the log.
    EXPECT_EQ(log.Count(LogType::Warning), 1u);
    EXPECT_TRUE(anim->HasState(0, "Hit Front"));
    EXPECT_FALSE(anim->HasState(0, "Nope"));
    EXPECT_FALSE(anim->HasState(3, "Idle"));
}

TEST_F(AnimatorTest, ParametersListAndTypeMismatch) {
    const auto& params = anim->parameters();
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[1].name, "isAttacking");
    EXPECT_EQ(params[1].type, AnimatorControllerParameterType::Trigger);
    EXPECT_EQ(anim->GetInteger("attackPhase"), 2);
    EXPECT_FLOAT_EQ(anim->GetFloat("speedFactor"), 0.5f);

    LogCapture log;
    anim->SetFloat("attackPhase", 3.f);  // an int: ignored
    anim->SetFloat("attackPhase", 4.f);
    EXPECT_EQ(anim->GetInteger("attackPhase"), 2);
    EXPECT_EQ(log.Count(LogType::Warning), 1u);
    anim->SetInteger("missing", 1);
    // Writing and then reading the same missing name adds a single warning, which brings the total
    // to 2.
    EXPECT_FALSE(anim->GetBool("missing"));
    EXPECT_EQ(log.Count(LogType::Warning), 2u);

    // Bools and triggers take each other's calls.
    anim->SetBool("isAttacking", true);
    EXPECT_TRUE(anim->GetBool("isAttacking"));
    anim->ResetTrigger("isAttacking");
    anim->SetTrigger("isMoving");
    EXPECT_TRUE(anim->GetBool("isMoving"));
    EXPECT_EQ(log.Count(LogType::Warning), 2u);
}

TEST_F(AnimatorTest, ClipListAndNoController) {
    const auto& clips = anim->runtimeAnimatorController->animationClips;
    std::vector<std::pair<std::string, float>> got;
    for (auto& c : clips) got.emplace_back(c.name, c.length);
    // Named clips come first in their JSON order, then the states with a length of their own. The
    // Walk and Attack states reuse named clips and add no entry.
    const std::vector<std::pair<std::string, float>> want = {
        {"Attack", 1.f}, {"Walk", 1.f}, {"Idle", 2.f}, {"Hit Front", 0.5f}, {"Start", 1.f}};
    EXPECT_EQ(got, want);
    EXPECT_FLOAT_EQ(anim->runtimeAnimatorController->FindClip("Attack")->length, 1.f);

    // Without a controller the calls below do nothing, log no warning, and the state info matches
    // no name.
    anim->runtimeAnimatorController.reset();
    LogCapture log;
    anim->Play("Idle");
    anim->SetTrigger("isAttacking");
    anim->Update(1.f);
    EXPECT_FALSE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_EQ(anim->parameterCount(), 0);
    EXPECT_EQ(log.Count(LogType::Warning), 0u);
}

TEST_F(AnimatorTest, EngineAdvancesEnabledAnimatorsOnScaledTime) {
    anim->SetEnabled(true);
    anim->SetBool("isMoving", true);
    anim->Play("Walk", 0, 0.f);
    engine.SetFrameSeconds(0.1);
    engine.RunFrames(6);  // 0.6 s
    EXPECT_EQ(probe->raise1, 1);
    // 10 frames of 0.1 s at half scale add 0.5 s to the 0.6 s already played.
    Time::SetTimeScale(0.5f);
    engine.RunFrames(10);  // 0.5 s scaled: 1.1 s
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.1f, 1e-3);
    anim->speed = 0.f;
    engine.RunFrames(10);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.1f, 1e-3);
    // Speed goes back to 1 so that the disabled flag alone can be what holds the time still.
    anim->speed = 1.f;
    anim->SetEnabled(false);
    engine.RunFrames(10);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.1f, 1e-3);
    // The scale is set through a static call rather than on this engine, so it is put back for the
    // tests that follow.
    Time::SetTimeScale(1.f);
}

TEST(AnimatorControllerJson, RejectsBadControllers) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Valid nesting that is far too deep: the parser must stop with an error instead of recursing
    // until the stack runs out. The string must outlive the table, which keeps a pointer into it.
    const std::string deep = "{\"states\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    const Case cases[] = {
        {"{", "parse"},
        {R"({"states": [{"name": "A", "length": 1e400}]})", "out_of_range"},
        {deep.c_str(), "nested deeper"},
        {R"({"states": []})", "no states"},
        {R"({"states": [{"name": "A", "clip": "X"}]})", "unknown clip"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "duplicate state"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "conditions": [{"param": "p"}]}]})",
         "unknown parameter"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "A"}]})", "conditions or an exitTime"},
        {R"({"parameters": [{"name": "p", "type": "string"}], "states": [{"name": "A"}]})", "type must be"},
        {R"({"states": [{"name": "A", "length": 1, "events": [{"time": 2, "function": "F"}]}]})", "outside"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson(c.json, error)) << c.json;
        // Matches a fragment of the message, so each case must fail for its own reason and not
        // just fail.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " -> " << error;
    }
}

}  // namespace
