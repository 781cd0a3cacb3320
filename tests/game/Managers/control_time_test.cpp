/*
 * Drives the player control gate and the slow motion manager through their singletons and checks
 * what a caller can observe. The gate test runs a script of steps on one gate and compares the
 * values a listener hears, and the resulting state, after each step. The slow motion tests apply
 * and remove effects, let the engine run frames, then read the time scale and fixed step from
 * Time. Each fixture resets its singleton before fetching it, so the pointer it keeps is the
 * instance under test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/SlowMotionManager.h"
#include "tests/game/GameTestSupport.h"

using engine::Time;
using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::SlowMotionManager;

namespace {
using Gate = PlayerControlAggregator;
class ControlGateTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Gate::ResetForTesting();
        gate = Gate::Instance();
        gate->OnEffectiveControlChanged.Add([this](bool v) { heard.push_back(v); });
    }
    Gate* gate = nullptr;
    std::vector<bool> heard;
};
}  // namespace

TEST_F(ControlGateTest, ListenersHearOnlyRealChanges) {
    struct Step {
        std::function<void(Gate*)> act;
        // Empty means the step must be silent, even if it changed the permission or the blocks.
        std::vector<bool> expectHeard;  // heard by this step
        bool effective;
    };
    // Control is effective when the UI has allowed it and no block is held, and a listener is
    // called just when that result flips. The steps build on each other: with Tutorial and
    // GameOver both held, removing Tutorial is silent, and removing GameOver then gives true. A
    // block added twice is held once, so one removal frees it. ClearAll drops the permission too,
    // hence the false with no block held.
    const std::vector<Step> steps = {
        {[](Gate* g) { g->SetAllowFromUI(true); }, {true}, true},
        {[](Gate* g) { g->SetAllowFromUI(true); }, {}, true},
        {[](Gate* g) { g->AddBlock(Gate::Block_Tutorial); }, {false}, false},
        {[](Gate* g) { g->AddBlock(Gate::Block_Tutorial); }, {}, false},
        {[](Gate* g) { g->AddBlock(Gate::Block_GameOver); }, {}, false},
        {[](Gate* g) { g->RemoveBlock(Gate::Block_Tutorial); }, {}, false},
        {[](Gate* g) { g->RemoveBlock("Block_SpecialRescueIntroHold"); }, {}, false},
        {[](Gate* g) { g->RemoveBlock(Gate::Block_GameOver); }, {true}, true},
        {[](Gate* g) { g->RemoveBlock(Gate::Block_GameOver); }, {}, true},
        {[](Gate* g) { g->AddBlock(""); }, {}, true},
        {[](Gate* g) { g->ClearAll(); }, {false}, false},
        {[](Gate* g) { g->ClearAll(); }, {}, false},
        {[](Gate* g) { g->AddBlock(Gate::Block_VerticalIntro); }, {}, false},
        {[](Gate* g) { g->SetAllowFromUI(true); }, {}, false},  // permission under a block: no call
        {[](Gate* g) { g->RemoveBlock(Gate::Block_VerticalIntro); }, {true}, true},
    };
    EXPECT_FALSE(gate->IsControlEnabled());
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        // Cleared before the action so that the comparison covers this step's calls alone.
        heard.clear();
        s.act(gate);
        EXPECT_EQ(heard, s.expectHeard);
        EXPECT_EQ(gate->IsControlEnabled(), s.effective);
    }
}

namespace {
class SlowMotionTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SlowMotionManager::ResetForTesting();
        smm = SlowMotionManager::Instance();
    }
    SlowMotionManager* smm = nullptr;
};
}  // namespace

TEST_F(SlowMotionTest, HighestPriorityWinsAndTimedEffectsCountRealTime) {
    smm->ApplyAttackSlowMotion(0.4f);  // 0.2, priority 1
    smm->ApplyDirectionSelectSlowMotion(0.5f);
    // The manager applies the winning effect in its update, so a frame must pass before Time shows
    // the change.
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
    // The fixed step shrinks with the scale, here to 0.01, which keeps the number of fixed steps
    // per real second unchanged.
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.5f * 0.02f);
    smm->RemoveSlowMotionEffect("DirectionSelect");
    engine.RunFrames(1);
    // The attack effect was outranked, not dropped, so it takes over once the winner is gone.
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.2f);
    // At scale 0.2 these 0.45 seconds are about 0.09 of game time, so a 0.4 second effect counted
    // in scaled time would still be running.
    engine.RunSeconds(0.45);  // real seconds, whatever the scale
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.f);
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
}

TEST_F(SlowMotionTest, PauseHoldsEverythingUntilResumed) {
    smm->ApplyDirectionSelectSlowMotion();
    smm->PauseGame();
    smm->PauseGame();
    // One entry for direction select and one for the pause: the second PauseGame adds none.
    EXPECT_EQ(smm->ActiveEffects().size(), 2u);
    engine.RunSeconds(1.0);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.f);
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.f);
    const double t = Time::CurrentTimeAsDouble();
    engine.RunSeconds(1.0);
    EXPECT_DOUBLE_EQ(Time::CurrentTimeAsDouble(), t);
    smm->ResumeGame();
    engine.RunFrames(1);
    // A single ResumeGame undoes both pauses, and the effect held underneath applies again.
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.2f);
}

TEST_F(SlowMotionTest, TiesGoToTheEarliestAndIdsAreDistinct) {
    std::string a = smm->ApplyAttackSlowMotion(0.3f, 0.3f, 1);
    std::string b = smm->ApplyAttackSlowMotion(1.0f, 0.6f, 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind("Attack_", 0), 0u);
    // The prefix takes 7 characters, which leaves 8 for the part that tells ids apart.
    EXPECT_EQ(a.size(), 15u);
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.3f);
    smm->RemoveSlowMotionEffect(a);
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.6f);
    smm->ApplyAttackSlowMotion(0.f, 0.1f, 5);  // expires at the first update: never applies
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.6f);
}

TEST_F(SlowMotionTest, BackgroundDropsTimedEffectsOnlyAndDisableRestores) {
    smm->ApplyAttackSlowMotion(5.f);
    smm->ApplyDirectionSelectSlowMotion(0.2f, 0);
    engine.SetPaused(true);
    engine.SetPaused(false);
    // Both effects ask for 0.2, so the time scale could not tell which one survived; the list can.
    ASSERT_EQ(smm->ActiveEffects().size(), 1u);
    EXPECT_EQ(smm->ActiveEffects()[0].id, "DirectionSelect");
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.2f);
    smm->SetEnabled(false);
    EXPECT_TRUE(smm->ActiveEffects().empty());
    // No frame runs after SetEnabled(false), so the restore has to happen inside that call.
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.f);
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
}
