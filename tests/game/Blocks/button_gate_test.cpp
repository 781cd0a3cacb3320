/*
 * Checks the chain from a floor button's press to its gate's retraction, together with the arrows
 * that fade on a press and the type names the two button classes are registered under. A kinematic
 * body tagged as the player is moved in and out of a button's trigger, or the press is called
 * directly. The button then moves its own child and opens its target gate, whose collider and
 * height are read back as time runs. Button and gate hold separate state, so a full restart needs
 * a reset of both. The fixture's fixed step makes each run of frames an exact length of time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Selectable.h"
#include "game/Audio/AudioManager.h"
#include "game/Blocks/ArrowTips.h"
#include "game/Blocks/Button.h"
#include "game/Blocks/Gate.h"
#include "tests/game/GameTestSupport.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using Korvane::Blocks::Button;
using Korvane::Blocks::Gate;

// One frame is one physics step of 0.02 s; an audio manager that plays GateRetract.
class ButtonGateTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Clears the manager's static state before this test creates its own, so that nothing from
        // an earlier test stands in the way.
        AudioManager::ResetForTesting();
        engine.SetFrameSeconds(0.02);
        device = &engine::AudioSystem::Get().UseNullDevice();
        GameObject* go = engine::CreateGameObject("AudioManager");
        go->SetActive(false);
        auto* am = go->AddComponent<AudioManager>();
        auto* fx = go->AddComponent<engine::AudioSource>();
        fx->playOnAwake = false;
        am->soundEffectAudioSource = fx;
        SoundClipData row;
        row.soundType = Korvane::Audio::SoundType::GateRetract;
        row.audioClip = engine::AudioClip::Generate("GateRetract");
        row.ignoreCooldown = true;
        am->soundClips = {row};
        go->SetActive(true);
        engine.RunFrames(1);
    }

    // A 0.4 x 3 gate centred at `at`, its pivot `pivotY` above its centre (local units).
    Gate* MakeGate(Vector3 at, float pivotY = 1.5f, float retracted = 0.1f) {
        GameObject* go = engine::CreateGameObject("Gate");
        go->SetActive(false);
        go->transform()->SetPosition(at);
        auto* sprite = go->AddComponent<engine::SpriteRenderer>();
        sprite->size = {0.4f, 3.f};
        go->AddComponent<engine::BoxCollider>()->size = {0.4f, 3.f, 2.f};
        auto* gate = go->AddComponent<Gate>();
        gate->retractedHeight = retracted;
        // The child's height relative to the gate's centre picks the edge that stays put: 1.5 is
        // the top of a gate 3 high, -1.5 the bottom. It is added while the gate is inactive, so it
        // is there when the gate starts.
        engine::CreateGameObject("Collapse", go->transform())->transform()->SetLocalPosition({0, pivotY, 0});
        go->SetActive(true);
        return gate;
    }
    // With no target given, the button looks for a gate by itself when it is activated at the end.
    // In Arc mode centerZ is the angle the centre has when released.
    Button* MakeButton(Vector3 at, Gate* target = nullptr,
                       Button::MovementMode mode = Button::MovementMode::Linear, float centerZ = 0.f) {
        GameObject* go = engine::CreateGameObject("FloorButton");
        go->SetActive(false);
        go->transform()->SetPosition(at);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        box->size = {1, 1, 1};
        auto* b = go->AddComponent<Button>();
        b->movementMode = mode;
        b->targetGate = target;
        engine::CreateGameObject("Button", go->transform());
        GameObject* c = engine::CreateGameObject("center", go->transform());
        c->transform()->SetLocalEulerAngles({0, 0, centerZ});
        go->SetActive(true);
        return b;
    }
    // A body tagged "Player" that can be moved into and out of triggers.
    GameObject* Toucher(Vector3 at) {
        GameObject* go = engine::CreateGameObject("Toucher");
        go->tag = "Player";
        go->transform()->SetPosition(at);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        // Kinematic and without gravity, the body stays where a test puts it, so contacts begin
        // and end only through MoveTo.
        rb->isKinematic = true;
        rb->useGravity = false;
        go->AddComponent<engine::SphereCollider>()->radius = 0.2f;
        return go;
    }
    // Moves through the rigidbody and then runs one frame, which is one physics step, so a trigger
    // entered or left has been noticed by the time this returns.
    void MoveTo(GameObject* go, Vector3 p) {
        go->GetComponent<engine::Rigidbody>()->SetPosition(p);
        engine.RunFrames(1);
    }
    size_t RetractSounds() const {
        size_t n = 0;
        for (const auto& r : device->Records()) n += r.clip == "GateRetract";
        return n;
    }
    // The transform marks the gate's centre, so an edge lies half the current height away. An edge
    // can stay fixed only if the gate moves while it shrinks.
    static float Top(Gate* g) { return g->transform()->Position().y + g->GetCurrentCollapseSize() * 0.5f; }
    static float Bottom(Gate* g) { return g->transform()->Position().y - g->GetCurrentCollapseSize() * 0.5f; }

    engine::NullAudioDevice* device = nullptr;
};

TEST_F(ButtonGateTest, OneButtonOpensItsGateOnceUntilBothAreReset) {
    Gate* gate = MakeGate({3, 1.5f, 0});
    Button* button = MakeButton({0, 0, 0}, gate);
    auto* collider = gate->GetComponent<engine::BoxCollider>();
    int pressed = 0;
    button->OnPressed.Add([&] { ++pressed; });
    // Starts 5 units above the button, well outside its 1 x 1 x 1 trigger, so that the first move
    // down is a real entry.
    GameObject* hero = Toucher({0, 5, 0});
    engine.RunFrames(1);

    MoveTo(hero, {0, 0, 0});
    EXPECT_TRUE(button->HasBeenActivated());
    EXPECT_FALSE(collider->Enabled()) << "the collider goes off in the frame of the press";
    EXPECT_GT(gate->GetCurrentCollapseSize(), 2.5f) << "before the shrinking shows";
    EXPECT_NEAR(button->transform()->Find("Button")->LocalPosition().x, button->pressedX, 1e-6f);
    // A second full exit and entry. The counts below must still be 1, for both the event and the
    // sound.
    MoveTo(hero, {0, 5, 0});
    MoveTo(hero, {0, 0, 0});
    engine.RunSeconds(0.3);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(RetractSounds(), 1u);
    EXPECT_NEAR(gate->GetCurrentCollapseSize(), 0.1f, 1e-5f);
    EXPECT_FALSE(collider->Enabled()) << "an open gate stays open";

    // Each is reset on its own: the button's reset lets it be pressed again, and the gate's brings
    // back height, position and collider.
    button->ResetState();
    gate->ResetState();
    EXPECT_NEAR(gate->GetCurrentCollapseSize(), 3.f, 1e-6f);
    EXPECT_NEAR(gate->transform()->Position().y, 1.5f, 1e-6f);
    EXPECT_TRUE(collider->Enabled());
    EXPECT_NEAR(collider->size.y, 3.f, 1e-6f);
    EXPECT_NEAR(button->transform()->Find("Button")->LocalPosition().x, button->releasedX, 1e-6f);
    // The body is still inside the trigger after the reset, so it has to leave first for the next
    // move to count as a new contact.
    MoveTo(hero, {0, 5, 0});
    MoveTo(hero, {0, 0, 0});
    EXPECT_EQ(pressed, 2) << "after a reset the next contact opens it again";
    EXPECT_FALSE(collider->Enabled());
}

// The cases vary the pivot's side and the retracted height. Heights of 0 and -3 both end at
// 0.0001, so the size stays above zero, and a pivot just 0.2 below the centre already selects the
// bottom edge. In the first case the gate spans 8.5 to 11.5 and shrinks to 0.1 with its top held,
// so its centre ends at 11.45.
TEST_F(ButtonGateTest, GatesShrinkTowardTheirPivotEdgeToAtLeastATenThousandth) {
    struct Case {
        float pivotY, retracted, size;
        bool topFixed;
    } cases[] = {{1.5f, 0.1f, 0.1f, true},
                 {-1.5f, 0.1f, 0.1f, false},
                 {1.5f, 0.f, 0.0001f, true},
                 {-0.2f, -3.f, 0.0001f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pivotY);
        Gate* gate = MakeGate({0, 10, 0}, c.pivotY, c.retracted);
        // Read before the retraction starts, as the position changes along with the height.
        const float top = Top(gate), bottom = Bottom(gate);
        gate->Retract();
        // Caught on the way: after 0.1 s the height must lie strictly between the start and the
        // end, and after 0.3 s in all the movement must be over.
        engine.RunSeconds(0.1);
        EXPECT_TRUE(gate->IsAnimating());
        const float half = gate->GetCurrentCollapseSize();
        EXPECT_GT(half, c.size);
        EXPECT_LT(half, 3.f);
        engine.RunSeconds(0.2);
        EXPECT_FALSE(gate->IsAnimating());
        EXPECT_NEAR(gate->GetCurrentCollapseSize(), c.size, 1e-6f);
        EXPECT_NEAR(gate->GetComponent<engine::BoxCollider>()->size.y, c.size, 1e-6f);
        if (c.topFixed)
            EXPECT_NEAR(Top(gate), top, 1e-4f);
        else
            EXPECT_NEAR(Bottom(gate), bottom, 1e-4f);
        // Removed at once so that the next case builds its gate at the same place without this one
        // there.
        engine::DestroyImmediate(gate->gameObject());
    }
}

// The gates lie 5, 1 and 2 units from the buttons. The one at 1 is inactive, so the choice for an
// unset button falls on the one at 2, on the other side.
TEST_F(ButtonGateTest, AnUnsetButtonTakesTheNearestActiveGateAtCreationAndKeepsIt) {
    Gate* far = MakeGate({5, 0, 0});
    Gate* nearInactive = MakeGate({1, 0, 0});
    nearInactive->gameObject()->SetActive(false);
    Gate* near = MakeGate({-2, 0, 0});
    Button* assigned = MakeButton({0, 0, 0}, far);
    Button* unset = MakeButton({0, 0, 0});
    EXPECT_EQ(assigned->targetGate.Get(), far) << "a set gate is kept even when another is nearer";
    EXPECT_EQ(unset->targetGate.Get(), near) << "inactive gates are not taken";
    // Now the closest gate is active as well. A button that searched again later would switch to
    // it.
    nearInactive->gameObject()->SetActive(true);
    EXPECT_EQ(unset->targetGate.Get(), near) << "taken once, at creation";
    auto* off = engine::CreateGameObject("Lonely");
    off->SetActive(false);
    auto* b = off->AddComponent<Button>();
    // Active gates are still in the scene here, so the empty target comes from this flag and not
    // from a lack of gates.
    b->autoAssignNearestGate = false;
    off->SetActive(true);
    EXPECT_FALSE(b->targetGate);
}

// Both cases end at 270 degrees. From 270 there is nothing to turn, and from 0 the short way is
// -90, where a plain interpolation of the numbers would go up through +270.
TEST_F(ButtonGateTest, ArcButtonsTurnTheirCentreTheShortestWay) {
    struct Case {
        float released, turn;
    } cases[] = {{270.f, 0.f}, {0.f, -90.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.released);
        Button* b = MakeButton({0, 0, 0}, nullptr, Button::MovementMode::Arc, c.released);
        engine::Transform* centre = b->transform()->Find("center");
        const float start = centre->LocalEulerAngles().z;
        b->Press();
        engine.RunFrames(4);  // 0.08 of 0.18 s
        auto delta = [&] {
            // Wraps the difference into -180 up to 180. An angle of 270 from a start of 0 gives
            // 270 + 540 = 810, which leaves 90 after fmod and becomes -90.
            float d = std::fmod(centre->LocalEulerAngles().z - start + 540.f, 360.f) - 180.f;
            return d;
        };
        // At an even pace the turn would be at about -40 degrees here. The wide bounds leave room
        // for easing but rule out a turn in the other direction, and the case without a turn is
        // left out.
        if (c.turn != 0.f) {
            EXPECT_LT(delta(), -20.f);
            EXPECT_GT(delta(), -60.f);
        }
        engine.RunSeconds(0.2);
        EXPECT_NEAR(delta(), c.turn, 0.01f);
        b->ResetState();
        EXPECT_NEAR(delta(), 0.f, 0.01f);
    }
}

TEST_F(ButtonGateTest, ArrowsBobTheirWayAndFadeForGoodWhenTheButtonIsPressed) {
    Button* button = MakeButton({0, 0, 0});
    // Only the side of the first movement is checked for each direction, measured from the
    // starting x of 1, along with the sprite's flip.
    for (ArrowTips::Direction d : {ArrowTips::Direction::Right, ArrowTips::Direction::Left}) {
        GameObject* go = engine::CreateGameObject("Arrow");
        go->SetActive(false);
        go->transform()->SetPosition({1, 1, 0});
        auto* sprite = go->AddComponent<engine::SpriteRenderer>();
        auto* arrow = go->AddComponent<ArrowTips>();
        arrow->direction = d;
        go->SetActive(true);
        EXPECT_EQ(sprite->flipX, d == ArrowTips::Direction::Right);
        engine.RunFrames(2);
        const float moved = go->transform()->Position().x - 1.f;
        EXPECT_EQ(moved > 0.f, d == ArrowTips::Direction::Right);
        engine::DestroyImmediate(go);
    }
    GameObject* go = engine::CreateGameObject("Arrow");
    go->SetActive(false);
    auto* sprite = go->AddComponent<engine::SpriteRenderer>();
    auto* arrow = go->AddComponent<ArrowTips>();
    arrow->linkedButton = button;
    go->SetActive(true);
    button->Press();
    // Alpha near 0.5 after 0.16 s means the fade is about half done, so the further 0.2 s is
    // enough for it to end and deactivate the arrow.
    engine.RunSeconds(0.16);
    EXPECT_TRUE(arrow->IsFadingOut());
    EXPECT_NEAR(sprite->color.a, 0.5f, 0.1f);
    engine.RunSeconds(0.2);
    EXPECT_FALSE(go->ActiveSelf());
    // A segment reuse resets the button, not the arrow: it stays faded (kept as it is).
    button->ResetState();
    engine.RunFrames(2);
    EXPECT_FALSE(go->ActiveSelf());
}

}  // namespace

namespace {

// Two classes share the short name, so the registry must keep them apart: the plain name gives the
// UI type and the full name the level one. The lookups are compared by C++ type, after a fatal
// null check because they are dereferenced next.
TEST(ButtonRegistration, TemplatesNameTheLevelButtonInFullAndTheUiKeepsButton) {
    const engine::ComponentType* ui = engine::TypeRegistry::Find("Button");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->cpp, std::type_index(typeid(engine::Button)));
    const engine::ComponentType* level = engine::TypeRegistry::Find("Korvane.Blocks.Button");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->cpp, std::type_index(typeid(Korvane::Blocks::Button)));
}

}  // namespace
