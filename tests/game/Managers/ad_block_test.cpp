/*
 * Tests how AdBlockManager decides whether ads are blocked, from a rule text of up to four numbers
 * separated by semicolons: a switch and count for levels, then a switch and minutes for play time.
 * The fixture feeds the manager a fake clock and counts its change events. Because the clock and
 * the engine advance separately, tests can keep them in step or force them apart to check what
 * counts as play.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/platform/Preferences.h"
#include "tests/game/Runtime/SdkTestSupport.h"

using engine::Preferences;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;

namespace {

class AdBlockTest : public korvane_test::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        // The lambda reads nowMs on every call, so a test moves the manager's clock just by
        // changing the field.
        AdBlockManager::SetClockForTesting([this] { return nowMs; });
        token = AdBlockManager::OnAdBlockStateChanged.Add([this] { ++changes; });
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to be gone before the fixture is destroyed.
        AdBlockManager::OnAdBlockStateChanged.Remove(token);
        SdkTest::TearDown();
    }
    // Advances the wall clock and the engine together, one second at a time.
    void Play(int seconds) {
        // One big clock step would be cut to MAX_COUNTED_STEP_SECONDS, so longer play has to be
        // fed in small steps.
        for (int i = 0; i < seconds; ++i) {
            nowMs += 1000;
            engine.RunSeconds(1.0);
        }
    }
    int64_t nowMs = 1'700'000'000'000;
    int changes = 0;
    engine::EventToken token{};
};

TEST_F(AdBlockTest, RuleTextParsing) {
    struct Case {
        const char* raw;
        int le, lc, te, tm;
    };
    // Fields that are missing, not numeric, negative or too big for an int become 0, spaces are
    // trimmed and a fifth field is ignored. A switch value of 2 is stored as it stands.
    const Case cases[] = {
        {"1;3;0;0", 1, 3, 0, 0},
        {"1;abc;1;-2", 1, 0, 1, 0},
        {" 1 ; 4 ;1; 5;9", 1, 4, 1, 5},
        {"2;3;2;5", 2, 3, 2, 5},
        {"", 0, 0, 0, 0},
        {"1", 1, 0, 0, 0},
        {";;;", 0, 0, 0, 0},
        {"99999999999;1;1;1", 0, 1, 1, 1},
    };
    AdBlockManager* ab = AdBlockManager::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        ab->ApplyConfig(c.raw);
        EXPECT_EQ(ab->levelBlockEnabled, c.le);
        EXPECT_EQ(ab->levelCount, c.lc);
        EXPECT_EQ(ab->timeBlockEnabled, c.te);
        EXPECT_EQ(ab->timeMinutes, c.tm);
    }
    ab->ApplyConfig("2;3;2;5");
    EXPECT_FALSE(ab->IsAdBlocked());  // switches other than exactly 1 are off
}

TEST_F(AdBlockTest, LevelRuleFollowsTheLevelAndTheVictoryIndex) {
    engine::GameObject* g = engine::CreateGameObject("Managers");
    auto* lm = g->AddComponent<LevelManager>();
    auto* gsm = g->AddComponent<GameStateManager>();
    AdBlockManager* ab = AdBlockManager::Instance();
    ab->ApplyConfig("1;3;0;0");
    EXPECT_EQ(changes, 1);
    struct Case {
        int index;
        bool victory;
        bool blocked;
    };
    // With a count of 3, indexes 0 to 2 are blocked. In Victory the results fit the index less
    // one: 3 counts as 2 and stays blocked, 4 counts as 3 and is free.
    for (const Case c : {Case{0, false, true}, Case{2, false, true}, Case{3, true, true},
                         Case{3, false, false}, Case{4, true, false}}) {
        lm->currentLevelIndex = c.index;
        gsm->SetGameState(c.victory ? GameStateManager::GameState::Victory
                                    : GameStateManager::GameState::Playing);
        EXPECT_EQ(ab->IsAdBlocked(), c.blocked) << c.index << " victory=" << c.victory;
    }
    ab->ApplyConfig("");
    EXPECT_FALSE(ab->IsAdBlocked());
}

TEST_F(AdBlockTest, TimeRuleCountsPlayAndAnnouncesTheFlip) {
    AdBlockManager* ab = AdBlockManager::Instance();
    EXPECT_TRUE(Preferences::HasKey(AdBlockManager::KEY_FIRST_LAUNCH_TS));
    ab->ApplyConfig("0;3;1;1");  // first minute of play
    EXPECT_TRUE(ab->IsAdBlocked());
    EXPECT_EQ(changes, 1);
    // 58 s stays short of the one-minute limit and 3 more reach 61 s, so the flip falls inside the
    // second stretch.
    Play(58);
    EXPECT_TRUE(ab->IsAdBlocked());
    Play(3);
    EXPECT_FALSE(ab->IsAdBlocked());
    EXPECT_EQ(changes, 2);
    EXPECT_NEAR(ab->AccumulatedForegroundSeconds(), 60.f, 1.5f);
    EXPECT_NEAR(Preferences::GetFloat(AdBlockManager::KEY_ACCUM_SECONDS), 60.f, 10.5f);  // saved every 10 s
}

TEST_F(AdBlockTest, ClockJumpsAndBackgroundTimeAreNotCounted) {
    AdBlockManager* ab = AdBlockManager::Instance();
    Play(3);
    const float before = ab->AccumulatedForegroundSeconds();
    // Only the clock moves here, so the hour may add no more than one capped step.
    nowMs += 3'600'000;  // the wall clock jumps an hour
    engine.RunSeconds(1.0);
    EXPECT_LE(ab->AccumulatedForegroundSeconds() - before, AdBlockManager::MAX_COUNTED_STEP_SECONDS + 0.01);
    const float afterJump = ab->AccumulatedForegroundSeconds();
    // A negative difference must not lower the total.
    nowMs -= 7'200'000;  // and back
    engine.RunSeconds(1.0);
    EXPECT_GE(ab->AccumulatedForegroundSeconds(), afterJump);

    engine.SetPaused(true);
    nowMs += 600'000;
    for (int i = 0; i < 5; ++i) {
        nowMs += 1000;
        engine.RunSeconds(1.0);
    }
    // Read before resuming, so the check below bounds what is added afterwards: about 2 s, not the
    // 605 s that passed on the clock.
    const float paused = ab->AccumulatedForegroundSeconds();
    engine.SetPaused(false);
    Play(2);
    EXPECT_NEAR(ab->AccumulatedForegroundSeconds() - paused, 2.f, 1.01f);
}

TEST_F(AdBlockTest, CounterPersistsAcrossRuns) {
    AdBlockManager* ab = AdBlockManager::Instance();
    Play(12);
    engine.Quit();  // stores at quit
    const float stored = Preferences::GetFloat(AdBlockManager::KEY_ACCUM_SECONDS);
    EXPECT_NEAR(stored, ab->AccumulatedForegroundSeconds(), 0.01f);
    EXPECT_GT(stored, 10.f);
    // The old manager must go before Instance() is called again, so that the total can only come
    // from Preferences. From here on ab is dangling.
    engine::DestroyImmediate(ab->gameObject());
    AdBlockManager::ResetForTesting();
    Reopen();
    nowMs += 86'400'000;  // a day away adds nothing
    AdBlockManager* again = AdBlockManager::Instance();
    EXPECT_FLOAT_EQ(again->AccumulatedForegroundSeconds(), stored);
    Play(2);
    EXPECT_GT(again->AccumulatedForegroundSeconds(), stored + 0.5f);
    EXPECT_LE(again->AccumulatedForegroundSeconds(), stored + 2.01f);
}

}  // namespace
