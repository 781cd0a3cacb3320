/*
 * Tests of how touches become an aim and then a launch. Down, Move and Up feed one pointer event
 * each and run one frame, so the hero has dealt with the event before the test looks at it. A
 * press validates the touch and shows the arrow, holding it adds a slow motion, dragging turns the
 * direction, and the release launches. Anything that ends the aim early has to hide the arrow,
 * remove the slow motion and make the later release harmless.
 */
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/game/Characters/HeroTestSupport.h"

namespace hero_test {
namespace {

using engine::Input;

// A hero in the air with its centre on the screen centre (270, 480); 96 pixels per unit.
class HeroAimTest : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        Wall("Far", {0, 30, 0}, {200, 1, 2});  // something to fly toward in every test
        // The hero's centre lies 0.3 above its transform, so this position puts the centre on the
        // world origin and under the screen centre.
        hero = MakeHero({0, -0.3f, 0}, Options{.animator = true, .webs = true, .arrow = true});
    }
    void Down(Vector2 p, int id = 0) {
        Input::PointerDown(id, p);
        engine.RunFrames(1);
    }
    void Move(Vector2 p, int id = 0) {
        Input::PointerMove(id, p);
        engine.RunFrames(1);
    }
    void Up(Vector2 p, int id = 0) {
        Input::PointerUp(id, p);
        engine.RunFrames(1);
    }
    bool ArrowShown() const { return Access::ArrowShown(*hero); }
    // Counts every active effect of the manager, so zero also rules out leftovers from sources
    // other than aiming.
    size_t SlowMotions() const { return smm->ActiveEffects().size(); }

    static constexpr Vector2 kCentre{270, 480};
    Hero* hero = nullptr;
};

// An offset of 96 pixels each way is one unit each way, so the direction is (0.707, 0.707) and the
// arrow sits 1.5 units out, near (1.06, 1.06) from the centre. The release comes one frame after
// the press, before the hold counts as aiming, so time keeps its normal scale.
TEST_F(HeroAimTest, ATapLaunchesTowardThePointWithoutSlowMotion) {
    Down(kCentre + Vector2(96, 96));
    EXPECT_TRUE(ArrowShown());
    const Vector3 s = Vector3(1, 1, 0).Normalized();
    ExpectNear(Access::SelectedDirection(*hero), s, 1e-4f);
    ExpectNear(Access::Arrow(*hero)->transform()->Position(), hero->Center() + s * 1.5f, 1e-3f,
               "on its circle");
    ExpectNear(Access::Arrow(*hero)->transform()->Rotation() * Vector3(0, 1, 0), s, 1e-4f, "points along +y");
    Up(kCentre + Vector2(96, 96));
    EXPECT_FALSE(ArrowShown());
    EXPECT_TRUE(hero->isMoving);
    ExpectNear(hero->moveDirection, s, 1e-4f);
    EXPECT_EQ(SlowMotions(), 0u);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.f);
}

TEST_F(HeroAimTest, HoldingStartsOneAimingSlowMotionAndReleaseRemovesIt) {
    Down(kCentre + Vector2(0, 100));
    engine.RunFrames(4);  // 0.08 s: not yet
    EXPECT_EQ(SlowMotions(), 0u);
    // 14 frames after the press, 0.28 s, the hold has passed its limit. The count is exactly one
    // although several frames ran beyond the limit, so the effect is not added again each frame.
    engine.RunFrames(10);
    ASSERT_EQ(SlowMotions(), 1u);
    EXPECT_FALSE(Access::AimingSlowMotionId(*hero).empty());
    EXPECT_EQ(smm->ActiveEffects()[0].priority, 2);
    EXPECT_FLOAT_EQ(smm->ActiveEffects()[0].timeScale, 0.2f);
    Up(kCentre + Vector2(0, 100));
    EXPECT_EQ(SlowMotions(), 0u);
    EXPECT_TRUE(Access::AimingSlowMotionId(*hero).empty());
    EXPECT_TRUE(hero->isMoving);
}

// The direction mixes two vectors: from the hero to the finger, and from the press point to the
// finger. The stroke's weight is (drag - 20) / 80, held at 1 from 100 pixels on. For a drag of 60
// it is 0.5: pointing (0.857, 0.514) and stroke (0, 1) give about (0.493, 0.870).
TEST_F(HeroAimTest, DragBlendsFromPointingToStrokeBetweenTwentyAndOneHundredPixels) {
    const Vector2 start = kCentre + Vector2(100, 0);
    Down(start);
    ExpectNear(Access::SelectedDirection(*hero), {1, 0, 0}, 1e-4f);
    // By pure pointing, 15 pixels would already tilt the aim to (100, 15). Below the threshold the
    // direction from the press is kept instead.
    Move(start + Vector2(0, 15));
    ExpectNear(Access::SelectedDirection(*hero), {1, 0, 0}, 1e-4f, "under 20 pixels nothing changes");

    struct Case {
        float drag;
        float t;  // weight of the stroke direction
    };
    for (Case c : {Case{60, 0.5f}, Case{100, 1.f}, Case{160, 1.f}}) {
        Access::SetSelectedDirection(*hero, Vector3::Zero());  // no smoothing: the blend itself
        Move(start + Vector2(0, c.drag));
        const Vector3 pointing = Vector3(100, c.drag, 0).Normalized();
        const Vector3 stroke{0, 1, 0};
        const Vector3 expected = Vector3::LerpUnclamped(pointing, stroke, c.t).Normalized();
        ExpectNear(Access::SelectedDirection(*hero), expected, 1e-3f, "blend");
    }
    // With a direction held, it moves 90 % of the way.
    const Vector3 held{1, 0, 0};
    Access::SetSelectedDirection(*hero, held);
    // 200 pixels give the stroke full weight, so the target is straight up. From (1, 0) the
    // smoothed result is (0.1, 0.9), about (0.110, 0.994) once normalized.
    Move(start + Vector2(0, 200));
    ExpectNear(Access::SelectedDirection(*hero), Vector3::LerpUnclamped(held, {0, 1, 0}, 0.9f).Normalized(),
               1e-3f);
}

// The second finger presses, moves far to the other side and lifts, yet neither turns the aim nor
// launches. The hero still waits for the first finger and flies in that finger's direction.
TEST_F(HeroAimTest, OnlyTheFirstFingerSteers) {
    Down(kCentre + Vector2(100, 0), 0);
    Down(kCentre + Vector2(0, 100), 1);
    Move(kCentre + Vector2(-300, 300), 1);
    ExpectNear(Access::SelectedDirection(*hero), {1, 0, 0}, 1e-4f);
    Up(kCentre + Vector2(-300, 300), 1);
    EXPECT_FALSE(hero->isMoving);
    Up(kCentre + Vector2(100, 0), 0);
    EXPECT_TRUE(hero->isMoving);
    ExpectNear(hero->moveDirection, {1, 0, 0}, 1e-4f);
}

TEST_F(HeroAimTest, WithdrawnControlEndsTheAimAndTheLaterReleaseDoesNothing) {
    Down(kCentre + Vector2(0, 100));
    engine.RunFrames(8);
    ASSERT_EQ(SlowMotions(), 1u);
    ASSERT_TRUE(ArrowShown());
    // The block acts at once, with no frame in between.
    gate->AddBlock("Test");
    EXPECT_FALSE(ArrowShown());
    EXPECT_FALSE(hero->isSelectingDirection);
    EXPECT_EQ(SlowMotions(), 0u);
    // Control is given back before the finger lifts. The release is therefore ignored because the
    // touch itself was ended, not because control is still withheld.
    gate->RemoveBlock("Test");
    Up(kCentre + Vector2(0, 100));
    EXPECT_FALSE(hero->isMoving);
}

TEST_F(HeroAimTest, VictoryCloseupEndsTheAim) {
    Down(kCentre + Vector2(0, 100));
    // The event is raised directly, so the test needs no real closeup. The hero reacts inside the
    // call.
    Korvane::Managers::CameraManager::OnVictoryCloseupStateChanged.Invoke(true);
    EXPECT_FALSE(ArrowShown());
    Up(kCentre + Vector2(0, 100));
    EXPECT_FALSE(hero->isMoving);
}

// From the centre to the centre there is no direction, so there is nothing to show and nothing to
// launch along.
TEST_F(HeroAimTest, ATouchOnTheHeroShowsNoArrowAndDoesNotLaunch) {
    Down(kCentre);
    EXPECT_FALSE(ArrowShown());
    Up(kCentre);
    EXPECT_FALSE(hero->isMoving);
}

TEST_F(HeroAimTest, AHitHeroIgnoresTouches) {
    hero->isHit = true;
    Down(kCentre + Vector2(0, 100));
    Up(kCentre + Vector2(0, 100));
    EXPECT_FALSE(hero->isMoving);
    EXPECT_FALSE(hero->isSelectingDirection);
}

TEST_F(HeroAimTest, ATouchThatStartsOnTheUiNeverAimsOrLaunches) {
    // The touch is checked against the UI through these two modules, so they are fetched before
    // the canvas is built.
    engine.GetModule<engine::EventSystem>();
    engine.GetModule<engine::UISystem>();
    GameObject* canvasGo = engine::CreateGameObject("Canvas");
    canvasGo->AddComponent<engine::Canvas>();
    GameObject* button = engine::CreateGameObject("Button", canvasGo->transform());
    auto* rt = button->UseTransform<engine::RectTransform>();
    rt->SetAnchoredPosition({0, -300});  // centred, 300 pixels below the screen centre
    rt->SetSizeDelta({200, 100});
    button->AddComponent<engine::Image>();
    engine.RunFrames(1);  // lay the UI out

    // This is the button's centre, (270, 180). The button covers x 170 to 370 and y 130 to 230.
    const Vector2 onButton = kCentre + Vector2(0, -300);
    Down(onButton);
    EXPECT_FALSE(Access::TouchValid(*hero));
    EXPECT_FALSE(ArrowShown());
    // Validity is decided at the press and kept for the whole touch, so leaving the button does
    // not turn the touch into an aim. Only a new press is judged again.
    Move(kCentre + Vector2(0, 200));  // the finger leaves the button
    Up(kCentre + Vector2(0, 200));
    EXPECT_FALSE(hero->isMoving);

    Down(kCentre + Vector2(0, 200));  // off the UI: aims as usual
    EXPECT_TRUE(Access::TouchValid(*hero));
}

TEST_F(HeroAimTest, TheTutorialArrowPointsWithoutTouchingTheAimState) {
    // 96 pixels to the left is one unit, hence the direction (-1, 0). The selected direction is
    // shared with real aiming, but the flags that would let a release launch stay off.
    hero->ShowDirectionArrowTowardsScreenPoint(kCentre + Vector2(-96, 0));
    EXPECT_TRUE(ArrowShown());
    ExpectNear(Access::SelectedDirection(*hero), {-1, 0, 0}, 1e-4f);
    EXPECT_FALSE(hero->isSelectingDirection);
    EXPECT_FALSE(Access::TouchValid(*hero));
    hero->HideDirectionArrowForTutorial();
    EXPECT_FALSE(ArrowShown());
}

TEST_F(HeroAimTest, DisablingTheHeroRemovesItsSlowMotions) {
    Down(kCentre + Vector2(0, 100));
    engine.RunFrames(8);
    ASSERT_EQ(SlowMotions(), 1u);
    // The effect must go as the hero is disabled, since no later release would take it away and
    // the game would stay slow.
    hero->SetEnabled(false);
    EXPECT_EQ(SlowMotions(), 0u);
    EXPECT_TRUE(Access::AimingSlowMotionId(*hero).empty());
}

}  // namespace
}  // namespace hero_test
