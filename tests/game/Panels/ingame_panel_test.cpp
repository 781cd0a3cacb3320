#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Preferences.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/GameStateManager.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::Preferences;
using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::SkillManager;
using GS = GameStateManager::GameState;

namespace {

class HudTest : public menu_test::MenuTest {
protected:
    void Build(int levelIndex = 1) {
        gate = engine::CreateGameObject("Gate")->AddComponent<PlayerControlAggregator>();
        show = engine::CreateGameObject("UIShowManager")->AddComponent<UIShowManager>();
        gsm = engine::CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();
        lm = engine::CreateGameObject("LevelManager")->AddComponent<Korvane::Managers::LevelManager>();
        lm->currentLevelIndex = levelIndex;
        skills = engine::CreateGameObject("SkillManager")->AddComponent<SkillManager>();
        wallet = engine::CreateGameObject("CoinManager")->AddComponent<CoinManager>();
        engine::GameObject* canvas = Canvas("HUD");
        canvas->SetActive(false);
        hud = canvas->AddComponent<InGamePanel>();
        hud->buffSpeedHeroSkillButton = MakeButton("Speed", canvas);
        hud->buffStrengthHeroSkillButton = MakeButton("Strength", canvas);
        hud->quitButton = MakeButton("Quit", canvas);
        engine::GameObject* speed = hud->buffSpeedHeroSkillButton->gameObject();
        hud->buffSpeedSkillCountText = MakeText("Count", speed);
        hud->buffSpeedRewardCountText = MakeText("Plus", speed);
        hud->buffSpeedAdImagePanel = engine::CreateGameObject("Video", speed->transform());
        hud->buffSpeedCoinPanel = engine::CreateGameObject("Coin", speed->transform());
        hud->buffSpeedCoinPriceText = MakeText("Price", hud->buffSpeedCoinPanel.Get());
        hud->buffSpeedCooldownFill =
            engine::CreateGameObject("Ring", speed->transform())->AddComponent<engine::Image>();
        engine::GameObject* panel = engine::CreateGameObject("Enemies", canvas->transform());
        hud->enemyCountPanel = panel->transform();
        engine::GameObject* icon = engine::CreateGameObject("Icon", canvas->transform());
        icon->AddComponent<engine::Image>();
        icon->SetActive(false);
        hud->enemyIconPrefab = icon;
        canvas->SetActive(true);
        engine.RunFrames(1);
    }
    engine::GameObject* Enemy(bool active = true) {
        engine::GameObject* e = engine::CreateGameObject("Enemy");
        e->tag = "Enemy";
        e->SetActive(active);
        return e;
    }
    float RootAlpha() const { return hud->rootCanvasGroup->alpha; }
    bool Visible(engine::GameObject* go) const { return engine::CanvasGroup::EffectiveAlpha(go) > 0.99f; }

    PlayerControlAggregator* gate = nullptr;
    UIShowManager* show = nullptr;
    GameStateManager* gsm = nullptr;
    Korvane::Managers::LevelManager* lm = nullptr;
    SkillManager* skills = nullptr;
    CoinManager* wallet = nullptr;
    InGamePanel* hud = nullptr;
};

}  // namespace

TEST_F(HudTest, HandOverShowsTheHudAndCountsActiveEnemiesInCreationOrder) {
    Build();
    for (bool active : {true, true, true, false}) Enemy(active);
    EXPECT_FLOAT_EQ(RootAlpha(), 0.f);
    sdk->events.clear();
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
    EXPECT_FLOAT_EQ(RootAlpha(), 1.f);
    EXPECT_EQ(Events("ue"), std::vector<std::string>{"{\"ue_action\":\"show\",\"ue_scene\":\"gamePanel\","
                                                     "\"report_platform\":\"trelvox\"}"});
    engine.RunSeconds(1.0);
    ASSERT_EQ(hud->GetCurrentEnemyCount(), 3);
    auto icons = hud->GetEnemyIcons();
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_TRUE(Visible(hud->buffSpeedHeroSkillButton->gameObject()));
    EXPECT_TRUE(Visible(icons[0]));

    for (int i = 0; i < 4; ++i) InGamePanel::OnEnemyDefeated();  // the fourth changes nothing
    EXPECT_EQ(hud->GetRemainingEnemyCount(), 0);
    EXPECT_TRUE(hud->AreAllEnemiesDefeated());
    for (auto* icon : icons) EXPECT_FLOAT_EQ(icon->GetComponent<engine::Image>()->color.r, 60.f / 255.f);

    // Taken back: reset, icons gone.
    HomePanel::OnPlayerControlStateChanged.Invoke(false);
    EXPECT_FALSE(hud->IsGameStarted());
    EXPECT_TRUE(hud->GetEnemyIcons().empty());
    EXPECT_FLOAT_EQ(RootAlpha(), 0.f);
}

TEST_F(HudTest, TheTutorialLevelKeepsTheHudElementsHidden) {
    Build(0);
    Enemy();
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
    engine.RunSeconds(1.0);
    EXPECT_TRUE(hud->IsGameStarted());
    EXPECT_FALSE(hud->HasShownInGameUI());
    EXPECT_TRUE(hud->GetEnemyIcons().empty());
    EXPECT_FALSE(Visible(hud->quitButton->gameObject()));
}

TEST_F(HudTest, SkillButtonFaces) {
    Build();
    struct Case {
        int count;
        int coins;
        bool suppressed;
        bool interactable, countShown, coinShown, videoShown;
        const char* what;
    };
    const Case cases[] = {
        {2, 0, false, true, true, false, false, "charges left"},
        {0, 200, false, true, false, true, false, "enough coins"},
        {0, 199, false, true, false, false, true, "video"},
        {0, 0, true, false, false, false, false, "video suppressed"},
    };
    AdBlockManager* ab = AdBlockManager::Instance();
    for (const Case& c : cases) {
        ab->ApplyConfig(c.suppressed ? "1;99;0;0" : "");
        wallet->SetCurrentCoins(c.coins);
        skills->SetSpeedSkillCount(c.count);  // refreshes through the data event
        EXPECT_EQ(hud->buffSpeedHeroSkillButton->interactable, c.interactable) << c.what;
        EXPECT_EQ(hud->buffSpeedSkillCountText->gameObject()->ActiveSelf(), c.countShown) << c.what;
        EXPECT_EQ(hud->buffSpeedCoinPanel->ActiveSelf(), c.coinShown) << c.what;
        EXPECT_EQ(hud->buffSpeedAdImagePanel->ActiveSelf(), c.videoShown) << c.what;
        EXPECT_EQ(hud->buffSpeedRewardCountText->gameObject()->ActiveSelf(), !c.countShown) << c.what;
    }
    EXPECT_EQ(hud->buffSpeedRewardCountText->text, "+2");
}

TEST_F(HudTest, SkillTapsFireBuyOrPlayAVideo) {
    Build();
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
    engine::Button* speed = hud->buffSpeedHeroSkillButton.Get();
    skills->SetSpeedSkillCount(1);
    Click(speed);  // fires
    EXPECT_TRUE(skills->IsSpeedSkillActive());
    EXPECT_FALSE(speed->interactable);
    EXPECT_FLOAT_EQ(speed->GetComponent<engine::Image>()->color.r, 0.5f);
    EXPECT_TRUE(hud->buffSpeedCooldownFill->gameObject()->ActiveSelf());
    engine.RunSeconds(10.0);
    EXPECT_NEAR(hud->buffSpeedCooldownFill->fillAmount, 0.5f, 0.01f);
    Click(speed);  // running: nothing
    EXPECT_EQ(skills->GetSpeedSkillCount(), 0);
    skills->ClearSpeedSkillEffect();
    EXPECT_FALSE(hud->buffSpeedCooldownFill->gameObject()->ActiveSelf());

    wallet->AddCoins(200, "test");
    Click(speed);  // buys a bundle, does not fire
    EXPECT_EQ(skills->GetSpeedSkillCount(), 2);
    EXPECT_FALSE(skills->IsSpeedSkillActive());
    EXPECT_EQ(wallet->CurrentCoins(), 0);

    skills->SetSpeedSkillCount(0);
    std::vector<Zandro::Action> pending;
    sdk->videoOutcome = [&](Zandro::Action ok, Zandro::Action) { pending.push_back(ok); };
    Click(speed);  // no coins: a pausing video, the button waits for its answer
    EXPECT_FALSE(speed->interactable);
    EXPECT_EQ(Calls("ShowVideo").back(),
              "ShowVideo {\"scene\":\"skill_get\",\"lv_mode\":\"normal\",\"lv_id\":2}");
    ASSERT_EQ(pending.size(), 1u);
    pending[0]();
    EXPECT_EQ(skills->GetSpeedSkillCount(), 2);
    EXPECT_TRUE(speed->interactable);
    const auto levels = Events("level");
    EXPECT_NE(levels.back().find("\"prop_name\":\"speed\",\"prop_num\":2"), std::string::npos);
    EXPECT_NE(levels.back().find("\"prop_action\":\"get\",\"prop_scene\":\"game_get_ad\""),
              std::string::npos);
}

TEST_F(HudTest, EndStatesAndTheControlGate) {
    Build();
    gate->SetAllowFromUI(true);
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
    engine.RunSeconds(1.0);
    gsm->SetGameState(GS::Victory);  // keeps its alpha, no input
    EXPECT_FLOAT_EQ(RootAlpha(), 1.f);
    EXPECT_FALSE(hud->rootCanvasGroup->interactable);
    EXPECT_TRUE(hud->IsInEndGameState());
    EXPECT_FALSE(hud->buffSpeedHeroSkillButton->interactable);
    Click(hud->quitButton.Get());  // ignored in an end state

    // A defeat retry: control comes back without the home screen and the HUD is restored.
    gsm->SetGameState(GS::Playing);
    engine.RunSeconds(1.0);
    EXPECT_FLOAT_EQ(RootAlpha(), 1.f);
    EXPECT_TRUE(hud->HasShownInGameUI());

    gate->AddBlock(PlayerControlAggregator::Block_Tutorial);  // any other block: transparent
    EXPECT_FLOAT_EQ(RootAlpha(), 0.f);
    gate->RemoveBlock(PlayerControlAggregator::Block_Tutorial);
    EXPECT_FLOAT_EQ(RootAlpha(), 1.f);
    gate->AddBlock(PlayerControlAggregator::Block_CameraPanNoHideUI);  // the only block: HUD stays
    EXPECT_FLOAT_EQ(RootAlpha(), 1.f);
    EXPECT_TRUE(hud->rootCanvasGroup->interactable);
}

TEST_F(HudTest, VictoryKeepsTheAlphaWithoutAControlBlock) {
    Build();
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
    GameStateManager::OnGameStateChanged.Invoke(GS::Victory);
    EXPECT_FLOAT_EQ(RootAlpha(), 1.f);
    EXPECT_FALSE(hud->rootCanvasGroup->blocksRaycasts);
    GameStateManager::OnGameStateChanged.Invoke(GS::Defeat);
    EXPECT_FLOAT_EQ(RootAlpha(), 0.f);
}
