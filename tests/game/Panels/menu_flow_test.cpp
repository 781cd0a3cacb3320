/*
 * Plays the menu loop from start to finish on a scene made from templates: start, victory, next
 * level, defeat, retry, and a simulated restart of the process. SetUp assembles a temporary asset
 * folder, Boot instantiates the scene from it and waits for the first level, and the small helpers
 * tap and count. The single test is one long sequence in which coins, level index and play counts
 * carry over from step to step, so moving or removing a step changes the numbers expected later.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/DefeatPanel.h"
#include "game/Panels/VictoryPanel.h"
#include "tests/game/Panels/MenuTestSupport.h"

namespace fs = std::filesystem;
using engine::Preferences;
using Korvane::Characters::Hero;
using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;
using GS = GameStateManager::GameState;

namespace {

// Overrides the strategy setup with an empty body, so this enemy brings no strategies of its own.
class MenuFlowEnemy : public Korvane::Characters::Enemies::EnemyBase {
    void InitializeStrategies() override {}
};

// The shipped panel templates and the fixture scene and level in a temporary asset root.
class MenuFlowTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        // The base setup comes first, because DataDir is used below.
        MenuTest::SetUp();
        // The managers keep static state, which must not carry over from an earlier test into the
        // scene made by Boot.
        GameStateManager::ResetForTesting();
        LevelManager::ResetForTesting();
        const fs::path src(KORVANE_SOURCE_DIR);
        root = DataDir() / "assets";
        fs::create_directories(root / "panels");
        fs::create_directories(root / "korvane levels");
        // copy_file without options fails if the target exists, so the data folder must not
        // already hold these files.
        for (const auto& f : fs::directory_iterator(src / "assets" / "panels"))
            fs::copy_file(f.path(), root / "panels" / f.path().filename());
        fs::copy(src / "assets" / "skins", root / "skins",
                 fs::copy_options::recursive);  // the panels' skin art
        const fs::path fixtures = src / "tests" / "game" / "Panels" / "fixtures";
        // One level file is stored under three names, so each level has the same content and
        // LevelEnemies finds E1 and E2 in all of them.
        for (const char* name : {"MenuFlowLevel1", "MenuFlowLevel2", "MenuFlowLevel3"})
            fs::copy_file(fixtures / "MenuFlowLevel.json",
                          root / "korvane levels" / (std::string(name) + ".json"));
        fs::copy_file(fixtures / "MenuFlowLevels.json", root / "MenuFlowLevels.json");
        fs::copy_file(fixtures / "MenuFlowScene.json", root / "MenuFlowScene.json");
        engine::Resources::SetRoot(root.string());
    }
    void TearDown() override {
        // Cleared together with the root, so that nothing loaded from the temporary folder is
        // served to a later test.
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        MenuTest::TearDown();
    }

    // The start-up: the scene template, then its first level behind the home screen.
    void Boot() {
        auto scene = engine::Resources::Load<engine::Template>("MenuFlowScene");
        ASSERT_TRUE(scene);
        sceneRoot = engine::Instantiate(scene);
        // The instances are looked up only after the scene has been instantiated, as it is the
        // scene that brings them.
        lm = LevelManager::Instance();
        gsm = GameStateManager::Instance();
        home = HomePanel::Instance();
        hud = InGamePanel::Instance();
        victory = engine::FindObjectOfType<VictoryPanel>();
        defeat = engine::FindObjectOfType<DefeatPanel>();
        ASSERT_TRUE(lm && gsm && home && hud && victory && defeat);
        // The level is loaded over several frames and can exist before it is ready, so the wait
        // asks for isInitialized as well. The limit keeps a failed load from hanging the test.
        ASSERT_TRUE(
            engine.RunUntil([&] { return lm->CurrentLevel() && lm->CurrentLevel()->isInitialized; }, 300));
        engine.RunSeconds(2.0);  // the SDK starts 1.5 s in
    }
    void TapStart() {
        Click(home->startGameButton.Get());
        // One second is enough for the home screen's fade, so control has passed when this
        // returns.
        engine.RunSeconds(1.0);
    }
    // Looks the enemies up in the level instance of the moment, so it needs a loaded level, and
    // its result is stale after a level change.
    std::vector<engine::GameObject*> LevelEnemies() const {
        std::vector<engine::GameObject*> out;
        for (const char* n : {"E1", "E2"})
            out.push_back(lm->currentLevelInstance->transform()->Find(n)->gameObject());
        return out;
    }
    // Counts by a fragment of the report, so starts of any level and mode are included. Clear the
    // event list first to count one step alone.
    int StartReports() const {
        int n = 0;
        for (const auto& e : Events("level"))
            if (e.find("\"lv_status\":\"start\"") != std::string::npos) ++n;
        return n;
    }

    fs::path root;
    engine::GameObject* sceneRoot = nullptr;
    LevelManager* lm = nullptr;
    GameStateManager* gsm = nullptr;
    HomePanel* home = nullptr;
    InGamePanel* hud = nullptr;
    VictoryPanel* victory = nullptr;
    DefeatPanel* defeat = nullptr;
};

}  // namespace

// The registration names EnemyBase as the base type, in line with the class, and adds no fields.
REGISTER_COMPONENT(MenuFlowEnemy) {
    t.Base<Korvane::Characters::Enemies::EnemyBase>();
}

TEST_F(MenuFlowTest, HomeStartVictoryNextLevelThenDefeatRetryAndARestart) {
    // Written and saved before Boot, because the managers read their stored values at start-up.
    // The index counts from zero, so 1 is shown as "LEVEL 2" and its plays are counted under 2.
    Preferences::SetInt(LevelManager::CURRENT_LEVEL_KEY, 1);  // past the tutorial's automatic start
    Preferences::SetInt(LevelManager::UNLOCKED_MAX_LEVEL_KEY, 1);
    Preferences::SetInt("PlayerCoins", 10);
    Preferences::Save();
    Boot();
    EXPECT_EQ(lm->CurrentLevelIndex(), 1);
    EXPECT_FALSE(home->canControlPlayer);
    EXPECT_EQ(home->levelNameText->text, "LEVEL 2");
    EXPECT_EQ(CoinManager::Instance()->coinDisplayText->text, "10");
    EXPECT_FALSE(Korvane::Managers::PlayerControlAggregator::Instance()->IsControlEnabled());

    // Start: one count, one start report, control handed to the hero and the HUD.
    sdk->events.clear();
    TapStart();
    EXPECT_TRUE(home->canControlPlayer);
    EXPECT_TRUE(Korvane::Managers::PlayerControlAggregator::Instance()->IsControlEnabled());
    EXPECT_TRUE(hud->HasShownInGameUI());
    EXPECT_EQ(hud->GetEnemyIcons().size(), 2u);
    EXPECT_EQ(gsm->GetLevelPlayCount(2), 1);
    EXPECT_EQ(StartReports(), 1);

    // The hero strikes both enemies: icons grey, the level is won, the victory panel opens.
    for (engine::GameObject* e : LevelEnemies()) Hero::OnPlayerAttackEnemy.Invoke(e);
    // The icons are already counted down within the attack events, while the victory state may
    // take further frames.
    EXPECT_EQ(hud->GetRemainingEnemyCount(), 0);
    ASSERT_TRUE(engine.RunUntil([&] { return gsm->CurrentGameState() == GS::Victory; }, 120));
    // The panel opens before its button accepts a tap, so both conditions are awaited. A click on
    // a disabled button would leave the flow stuck here.
    ASSERT_TRUE(
        engine.RunUntil([&] { return victory->IsOpen() && victory->confirmButton->interactable; }, 600));
    Click(victory->confirmButton.Get());
    // 10 + 5 for the two-kill streak + 50 for the level.
    EXPECT_EQ(CoinManager::Instance()->CurrentCoins(), 65);
    // The stored value is compared as well as the live one, because the restart below has only the
    // store to go by.
    EXPECT_EQ(Preferences::GetInt("PlayerCoins"), 65);

    // The next level loads behind the home screen.
    ASSERT_TRUE(engine.RunUntil(
        [&] {
            // The index can change before the new level is there, hence the null check between the
            // two conditions.
            return lm->CurrentLevelIndex() == 2 && lm->CurrentLevel() && lm->CurrentLevel()->isInitialized;
        },
        300));
    engine.RunSeconds(1.0);
    EXPECT_EQ(gsm->CurrentGameState(), GS::Playing);
    EXPECT_FALSE(victory->IsOpen());
    EXPECT_FALSE(home->canControlPlayer);
    EXPECT_TRUE(home->startGameButton->interactable);
    EXPECT_EQ(home->levelNameText->text, "LEVEL 3");
    EXPECT_EQ(Preferences::GetInt(LevelManager::CURRENT_LEVEL_KEY), 2);

    // Defeat, then retry: the level restarts and starts by itself, counted and reported once.
    TapStart();
    // Cleared after the tap, so that the first start of this level is not counted with the
    // retry's.
    sdk->events.clear();
    sdk->calls.clear();
    gsm->TriggerDefeat();
    ASSERT_TRUE(engine.RunUntil([&] { return defeat->shown; }, 120));
    // Read after the level's first start, so the retry has to add exactly one.
    const int plays = gsm->GetLevelPlayCount(3);
    Click(defeat->adButton.Get());
    // Long enough for the level to restart and start by itself. The test does not tap the start
    // button again.
    engine.RunSeconds(2.0);
    EXPECT_EQ(gsm->CurrentGameState(), GS::Playing);
    EXPECT_FALSE(defeat->shown);
    EXPECT_EQ(gsm->GetLevelPlayCount(3), plays + 1);
    EXPECT_EQ(StartReports(), 1);
    EXPECT_TRUE(Korvane::Managers::PlayerControlAggregator::Instance()->IsControlEnabled());
    EXPECT_TRUE(hud->HasShownInGameUI());
    EXPECT_TRUE(Calls("ShowInters").empty());  // retried before the reveal: none in the new play

    // A new process: the store as it was left, read by a fresh wallet and level manager.
    engine.Quit();
    // Taken while lm still exists, since the level manager goes with the scene root. The level is
    // then destroyed on its own, after the scene.
    engine::GameObject* level = lm->currentLevelInstance.Get();
    engine::DestroyImmediate(sceneRoot);
    if (level) engine::DestroyImmediate(level);
    ResetMenus();
    // The static state is reset once the old objects are gone, so that the managers created below
    // start as they would in a new process.
    GameStateManager::ResetForTesting();
    LevelManager::ResetForTesting();
    Reopen();
    EXPECT_EQ(Preferences::GetInt("PlayerCoins"), 65);
    EXPECT_EQ(Preferences::GetInt("LvPlayCount_3"), plays + 1);
    engine::GameObject* again = engine::CreateGameObject("Again");
    // Inactive until the level order is assigned, so that both managers start up together with the
    // configuration in place.
    again->SetActive(false);
    auto* wallet = again->AddComponent<CoinManager>();
    auto* levels = again->AddComponent<LevelManager>();
    levels->levelOrderConfig =
        engine::Resources::LoadConfig<Korvane::Managers::LevelOrderConfig>("MenuFlowLevels");
    again->SetActive(true);
    engine.RunFrames(2);
    // 65 coins and index 2 can come only from the store: neither value has been set on the new
    // objects.
    EXPECT_EQ(wallet->CurrentCoins(), 65);
    EXPECT_EQ(levels->CurrentLevelIndex(), 2);
}
