/*
 * Checks how level progress is loaded, advanced, reordered and saved, with the preferences as the
 * only memory between runs. A test writes saved keys first and then calls Make, whose new manager
 * reads them on activation; a second Make over the same preferences acts as the next run of the
 * game. Level indices count from 0 while template names and displayed numbers count from 1, so
 * index 9 is "Level10". Several tests depend on this offset.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/platform/Preferences.h"
#include "game/Managers/LevelManager.h"
#include "game/Skins/SkinOwnership.h"
#include "tests/game/GameTestSupport.h"

using engine::Preferences;
using Korvane::Managers::LevelInfo;
using Korvane::Managers::LevelManager;
using Korvane::Managers::LevelOrderConfig;

namespace {

// Entry i holds "Level" plus i + 1 and has an empty display name.
std::shared_ptr<LevelOrderConfig> MakeConfig(int n) {
    auto c = std::make_shared<LevelOrderConfig>();
    for (int i = 1; i <= n; ++i)
        c->levelSequence.push_back(LevelInfo("Level" + std::to_string(i), "", false, 0));
    return c;
}

class LevelProgressTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        LevelManager::ResetForTesting();
    }
    // A manager whose creation step runs with the given config (as a scene template sets it).
    LevelManager* Make(std::shared_ptr<LevelOrderConfig> cfg) {
        // The old manager goes before the static state is reset, so the new one starts alone. The
        // preferences are left untouched, which is what carries progress from one Make to the
        // next.
        if (lm) engine::DestroyImmediate(lm->gameObject());
        LevelManager::ResetForTesting();
        engine::GameObject* g = engine::CreateGameObject("LevelManager");
        g->SetActive(false);
        lm = g->AddComponent<LevelManager>();
        lm->levelOrderConfig = std::move(cfg);
        // Activation makes the manager read its config and the saved keys, so both must be set
        // before this line.
        g->SetActive(true);
        return lm;
    }
    LevelManager* lm = nullptr;
};

}  // namespace

TEST_F(LevelProgressTest, ValidationMessages) {
    struct Case {
        std::vector<std::string> names;
        bool valid;
        std::string message;
    };
    // A bad entry is reported by its position counted from 1, so the empty name at index 1 is the
    // second level. A duplicate is reported by its name instead.
    const std::vector<Case> cases = {
        {{}, false, "关卡序列为空"},
        {{"Level1", ""}, false, "第2个关卡的预制体名称为空"},
        {{"Level1", "Level2", "Level1"}, false, "预制体名称 'Level1' 重复"},
        {{"Level1", "Level2"}, true, "配置有效"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        LevelOrderConfig cfg;
        for (auto& n : c.names) cfg.levelSequence.push_back(LevelInfo(n, "", false, 0));
        auto [valid, message] = cfg.ValidateConfig();
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(message, c.message);
        if (valid) {
            // The entry was built with an empty display name; by now that has been filled with the
            // template name.
            EXPECT_EQ(cfg.levelSequence[0].displayName, "Level1");
        }
    }
}

TEST_F(LevelProgressTest, ResumesAtTheSmallerOfSavedAndUnlocked) {
    // No template name is saved yet, so the index decides: the smaller of 12 and 9. Loading also
    // writes the name for index 9, "Level10", which the second half of the test builds on.
    Preferences::SetInt("CurrentLevel", 12);
    Preferences::SetInt("UnlockedMaxLevel", 9);
    Preferences::Save();
    Make(MakeConfig(20));
    EXPECT_EQ(lm->CurrentLevelIndex(), 9);
    EXPECT_EQ(lm->UnlockedMaxLevelIndex(), 9);
    EXPECT_EQ(Preferences::GetString("CurrentLevelPrefab"), "Level10");
    // The saved template name wins over the index, also after the order changed.
    auto cfg = MakeConfig(20);
    // Moves "Level10" from index 9 to index 2. The saved index would still lead to 9, so landing
    // on 2 shows that the name was looked up first.
    std::swap(cfg->levelSequence[9], cfg->levelSequence[2]);
    Make(cfg);
    EXPECT_EQ(lm->CurrentLevelIndex(), 2);
    EXPECT_EQ(lm->CurrentLevelPrefabName(), "Level10");
}

TEST_F(LevelProgressTest, RemoteOrderKeepsThePlayerOnTheSameLevel) {
    Preferences::SetInt("CurrentLevel", 7);
    Preferences::SetInt("UnlockedMaxLevel", 7);
    Preferences::Save();
    Make(MakeConfig(10));
    ASSERT_EQ(lm->CurrentLevelPrefabName(), "Level8");
    // "Nope" matches no level and the second "Level3" is a repeat; both drop out without leaving a
    // gap. The levels not named follow, so the sequence keeps all ten entries.
    const std::vector<std::string> order = {"Level3", "Nope", "Level8", "Level1", "Level3"};
    lm->ApplyRemoteLevelOrder(&order, nullptr);
    EXPECT_EQ(lm->GetLevelPrefabName(0), "Level3");
    EXPECT_EQ(lm->GetLevelPrefabName(1), "Level8");
    EXPECT_EQ(lm->GetLevelPrefabName(2), "Level1");
    EXPECT_EQ(lm->GetLevelPrefabName(3), "Level2");  // the rest in authored order
    EXPECT_EQ(lm->GetLevelPrefabName(9), "Level10");
    // "Level8" has moved from index 7 to 1, and the current index moves with it, so the player
    // stays on the same template.
    EXPECT_EQ(lm->CurrentLevelIndex(), 1);
    EXPECT_EQ(Preferences::GetInt("CurrentLevel"), 1);
    // In memory only: a new run reads the authored order again.
    Make(MakeConfig(10));
    // The saved index was 1, so only the saved template name can lead back to 7 in the authored
    // order.
    EXPECT_EQ(lm->CurrentLevelIndex(), 7);
}

TEST_F(LevelProgressTest, EndlessCycleDrawsEachPoolLevelOnce) {
    // A fixed seed makes the random draws repeat from run to run.
    engine::Random::InitState(7);
    // 119 is the last index of 120 levels, so a single advance runs past the end and switches to
    // endless mode.
    Preferences::SetInt("CurrentLevel", 119);
    Preferences::SetInt("UnlockedMaxLevel", 119);
    Preferences::Save();
    Make(MakeConfig(120));
    lm->AdvanceLevelIndex();
    EXPECT_TRUE(lm->IsEndlessMode());
    std::set<int> drawn = {lm->CurrentLevelIndex()};
    // Endless levels go on counting after the authored ones: the first is 120 + 1, whichever index
    // was drawn.
    EXPECT_EQ(lm->GetLevelDisplayName(lm->CurrentLevelIndex()), "LV 121");
    lm->AdvanceLevelIndex();  // a second advance for the same victory does nothing
    EXPECT_EQ(drawn.count(lm->CurrentLevelIndex()), 1u);
    for (int i = 0; i < 49; ++i) {
        // The flag blocks a second advance for one victory. Clearing it by hand stands for winning
        // the next level.
        lm->hasLevelIndexAdvanced = false;
        lm->AdvanceLevelIndex();
        drawn.insert(lm->CurrentLevelIndex());
    }
    // One draw before the loop and 49 in it make 50. That the set also holds 50 proves there was
    // no repeat, and its ends show the pool to be the last 50 of the 120 levels, 70 to 119.
    EXPECT_EQ(drawn.size(), 50u);
    EXPECT_EQ(*drawn.begin(), 70);
    EXPECT_EQ(*drawn.rbegin(), 119);
    // The number follows the count of endless levels and not the index: 120 + 50 = 170.
    EXPECT_EQ(lm->GetLevelDisplayName(lm->CurrentLevelIndex()), "LV 170");
    // Survives a new run.
    Make(MakeConfig(120));
    EXPECT_TRUE(lm->IsEndlessMode());
    EXPECT_EQ(lm->endlessPlayedLevels.size(), 50u);
    // A small sequence pools every level.
    Preferences::DeleteAll();
    Make(MakeConfig(30));
    lm->EnterEndlessMode();
    std::set<int> small;
    for (int i = 0; i < 30; ++i) small.insert(lm->SelectNextEndlessLevel());
    EXPECT_EQ(small.size(), 30u);
}

TEST_F(LevelProgressTest, VerticalUnlockOnlyAtItsLevel) {
    Make(MakeConfig(20));
    // The unlock level counts from 1 and the argument from 0, so the default of 10 matches index
    // 9.
    lm->CheckAndUnlockVerticalMode(8);
    EXPECT_FALSE(lm->IsVerticalModeUnlocked());
    lm->CheckAndUnlockVerticalMode(9);
    EXPECT_TRUE(lm->IsVerticalModeUnlocked());
    // The same manager reads as locked again once the preferences are empty, so the unlock itself
    // is kept there and not in a field.
    Preferences::DeleteAll();
    lm->SetVerticalModeUnlockLevel(5);
    lm->SetVerticalModeUnlockLevel(0);  // ignored
    EXPECT_EQ(lm->VerticalModeUnlockLevel(), 5);
    // Index 9 is well past level 5 and still unlocks nothing: the check wants the exact level, not
    // that level or a later one.
    lm->CheckAndUnlockVerticalMode(9);
    EXPECT_FALSE(lm->IsVerticalModeUnlocked());
}

TEST_F(LevelProgressTest, CloudNamesAndDisplayNames) {
    auto cfg = MakeConfig(3);
    cfg->levelSequence.push_back(LevelInfo("Level40", "", false, 0));
    cfg->levelSequence.back().isSpecialRescueLevel = true;
    cfg->levelSequence.push_back(LevelInfo("Level41", "", false, 0));
    cfg->levelSequence.back().isCoinCollectLevel = true;
    cfg->levelSequence.push_back(LevelInfo("Level_Horizontal_3", "", false, 0));
    cfg->levelSequence.push_back(LevelInfo("Bonus", "", false, 0));
    Make(cfg);
    // The letter comes from the kind of level and the number from the template name, not from the
    // index: index 3 holds "Level40", a rescue level, and gives "R_40". A name without a number is
    // used as it is, and an index outside the sequence gives "unknown".
    EXPECT_EQ(lm->GetLevelCloudName(1), "N_2");
    EXPECT_EQ(lm->GetLevelCloudName(3), "R_40");
    EXPECT_EQ(lm->GetLevelCloudName(4), "C_41");
    EXPECT_EQ(lm->GetLevelCloudName(5), "H_3");
    EXPECT_EQ(lm->GetLevelCloudName(6), "Bonus");
    EXPECT_EQ(lm->GetLevelCloudName(99), "unknown");
    // Sixty cloud names for a sequence of seven levels: a supplied list is read by index, even
    // past the last level.
    std::vector<std::string> cloud(60);
    for (int i = 0; i < 60; ++i) cloud[static_cast<size_t>(i)] = "c" + std::to_string(i + 1);
    const std::vector<std::string> order = {"Level1"};
    lm->ApplyRemoteLevelOrder(&order, &cloud);
    EXPECT_EQ(lm->GetLevelCloudName(59), "c60");
    EXPECT_EQ(LevelManager::FormatLevelDisplayName(0), "LV 1");
    EXPECT_EQ(LevelManager::FormatHomeLevelDisplayName(12), "LEVEL 12");
}

TEST_F(LevelProgressTest, ReviewRules) {
    Make(MakeConfig(20));
    // The parts are the first level to prompt on, the number of settlements between prompts and a
    // fallback level. Level 5 counts from 1, so it matches index 4.
    lm->SetReviewPanelConfig("5;3;8");
    EXPECT_FALSE(lm->ShouldShowReviewPanel(3));
    EXPECT_TRUE(lm->ShouldShowReviewPanel(4));
    // Asking has a side effect: the call that returned true also recorded the first prompt, so the
    // same question is answered with false from then on.
    EXPECT_TRUE(lm->IsReviewFirstShown());
    EXPECT_FALSE(lm->ShouldShowReviewPanel(4));  // only the first prompt
    for (int i = 0; i < 2; ++i) lm->IncrementSettlementCount();
    EXPECT_FALSE(lm->ShouldShowReviewPanelBySettlement());
    // The third settlement completes the interval of 3. The call that reports it also sets the
    // saved counter back to 0.
    lm->IncrementSettlementCount();
    EXPECT_TRUE(lm->ShouldShowReviewPanelBySettlement());
    EXPECT_EQ(Preferences::GetInt("ReviewSettlement"), 0);
    // Each part is judged alone: "x" and 0 are refused and leave 5 and 3 as they were, while the 9
    // is taken over.
    lm->SetReviewPanelConfig("x;0;9");
    EXPECT_EQ(lm->ReviewPanelShowLevel(), 5);
    EXPECT_EQ(lm->reviewPanelInterval, 3);
    EXPECT_EQ(lm->reviewPanelFallbackLevel, 9);
    lm->MarkReviewCompleted();
    EXPECT_FALSE(lm->ShouldShowReviewPanelBySettlement());
}

TEST_F(LevelProgressTest, SkinRewardUnlocksOnAdvance) {
    auto cfg = MakeConfig(3);
    cfg->levelSequence[0].hasSkinReward = true;
    cfg->levelSequence[0].rewardSkinIndex = 4;
    Make(cfg);
    // The reward belongs to the level being left: moving from index 0 to 1 unlocks skin 4 of entry
    // 0 and raises the unlocked maximum as well.
    lm->AdvanceLevelIndex();
    EXPECT_TRUE(SkinOwnership::IsUnlocked(4));
    EXPECT_EQ(lm->CurrentLevelIndex(), 1);
    EXPECT_EQ(lm->UnlockedMaxLevelIndex(), 1);
}

TEST_F(LevelProgressTest, NoConfigIsHarmless) {
    Make(nullptr);
    EXPECT_EQ(lm->TotalLevels(), 0);
    EXPECT_EQ(lm->GetLevelPrefabName(0), "unknown");
    EXPECT_EQ(lm->GetLevelCloudName(0), "unknown");
    // Starting without a config saves no level index, so it can't replace real progress with a
    // default.
    EXPECT_FALSE(Preferences::HasKey("CurrentLevel"));
}

TEST_F(LevelProgressTest, AMissingSavedTemplateFallsBackToTheSavedIndex) {
    // The saved template is gone (the order changed): the saved index, clamped to the last level.
    struct Case {
        int savedIndex;
        int unlocked;
        int expected;
    };
    const std::vector<Case> cases = {
        {6, 9, 6},    // inside the order
        {14, 14, 9},  // past the end of a shorter order: the last level, not the first
        {14, 5, 5},   // still capped by the unlocked maximum
        {-3, 9, 0},   // below the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.savedIndex);
        // Loading saves the level it settles on, so each case begins with empty preferences and
        // writes its own three keys.
        Preferences::DeleteAll();
        Preferences::SetString("CurrentLevelPrefab", "LevelGone");
        Preferences::SetInt("CurrentLevel", c.savedIndex);
        Preferences::SetInt("UnlockedMaxLevel", c.unlocked);
        Preferences::Save();
        Make(MakeConfig(10));
        EXPECT_EQ(lm->CurrentLevelIndex(), c.expected);
        // The missing name is replaced by that of the level chosen, index plus one, so the next
        // run finds a template that exists.
        EXPECT_EQ(Preferences::GetString("CurrentLevelPrefab"), "Level" + std::to_string(c.expected + 1));
    }
}
