/*
 * Checks the animator's written poses bit for bit against blends worked out in the test. The
 * fixture builds a figure with two children and a controller of constant poses, disables the
 * animator and steps it by hand, so each test decides how much time passes. The tests cover
 * changes to the pose's inputs, cross-fades, the writes a held pose avoids, a destroyed child, and
 * an animator prepared ahead of play.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SameBits.h"

using namespace engine;

namespace {

// Constant poses, so each expected value is the blend of known key values.
const char* kPoses = R"({
  "states": [
    {"name": "Hold", "length": 0.5, "curves": [
      {"path": "Arm", "property": "rotation", "keys": [{"t": 0, "v": [0, 0, 30]}, {"t": 0.5, "v": [0, 0, 30]}]},
      {"path": "Leg", "property": "position", "keys": [{"t": 0, "v": [1, 2, 3]}]}]},
    {"name": "Raise", "length": 0.5, "curves": [
      {"path": "Arm", "property": "rotation", "keys": [{"t": 0, "v": [0, 0, 90]}]}]},
    {"name": "Grow", "length": 0.5, "curves": [
      {"path": "Leg", "property": "scale", "keys": [{"t": 0, "v": [2, 2, 2]}]}]}
  ]
})";

// The engine is the first member because members are built in order and the objects below are
// created while it exists.
class AnimatorPoseTest : public ::testing::Test {
protected:
    Engine engine;
    GameObject* go = CreateGameObject("Figure");
    Transform* arm = CreateGameObject("Arm", go->transform())->transform();
    Transform* leg = CreateGameObject("Leg", go->transform())->transform();
    Animator* anim = go->AddComponent<Animator>();
    const Quaternion armRest = Quaternion::Euler(10, 0, 0);

    void SetUp() override {
        // These are the rest poses the blends start from, so they are set before the first Update.
        arm->SetLocalRotation(armRest);
        leg->SetLocalPosition({0, -1, 0});
        anim->runtimeAnimatorController = Load(kPoses);
        anim->SetEnabled(false);  // stepped by hand
    }
    static std::shared_ptr<AnimatorController> Load(const char* json) {
        std::string error;
        auto ctl = AnimatorController::FromJson(json, error);
        // A failed parse reports its error and returns null. ASSERT_TRUE cannot be used here, as
        // it needs a function that returns nothing.
        EXPECT_TRUE(ctl) << error;
        return ctl;
    }
    // What a single state keying `euler` writes: the blend from the rest pose at full weight.
    Quaternion Posed(const Vector3& euler) const {
        // A slerp at weight 1 can differ from its target in the last bits, so the expected value
        // goes through the same calculation instead of using the target directly.
        return Quaternion::Slerp(armRest, Quaternion::Euler(euler), 1.f);
    }
    AnimationClip& Clip(const char* name) {
        // Edits the clip in place behind the animator's back, with no call that announces the
        // change. The name must exist in the controller, as the result is dereferenced unchecked.
        return const_cast<AnimationClip&>(*anim->runtimeAnimatorController->FindClip(name));
    }
};

TEST_F(AnimatorPoseTest, PoseIsRedoneWheneverItsInputsChange) {
    // Each case changes one input of a pose already being held, then says what the next Update
    // must have written.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> posed;
    };
    const std::vector<Case> cases = {
        {"game code turns the child", [&] { arm->SetLocalRotation(Quaternion::Euler(0, 45, 0)); },
         [&] {
             // The state has not changed, yet the animator must write its pose over the game's
             // value.
             return SameBits(arm->LocalRotation(), Posed({0, 0, 30}));
         }},
        {"game code moves the child",
         [&] {
             leg->SetLocalPosition({5, 5, 5});
         },
         [&] {
             return SameBits(leg->LocalPosition(), Vector3{1, 2, 3});
         }},
        {"another state plays", [&] { anim->Play("Raise", 0, 0.f); },
         [&] {
             return SameBits(arm->LocalRotation(), Posed({0, 0, 90}));
         }},
        {"a key is edited",
         [&] {
             Clip("Hold").curves[0].keys.assign({{0.f, Vector3{0, 0, 60}}});
         },
         [&] {
             return SameBits(arm->LocalRotation(), Posed({0, 0, 60}));
         }},
        {"a curve is retargeted to another property",
         [&] { Clip("Hold").curves[1].property = PoseProperty::Scale; },
         [&] {
             // The curve keeps its key (1, 2, 3), which now has to arrive as a scale.
             return SameBits(leg->LocalScale(), Vector3{1, 2, 3});
         }},
        {"a curve is retargeted to another child",
         [&] {
             // No curve turns the arm after this edit, so it is put at rest first; a write from
             // the old binding would show.
             arm->SetLocalRotation(armRest);
             Clip("Hold").curves[0].path = "Leg";
         },
         [&] {
             // The fixture never turns the leg, so its blend starts from the identity rotation.
             return SameBits(arm->LocalRotation(), armRest) &&
                    SameBits(leg->LocalRotation(),
                             Quaternion::Slerp(Quaternion::Identity(), Quaternion::Euler(0, 0, 30), 1.f));
         }},
        {"a curve is added",
         [&] {
             PoseCurve grow;
             grow.path = "Leg";
             grow.property = PoseProperty::Scale;
             grow.keys = {{0.f, Vector3{3, 3, 3}}};
             Clip("Hold").curves.push_back(grow);
         },
         [&] {
             return SameBits(leg->LocalScale(), Vector3{3, 3, 3});
         }},
        {"the controller is swapped",
         [&] {
             auto other = Load(kPoses);
             // States are counted from 0: Hold, Raise, Grow.
             other->layers[0].defaultState = 2;  // Grow
             anim->runtimeAnimatorController = other;
         },
         [&] {
             return SameBits(leg->LocalScale(), Vector3{2, 2, 2});
         }},
        {"the child is renamed and reparented",
         [&] {
             // The curve's path no longer leads to this child, by name or by parent. The pose is
             // still expected on it, so a child already bound is followed as an object.
             arm->gameObject()->name = "Elbow";
             arm->SetParent(leg, false);
             arm->SetLocalRotation(Quaternion::Identity());
         },
         [&] {
             return SameBits(arm->LocalRotation(), Posed({0, 0, 30}));
         }},
    };
    for (const Case& c : cases) {
        // Called by hand for each case, to restore the rest values and load a controller whose
        // clips no earlier case has edited.
        SetUp();
        anim->Rebind();
        anim->Update(0.1f);
        anim->Update(0.1f);
        // The change proves nothing unless the figure was holding the first pose, so a failure
        // here ends the whole test.
        ASSERT_TRUE(SameBits(arm->LocalRotation(), Posed({0, 0, 30}))) << c.what;
        c.change();
        anim->Update(0.1f);
        EXPECT_TRUE(c.posed()) << c.what;
        anim->Update(0.1f);  // and again once the change is known
        EXPECT_TRUE(c.posed()) << c.what;
        // Back to the fixture's layout for the next case.
        anim->runtimeAnimatorController = Load(kPoses);
        // Undoes the last case's move, so that the path "Arm" leads to the child again.
        arm->SetParent(go->transform(), false);
        arm->gameObject()->name = "Arm";
    }
}

TEST_F(AnimatorPoseTest, CrossFadeBlendsUntilItEndsThenHoldsTheNewPose) {
    anim->Update(0.1f);
    // With a fade of 0.4 and steps of 0.1, the loop sees weights of about 0.25, 0.5 and 0.75.
    anim->CrossFadeInFixedTime("Raise", 0.4f, 0, 0.f);
    float elapsed = 0.f;
    for (int i = 0; i < 3; ++i) {
        anim->Update(0.1f);
        // Summed step by step, since a product such as 3 * 0.1f may round differently and the
        // comparison is exact.
        elapsed += 0.1f;
        // At weight 0.5 the leg is halfway from (1, 2, 3) to its rest (0, -1, 0), at (0.5, 0.5,
        // 1.5).
        const float w = elapsed / 0.4f;
        EXPECT_TRUE(SameBits(arm->LocalRotation(),
                             Quaternion::Slerp(Quaternion::Euler(0, 0, 30), Quaternion::Euler(0, 0, 90), w)))
            << "at " << w;
        // A property only the fading state keys blends towards its rest pose.
        EXPECT_TRUE(SameBits(leg->LocalPosition(), Vector3::LerpUnclamped({1, 2, 3}, {0, -1, 0}, w)))
            << "at " << w;
    }
    // The fading state's keys edited mid-fade, the weight unchanged.
    Clip("Hold").curves[0].keys.assign({{0.f, Vector3{0, 0, 60}}});
    // A step of zero keeps the weight near 0.75, so only the edited key can change the result.
    anim->Update(0.f);
    EXPECT_TRUE(SameBits(
        arm->LocalRotation(),
        Quaternion::Slerp(Quaternion::Euler(0, 0, 60), Quaternion::Euler(0, 0, 90), elapsed / 0.4f)));
    // The fourth step brings the elapsed time to the fade's 0.4 and ends it.
    anim->Update(0.1f);
    EXPECT_FALSE(anim->IsInTransition(0));
    for (int i = 0; i < 2; ++i) {
        anim->Update(0.1f);
        EXPECT_TRUE(SameBits(arm->LocalRotation(), Posed({0, 0, 90})));
    }
}

TEST_F(AnimatorPoseTest, HeldPoseLeavesTheChildUntouchedAndMovingPoseStampsIt) {
    anim->Update(0.1f);
    // The stamp shows whether the transform was written to, which comparing rotations could not:
    // writing the same value again would look the same.
    const uint64_t held = arm->ChangeStamp();
    anim->Update(0.1f);
    // The time is now 1.2 in a state of length 0.5, and holding its end must not write either.
    anim->Update(1.f);  // past the end of the non-looping state
    EXPECT_EQ(arm->ChangeStamp(), held);

    // Two different keys make the rotation change on every step within the state's 0.5 length.
    Clip("Raise").curves[0].keys = {{0.f, Vector3{0, 0, 0}}, {0.5f, Vector3{0, 0, 90}}};
    anim->Play("Raise", 0, 0.f);
    anim->Update(0.1f);
    const uint64_t moving = arm->ChangeStamp();
    // The switch of state alone could explain this rise; the last check, with the same state
    // playing on, shows that movement itself stamps the child.
    EXPECT_GT(moving, held);
    anim->Update(0.1f);
    EXPECT_GT(arm->ChangeStamp(), moving);
}

TEST_F(AnimatorPoseTest, DestroyedChildIsSkippedAndTheOthersStayPosed) {
    anim->Update(0.1f);
    DestroyImmediate(arm->gameObject());
    // The object is gone, so the fixture's pointer must not be used again.
    arm = nullptr;
    // The leg is knocked out of its pose so that the check passes only if the animator writes it
    // again.
    leg->SetLocalPosition({0, 0, 0});
    anim->Update(0.1f);
    EXPECT_TRUE(SameBits(leg->LocalPosition(), Vector3{1, 2, 3}));
}

}  // namespace

// A prepared animator makes its rooms ahead; what it plays must not change: the rest poses are
// still read when a curve first names a child (here after the children moved, one renamed), and
// a controller swapped after preparing plays as well.
TEST_F(AnimatorPoseTest, PreparedAnimatorPlaysBitForBitAsAnUnpreparedOne) {
    struct Figure {
        GameObject* root;
        Transform *arm, *leg;
        Animator* anim;
    };
    // Both figures go through the same steps, including being switched off and on, so the
    // preparing call is the only difference between them.
    auto make = [&](bool prepare) {
        Figure f;
        f.root = CreateGameObject("Figure");
        f.arm = CreateGameObject("Arm", f.root->transform())->transform();
        f.leg = CreateGameObject("Leg", f.root->transform())->transform();
        f.anim = f.root->AddComponent<Animator>();
        f.anim->runtimeAnimatorController = Load(kPoses);
        f.anim->SetEnabled(false);
        f.root->SetActive(false);
        // Preparing happens while the figure is inactive and its children still have the values
        // they were created with.
        if (prepare) Animator::PrepareSubtree(f.root);
        f.root->SetActive(true);
        // Moved and renamed after preparing, before anything plays.
        f.arm->SetLocalRotation(armRest);
        f.leg->SetLocalPosition({0, -1, 0});
        f.leg->SetLocalScale({1, 0.5f, 1});
        // The first updates therefore run with no child called "Arm"; the second step gives the
        // name back.
        f.arm->gameObject()->name = "Elbow";
        return f;
    };
    Figure plain = make(false), prepared = make(true);
    // The steps build on each other, each starting from the state the last one left. Three updates
    // of 0.07 follow each, 0.21 in all: the 0.3 fade to Grow is still running when the fade to
    // Hold interrupts it, and that one, at 0.2, has time to end.
    const std::vector<std::function<void(Figure&)>> steps = {
        [](Figure& f) { f.anim->Update(0.1f); },
        [](Figure& f) { f.arm->gameObject()->name = "Arm"; },
        [](Figure& f) { f.anim->Play("Raise", 0, 0.f); },
        [](Figure& f) { f.anim->CrossFadeInFixedTime("Grow", 0.3f, 0, 0.f); },
        [](Figure& f) { f.anim->CrossFadeInFixedTime("Hold", 0.2f, 0, 0.f); },
        [&](Figure& f) { f.anim->runtimeAnimatorController = Load(kPoses); },
        [](Figure& f) { f.anim->Play("Grow", 0, 0.5f); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        // Each figure takes the step and its updates in turn; a step that loads a controller gives
        // each figure its own.
        for (Figure* f : {&plain, &prepared}) {
            steps[i](*f);
            for (int k = 0; k < 3; ++k) f->anim->Update(0.07f);
        }
        // The figures are compared with each other, not with worked-out values, so any difference
        // caused by preparing shows at the step where it first appears.
        EXPECT_TRUE(SameBits(plain.arm->LocalRotation(), prepared.arm->LocalRotation())) << "step " << i;
        EXPECT_TRUE(SameBits(plain.leg->LocalPosition(), prepared.leg->LocalPosition())) << "step " << i;
        EXPECT_TRUE(SameBits(plain.leg->LocalScale(), prepared.leg->LocalScale())) << "step " << i;
        EXPECT_TRUE(SameBits(plain.leg->LocalRotation(), prepared.leg->LocalRotation())) << "step " << i;
    }
    // Not a vacuous match: the poses moved away from where the figures were made.
    EXPECT_FALSE(SameBits(prepared.leg->LocalScale(), Vector3{1, 0.5f, 1}));
}
