/*
 * Plays the main scene in a real window by pushing SDL mouse events, so that input takes the same
 * way through the event pump as a player's mouse. Each test hangs a small state machine on
 * FrameScript. At the end of a frame it looks at the game's state, pushes events for the next
 * frame and moves to its next phase. What it sees goes into local variables, and the checks on
 * them come after the runner has returned. The script ends the run itself with a quit event; the
 * frame limit only stops a run that got stuck.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/app/Runner.h"
#include "engine/core/Engine.h"
#include "engine/core/math/Vector2.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/Characters/Hero.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Panels/DefeatPanel.h"
#include "game/Panels/HomePanel.h"
#include "tests/game/Characters/HeroTestAccess.h"
#include "tests/game/Panels/MenuTestSupport.h"

namespace {

using engine::Vector2;
using Korvane::Characters::Hero;
using Access = Korvane::Characters::HeroTestAccess;
using Korvane::Managers::LevelManager;
using Korvane::Managers::PlayerControlAggregator;

// Runs a step of the script at the end of every frame; the window's event pump reads what it
// pushed at the start of the next frame.
class FrameScript : public engine::EngineModule {
public:
    void OnEndOfFrame() override {
        if (step) step();
    }
    // May be empty, in which case the frame end does nothing. The tests store lambdas here that
    // refer to their own local variables.
    std::function<void()> step;
};

// Mouse events in window pixels (origin top-left), from engine screen points (origin bottom-left).
class WindowMouse {
public:
    explicit WindowMouse(int height) : height_(height) {}
    void Move(Vector2 p, bool held) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = 0;
        // Motion events carry the buttons held during the move, so a drag needs the left button's
        // mask here as well as the earlier button-down event.
        e.motion.state = held ? SDL_BUTTON_LMASK : 0;
        e.motion.x = X(p);
        e.motion.y = Y(p);
        Push(e);
    }
    void Button(Vector2 p, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.which = 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = X(p);
        e.button.y = Y(p);
        Push(e);
    }
    void Quit() {
        SDL_Event e{};
        e.type = SDL_QUIT;
        Push(e);
    }
    int pushFailures = 0;

private:
    static int X(Vector2 p) { return static_cast<int>(p.x + 0.5f); }
    // Rounds to the nearest pixel and then flips the axis: in a window 960 high, y = 100.4 becomes
    // 100 and then 860.
    int Y(Vector2 p) const { return height_ - static_cast<int>(p.y + 0.5f); }
    void Push(SDL_Event& e) {
        // SDL_PushEvent returns 1 on success, 0 when a filter dropped the event and a negative
        // value on error. Both kinds of loss are counted, so a missing click can be told from a
        // game that ignored it.
        if (SDL_PushEvent(&e) != 1) ++pushFailures;
    }
    int height_;
};

// What the run saw, checked after the runner returns.
struct Seen {
    bool startClicked = false;
    bool controlGranted = false;
    // Sampled twice, just after the press and near the end of the drag; it stays true only if the
    // arrow showed both times.
    bool arrowWhileHeld = false;
    bool selectingWhileHeld = false;
    bool launched = false;
    engine::Vector3 launchDirection;
    bool landed = false;
    Vector2 drag;
};

class WindowMousePlayTest : public menu_test::MenuTest {};

TEST_F(WindowMousePlayTest, MouseClicksStartThenDragsAimsAndReleasesToLaunchThroughTheWindow) {
    engine::Preferences::SetInt(LevelManager::CURRENT_LEVEL_KEY, 1);  // past the tutorial's automatic start
    engine::Preferences::SetInt(LevelManager::UNLOCKED_MAX_LEVEL_KEY, 1);

    engine::RunnerOptions ro;
    ro.headless = false;
    // 2400 frames, or 40 seconds at 60 frames per second.
    ro.frames = 60 * 40;  // a bound only: the script quits as soon as the hero has landed
    engine::Runner runner(ro);
    std::string error;
    ASSERT_TRUE(runner.Init(engine, error)) << error;
    auto scene = engine::Resources::Load<engine::Template>("scenes/Main", &error);
    ASSERT_TRUE(scene) << error;
    ASSERT_TRUE(engine::Instantiate(scene));

    // Read after Init, when the window exists, because the mouse needs the real height to flip its
    // y axis.
    const int height = engine.GetModule<engine::RenderSystem>().Height();
    WindowMouse mouse(height);
    Seen seen;
    enum class Phase { Boot, WaitControl, Held, Dragged, Released, Flying, Done };
    Phase phase = Phase::Boot;
    // Counts frames in a row. While waiting for readiness it falls back to 0 whenever the
    // condition breaks, so a state that holds for only a moment doesn't move the script on.
    int wait = 0;
    int dragFrame = 0;
    Vector2 press, release;

    auto& script = engine.GetModule<FrameScript>();
    script.step = [&] {
        // The instances are looked up anew on every step, since they can be null early in the run
        // while the scene is still starting.
        LevelManager* lm = LevelManager::Instance();
        HomePanel* home = HomePanel::Instance();
        Hero* hero = Hero::Instance();
        switch (phase) {
            case Phase::Boot: {
                const bool ready = lm && lm->CurrentLevel() && lm->CurrentLevel()->isInitialized && home &&
                                   home->startGameButton && home->startGameButton->interactable;
                wait = ready ? wait + 1 : 0;
                if (wait < 60) return;  // a second of the home screen
                const engine::Rect r = engine::RectTransformUtility::ScreenRect(
                    static_cast<const engine::RectTransform*>(home->startGameButton->transform()));
                const Vector2 c{r.x + r.width / 2, r.y + r.height / 2};
                // The three events are pushed in one step, so the next frame's pump reads them
                // together and in this order: the pointer is over the button before it goes down.
                mouse.Move(c, false);
                mouse.Button(c, true);
                mouse.Button(c, false);
                phase = Phase::WaitControl;
                wait = 0;
                return;
            }
            case Phase::WaitControl: {
                // Kept once true, so the click counts even if the flag changes again while the
                // script waits for control.
                seen.startClicked = seen.startClicked || (home && home->canControlPlayer);
                PlayerControlAggregator* gate = PlayerControlAggregator::Instance();
                const bool ready = gate && gate->IsControlEnabled() && hero && !hero->isMoving;
                wait = ready ? wait + 1 : 0;
                // Control must be granted and the hero at rest for 45 frames in a row, three
                // quarters of a second at 60 frames per second, before the press.
                if (wait < 45) return;
                seen.controlGranted = true;
                // Up and to the right of the hero, then a stroke further up and right.
                const engine::Vector3 hs = engine::Camera::Main()->WorldToScreenPoint(hero->Center());
                press = {hs.x + 60, hs.y + 60};
                // The stroke is 150 pixels long, with the unit direction (0.6, 0.8) that the
                // launch is compared with at the end.
                seen.drag = {90, 120};
                release = press + seen.drag;
                mouse.Move(press, false);
                mouse.Button(press, true);
                phase = Phase::Held;
                dragFrame = 0;
                return;
            }
            // This runs at the end of the frame that read the press, so the hero must have begun
            // aiming within that single frame.
            case Phase::Held:
                seen.selectingWhileHeld = hero && hero->isSelectingDirection;
                seen.arrowWhileHeld = hero && Access::ArrowShown(*hero);
                phase = Phase::Dragged;
                return;
            case Phase::Dragged:
                // The stroke in six motion events, one a frame, with the button held.
                ++dragFrame;
                // Each event moves the pointer by (15, 20), and the sixth puts it exactly on the
                // release point.
                mouse.Move(press + seen.drag * (static_cast<float>(dragFrame) / 6.f), true);
                if (dragFrame < 6) return;
                // The sixth motion has only been pushed here and not yet read, so this looks at
                // the arrow as the fifth one left it.
                seen.arrowWhileHeld = seen.arrowWhileHeld && hero && Access::ArrowShown(*hero);
                // Queued behind the last motion, so the next frame reads the full stroke before
                // the button comes up.
                mouse.Button(release, false);
                phase = Phase::Released;
                wait = 0;
                return;
            case Phase::Released:
                if (hero && hero->isMoving) {
                    seen.launched = true;
                    seen.launchDirection = hero->moveDirection;
                    phase = Phase::Flying;
                } else if (++wait > 30) {
                    phase = Phase::Done;
                    mouse.Quit();
                }
                return;
            case Phase::Flying:
                if (hero && hero->isMoving) return;
                seen.landed = true;
                phase = Phase::Done;
                mouse.Quit();
                return;
            // The quit event is read only in a later frame, so the step can be called again after
            // the script has finished.
            case Phase::Done:
                return;
        }
    };

    ASSERT_EQ(runner.Run(engine, error), 0) << error;
    // The lambda refers to locals of this test, while the module belongs to the engine, which
    // outlives the test body.
    script.step = nullptr;
    EXPECT_EQ(mouse.pushFailures, 0) << SDL_GetError();
    EXPECT_EQ(phase, Phase::Done) << "the run hit its frame bound";
    EXPECT_TRUE(seen.startClicked) << "the click on the start button started the game";
    EXPECT_TRUE(seen.controlGranted);
    EXPECT_TRUE(seen.selectingWhileHeld);
    EXPECT_TRUE(seen.arrowWhileHeld) << "the aim arrow shows while the button is held";
    ASSERT_TRUE(seen.launched) << "the release launched the hero";
    const Vector2 dir = Vector2(seen.drag.x, seen.drag.y).Normalized();
    // The dot product with the unit drag direction is the cosine of the angle between them when
    // the launch direction has unit length: 0.95 allows about 18 degrees either way.
    EXPECT_GT(seen.launchDirection.x * dir.x + seen.launchDirection.y * dir.y, 0.95f)
        << "launched along the drag: " << seen.launchDirection.x << ", " << seen.launchDirection.y;
    EXPECT_TRUE(seen.landed);
}

// The defeat panel's home button fades in a moment after the panel shows. The mouse goes down
// on it while it fades in and comes up once it is revealed, through the window's events: the
// game stays in the level. A click on the revealed button then goes home.
TEST_F(WindowMousePlayTest, AHeldPressIsNotTakenByTheDefeatPanelsHomeButtonRevealedUnderIt) {
    engine::Preferences::SetInt(LevelManager::CURRENT_LEVEL_KEY, 1);
    engine::Preferences::SetInt(LevelManager::UNLOCKED_MAX_LEVEL_KEY, 1);
    engine::RunnerOptions ro;
    ro.headless = false;
    ro.frames = 60 * 30;
    engine::Runner runner(ro);
    std::string error;
    ASSERT_TRUE(runner.Init(engine, error)) << error;
    auto scene = engine::Resources::Load<engine::Template>("scenes/Main", &error);
    ASSERT_TRUE(scene) << error;
    ASSERT_TRUE(engine::Instantiate(scene));
    WindowMouse mouse(engine.GetModule<engine::RenderSystem>().Height());
    enum class Phase { Boot, WaitControl, WaitFade, Held, Released, Clicked, Done };
    Phase phase = Phase::Boot;
    int wait = 0;
    // Counts the button's own click callbacks, which tells a press that was ignored from one that
    // was taken but had no effect yet.
    int homeClicks = 0;
    bool stayedAfterHeldPress = false;
    bool wentHome = false;
    // Refers to the level being played when the hero is hit. It is tested as a condition later:
    // true means that level still exists, false that it is gone.
    engine::Ref<Korvane::Managers::Level> level;
    auto centre = [](engine::Button* b) {
        const engine::Rect r = engine::RectTransformUtility::ScreenRect(
            static_cast<const engine::RectTransform*>(b->transform()));
        return Vector2{r.x + r.width / 2, r.y + r.height / 2};
    };
    auto& script = engine.GetModule<FrameScript>();
    script.step = [&] {
        LevelManager* lm = LevelManager::Instance();
        HomePanel* home = HomePanel::Instance();
        DefeatPanel* defeat = engine::FindObjectOfType<DefeatPanel>();
        engine::Button* homeButton = defeat ? defeat->confirmButton.Get() : nullptr;
        switch (phase) {
            case Phase::Boot: {
                // The defeat panel's button is part of the readiness condition because the
                // listener is attached to it in this same phase, long before the panel shows.
                const bool ready = lm && lm->CurrentLevel() && lm->CurrentLevel()->isInitialized && home &&
                                   home->startGameButton && home->startGameButton->interactable && homeButton;
                wait = ready ? wait + 1 : 0;
                if (wait < 30) return;
                // Added once only, since the script leaves this phase in the same step.
                homeButton->onClick.Add([&] { ++homeClicks; });
                const Vector2 c = centre(home->startGameButton.Get());
                mouse.Move(c, false);
                mouse.Button(c, true);
                mouse.Button(c, false);
                phase = Phase::WaitControl;
                wait = 0;
                return;
            }
            case Phase::WaitControl: {
                PlayerControlAggregator* gate = PlayerControlAggregator::Instance();
                Hero* hero = Hero::Instance();
                const bool ready = gate && gate->IsControlEnabled() && hero && !hero->isMoving;
                wait = ready ? wait + 1 : 0;
                if (wait < 30) return;
                // Stored before the hit, so that the later checks are about this very level and
                // not one loaded after it.
                level = lm->CurrentLevel();
                // Calls the hero's hit handler directly, so the defeat doesn't depend on an enemy
                // reaching the hero.
                hero->OnAttackedByEnemy();
                phase = Phase::WaitFade;
                return;
            }
            case Phase::WaitFade: {
                // The button is under the pointer but not yet interactable: it is fading in.
                engine::UISystem* ui = engine::UISystem::Current();
                const Vector2 c = centre(homeButton);
                // The press must fall within the fade: the panel is shown and the raycast already
                // finds the button, yet it can't be used. Pressing earlier would miss the button,
                // and pressing later would be an ordinary click.
                if (!defeat->shown || homeButton->IsInteractable() || !ui ||
                    ui->Raycast(c) != homeButton->gameObject())
                    return;
                mouse.Move(c, false);
                mouse.Button(c, true);
                phase = Phase::Held;
                return;
            }
            case Phase::Held:
                // The button must be usable for five frames in a row before the mouse comes up, so
                // the release lands on a fully enabled button and only the early press can keep it
                // from clicking.
                wait = homeButton->IsInteractable() ? wait + 1 : 0;
                if (wait < 5) return;
                mouse.Button(centre(homeButton), false);
                phase = Phase::Released;
                wait = 0;
                return;
            case Phase::Released:
                // Gives a wrongly taken click 30 frames to call the listener or to unload the
                // level before the result is read.
                if (++wait < 30) return;
                // Both conditions are needed: no click was reported, and the level is still there.
                stayedAfterHeldPress = homeClicks == 0 && level;
                // The pointer hasn't moved since the first press, so the button events alone make
                // a full click, this time with both halves on the usable button.
                mouse.Button(centre(homeButton), true);
                mouse.Button(centre(homeButton), false);
                phase = Phase::Clicked;
                wait = 0;
                return;
            case Phase::Clicked:
                if (++wait < 30) return;
                // Exactly one click proves that the held press didn't count late, and the vanished
                // level shows that the click had its effect.
                wentHome = homeClicks == 1 && !level;
                phase = Phase::Done;
                mouse.Quit();
                return;
            case Phase::Done:
                return;
        }
    };
    ASSERT_EQ(runner.Run(engine, error), 0) << error;
    // Dropped for the same reason as in the test above: the counters and flags it refers to end
    // with this function.
    script.step = nullptr;
    EXPECT_EQ(mouse.pushFailures, 0) << SDL_GetError();
    EXPECT_EQ(phase, Phase::Done) << "the run hit its frame bound";
    EXPECT_TRUE(stayedAfterHeldPress) << "the press held while the home button faded in sent the game home";
    EXPECT_TRUE(wentHome) << "a click on the revealed home button did not go home";
}

}  // namespace
