/*
 * Checks the tutorial at two scales: inside the real main scene, from start-up to the second
 * level, and on a hand-built manager with bare panels. TutorialTest drives play through simulated
 * pointer input, clicks and engine time, then reads the manager's state, the player-control gate
 * and the hero's flight. TutorialPartsTest calls the manager directly and records the
 * control-change events, so the order of off and on can be compared. The managers keep static
 * state, so set-up resets it before a scene or manager is created, while stored preferences carry
 * what was already reached or shown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/math/Mathf.h"
#include "engine/input/Input.h"
#include "engine/platform/Preferences.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Characters/Hero.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/KillStreakManager.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/TutorialManager.h"
#include "game/Panels/VictoryPanel.h"
#include "tests/game/Panels/MenuTestSupport.h"

namespace fs = std::filesystem;
using engine::Preferences;
using engine::Vector2;
using Korvane::Characters::Hero;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::KillStreakManager;
using Korvane::Managers::LevelManager;
using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::TutorialManager;

namespace {

// The manager comes out of the loaded scene, so a test must set tm after instantiating it and
// before calling Gesture, which reads the tip through it.
class TutorialTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The list holds plain function pointers, so the four resets must share one signature.
        // They run before a test loads its scene, so that it starts without state from an earlier
        // one.
        for (auto reset : {&TutorialManager::ResetForTesting, &GameStateManager::ResetForTesting,
                           &LevelManager::ResetForTesting, &KillStreakManager::ResetForTesting})
            reset();
        // Resource names such as "scenes/Main" are resolved against this root, so the tests run on
        // the shipped scene and not on a copy.
        engine::Resources::SetRoot((fs::path(KORVANE_SOURCE_DIR) / "assets").string());
        engine::Input::Reset();
    }
    void TearDown() override {
        // Pointer state is static: a finger still down when a test ends would otherwise carry over
        // into the next one.
        engine::Input::Reset();
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        MenuTest::TearDown();
    }
    // Press at one point, drag to another, release: the tutorial looks at neither.
    void Gesture(Vector2 press, Vector2 release) {
        // Frames run between press, move and release so that the game meets them as separate steps
        // and not all within one frame.
        engine::Input::PointerDown(0, press);
        engine.RunFrames(3);
        // Read while the pointer is still down: once LaunchAngle returns, the pointer is up, the
        // hero has flown and the tip may have changed.
        pressTip = tm->tipText ? tm->tipText->text : "";
        engine::Input::PointerMove(0, release);
        engine.RunFrames(3);
        engine::Input::PointerUp(0, release);
        engine.RunFrames(1);
    }
    // Direction of the hero's flight, in degrees, from one press-and-release until it stops.
    float LaunchAngle(Vector2 press, Vector2 release) {
        Hero* hero = Hero::Instance();
        // A copy of the position before the gesture; the hero moves afterwards, and the angle is
        // taken between this point and where it stops.
        const engine::Vector3 from = hero->Center();
        Gesture(press, release);
        engine.RunFrames(2);
        EXPECT_TRUE(hero->isMoving);
        engine.RunUntil([&] { return !hero->isMoving; }, 600);
        const engine::Vector3 d = hero->Center() - from;
        // atan2 keeps the quadrant: a flight up and to the right gives 45, one up and to the left
        // gives 135, where the bare ratio y/x would give -45.
        return std::atan2(d.y, d.x) * engine::Mathf::Rad2Deg;
    }
    // An active object can still be faded out, so both the hierarchy and the combined alpha count.
    // At 0.01 or below, a fade is taken as finished.
    static bool Shown(engine::GameObject* go) {
        return go->ActiveInHierarchy() && engine::CanvasGroup::EffectiveAlpha(go) > 0.01f;
    }
    // Looks for the tutorial's own block by name, which tells it apart from control being off for
    // another reason.
    bool Blocked() const {
        return PlayerControlAggregator::Instance()->GetActiveBlocks().count(
                   PlayerControlAggregator::Block_Tutorial) > 0;
    }

    TutorialManager* tm = nullptr;
    std::string pressTip;
};

}  // namespace

// A fresh store: the game starts on the first level by itself, the tutorial takes two launches
// along its own directions whatever the gesture, hands control over with a closing tip, and the
// level is then played and won; the next level runs without a tutorial.
TEST_F(TutorialTest, AFullTutorialOnTheFirstLevelThroughTheRealStartUp) {
    ASSERT_TRUE(engine::Instantiate(engine::Resources::Load<engine::Template>("scenes/Main")));
    tm = TutorialManager::Instance();
    ASSERT_TRUE(tm);
    EXPECT_FALSE(Shown(tm->tutorialPanel.Get()));
    // The test never asks for the tutorial itself: loading the scene and letting frames pass has
    // to be enough to start it.
    ASSERT_TRUE(engine.RunUntil([] { return TutorialManager::IsTutorialPlaying(); }, 300));
    LevelManager* lm = LevelManager::Instance();
    EXPECT_EQ(lm->CurrentLevelIndex(), 0);
    EXPECT_FALSE(PlayerControlAggregator::Instance()->IsControlEnabled());
    EXPECT_TRUE(Blocked());
    EXPECT_EQ(tm->tipText->text, "DRAG TO AIM");
    EXPECT_FALSE(KillStreakManager::Instance()->IsKillStreakAllowed(-1)) << "no streaks in the tutorial";
    ASSERT_TRUE(engine.RunUntil([&] { return tm->IsWaitingForPress(); }, 120));
    // The hand fades in, so it gets a second to pass half alpha before it is checked.
    engine.RunSeconds(1.0);
    EXPECT_TRUE(tm->fingerIcon->gameObject()->ActiveSelf());
    EXPECT_GT(engine::CanvasGroup::EffectiveAlpha(tm->fingerIcon->gameObject()), 0.5f) << "the hand shows";

    // Pressed at the top left, dragged down: the hero still flies up and to the right.
    EXPECT_NEAR(LaunchAngle({60.f, 900.f}, {40.f, 300.f}), 45.f, 4.f);
    EXPECT_EQ(pressTip, "RELEASE TO LAUNCH");
    ASSERT_TRUE(engine.RunUntil([&] { return tm->IsWaitingForPress(); }, 300));
    EXPECT_EQ(tm->tipText->text, "TRY AGAIN");
    EXPECT_TRUE(TutorialManager::IsTutorialPlaying());
    // The drag runs along 45 degrees, so neither its own direction nor the opposite one comes
    // within 4 degrees of the expected 135.
    EXPECT_NEAR(LaunchAngle({500.f, 100.f}, {520.f, 120.f}), 135.f, 4.f) << "the second preset direction";

    ASSERT_TRUE(engine.RunUntil([] { return !TutorialManager::IsTutorialPlaying(); }, 300));
    EXPECT_TRUE(PlayerControlAggregator::Instance()->IsControlEnabled());
    EXPECT_FALSE(Blocked());
    EXPECT_TRUE(tm->finalTipText->gameObject()->ActiveInHierarchy());
    EXPECT_EQ(tm->finalTipText->text, "START TRYING TO PLAY");
    EXPECT_TRUE(tm->IsClosingTipShown());
    // Level 0 does have a tutorial, so the refusal here comes from its having been shown already
    // since the level was loaded.
    EXPECT_FALSE(tm->TryShowTutorial(0)) << "once per load";
    EXPECT_FALSE(tm->TryShowTutorial(3));

    // The first release with control both drives the hero and fades the closing tip.
    engine::Input::PointerDown(0, {270.f, 420.f});
    engine.RunFrames(2);
    engine::Input::PointerUp(0, {270.f, 420.f});
    engine.RunSeconds(1.0);
    EXPECT_FALSE(tm->IsClosingTipShown());
    EXPECT_FALSE(Shown(tm->finalTipText->gameObject()));

    // The level is won: the store moves on to the second level, which has no tutorial.
    for (auto& ref : lm->CurrentLevel()->allEnemies)
        if (engine::GameObject* e = ref.Get()) Hero::OnPlayerAttackEnemy.Invoke(e);
    GameStateManager* gsm = GameStateManager::Instance();
    // Victory is not immediate after the attack events above, so the state is awaited instead of
    // checked at once.
    ASSERT_TRUE(engine.RunUntil(
        [&] { return gsm->CurrentGameState() == GameStateManager::GameState::Victory; }, 600));
    VictoryPanel* victory = gsm->victoryPanel.Get();
    // Both conditions are needed before the click: the panel can be open while its button does not
    // yet take input.
    ASSERT_TRUE(
        engine.RunUntil([&] { return victory->IsOpen() && victory->confirmButton->interactable; }, 900));
    Click(victory->confirmButton.Get());
    // The index alone does not show that the level object exists, so the wait also asks for a
    // non-null CurrentLevel().
    ASSERT_TRUE(engine.RunUntil([&] { return lm->CurrentLevelIndex() == 1 && lm->CurrentLevel(); }, 600));
    // The preferences are reopened before reading, so the value comes from storage and not from
    // memory. The default passed is 0, so a 1 can only be a stored value.
    Reopen();
    EXPECT_EQ(Preferences::GetInt(LevelManager::CURRENT_LEVEL_KEY, 0), 1)
        << "stored: a new run starts past it";
    // Three seconds leave room for a tutorial that would start late, not just for one present at
    // the moment of loading.
    engine.RunSeconds(3.0);
    EXPECT_FALSE(TutorialManager::IsTutorialPlaying());
    EXPECT_FALSE(Shown(tm->tutorialPanel.Get()));
}

// Another level loaded in the middle of the tutorial (the debug jump) ends it: no block is
// left behind and the new level starts as usual.
TEST_F(TutorialTest, ALevelLoadedDuringTheTutorialEndsItWithoutLeavingItsBlock) {
    ASSERT_TRUE(engine::Instantiate(engine::Resources::Load<engine::Template>("scenes/Main")));
    tm = TutorialManager::Instance();
    // The jump has to come while the tutorial holds its block, and waiting for a press is a point
    // where it surely does.
    ASSERT_TRUE(engine.RunUntil([&] { return tm->IsWaitingForPress(); }, 400));
    ASSERT_TRUE(GameStateManager::Instance()->JumpToLevelForDebug(1));
    LevelManager* lm = LevelManager::Instance();
    ASSERT_TRUE(engine.RunUntil([&] { return lm->CurrentLevelIndex() == 1 && lm->CurrentLevel(); }, 600));
    engine.RunSeconds(1.0);
    EXPECT_FALSE(TutorialManager::IsTutorialPlaying());
    EXPECT_FALSE(Blocked());
    EXPECT_FALSE(Shown(tm->tutorialPanel.Get()));
    engine.RunSeconds(2.0);
    // Starting the level from the home panel and then gaining control checks the missing block
    // from the player's side as well.
    Click(HomePanel::Instance()->startGameButton.Get());
    EXPECT_TRUE(engine.RunUntil([] { return PlayerControlAggregator::Instance()->IsControlEnabled(); }, 300));
}

namespace {

// The manager with its UI parts, outside any level.
class TutorialPartsTest : public menu_test::MenuTest {
protected:
    // The root stays inactive while the manager is added and its panels are assigned, and is
    // switched on only then. The manager therefore starts with its parts in place, and the tests
    // find the rescue panel already hidden.
    void SetUp() override {
        MenuTest::SetUp();
        TutorialManager::ResetForTesting();
        gate = engine::CreateGameObject("Gate")->AddComponent<PlayerControlAggregator>();
        gate->SetAllowFromUI(true);
        root = Canvas("Tutorial");
        root->SetActive(false);
        tm = root->AddComponent<TutorialManager>();
        panel = engine::CreateGameObject("RescueTip", root->transform());
        // A resting height of 100 and not 0 lets the test tell a return to the panel's own place
        // from a return to the origin.
        panel->UseTransform<engine::RectTransform>()->SetAnchoredPosition({0.f, 100.f});
        tm->specialRescueTutorialPanel = panel;
        tm->tutorialPanel = engine::CreateGameObject("Move", root->transform());
        root->SetActive(true);
        engine.RunFrames(1);
        // Events are kept in order and with repeats, so comparing with {false, true} proves one
        // switch off followed by one switch on and nothing else.
        HomePanel::OnPlayerControlStateChanged.Add([this](bool c) { control.push_back(c); });
    }
    // Runs the rescue tip as the rescue intro does; true when it is over at once.
    bool RunRescueTip() {
        // The coroutine runs up to its first wait inside this call, so a tip with nothing to show
        // is already over on return.
        tip = tm->StartCoroutine(tm->TryShowSpecialRescueTutorial());
        return !tip.IsRunning();
    }
    bool Done() const { return !tip.IsRunning(); }
    // The cast relies on the panel having been given a RectTransform, as SetUp does through
    // UseTransform.
    float PanelY() const {
        return static_cast<engine::RectTransform*>(panel->transform())->AnchoredPosition().y;
    }

    PlayerControlAggregator* gate = nullptr;
    engine::GameObject* root = nullptr;
    engine::GameObject* panel = nullptr;
    TutorialManager* tm = nullptr;
    std::vector<bool> control;
    engine::Coroutine tip;
};

}  // namespace

TEST_F(TutorialPartsTest, TheRescueTipShowsOnceSlidesOnRealTimeAndHoldsControlForItsLength) {
    EXPECT_FALSE(panel->ActiveSelf());
    engine::Time::SetTimeScale(0.5f);  // the slides ignore it, the waits do not
    EXPECT_FALSE(RunRescueTip());
    EXPECT_EQ(control, std::vector<bool>{false});
    EXPECT_FALSE(gate->IsControlEnabled());
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FLOAT_EQ(PanelY(), 1600.f) << "starts above its place";
    EXPECT_EQ(Preferences::GetInt(TutorialManager::SPECIAL_RESCUE_TUTORIAL_SHOWN_KEY, 0), 1);
    // The tip is still on screen here, so the flag must have been stored when it started and not
    // when it ended.
    Reopen();
    EXPECT_EQ(Preferences::GetInt(TutorialManager::SPECIAL_RESCUE_TUTORIAL_SHOWN_KEY, 0), 1)
        << "saved at once";
    engine.RunSeconds(0.65);  // 0.6 s of real time
    EXPECT_NEAR(PanelY(), 100.f, 1.f);
    // Real time is now 0.65 + 7.2 = 7.85 s, or 3.925 s at half speed; 0.3 s later it is 8.15 s, or
    // 4.075 s. The tip must end between the two. If its waits ignored the time scale, it would be
    // over long before the first check.
    engine.RunSeconds(7.2);  // 3.9 s of game time in all
    EXPECT_FALSE(Done());
    engine.RunSeconds(0.3);
    EXPECT_TRUE(Done());
    EXPECT_EQ(control, (std::vector<bool>{false, true}));
    EXPECT_TRUE(gate->IsControlEnabled());
    EXPECT_FALSE(panel->ActiveSelf()) << "slid out and hidden";
    EXPECT_FLOAT_EQ(PanelY(), 100.f) << "back at its place";
    // The time scale is global, so it is put back before the rest of this test and the tests after
    // it.
    engine::Time::SetTimeScale(1.f);

    // Shown on this device: a later rescue level skips it without touching control.
    TutorialManager::ResetForTesting();
    // Destruction takes effect with the next frame, so one frame runs before a second manager is
    // made. Only the stored flag then links the new manager to the old one.
    engine::Destroy(root);
    engine.RunFrames(1);
    root = Canvas("Tutorial2");
    tm = root->AddComponent<TutorialManager>();
    tm->specialRescueTutorialPanel = panel = engine::CreateGameObject("RescueTip2", root->transform());
    EXPECT_TRUE(tm->HasShownSpecialRescueTutorial());
    control.clear();
    EXPECT_TRUE(RunRescueTip());
    EXPECT_TRUE(control.empty());
}

TEST_F(TutorialPartsTest, MissingPartsOrHeroNeverLeaveThePlayerWithoutControl) {
    // Without a panel the call must refuse before it touches control, hence the empty event list.
    tm->tutorialPanel = nullptr;
    EXPECT_FALSE(tm->TryShowTutorial(0)) << "no panel: the level plays without it";
    EXPECT_TRUE(control.empty());
    tm->tutorialPanel = engine::CreateGameObject("Move", root->transform());
    ASSERT_EQ(Hero::Instance(), nullptr);
    // True here means that the tutorial was taken up, not that it is still running: with no hero
    // it switches control off and on again within the call.
    EXPECT_TRUE(tm->TryShowTutorial(0));
    EXPECT_FALSE(TutorialManager::IsTutorialPlaying()) << "no hero: over at once";
    EXPECT_EQ(control, (std::vector<bool>{false, true}));
    EXPECT_TRUE(gate->IsControlEnabled());
    // Clears the once-per-level mark that the call above left, even though that tutorial ended at
    // once.
    tm->ResetTutorialForNewLevel();
    EXPECT_FALSE(tm->HasShownTutorialThisLevel());
    tm->specialRescueTutorialPanel = nullptr;
    control.clear();
    EXPECT_TRUE(RunRescueTip());
    EXPECT_TRUE(control.empty());
}
