/*
 * Plays the rescue and coin levels in the real scene and checks their intros, countdowns and
 * endings. Boot stores the wanted level in Preferences, creates the scene and waits until the
 * level's mode is active; TapStart then leaves the home screen, which sets off the intro, and the
 * countdown follows it. The tests watch the outcome through the level-name text, the named control
 * blocks, the HUD's countdown panel and the game state. Waits go through RunUntil with a limit, so
 * a step that never comes fails the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Preferences.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Blocks/BreakableBox.h"
#include "game/Characters/Enemies/Girl.h"
#include "game/Characters/Hero.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/CoinRewardManager.h"
#include "game/Managers/CoinTrigger.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/KillStreakManager.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/SlowMotionManager.h"
#include "game/Managers/TutorialManager.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/InGamePanel.h"
#include "tests/game/Panels/MenuTestSupport.h"

namespace fs = std::filesystem;
using engine::Preferences;
using Korvane::Blocks::BreakableBox;
using Korvane::Characters::Hero;
using Korvane::Characters::Enemies::Girl;
using Korvane::Managers::CameraManager;
using Korvane::Managers::CoinManager;
using Korvane::Managers::CoinRewardManager;
using Korvane::Managers::CoinTrigger;
using Korvane::Managers::GameState;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;
using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::SlowMotionManager;
using Korvane::Managers::TutorialManager;

namespace {

// The shipped scene on one of the shipped rescue or coin levels.
class SpecialLevelTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // These managers keep static state that would outlive a test, so it is cleared before a
        // scene is built. The list works because the reset functions share one signature.
        for (auto reset :
             {&TutorialManager::ResetForTesting, &GameStateManager::ResetForTesting,
              &LevelManager::ResetForTesting, &Korvane::Managers::KillStreakManager::ResetForTesting,
              &CoinRewardManager::ResetForTesting, &SlowMotionManager::ResetForTesting})
            reset();
        engine::Resources::SetRoot((fs::path(KORVANE_SOURCE_DIR) / "assets").string());
        engine::Input::Reset();
    }
    // Undoes the global changes of a test, the base class last. The time scale is set back to 1
    // because a test may stop at an assertion while slow motion is on.
    void TearDown() override {
        engine::Time::SetTimeScale(1.f);
        engine::Input::Reset();
        // Boot can write countdown values into the loaded level configuration. Emptying the cache
        // keeps a changed copy from reaching the next test.
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        MenuTest::TearDown();
    }
    static int IndexOf(const std::string& name) {
        auto config =
            engine::Resources::LoadConfig<Korvane::Managers::LevelOrderConfig>("config/LevelOrderConfig");
        // A configuration that did not load gives -1, which the check at the start of Boot turns
        // into a failure naming the level.
        return config ? config->GetSequenceIndexByPrefabName(name) : -1;
    }
    // The scene with `name` loaded behind the home screen; `seconds` overrides its countdown.
    void Boot(const std::string& name, float seconds = -1.f) {
        const int index = IndexOf(name);
        ASSERT_GE(index, 0) << name;
        // Name, index and highest unlocked index are stored together before the scene exists, so
        // that LevelManager finds this level as the current one, and unlocked, when it starts.
        Preferences::SetString(LevelManager::CURRENT_LEVEL_PREFAB_KEY, name);
        Preferences::SetInt(LevelManager::CURRENT_LEVEL_KEY, index);
        Preferences::SetInt(LevelManager::UNLOCKED_MAX_LEVEL_KEY, index);
        ASSERT_TRUE(engine::Instantiate(engine::Resources::Load<engine::Template>("scenes/Main")));
        lm = LevelManager::Instance();
        home = HomePanel::Instance();
        hud = InGamePanel::Instance();
        // Written after the scene is created but before the mode is active. Both fields are set so
        // that the caller need not say which kind of level it is. A negative value keeps the
        // shipped time, while 0 is a real countdown that is over at once.
        if (seconds >= 0.f) {
            lm->levelOrderConfig->GetLevelBySequenceIndex(index)->rescueCountdownSeconds = seconds;
            lm->levelOrderConfig->GetLevelBySequenceIndex(index)->coinCountdownSeconds = seconds;
        }
        // The level takes some frames to load, so its existence is tested before the mode is
        // asked.
        ASSERT_TRUE(engine.RunUntil([&] { return lm->CurrentLevel() && Mode().active; }, 600));
    }
    // Whatever is not a coin level gets the rescue mode. The cast to the base class gives both
    // branches of the conditional the same type, so that a reference to the mode itself is
    // returned and not a copy.
    Korvane::Managers::SpecialLevelMode& Mode() {
        return lm->IsCoinCollectLevel(lm->CurrentLevelIndex())
                   ? static_cast<Korvane::Managers::SpecialLevelMode&>(lm->coinMode)
                   : lm->rescueMode;
    }
    void TapStart() {
        // The button does not take input straight after the boot, so the click waits until it
        // does.
        ASSERT_TRUE(engine.RunUntil([&] { return home->startGameButton->IsInteractable(); }, 300));
        Click(home->startGameButton.Get());
    }
    std::string LevelText() const { return home->levelNameText->text; }
    // Each change of the level-name text with the game time it appeared at, for `seconds`.
    std::vector<std::pair<std::string, double>> WatchText(double seconds) {
        std::vector<std::pair<std::string, double>> out;
        // The window is measured in game time, so it would not close while the time scale is 0.
        const double end = engine::Time::CurrentTimeAsDouble() + seconds;
        // The text already showing is the baseline and is not logged; only changes after it are.
        std::string last = LevelText();
        while (engine::Time::CurrentTimeAsDouble() < end) {
            // Looking once per frame means that a logged time can be late by up to a frame, which
            // the tolerances in the tests leave room for.
            engine.RunFrames(1);
            if (LevelText() != last)
                out.emplace_back(last = LevelText(), engine::Time::CurrentTimeAsDouble());
        }
        return out;
    }
    // Several blocks can take control away at the same time, each under its own name, so a test
    // asks for the one it means instead of asking whether control is on.
    bool Blocked(const char* block) const {
        return PlayerControlAggregator::Instance()->GetActiveBlocks().count(block) > 0;
    }
    // Visibility in the hierarchy is what counts, so the panel also reads as hidden when a parent
    // is switched off.
    bool CountdownShown() const { return hud->countdownPanel->ActiveInHierarchy(); }
    Girl* TheGirl() const { return lm->CurrentLevel()->GetComponentInChildren<Girl>(); }

    LevelManager* lm = nullptr;
    HomePanel* home = nullptr;
    InGamePanel* hud = nullptr;
};

// The times between the texts of an intro (from the first text on).
std::vector<double> Gaps(const std::vector<std::pair<std::string, double>>& log) {
    std::vector<double> out;
    // Starts at 1, so n texts give n - 1 gaps, and an empty log or a single text gives none.
    for (size_t i = 1; i < log.size(); ++i) out.push_back(log[i].second - log[i - 1].second);
    return out;
}

}  // namespace

// Behind the home screen the camera shows the girl; after the start the one-time tip, the 0.3 s
// hold, "3" "2" "1" "GO!" 0.8/0.8/0.6/0.5 s apart, "SAVE GIRL", and the HUD counts down from 30 s.
TEST_F(SpecialLevelTest, RescueIntroShowsTheGirlThenItsCountAndStartsTheCountdown) {
    Boot("Level_Rescue_1");
    // Leaves the camera time to reach the girl before its position is read.
    engine.RunSeconds(1.2);
    CameraManager* cam = CameraManager::Instance();
    EXPECT_TRUE(cam->isFollowLocked);
    // The camera is kept within limits, so the expected height is the girl's position after the
    // clamp and not her raw position.
    EXPECT_NEAR(cam->transform()->Position().y,
                cam->ClampTargetPosition(TheGirl()->transform()->Position()).y, 0.05f);
    EXPECT_FALSE(CountdownShown());
    TapStart();
    TutorialManager* tm = TutorialManager::Instance();
    ASSERT_TRUE(engine.RunUntil([&] { return tm->HasShownSpecialRescueTutorial(); }, 300));
    // The mark is already stored at this point, so the tip stays a one-time tip even if the level
    // is left now.
    EXPECT_EQ(Preferences::GetInt(TutorialManager::SPECIAL_RESCUE_TUTORIAL_SHOWN_KEY, 0), 1);
    ASSERT_TRUE(engine.RunUntil([&] { return Blocked(LevelManager::ControlBlock_SpecialIntroHold); }, 900));
    const double holdStart = engine::Time::CurrentTimeAsDouble();
    // The whole intro takes 0.3 + 0.8 + 0.8 + 0.6 + 0.5 = 3.0 s from the hold, so 3.5 s of
    // watching catches all five texts and the first half second of the countdown.
    const auto log = WatchText(3.5);
    ASSERT_EQ(log.size(), 5u);
    const std::vector<std::string> texts{"3", "2", "1", "GO!", "SAVE GIRL"};
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(log[i].first, texts[i]);
    EXPECT_NEAR(log[0].second - holdStart, 0.3, 0.04);
    const std::vector<double> expected{0.8, 0.8, 0.6, 0.5};
    const auto gaps = Gaps(log);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(gaps[i], expected[i], 0.04) << texts[i];
    EXPECT_TRUE(CountdownShown());
    EXPECT_FALSE(cam->isFollowLocked);
    EXPECT_TRUE(lm->rescueMode.IsCountdownRunning());
    // The countdown starts together with "SAVE GIRL", so the time left is 30 s minus the game time
    // since that text, about 29.5 s here.
    EXPECT_NEAR(lm->rescueMode.countdownRemaining,
                30.f - static_cast<float>(engine::Time::CurrentTimeAsDouble() - log[4].second), 0.05f);
}

// The countdown runs on game time (the aiming slow motion slows it to a fifth), stops with
// control or the state and resumes with the time it had.
TEST_F(SpecialLevelTest, RescueCountdownSlowsUnderAimingAndPausesWithControlAndState) {
    Boot("Level_Rescue_1");
    // The tip is marked as seen and the tutorial manager reset afterwards, so that the one-time
    // tip does not hold up the intro.
    Preferences::SetInt(TutorialManager::SPECIAL_RESCUE_TUTORIAL_SHOWN_KEY, 1);
    TutorialManager::Instance()->ResetTutorialForNewLevel();
    TapStart();
    // Waiting for the intro to be over as well keeps its last steps out of the second measured
    // next.
    ASSERT_TRUE(engine.RunUntil(
        [&] { return lm->rescueMode.IsCountdownRunning() && !lm->rescueMode.introRunning; }, 900));
    auto& mode = lm->rescueMode;
    float before = mode.countdownRemaining;
    engine.RunSeconds(1.0);
    EXPECT_NEAR(before - mode.countdownRemaining, 1.0f, 0.05f);

    SlowMotionManager* smm = SlowMotionManager::Instance();
    // The returned id is needed later to take away this one effect.
    const std::string aim = smm->ApplyDirectionSelectSlowMotion();
    engine.RunFrames(1);
    before = mode.countdownRemaining;
    // The unscaled clock times the second, because the game clock is itself slowed by the effect
    // under test.
    const double real = engine::Time::UnscaledTimeAsDouble();
    while (engine::Time::UnscaledTimeAsDouble() - real < 1.0) engine.RunFrames(1);
    EXPECT_NEAR(before - mode.countdownRemaining, 0.2f, 0.03f) << "a fifth of a real second";
    smm->RemoveSlowMotionEffect(aim);
    // Lets the time scale return to normal before the pause is tested, so that only one thing
    // changes at a time.
    engine.RunFrames(2);

    // Losing control stops the countdown and hides the panel within the call itself; no frame runs
    // before the checks.
    HomePanel::OnPlayerControlStateChanged.Invoke(false);
    EXPECT_FALSE(mode.IsCountdownRunning());
    EXPECT_FALSE(CountdownShown());
    before = mode.countdownRemaining;
    engine.RunSeconds(2.0);
    // Compared exactly, since a paused countdown must not lose even a fraction of a frame.
    EXPECT_EQ(mode.countdownRemaining, before) << "paused";
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
    engine.RunFrames(1);
    EXPECT_TRUE(CountdownShown());
    // One frame has run since control came back, and the tolerance covers the time it took off.
    EXPECT_NEAR(mode.countdownRemaining, before, 0.02f) << "resumed where it stopped";

    // The handler is called directly, so the mode sees a defeat while GameStateManager's own state
    // stays as it was and none of its other listeners react.
    lm->OnGlobalGameStateChangedForSpecial(GameState::Defeat);
    EXPECT_FALSE(mode.IsCountdownRunning());
    EXPECT_FALSE(CountdownShown());
    lm->OnGlobalGameStateChangedForSpecial(GameState::Playing);
    EXPECT_TRUE(mode.IsCountdownRunning());
}

// Time-up: the camera goes to the girl, her crate bursts, she dies and the level is lost 1.2 s
// later; the player has no control from the first step to the defeat.
TEST_F(SpecialLevelTest, RescueTimeUpPlaysTheFailCutsceneThenTheDefeat) {
    Preferences::SetInt(TutorialManager::SPECIAL_RESCUE_TUTORIAL_SHOWN_KEY, 1);
    // The countdown is cut to 1 s so that the time-up comes soon after the intro.
    Boot("Level_Rescue_1", 1.f);
    TutorialManager::Instance()->ResetTutorialForNewLevel();
    TapStart();
    ASSERT_TRUE(
        engine.RunUntil([&] { return Blocked(LevelManager::ControlBlock_SpecialFailCutscene); }, 900));
    // The block goes up with the first step of the cutscene, so both later times count from it:
    // the crate breaks at 1.0 s and the defeat comes at 2.2 s, which leaves the 1.2 s between
    // them.
    const double start = engine::Time::CurrentTimeAsDouble();
    Girl* girl = TheGirl();
    // The crate may be destroyed as it bursts, so it is held through an engine Ref, and the wait
    // below tests for a vanished object before it asks IsBroken.
    engine::Ref<BreakableBox> cage(girl->RescueCage());
    ASSERT_TRUE(cage);
    EXPECT_FALSE(CountdownShown());
    EXPECT_FALSE(PlayerControlAggregator::Instance()->IsControlEnabled());
    ASSERT_TRUE(engine.RunUntil([&] { return !cage || cage->IsBroken(); }, 120));
    EXPECT_NEAR(engine::Time::CurrentTimeAsDouble() - start, 1.0, 0.05);
    EXPECT_TRUE(girl->isHit) << "she dies with her crate";
    // The girl is already hit but the level is not lost yet; the state changes only when the
    // cutscene is over.
    EXPECT_EQ(GameStateManager::Instance()->CurrentGameState(), GameState::Playing);
    ASSERT_TRUE(engine.RunUntil(
        [] { return GameStateManager::Instance()->CurrentGameState() == GameState::Defeat; }, 120));
    EXPECT_NEAR(engine::Time::CurrentTimeAsDouble() - start, 2.2, 0.05);
    // The cutscene has to give its block back, or control would stay off after the defeat.
    EXPECT_FALSE(Blocked(LevelManager::ControlBlock_SpecialFailCutscene));
}

// The hero touching the girl while the level is played stops the countdown, lands, both dance
// the same dance and the level is won; a touch after the game left Playing does nothing.
TEST_F(SpecialLevelTest, ReachingTheGirlStopsTheCountdownAndWinsWithTheSameDance) {
    Preferences::SetInt(TutorialManager::SPECIAL_RESCUE_TUTORIAL_SHOWN_KEY, 1);
    Boot("Level_Rescue_1");
    TutorialManager::Instance()->ResetTutorialForNewLevel();
    TapStart();
    ASSERT_TRUE(engine.RunUntil(
        [&] { return lm->rescueMode.IsCountdownRunning() && !lm->rescueMode.introRunning; }, 900));
    Girl* girl = TheGirl();
    Hero* hero = Hero::Instance();
    GameStateManager* gsm = GameStateManager::Instance();
    // Kept so that the hero can be moved off the girl again; the second attempt has to be a fresh
    // touch.
    const engine::Vector3 away = hero->transform()->Position();
    const engine::Vector3 atGirl = girl->transform()->Position() + engine::Vector3(0.f, 0.1f, 0.f);
    // The wrong state is tried first: five frames on top of the girl during a defeat must not
    // start the rescue.
    gsm->SetGameState(GameState::Defeat);
    hero->transform()->SetPosition(atGirl);
    engine.RunFrames(5);
    EXPECT_FALSE(girl->RescueSequenceStarted()) << "not while the game is not played";
    hero->transform()->SetPosition(away);
    engine.RunFrames(2);
    gsm->SetGameState(GameState::Playing);
    // The countdown must be running again after the detour through Defeat, or seeing it stopped
    // below would prove nothing.
    ASSERT_TRUE(lm->rescueMode.IsCountdownRunning());
    hero->transform()->SetPosition(atGirl);
    ASSERT_TRUE(engine.RunUntil([&] { return girl->RescueSequenceStarted(); }, 10));
    EXPECT_FALSE(lm->rescueMode.IsCountdownRunning());
    EXPECT_FALSE(CountdownShown());
    // Read as the rescue begins and compared again at the victory, so the clock may not move while
    // the two dance.
    const float left = lm->rescueMode.countdownRemaining;
    ASSERT_TRUE(engine.RunUntil(
        [] { return GameStateManager::Instance()->CurrentGameState() == GameState::Victory; }, 300));
    EXPECT_EQ(lm->rescueMode.countdownRemaining, left);
    engine::Animator* own = girl->GetComponentInChildren<engine::Animator>(true);
    engine::Animator* his = hero->GetComponentInChildren<engine::Animator>(true);
    // The dance comes from a list, so whichever one was taken is accepted as long as both
    // animators are playing it.
    bool same = false;
    for (const char* dance : Girl::DanceAnimations)
        same = same || (own->GetCurrentAnimatorStateInfo(0).IsName(dance) &&
                        his->GetCurrentAnimatorStateInfo(0).IsName(dance));
    EXPECT_TRUE(same);
}

// Leaving a rescue level during its intro (here: a restart while the tip shows) ends the intro,
// the tip and their blocks with the mode: nothing of it resumes behind the new home screen.
TEST_F(SpecialLevelTest, ALevelLeftDuringItsIntroLeavesNothingRunning) {
    Boot("Level_Rescue_1");
    TapStart();
    TutorialManager* tm = TutorialManager::Instance();
    ASSERT_TRUE(engine.RunUntil([&] { return tm->HasShownSpecialRescueTutorial(); }, 300));
    // Half a second further on the intro is still waiting for the tip, which is the state the
    // level has to be left in.
    engine.RunSeconds(0.5);
    ASSERT_TRUE(lm->rescueMode.introRunning);
    GameStateManager::Instance()->QuitToHome();
    // The same level loads again and uses the same mode object, so an active mode here is the new
    // run; only leftovers of the old one would be wrong.
    ASSERT_TRUE(engine.RunUntil([&] { return lm->CurrentLevel() && lm->rescueMode.active; }, 600));
    // Far past where the old tip, hold and count would have ended.
    const auto log = WatchText(8.0);
    // "SAVE GIRL" is the last text of the intro, so seeing it would mean that the old sequence had
    // run on to its end.
    for (const auto& [text, at] : log) EXPECT_NE(text, "SAVE GIRL") << "at " << at;
    EXPECT_FALSE(PlayerControlAggregator::Instance()->IsAllowedFromUI())
        << "no control behind the home screen";
    EXPECT_FALSE(Blocked(PlayerControlAggregator::Block_Tutorial));
    EXPECT_FALSE(Blocked(LevelManager::ControlBlock_SpecialIntroHold));
    EXPECT_FALSE(lm->rescueMode.IsCountdownRunning());
    EXPECT_FALSE(CountdownShown());
    EXPECT_TRUE(lm->rescueMode.introRunning) << "the new load's own intro waits for the start";
}

// The coin intro counts 0.6 s a beat under its hold block, then opens a session sized by the
// level's coins; the HUD turns critical at 5 s during the level and gets its threshold back after.
TEST_F(SpecialLevelTest, CoinIntroCountsThenOpensTheSessionAndTheThresholdIsRestored) {
    Boot("Level_Coin_1");
    // The HUD already shows the coin level's threshold of 5, while the mode keeps the HUD's former
    // value of 10 so that it can be put back.
    EXPECT_EQ(hud->GetCountdownCriticalThreshold(), 5);
    EXPECT_EQ(lm->coinMode.coinOriginalCriticalThreshold, 10);
    TapStart();
    ASSERT_TRUE(engine.RunUntil([&] { return Blocked(LevelManager::ControlBlock_SpecialIntroHold); }, 300));
    // The hold and the first beat come in one step.
    std::vector<std::pair<std::string, double>> log{{LevelText(), engine::Time::CurrentTimeAsDouble()}};
    // "3" is already showing when the hold is noticed, so WatchText takes it as its baseline. It
    // is therefore entered by hand above and the later changes are added to it.
    for (auto& change : WatchText(3.0)) log.push_back(change);
    ASSERT_GE(log.size(), 5u);
    const std::vector<std::string> texts{"3", "2", "1", "GO!", "Coin:0"};
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(log[i].first, texts[i]);
    // Four gaps of 0.6 s make 2.4 s, which fits into the 3 s watched. The loop covers the whole
    // log, so a stray text change afterwards would fail too.
    for (double gap : Gaps(log)) EXPECT_NEAR(gap, 0.6, 0.04);
    EXPECT_FALSE(Blocked(LevelManager::ControlBlock_SpecialIntroHold));
    CoinRewardManager* rewards = CoinRewardManager::Instance();
    EXPECT_TRUE(rewards->IsSessionActive());
    // The pair is coins taken and coins in total, and the total must match a count of the loaded
    // level.
    EXPECT_EQ(rewards->GetCollectionProgress(), std::make_pair(0, lm->CountCoinsInCurrentLevel()));
    EXPECT_EQ(lm->CountCoinsInCurrentLevel(), 6);
    EXPECT_TRUE(lm->coinMode.IsCountdownRunning());

    lm->JumpToLevelForDebug(3);
    // Waits for the index and the level object together, so that the threshold is read once the
    // new level is really there.
    ASSERT_TRUE(engine.RunUntil([&] { return lm->CurrentLevelIndex() == 3 && lm->CurrentLevel(); }, 600));
    EXPECT_EQ(hud->GetCountdownCriticalThreshold(), 10);
}

// Time-up on a coin level is a victory, even with no coin taken; nothing is paid then.
TEST_F(SpecialLevelTest, ACoinLevelIsWonAtTimeUpWithNoCoinsTaken) {
    // With a countdown of 0 s the time is up as soon as it starts, which leaves the hero no chance
    // to take a coin.
    Boot("Level_Coin_1", 0.f);
    CoinManager* wallet = CoinManager::Instance();
    const int coins = wallet->CurrentCoins();
    TapStart();
    ASSERT_TRUE(engine.RunUntil(
        [] { return GameStateManager::Instance()->CurrentGameState() == GameState::Victory; }, 600));
    // The win closes the session with nothing pending, and the unchanged balance below shows that
    // winning alone pays no coins.
    EXPECT_EQ(CoinRewardManager::Instance()->GetPendingCoins(), 0);
    EXPECT_FALSE(CoinRewardManager::Instance()->IsSessionActive());
    EXPECT_EQ(wallet->CurrentCoins(), coins);
}

// The session on its own: pickups held and shown, the last one wins and pays with its reason; a
// defeat pays nothing; a pickup outside a session is paid at once with its own reason.
TEST_F(SpecialLevelTest, CoinSessionPaysAtTheVictoryAndPaysLonePickupsAtOnce) {
    // The start is not tapped, so no intro opens a session and the test controls each one itself.
    Boot("Level_Coin_1");
    CoinRewardManager* rewards = CoinRewardManager::Instance();
    CoinManager* wallet = CoinManager::Instance();
    GameStateManager* gsm = GameStateManager::Instance();
    const int start = wallet->CurrentCoins();
    // Cleared after the boot, so that the reasons gathered at the end come only from the pickups
    // below.
    sdk->events.clear();

    rewards->CollectOneCoinPickup();
    EXPECT_EQ(wallet->CurrentCoins(), start + 1) << "no session: paid at once";

    // Two of three coins must neither finish the session nor pay anything, so the balance stays at
    // start + 1.
    rewards->StartCoinSession(3);
    rewards->CollectOneCoinPickup();
    rewards->CollectOneCoinPickup();
    EXPECT_EQ(LevelText(), "Coin:2");
    EXPECT_EQ(wallet->CurrentCoins(), start + 1);
    gsm->SetGameState(GameState::Defeat);
    EXPECT_EQ(wallet->CurrentCoins(), start + 1) << "a defeat pays nothing";
    // The two coins are still counted as pending after the defeat; it is the next session that
    // drops them.
    EXPECT_EQ(rewards->GetPendingCoins(), 2);
    gsm->SetGameState(GameState::Playing);

    rewards->StartCoinSession(3);
    EXPECT_EQ(rewards->GetPendingCoins(), 0) << "a new session starts from 0";
    // The third pickup reaches the session's total, which sets the victory and pays all three at
    // once: start + 1 + 3 = start + 4.
    for (int i = 0; i < 3; ++i) rewards->CollectOneCoinPickup();
    EXPECT_EQ(gsm->CurrentGameState(), GameState::Victory);
    EXPECT_EQ(wallet->CurrentCoins(), start + 4);
    EXPECT_EQ(LevelText(), "Coin:2") << "the last count is not shown again";
    rewards->CollectOneCoinPickup();
    EXPECT_EQ(wallet->CurrentCoins(), start + 5) << "after the commit a pickup is paid at once";

    std::vector<std::string> reasons;
    // Each report is matched against the two known reasons and kept in order, so a coin report
    // with another reason would be left out of the list.
    for (const std::string& e : Events("res"))
        for (const char* r :
             {CoinRewardManager::LEVEL_COMPLETE_REASON, CoinRewardManager::COLLECT_COIN_REASON})
            if (e.find(r) != std::string::npos) reasons.push_back(r);
    // One entry each for the lone pickup, the completed session and the pickup after it. The three
    // coins of the session come as a single payment, and the session that ended in defeat leaves
    // no entry.
    EXPECT_EQ(reasons, (std::vector<std::string>{"InGame_CollectCoin_reward", "InGame_LevelComplete_reward",
                                                 "InGame_CollectCoin_reward"}));

    // One coin taken is already more than a total of -3, so a bare comparison of taken against
    // total would end this session at the first pickup.
    rewards->StartCoinSession(-3);
    rewards->CollectOneCoinPickup();
    EXPECT_TRUE(rewards->IsSessionActive()) << "a session of no coins never completes by itself";
}

// A coin touched by the hero is taken once and hides; another collider does not take it.
TEST_F(SpecialLevelTest, ACoinIsTakenByTheHeroOnce) {
    Boot("Level_Coin_1");
    CoinTrigger* coin = lm->CurrentLevel()->GetComponentInChildren<CoinTrigger>();
    ASSERT_TRUE(coin);
    engine::GameObject* other = engine::CreateGameObject("Other");
    // Kinematic, so that physics does not move it away and it keeps overlapping the coin during
    // the frames below.
    other->AddComponent<engine::Rigidbody>()->isKinematic = true;
    other->AddComponent<engine::SphereCollider>();
    other->transform()->SetPosition(coin->transform()->Position());
    engine.RunFrames(3);
    EXPECT_FALSE(coin->IsCollected());
    const int start = CoinManager::Instance()->CurrentCoins();
    Hero::Instance()->transform()->SetPosition(coin->transform()->Position() -
                                               engine::Vector3(0.f, 0.3f, 0.f));
    ASSERT_TRUE(engine.RunUntil([&] { return coin->IsCollected(); }, 10));
    EXPECT_FALSE(coin->gameObject()->ActiveSelf());
    // Paying twice for the same touch would show here as start + 2.
    EXPECT_EQ(CoinManager::Instance()->CurrentCoins(), start + 1)
        << "before the intro's session: paid at once";
}
