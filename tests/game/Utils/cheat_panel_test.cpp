/*
 * Tests the developer cheat panel, and is compiled only when KORVANE_DEV_TOOLS is defined. Taps on
 * a hidden trigger button open the panel, while an access class calls the command handlers
 * directly. The outcome is read from the wallet, the skills, the skin ownership, the level manager
 * and the stored preferences. Frames last 0.25 s, so the time between taps is known exactly.
 */
#include "game/Utils/CheatPanel.h"

#ifdef KORVANE_DEV_TOOLS

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/gui/Gui.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Resources.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/LevelOrderConfig.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/SkillManager.h"
#include "game/Skins/SkinOwnership.h"
#include "tests/game/GameTestSupport.h"

using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelInfo;
using Korvane::Managers::LevelManager;
using Korvane::Managers::LevelOrderConfig;
using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::SkillManager;

// Reaches the window's command handlers the way its buttons do.
class CheatPanelTestAccess {
public:
    static void AllSkins(CheatPanel& c) { c.OnAllSkins(); }
    // The text goes in first because the handler reads the level from the input field, not from an
    // argument.
    static void Jump(CheatPanel& c, const std::string& text) {
        c.levelInputText = text;
        c.OnJumpToLevel();
    }
    static void ClearAll(CheatPanel& c) { c.OnClearAllData(); }
    static void AddCoins(CheatPanel& c) { c.OnAddCoins(); }
    static void AddSkills(CheatPanel& c) { c.OnAddSkills(); }
};

namespace {

class CheatPanelTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine.SetFrameSeconds(0.25);  // exact in binary, so tap gaps are exact
        engine::Screen::SetDpi(96.f);
        CoinManager::ResetForTesting();
        SkillManager::ResetForTesting();
    }
    // Builds a panel with its own trigger button, inactive until the button and the tap count are
    // set. The button member then points to the newest trigger, so later taps go to the panel made
    // last.
    CheatPanel* Make(int firstTimeClicks = 10) {
        engine::GameObject* trigger = engine::CreateGameObject("CheatTrigger");
        button = trigger->AddComponent<engine::Button>();
        engine::GameObject* go = engine::CreateGameObject("CheatPanel");
        go->SetActive(false);
        auto* c = go->AddComponent<CheatPanel>();
        c->cheatTriggerButton = button;
        c->firstTimeRequiredClicks = firstTimeClicks;
        go->SetActive(true);
        engine.RunFrames(1);
        return c;
    }
    // Runs one frame after each tap, so taps are 0.25 s apart and ten of them take 2.5 s.
    void Taps(int n) {
        for (int i = 0; i < n; ++i) {
            button->onClick.Invoke();
            engine.RunFrames(1);
        }
    }
    engine::Button* button = nullptr;
};

TEST_F(CheatPanelTest, FirstOpeningNeedsTenTapsThenOne) {
    CheatPanel* c = Make();
    Taps(9);
    EXPECT_FALSE(c->IsPanelVisible());
    Taps(1);
    EXPECT_TRUE(c->IsPanelVisible());
    EXPECT_EQ(engine::Preferences::GetInt(CheatPanel::c_CheatPanelOpenedKey), 1);
    // The opened mark must already be saved, not just set in memory, for a later run to find it.
    EXPECT_FALSE(engine::Preferences::HasUnsavedChanges());
    c->HidePanel();
    Taps(1);
    EXPECT_TRUE(c->IsPanelVisible());

    // A new run on the same device starts with the one-tap requirement.
    engine::Destroy(c->gameObject());
    engine.RunFrames(1);
    EXPECT_EQ(Make()->CurrentRequiredClicks(), 1);
}

TEST_F(CheatPanelTest, APauseLongerThanTheWindowRestartsTheBurst) {
    CheatPanel* c = Make();
    Taps(5);
    // If the pause did not restart the count, the next five taps would bring it to ten and open
    // the panel.
    engine.RunSeconds(6.0);
    Taps(5);
    EXPECT_FALSE(c->IsPanelVisible());

    // Exactly 5 s between two taps continues the burst.
    CheatPanel* d = Make(2);
    button->onClick.Invoke();
    engine.Frame(5.0);
    button->onClick.Invoke();
    EXPECT_TRUE(d->IsPanelVisible());
}

// The scale is the density divided by 96, held between 1 and 3. So 192 gives 2, 480 would give 5
// but stops at 3, and 72 would give 0.75 but is raised to 1. A density of 0 also ends at 1.
TEST_F(CheatPanelTest, ScaleFollowsScreenDensity) {
    struct Case {
        float dpi;
        float scale;
    };
    for (const Case k : {Case{480.f, 3.f}, Case{72.f, 1.f}, Case{0.f, 1.f}, Case{192.f, 2.f}}) {
        SCOPED_TRACE(k.dpi);
        engine::Screen::SetDpi(k.dpi);
        EXPECT_FLOAT_EQ(Make()->ScaleFactor(), k.scale);
    }
}

TEST_F(CheatPanelTest, WindowDrawsWhileVisible) {
    CheatPanel* c = Make();
    c->ShowPanel();
    engine.RunFrames(2);
    EXPECT_EQ(engine::GuiSystem::Get().windowRects.count("作弊工具面板"), 1u);
}

TEST_F(CheatPanelTest, GrantsAndWipe) {
    CheatPanel* c = Make();
    CheatPanelTestAccess::AllSkins(*c);
    // The grant covers skins 0 to 19: both ends and one between are checked, then 20 just outside.
    for (int i : {0, 7, 19}) EXPECT_TRUE(SkinOwnership::IsOwned(i));
    EXPECT_FALSE(SkinOwnership::IsOwned(20));
    CheatPanelTestAccess::AddCoins(*c);
    CoinManager* wallet = CoinManager::Instance();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->CurrentCoins(), 10000);
    SkillManager* skills = SkillManager::Instance();
    // The counts are compared with those before the grant, so the test does not depend on how many
    // skills a player starts with.
    const int speed = skills->GetSpeedSkillCount(), strength = skills->GetStrengthSkillCount();
    CheatPanelTestAccess::AddSkills(*c);
    EXPECT_EQ(skills->GetSpeedSkillCount(), speed + 5);
    EXPECT_EQ(skills->GetStrengthSkillCount(), strength + 5);

    // Opening the panel by taps stores the opened mark, which gives the wipe below something to
    // remove.
    Taps(10);
    ASSERT_TRUE(c->IsPanelVisible());
    CheatPanelTestAccess::ClearAll(*c);
    EXPECT_FALSE(engine::Preferences::HasKey(CheatPanel::c_CheatPanelOpenedKey));
    EXPECT_FALSE(SkinOwnership::IsOwned(7));
    EXPECT_EQ(wallet->CurrentCoins(), 0) << "the wallet is emptied at once";
    // The default of -1 tells a stored 0 apart from a missing key: the wipe must leave an empty
    // wallet on record.
    EXPECT_EQ(engine::Preferences::GetInt(CoinManager::COIN_SAVE_KEY, -1), 0);
    EXPECT_EQ(c->CurrentRequiredClicks(), 1) << "the running game keeps the one-tap requirement";
}

TEST_F(CheatPanelTest, JumpOnlyToAValidLevelIndex) {
    for (auto reset : {&GameStateManager::ResetForTesting, &LevelManager::ResetForTesting,
                       &PlayerControlAggregator::ResetForTesting})
        reset();
    // Writes two tiny levels into the test's data folder, each a single object with a Level
    // component, so the test does not depend on the shipped levels.
    const auto assets = DataDir() / "assets" / "korvane levels";
    std::filesystem::create_directories(assets);
    for (const char* name : {"L1", "L2"})
        std::ofstream(assets / (std::string(name) + ".json"))
            << R"({"objects": [{"name": ")" << name << R"(", "components": [{"type": "Level"}]}]})";
    engine::Resources::SetRoot((DataDir() / "assets").string());
    auto cfg = std::make_shared<LevelOrderConfig>();
    for (const char* l : {"L1", "L2"}) cfg->levelSequence.push_back(LevelInfo(l, "", false, 0));
    engine::GameObject* managers = engine::CreateGameObject("Managers");
    // The managers stay inactive until the level order is set, so LevelManager starts with its two
    // levels. The frames that follow give the start-up time to run.
    managers->SetActive(false);
    managers->AddComponent<PlayerControlAggregator>();
    auto* lm = managers->AddComponent<LevelManager>();
    lm->levelOrderConfig = cfg;
    managers->AddComponent<GameStateManager>();
    managers->SetActive(true);
    engine.RunFrames(4);

    CheatPanel* c = Make();
    c->ShowPanel();
    // With two levels the valid indices are 0 and 1, so 2 is the first one too high. "1x" begins
    // with a valid number and must still be refused as a whole.
    for (const char* bad : {"abc", "2", "-1", "1x", ""}) {
        SCOPED_TRACE(bad);
        CheatPanelTestAccess::Jump(*c, bad);
        EXPECT_TRUE(c->IsPanelVisible());
        EXPECT_EQ(lm->currentLevelIndex, 0);
    }
    CheatPanelTestAccess::Jump(*c, "1");
    EXPECT_FALSE(c->IsPanelVisible());
    EXPECT_EQ(lm->currentLevelIndex, 1);
    // The root points into this test's own data folder, so it is put back along with the cache
    // before other tests load anything.
    engine::Resources::ClearCache();
    engine::Resources::SetRoot("");
}

}  // namespace

#endif  // KORVANE_DEV_TOOLS
