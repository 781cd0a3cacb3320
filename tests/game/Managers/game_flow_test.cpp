/*
 * Plays levels through loading, victory or defeat and the load that follows, with the game's own
 * managers and panels in an otherwise bare scene. The fixture writes small level templates to
 * disk, Boot builds the managers and starts them together, and LoadedLevel runs frames until the
 * wanted level is in place. Tests then raise enemy deaths or call the state manager, and check the
 * state, the panels, the saved progress and the template cache. Control permission starts out off,
 * so tests that need a running game grant it through the gate.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Preferences.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Panels/DefeatPanel.h"
#include "game/Panels/VictoryPanel.h"
#include "tests/game/GameTestSupport.h"

using namespace Korvane::Managers;
using engine::GameObject;
using engine::Time;
using Korvane::Characters::Enemies::EnemyBase;
using GS = GameStateManager::GameState;

namespace {

// The smallest enemy that can be placed in a template: it satisfies the base class's hook and sets
// up no strategies.
class FlowTestEnemy : public EnemyBase {
    void InitializeStrategies() override {}
};

void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

class GameFlowTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Boot adds new managers in each test, so the static state of the previous ones has to go
        // first.
        for (auto reset : {&GameStateManager::ResetForTesting, &LevelManager::ResetForTesting,
                           &PlayerControlAggregator::ResetForTesting})
            reset();
        assets = DataDir() / "assets";
        // Level A: a hero and three enemies, one of them inactive.
        WriteFile(assets / "korvane levels" / "LevelA.json", R"({"objects": [
            {"name": "LevelA", "components": [{"type": "Level"}]},
            {"name": "Hero", "parent": 0, "transform": {"position": [1, 2, 0]}, "components": [{"type": "Hero"}]},
            {"name": "E1", "parent": 0, "components": [{"type": "FlowTestEnemy"}]},
            {"name": "E2", "parent": 0, "components": [{"type": "FlowTestEnemy"}]},
            {"name": "E3", "parent": 0, "active": false, "components": [{"type": "FlowTestEnemy"}]}]})");
        // Level B has no Level component.
        WriteFile(assets / "korvane levels" / "LevelB.json", R"({"objects": [{"name": "LevelB"}]})");
        engine::Resources::SetRoot(assets.string());
    }
    void TearDown() override {
        // The tests share level names and one of them rewrites LevelA, so a cached template would
        // leak into the next test.
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        GameTest::TearDown();
    }

    // The scene's managers, as the main scene template would set them up.
    void Boot(std::vector<std::string> levels) {
        auto cfg = std::make_shared<LevelOrderConfig>();
        for (auto& l : levels) cfg->levelSequence.push_back(LevelInfo(l, "", false, 0));
        GameObject* managers = engine::CreateGameObject("Managers");
        // Kept inactive while it is assembled, so that the managers start only after the level
        // order is assigned and both panels exist.
        managers->SetActive(false);
        gate = managers->AddComponent<PlayerControlAggregator>();
        lm = managers->AddComponent<LevelManager>();
        lm->levelOrderConfig = cfg;
        gsm = managers->AddComponent<GameStateManager>();
        victory = engine::CreateGameObject("Victory")->AddComponent<VictoryPanel>();
        defeat = engine::CreateGameObject("Defeat")->AddComponent<DefeatPanel>();
        managers->SetActive(true);
    }
    // Gives up and returns false at the limit instead of waiting forever. CurrentLevel() is tested
    // first, so the instance's name is read only when there is a level.
    bool LoadedLevel(const std::string& name) {
        // Loaded once initialised; its events follow on the next frame.
        const bool ok = engine.RunUntil(
            [&] { return lm->CurrentLevel() && lm->currentLevelInstance->name == name; }, 120);
        engine.RunFrames(2);
        return ok;
    }
    // Looks among the level's own children, inactive ones included, as E3 shows. The result is
    // used unchecked, so the name must exist.
    GameObject* Enemy(const std::string& name) {
        return lm->currentLevelInstance->transform()->Find(name)->gameObject();
    }

    std::filesystem::path assets;
    PlayerControlAggregator* gate = nullptr;
    LevelManager* lm = nullptr;
    GameStateManager* gsm = nullptr;
    VictoryPanel* victory = nullptr;
    DefeatPanel* defeat = nullptr;
};

}  // namespace

// Lets the level templates create the component by its type name.
REGISTER_COMPONENT(FlowTestEnemy) {}

TEST_F(GameFlowTest, FirstFrameLoadsTheCurrentLevelAndCountsItsEnemies) {
    Boot({"LevelA", "LevelB"});
    // No level has index -1, so the 0 expected below proves that the event fired.
    int changed = -1;
    auto tok = LevelManager::OnLevelChanged.Add([&](int i) { changed = i; });
    ASSERT_TRUE(LoadedLevel("LevelA"));
    // The event is static and the listener refers to a local variable, so it must not stay
    // subscribed.
    LevelManager::OnLevelChanged.Remove(tok);
    EXPECT_EQ(changed, 0);
    Level* level = lm->CurrentLevel();
    EXPECT_EQ(level->TotalEnemyCount(), 3);  // the inactive one counts
    // Names count from 1 while indexes count from 0.
    EXPECT_EQ(level->LevelName(), "LV 1");
    EXPECT_TRUE(level->heroInitialPosition == engine::Vector3(1, 2, 0));
}

TEST_F(GameFlowTest, LastEnemyWinsAndTheVictoryPanelOpensAfterTheCloseUp) {
    Boot({"LevelA", "LevelB"});
    ASSERT_TRUE(LoadedLevel("LevelA"));
    gate->SetAllowFromUI(true);
    // The deaths are only announced, the enemies stay alive: the level counts events for objects
    // that belong to it.
    for (const char* e : {"E1", "E2", "E3"}) EnemyBase::OnEnemyDeath.Invoke(Enemy(e));
    EnemyBase::OnEnemyDeath.Invoke(engine::CreateGameObject("stranger"));  // not in the level
    EXPECT_EQ(lm->CurrentLevel()->DefeatedEnemyCount(), 3);
    // The third death does not end the game within the same call; the state changes a moment
    // later, inside the 0.12 seconds run next.
    EXPECT_EQ(gsm->CurrentGameState(), GS::Playing);
    engine.RunSeconds(0.12);
    ASSERT_EQ(gsm->CurrentGameState(), GS::Victory);
    const double wonAt = Time::CurrentTimeAsDouble();
    // Saved before any panel opens.
    EXPECT_EQ(engine::Preferences::GetInt("CurrentLevel"), 1);
    EXPECT_FALSE(gate->IsControlEnabled());
    gsm->TriggerVictory();  // a second victory changes nothing
    gsm->TriggerDefeat();
    EXPECT_EQ(gsm->CurrentGameState(), GS::Victory);
    ASSERT_TRUE(engine.RunUntil([&] { return victory->shown; }, 600));
    // The panel is due 1.7 seconds after the win, with a tolerance of two frames at 60 per second.
    EXPECT_NEAR(Time::CurrentTimeAsDouble() - wonAt, 1.7, 2.0 / 60);
    // Confirm: the next level loads behind the home screen.
    gsm->GoToNextLevel();
    EXPECT_EQ(gsm->CurrentGameState(), GS::Playing);
    EXPECT_FALSE(victory->shown);
    ASSERT_TRUE(LoadedLevel("LevelB"));
    EXPECT_EQ(lm->CurrentLevelIndex(), 1);  // not advanced twice
}

TEST_F(GameFlowTest, DefeatNeedsThePermissionAndOpensThePanelAfterItsDelay) {
    Boot({"LevelA"});
    ASSERT_TRUE(LoadedLevel("LevelA"));
    gsm->TriggerDefeat();  // behind the home screen: ignored
    EXPECT_EQ(gsm->CurrentGameState(), GS::Playing);
    gate->SetAllowFromUI(true);
    gsm->TriggerDefeat();
    // The state changes at once, although the panel follows later.
    ASSERT_EQ(gsm->CurrentGameState(), GS::Defeat);
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    engine::LogCapture cap;
    // Leaving midway is meant for a game in progress, so in Defeat the call is refused and just
    // logs a message.
    gsm->QuitToHome();
    EXPECT_TRUE(cap.Contains("[GameStateManager] 当前不在游戏进行中状态，无法中途退出！"));
    Q_GameFramework::GameDebug::needDebugLogShow = false;
    // Together with the next run this brackets the delay: the panel is still closed after 0.55
    // seconds and open after 0.65.
    engine.RunSeconds(0.55);
    EXPECT_FALSE(defeat->shown);
    engine.RunSeconds(0.1);
    EXPECT_TRUE(defeat->shown);
    // Retry reloads the same level and counts the play.
    gsm->RestartGame();
    EXPECT_EQ(gsm->CurrentGameState(), GS::Playing);
    // Play counts go by level number, so the level at index 0 is asked for as 1.
    EXPECT_EQ(gsm->GetLevelPlayCount(1), 1);
    EXPECT_EQ(gsm->TotalPlayCount(), 1);
    // The level can be null while the reload is under way, so each poll tests it before reading
    // isInitialized.
    ASSERT_TRUE(engine.RunUntil(
        [&] { return lm->CurrentLevel() != nullptr && lm->CurrentLevel()->isInitialized; }, 120));
}

TEST_F(GameFlowTest, ALeavingStateStopsItsPendingPanel) {
    Boot({"LevelA"});
    ASSERT_TRUE(LoadedLevel("LevelA"));
    gate->SetAllowFromUI(true);
    // Without the close-up the victory goes straight to waiting for its panel, which is the wait
    // this test interrupts.
    gsm->enableVictoryCloseup = false;
    gsm->TriggerVictory();
    engine.RunSeconds(0.3);
    gsm->SetGameState(GS::Playing);
    // Long enough for the pending panel to have opened, had leaving the victory state not stopped
    // it.
    engine.RunSeconds(1.0);
    EXPECT_FALSE(victory->shown);
}

TEST_F(GameFlowTest, MissingTemplateAndMissingLevelComponent) {
    Boot({"Nowhere", "LevelB"});
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    engine::LogCapture cap;
    // Time for the load of the missing template to fail. The message has to name the stage and the
    // full path.
    engine.RunFrames(30);
    EXPECT_TRUE(
        cap.Contains("[LevelManager] LoadLevelCoroutine 异常 - 阶段: LoadPrefab, 预制体加载失败, 路径: "
                     "korvane levels/Nowhere"));
    Q_GameFramework::GameDebug::needDebugLogShow = false;
    EXPECT_EQ(lm->currentLevelInstance.Get(), nullptr);
    // The failed load must not block a later one. With two levels the valid indexes are 0 and 1,
    // so 2 and -1 are refused.
    EXPECT_TRUE(lm->JumpToLevelForDebug(1));
    EXPECT_FALSE(lm->JumpToLevelForDebug(2));
    EXPECT_FALSE(lm->JumpToLevelForDebug(-1));
    ASSERT_TRUE(LoadedLevel("LevelB"));
    EXPECT_EQ(lm->CurrentLevel()->FollowMode(), CameraFollowMode::Vertical);  // added with its defaults
}

TEST_F(GameFlowTest, ASecondLoadLeavesExactlyOneLevel) {
    Boot({"LevelA", "LevelB"});
    engine.RunFrames(3);  // the first load is under way
    // Starts the second load before the first has finished, so the manager must abandon or remove
    // whatever the first one produces.
    lm->JumpToLevelForDebug(1);
    engine.RunFrames(40);
    size_t levels = 0;
    // Counts scene roots instead of asking the manager, because a level left over from the first
    // load would be one it no longer refers to.
    for (engine::Transform* r : engine::Scene::Active()->Roots())
        if (r->gameObject()->name == "LevelA" || r->gameObject()->name == "LevelB") ++levels;
    EXPECT_EQ(levels, 1u);
    ASSERT_TRUE(lm->currentLevelInstance);
    EXPECT_EQ(lm->currentLevelInstance->name, "LevelB");
}

TEST_F(GameFlowTest, TheWonLevelIsRecordedAtTheVictory) {
    Boot({"LevelA", "LevelB"});
    ASSERT_TRUE(LoadedLevel("LevelA"));
    gate->SetAllowFromUI(true);
    lm->EnterEndlessMode();  // the next index is a random one, not the won index + 1
    gsm->TriggerVictory();
    EXPECT_EQ(gsm->LastWonLevelIndex(), 0);
}

// A retry and a repeated load take the parsed template from the cache; the release of unused
// assets before a load keeps only the level left and the one loaded, so a level two loads
// behind is read again (an edit on disk shows then).
TEST_F(GameFlowTest, ARetryReusesTheParsedLevelAndAnOlderLevelIsReadAgain) {
    WriteFile(assets / "korvane levels" / "LevelC.json",
              R"({"objects": [{"name": "LevelC", "components": [{"type": "Level"}]}]})");
    Boot({"LevelA", "LevelB", "LevelC"});
    ASSERT_TRUE(LoadedLevel("LevelA"));
    // Runs start, then waits for an initialised instance that differs from the present one. On a
    // retry the name is the same, so checking it alone would accept the old level at once.
    auto reload = [&](auto start, const std::string& name) {
        // By id: a new instance may take the address of the one it replaces.
        const GameObject* before = lm->currentLevelInstance.Get();
        // 0 stands for no level before the call.
        const uint64_t beforeId = before ? before->GetInstanceID() : 0;
        start();
        const bool ok = engine.RunUntil(
            [&] {
                GameObject* now = lm->currentLevelInstance.Get();
                return now && now->GetInstanceID() != beforeId && now->name == name && lm->CurrentLevel() &&
                       lm->CurrentLevel()->isInitialized;
            },
            120);
        engine.RunFrames(2);
        return ok;
    };
    const std::string pathA = "korvane levels/LevelA";
    // One enemy instead of three.
    WriteFile(assets / "korvane levels" / "LevelA.json", R"({"objects": [
        {"name": "LevelA", "components": [{"type": "Level"}]},
        {"name": "Hero", "parent": 0, "components": [{"type": "Hero"}]},
        {"name": "E1", "parent": 0, "components": [{"type": "FlowTestEnemy"}]}]})");
    engine::LogCapture cap;
    for (int retry = 0; retry < 2; ++retry) {
        ASSERT_TRUE(reload([&] { lm->RestartCurrentLevel(); }, "LevelA"));
        // The file now holds one enemy, so 3 can come only from the template parsed before the
        // edit.
        EXPECT_EQ(lm->CurrentLevel()->TotalEnemyCount(), 3) << "retry " << retry << " read the file again";
    }
    ASSERT_TRUE(reload([&] { lm->JumpToLevelForDebug(1); }, "LevelB"));
    EXPECT_TRUE(engine::Resources::IsCached(pathA, typeid(engine::Template)));  // the level left
    ASSERT_TRUE(reload([&] { lm->JumpToLevelForDebug(2); }, "LevelC"));
    // Loading LevelC keeps LevelB, which is being left, and releases LevelA, now two loads behind.
    EXPECT_FALSE(engine::Resources::IsCached(pathA, typeid(engine::Template)));
    EXPECT_TRUE(engine::Resources::IsCached("korvane levels/LevelB", typeid(engine::Template)));
    ASSERT_TRUE(reload([&] { lm->JumpToLevelForDebug(0); }, "LevelA"));
    // One enemy: this load read the edited file.
    EXPECT_EQ(lm->CurrentLevel()->TotalEnemyCount(), 1);
    EXPECT_EQ(cap.Count(engine::LogType::Error), 0u);
}
