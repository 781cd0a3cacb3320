/*
 * Feeds a kill streak with enemy deaths, level changes, game states and passing time, then checks
 * its events, the coin balance, the sounds sent to a null device and the camera shake. SetUp
 * builds all managers on one inactive object, activates it, runs a frame and only then attaches
 * the log, so a test's log starts with what the test itself causes. Kill raises the death event
 * and RunSeconds moves the clock; kills without a RunSeconds between them happen at the same game
 * time. The managers and event channels are static, which is why both ends of a test clear them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/Audio/AudioManager.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Managers/CameraShakeManager.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/KillStreakManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/LevelOrderConfig.h"
#include "game/Managers/SettingsManager.h"
#include "game/Managers/TutorialManager.h"
#include "game/Managers/VerticalLevelManager.h"
#include "tests/game/GameTestSupport.h"

using Korvane::Audio::SoundType;
using Korvane::Managers::CameraShakeManager;
using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::KillStreakManager;
using Korvane::Managers::LevelManager;
using Korvane::Managers::VerticalLevelManager;

namespace {

// Everything the streak reads, with a log of its four events.
class KillStreakTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Static manager state outlives a single test, so it is dropped before the new components
        // are created below.
        for (auto reset : {&KillStreakManager::ResetForTesting, &GameStateManager::ResetForTesting,
                           &LevelManager::ResetForTesting, &CoinManager::ResetForTesting,
                           &CameraShakeManager::ResetForTesting, &AudioManager::ResetForTesting,
                           &SettingsManager::ResetForTesting, &VerticalLevelManager::ResetForTesting})
            reset();
        ClearChannels();
        device = &engine::AudioSystem::Get().UseNullDevice();
        engine::GameObject* m = engine::CreateGameObject("Managers");
        // Inactive while components are added, so that the sound rows and the level config are in
        // place when activation starts the managers.
        m->SetActive(false);
        auto* audio = m->AddComponent<AudioManager>();
        auto* fx = m->AddComponent<engine::AudioSource>();
        fx->playOnAwake = false;
        audio->soundEffectAudioSource = fx;
        // Relies on the six kill streak sounds having consecutive enum values. Each clip is named
        // after its sound type, which lets LastSound be compared with a plain name, and ignoring
        // the cooldown lets several kills at one moment each be heard.
        for (int i = 0; i < 6; ++i) {
            SoundClipData row;
            row.soundType = static_cast<SoundType>(static_cast<int>(SoundType::KillStreak1) + i);
            row.audioClip = engine::AudioClip::Generate(Korvane::Audio::SoundTypeName(row.soundType));
            row.ignoreCooldown = true;
            audio->soundClips.push_back(row);
        }
        gsm = m->AddComponent<GameStateManager>();
        lm = m->AddComponent<LevelManager>();
        auto config = std::make_shared<Korvane::Managers::LevelOrderConfig>();
        // Levels 0 and 1 are plain, 2 is a rescue level and 3 a coin level. Starting on 1 means
        // that kills count unless a test changes something.
        config->levelSequence.resize(4);
        config->levelSequence[2].isSpecialRescueLevel = true;
        config->levelSequence[3].isCoinCollectLevel = true;
        lm->levelOrderConfig = config;
        lm->currentLevelIndex = 1;
        wallet = m->AddComponent<CoinManager>();
        shake = m->AddComponent<CameraShakeManager>();
        streak = m->AddComponent<KillStreakManager>();
        m->SetActive(true);
        engine.RunFrames(1);
        KillStreakManager::OnKillStreakStarted.Add([this] { log.push_back("start"); });
        // The time goes through std::to_string, which writes six decimals; that is why the tests
        // expect "5.000000".
        KillStreakManager::OnKillStreakUpdated.Add([this](int n, float t) {
            log.push_back("update " + std::to_string(n) + " " + std::to_string(t));
        });
        KillStreakManager::OnKillStreakEnded.Add(
            [this](int n) { log.push_back("end " + std::to_string(n)); });
        KillStreakManager::OnKillStreakCoinReward.Add(
            [this](int c) { log.push_back("coins " + std::to_string(c)); });
        device->ClearRecords();
    }
    // The time scale is global, so a test that slows the game must not pass that on. The log
    // lambdas capture this fixture and would dangle if they stayed in the static channels.
    void TearDown() override {
        engine::Time::SetTimeScale(1.f);
        ClearChannels();
        GameTest::TearDown();
    }
    static void ClearChannels() {
        KillStreakManager::OnKillStreakStarted.Clear();
        KillStreakManager::OnKillStreakUpdated.Clear();
        KillStreakManager::OnKillStreakEnded.Clear();
        KillStreakManager::OnKillStreakCoinReward.Clear();
        CoinManager::OnCoinsChanged.Clear();
        GameStateManager::OnGameStateChanged.Clear();
    }
    // The death event carries a null enemy, so a kill has to be counted without looking at who
    // died.
    void Kill() { Korvane::Characters::Enemies::EnemyBase::OnEnemyDeath.Invoke(nullptr); }
    std::string LastSound() const {
        return device->Records().empty() ? std::string() : device->Records().back().clip;
    }

    engine::NullAudioDevice* device = nullptr;
    GameStateManager* gsm = nullptr;
    LevelManager* lm = nullptr;
    CoinManager* wallet = nullptr;
    CameraShakeManager* shake = nullptr;
    KillStreakManager* streak = nullptr;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(KillStreakTest, EventsComeInOrderStartCoinsUpdateAndTheStreakEndsAfterItsTimeout) {
    Kill();
    Kill();
    // The first kill starts the streak and pays nothing. The second pays 5, and its coin event
    // comes before its update.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "update 1 5.000000", "coins 5", "update 2 5.000000"}));
    log.clear();
    // 4.9 s of the 5 s window leave 0.1 s, with a tolerance for whole frames. The further 0.2 s
    // pass the end, and the closing event still carries the count of 2 although the count itself
    // is 0 afterwards.
    engine.RunSeconds(4.9);
    EXPECT_TRUE(streak->IsStreakActive());
    EXPECT_NEAR(streak->RemainingTime(), 0.1f, 0.02f);
    engine.RunSeconds(0.2);
    EXPECT_EQ(log, std::vector<std::string>{"end 2"});
    EXPECT_FALSE(streak->IsStreakActive());
    EXPECT_EQ(streak->CurrentKills(), 0);
    // The display count has a floor of 1, even with no kills.
    EXPECT_EQ(streak->DisplayKillCount(), 1);
}

TEST_F(KillStreakTest, KillsJustInsideAndJustOutsideTheWindow) {
    struct Case {
        double gap;
        int kills;
        int coins;
    };
    // After 4.9 s the second kill joins the streak: 2 kills, 5 coins. After 5.1 s the first streak
    // is over, so the same kill starts a new one at 1 and pays nothing.
    for (Case c : {Case{4.9, 2, 5}, Case{5.1, 1, 0}}) {
        SCOPED_TRACE(c.gap);
        // The first case leaves a running streak and 5 coins behind; without both resets the next
        // case would count on from there.
        streak->ResetStreak();
        wallet->ResetCoins();
        Kill();
        engine.RunSeconds(c.gap);
        Kill();
        EXPECT_EQ(streak->CurrentKills(), c.kills);
        EXPECT_EQ(wallet->CurrentCoins(), c.coins);
    }
}

TEST_F(KillStreakTest, EachStepPaysItsCoinsPlaysItsSoundAndShakesHarder) {
    struct Step {
        int coins;  // balance after the kill
        const char* sound;
        float duration, magnitude;
    };
    // The balances add up, so the single rewards are the differences: 0, 5, 10, 20, 50, 50 and 50.
    // The seventh kill repeats the reward and the sound of the sixth, which is the last step.
    const std::vector<Step> steps = {
        {0, "KillStreak1", 0.05f, 0.05f},   {5, "KillStreak2", 0.09f, 0.07f},
        {15, "KillStreak3", 0.13f, 0.09f},  {35, "KillStreak4", 0.17f, 0.11f},
        {85, "KillStreak5", 0.21f, 0.13f},  {135, "KillStreak6", 0.25f, 0.15f},
        {185, "KillStreak6", 0.25f, 0.15f},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i + 1);
        Kill();
        EXPECT_EQ(wallet->CurrentCoins(), steps[i].coins);
        EXPECT_EQ(LastSound(), steps[i].sound);
        EXPECT_TRUE(shake->IsShaking());
        // Each kill refills the window to its full 5 s instead of adding to what is left.
        EXPECT_NEAR(streak->RemainingTime(), 5.f, 1e-6f);
    }
    // The real count goes on rising past the last step, while the display count stops at 6.
    EXPECT_EQ(streak->CurrentKills(), 7);
    EXPECT_EQ(streak->DisplayKillCount(), 6);
}

TEST_F(KillStreakTest, ShakeOfEachStepFollowsTheTable) {
    // The shake manager keeps a stronger running shake: measure each step from rest.
    struct Step {
        int kills;
        float duration;
    };
    for (Step s : {Step{1, 0.05f}, Step{3, 0.13f}, Step{6, 0.25f}}) {
        SCOPED_TRACE(s.kills);
        streak->ResetStreak();
        // Brings the streak to one kill short of the measured step. The half second then outlasts
        // the longest shake, 0.25 s, but not the 5 s window, so the next kill lands on the wanted
        // step with the camera at rest.
        for (int i = 0; i < s.kills - 1; ++i) Kill();
        engine.RunSeconds(0.5);
        ASSERT_FALSE(shake->IsShaking());
        Kill();
        // Brackets the duration by 0.03 s on both sides. For step 3 with 0.13 s the camera must
        // still shake at 0.10 s and be still at 0.16 s.
        engine.RunSeconds(s.duration - 0.03);
        EXPECT_TRUE(shake->IsShaking());
        engine.RunSeconds(0.06);
        EXPECT_FALSE(shake->IsShaking());
    }
}

TEST_F(KillStreakTest, KillsThatDoNotCountNeitherStartNorExtendNorStopAStreak) {
    struct Case {
        const char* name;
        std::function<void()> apply, undo;
    };
    auto* vlm = engine::CreateGameObject("VLM")->AddComponent<VerticalLevelManager>();
    // Each case pairs a condition that blocks counting with the action that lifts it, so one loop
    // can switch it on and off around the kills.
    const std::vector<Case> cases = {
        {"victory", [&] { gsm->SetGameState(GameStateManager::GameState::Victory); },
         [&] { gsm->SetGameState(GameStateManager::GameState::Playing); }},
        {"rescue level", [&] { lm->currentLevelIndex = 2; }, [&] { lm->currentLevelIndex = 1; }},
        {"coin level", [&] { lm->currentLevelIndex = 3; }, [&] { lm->currentLevelIndex = 1; }},
        {"vertical run", [&] { vlm->m_IsVerticalModeActive = true; },
         [&] { vlm->m_IsVerticalModeActive = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        streak->ResetStreak();
        wallet->ResetCoins();
        // First half: with the condition on from the start, two kills must not open a streak.
        c.apply();
        Kill();
        Kill();
        EXPECT_FALSE(streak->IsStreakActive());
        c.undo();
        Kill();
        // Second half: the streak opens with one allowed kill, then the condition comes on and 1 s
        // passes. The blocked kill must leave 1 kill and about 4 s; a refill would show 5 s and a
        // stopped streak no kills.
        c.apply();
        engine.RunSeconds(1.0);
        Kill();
        EXPECT_EQ(streak->CurrentKills(), 1) << "not extended";
        EXPECT_NEAR(streak->RemainingTime(), 4.f, 0.02f) << "the timer runs on";
        c.undo();
        // The one counted kill opens a streak and so pays nothing; any coins would come from a
        // blocked kill.
        EXPECT_EQ(wallet->CurrentCoins(), 0);
    }
    // These queries judge the index they are given, not the current level, which is 1 again by
    // now.
    EXPECT_TRUE(streak->IsKillStreakAllowed(1));
    EXPECT_FALSE(streak->IsKillStreakAllowed(2));
    EXPECT_FALSE(streak->IsKillStreakAllowed(3));
}

TEST_F(KillStreakTest, SlowMotionStretchesTheWindowInRealTime) {
    Kill();
    engine::Time::SetTimeScale(0.5f);
    engine.RunSeconds(8.0);  // 4 s of game time
    // The window runs on scaled time: 8 s at half speed use up only 4 of its 5 s. On unscaled time
    // the streak would have ended and the next kill would count as 1.
    EXPECT_TRUE(streak->IsStreakActive());
    Kill();
    EXPECT_EQ(streak->CurrentKills(), 2);
}

TEST_F(KillStreakTest, ALevelChangeOrAResetEndsARunningStreakWithItsEvent) {
    Kill();
    Kill();
    Kill();
    log.clear();
    // The level change closes the streak at once, without waiting for the timeout, and reports the
    // 3 kills reached so far.
    LevelManager::OnLevelChanged.Invoke(2);
    EXPECT_EQ(log, std::vector<std::string>{"end 3"});
    streak->ResetStreak();
    EXPECT_EQ(log, std::vector<std::string>{"end 3"}) << "no event without a running streak";
    Kill();
    log.clear();
    streak->ResetStreak();
    EXPECT_EQ(log, std::vector<std::string>{"end 1"});
}
