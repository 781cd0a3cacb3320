/*
 * Runs a one-enemy level headless, from loading its JSON to victory or defeat. The fixture copies
 * the assets, adds the level file to the copy, points the resource loader there and activates the
 * managers once the level order is set. It then waits until the level exists and picks up its hero
 * and enemy, which the tests move or place before watching the fight change the level's counts and
 * the game state.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "game/Characters/Enemies/BatonEnemy.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/LevelOrderConfig.h"
#include "game/Panels/DefeatPanel.h"
#include "game/Panels/VictoryPanel.h"
#include "tests/game/Characters/Enemies/EnemyTestSupport.h"

using namespace Korvane::Managers;
using Korvane::Characters::Enemies::BatonEnemy;
using GS = GameStateManager::GameState;
namespace fs = std::filesystem;

namespace {

// The shipped hero and baton enemy in a fixture level, run headless through the level flow.
class BatonLevelTest : public korvane_test::EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        // The base fixture does not reset this manager.
        LevelManager::ResetForTesting();
        // Must follow the base SetUp, which sets gravity to zero; the hero needs it to settle on
        // the floor.
        engine::Physics::SetGravity({0.f, -9.81f, 0.f});
        const fs::path src = fs::path(KORVANE_SOURCE_DIR);
        const fs::path root = DataDir() / "assets";
        fs::create_directories(root / "korvane levels");
        fs::copy(src / "assets", root, fs::copy_options::recursive);
        // With no overwrite option this throws if the target exists, so the copied assets must not
        // already hold a level of this name.
        fs::copy_file(src / "tests/game/Characters/Enemies/fixtures/OneBatonLevel.json",
                      root / "korvane levels" / "OneBatonLevel.json");
        engine::Resources::SetRoot(root.string());

        auto cfg = std::make_shared<LevelOrderConfig>();
        cfg->levelSequence.push_back(LevelInfo("OneBatonLevel", "", false, 0));
        engine::GameObject* managers = engine::CreateGameObject("Managers");
        // Inactive until levelOrderConfig is set, so LevelManager does not wake without a level to
        // load.
        managers->SetActive(false);
        gate = managers->AddComponent<PlayerControlAggregator>();
        lm = managers->AddComponent<LevelManager>();
        lm->levelOrderConfig = cfg;
        gsm = managers->AddComponent<GameStateManager>();
        engine::CreateGameObject("Victory")->AddComponent<VictoryPanel>();
        engine::CreateGameObject("Defeat")->AddComponent<DefeatPanel>();
        managers->SetActive(true);
        ASSERT_TRUE(engine.RunUntil([&] { return lm->CurrentLevel() != nullptr; }, 120));
        engine.RunFrames(2);
        gate->SetAllowFromUI(true);
        hero = Hero::Instance();
        enemy = lm->currentLevelInstance->GetComponentInChildren<BatonEnemy>();
        // A fatal failure in SetUp keeps the test body from running, so the tests use these
        // pointers without checking them.
        ASSERT_TRUE(hero && enemy);
    }
    void TearDown() override {
        // Templates cached from the copied assets must not be served to a later test.
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        EnemyTest::TearDown();
    }
    PlayerControlAggregator* gate = nullptr;
    LevelManager* lm = nullptr;
    GameStateManager* gsm = nullptr;
    Hero* hero = nullptr;
    BatonEnemy* enemy = nullptr;
};

}  // namespace

TEST_F(BatonLevelTest, LaunchThroughTheEnemyKillsItAndWins) {
    EXPECT_EQ(lm->CurrentLevel()->TotalEnemyCount(), 1);
    engine.RunSeconds(0.5);  // the hero settles on the floor
    hero->HandleMove({1.f, 0.f, 0.f});
    ASSERT_TRUE(engine.RunUntil([&] { return enemy->isHit; }, 300));
    EXPECT_FALSE(hero->isHit);
    EXPECT_EQ(lm->CurrentLevel()->DefeatedEnemyCount(), 1);
    // The last kill does not end the level at once: the state is still Playing here and turns to
    // Victory about 0.1 s later.
    EXPECT_EQ(gsm->CurrentGameState(), GS::Playing);
    const double diedAt = engine::Time::CurrentTimeAsDouble();
    ASSERT_TRUE(engine.RunUntil([&] { return gsm->CurrentGameState() == GS::Victory; }, 300));
    EXPECT_NEAR(engine::Time::CurrentTimeAsDouble() - diedAt, 0.1, 0.05);
}

TEST_F(BatonLevelTest, TheSwingReachesARestingHeroAndEndsInDefeat) {
    hero->transform()->SetPosition({1.55f, 0.f, 0.f});  // inside the attack zone, clear of the body
    // The body keeps a position of its own, so it is moved along with the transform; otherwise
    // physics could pull the hero back.
    if (auto* body = hero->GetComponent<engine::Rigidbody>()) body->SetPosition({1.55f, 0.f, 0.f});
    ASSERT_TRUE(engine.RunUntil([&] { return hero->isHit; }, 600));
    EXPECT_TRUE(enemy->isAttacking);  // killed by the swing
    // An unhit enemy shows that the hero's placement did not count as an attack on it.
    EXPECT_FALSE(enemy->isHit);
    ASSERT_TRUE(engine.RunUntil([&] { return gsm->CurrentGameState() == GS::Defeat; }, 60));
}
