/*
 * Checks how uses of the speed and strength skills are granted, bought, stored, spent and ended.
 * The counts are kept in Preferences and changes are announced through static events. An
 * activation takes one use, changes the hero and reports a "use" event; the skill then ends by
 * game time or when an event ends play. Tests create just the managers they need, and compare
 * reported events with JSON text built by the Skill helper.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "game/Characters/Hero.h"
#include "game/Managers/GameStateManager.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::Preferences;
using Korvane::Characters::Hero;
using Korvane::Managers::CameraManager;
using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::SkillManager;
using Korvane::Managers::VerticalLevelManager;

namespace {

class SkillTest : public menu_test::MenuTest {
protected:
    // Adding the component is enough to start the manager: the first-run gift is already counted
    // when this returns.
    SkillManager* MakeSkills() {
        return engine::CreateGameObject("SkillManager")->AddComponent<SkillManager>();
    }
    CoinManager* MakeWallet(int coins) {
        // The balance is stored before the component is added, so that the wallet finds it when it
        // starts.
        Preferences::SetInt("PlayerCoins", coins);
        return engine::CreateGameObject("CoinManager")->AddComponent<CoinManager>();
    }
    Hero* MakeHero() {
        engine::GameObject* go = engine::CreateGameObject("Hero");
        return go->AddComponent<Hero>();
    }
    // The skill events ("level" with prop_*), each as "name num action scene mode id res".
    std::vector<std::string> SkillEvents() const {
        std::vector<std::string> out;
        // Other reports share the name "level", so the prop_name field is what marks a skill
        // event.
        for (const auto& e : Events("level"))
            if (e.find("\"prop_name\"") != std::string::npos) out.push_back(e);
        return out;
    }
};

// Builds the full text of one skill event. Field order is part of the comparison, so a moved or
// added field fails the tests. The defaults fit a scene without level managers: normal mode, level
// 1, resource "unknown" and lv_num 1.
std::string Skill(const std::string& name, int num, const std::string& action, const std::string& scene,
                  const std::string& mode = "normal", int id = 1, const std::string& res = "unknown",
                  int lvNum = 1) {
    return "{\"prop_name\":\"" + name + "\",\"prop_num\":" + std::to_string(num) + ",\"lv_mode\":\"" + mode +
           "\",\"lv_id\":" + std::to_string(id) + ",\"res_id\":\"" + res +
           "\",\"lv_num\":" + std::to_string(lvNum) + ",\"prop_action\":\"" + action +
           "\",\"prop_scene\":\"" + scene + "\",\"report_platform\":\"trelvox\"}";
}

}  // namespace

TEST_F(SkillTest, FirstRunGiftIsGivenOncePerInstallation) {
    int changed = 0;
    // Added before the manager exists, or the announcement of the gift would be missed. Both gifts
    // share one announcement, hence the 1 below.
    SkillManager::OnSkillDataChanged.Add([&] { ++changed; });
    SkillManager* skills = MakeSkills();
    EXPECT_EQ(skills->GetSpeedSkillCount(), 1);
    EXPECT_EQ(skills->GetStrengthSkillCount(), 1);
    EXPECT_EQ(changed, 1);
    skills->SetSpeedSkillCount(0);
    // A negative count is stored as 0, as the later run shows.
    skills->SetStrengthSkillCount(-3);
    // The manager and its static state are both removed before the store is reopened, so the new
    // one has only the stored data to go by. Its counts stay 0 because the stored
    // Skill_Initialized mark decides about the gift, not the counts.
    engine::DestroyImmediate(skills->gameObject());
    SkillManager::ResetForTesting();
    Reopen();  // a later run
    SkillManager* again = MakeSkills();
    EXPECT_EQ(again->GetSpeedSkillCount(), 0);
    EXPECT_EQ(again->GetStrengthSkillCount(), 0);
    EXPECT_EQ(Preferences::GetInt("Skill_Initialized"), 1);
}

TEST_F(SkillTest, AddedCountsAreFlooredAndAZeroDeltaDoesNothing) {
    SkillManager* skills = MakeSkills();
    skills->SetSpeedSkillCount(2);
    int changed = 0;
    SkillManager::OnSkillDataChanged.Add([&] { ++changed; });
    // 2 - 5 would be -3 and is held at 0.
    skills->AddSpeedSkillCount(-5);
    EXPECT_EQ(skills->GetSpeedSkillCount(), 0);
    skills->AddSpeedSkillCount(0);
    skills->AddStrengthSkillCount(2);
    EXPECT_EQ(skills->GetStrengthSkillCount(), 3);
    // Three calls but two announcements, since adding 0 changes nothing. Strength began with the
    // gift of 1, so adding 2 made 3.
    EXPECT_EQ(changed, 2);
    // The changes are already saved, without a Save call from the caller.
    EXPECT_FALSE(Preferences::HasUnsavedChanges());
}

TEST_F(SkillTest, BuyingAddsABundleAndStoresTheSpendWithIt) {
    SkillManager* skills = MakeSkills();
    // 200 is exactly the price of a speed bundle, so the wallet ends at 0. The bundle holds 2
    // uses, which with the gift of 1 makes 3.
    CoinManager* wallet = MakeWallet(200);
    EXPECT_TRUE(skills->TryPurchaseSpeedSkillWithCoins());
    EXPECT_EQ(wallet->CurrentCoins(), 0);
    EXPECT_EQ(skills->GetSpeedSkillCount(), 3);
    EXPECT_FALSE(skills->IsSpeedSkillActive());  // buying does not fire
    Reopen();                                    // a crash now keeps both the spend and the grant
    EXPECT_EQ(Preferences::GetInt("PlayerCoins", -1), 0);
    EXPECT_EQ(Preferences::GetInt("Skill_Speed_Count"), 3);

    // Debug output is switched on so that the refusal message reaches the capture.
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    engine::LogCapture cap;
    EXPECT_FALSE(skills->TryPurchaseStrengthSkillWithCoins());
    EXPECT_TRUE(cap.Contains("[SkillManager] 金币不足，需要 300，当前 0"));
    // Only the purchase that went through is reported; the refused one leaves neither a spend nor
    // a skill event.
    EXPECT_EQ(Events("res"),
              (std::vector<std::string>{
                  "{\"res_type\":\"coin\",\"res_change\":\"reduce\",\"res_num\":200,\"res_reason\":"
                  "\"InGame_BuySpeedSkill_coin\",\"report_platform\":\"trelvox\"}"}));
    EXPECT_EQ(SkillEvents(), (std::vector<std::string>{Skill("speed", 2, "get", "game_get_coin")}));
}

TEST_F(SkillTest, ActivationConsumesAUseAndRunsOnGameTime) {
    SkillManager* skills = MakeSkills();
    auto* cam = engine::CreateGameObject("CameraManager")->AddComponent<CameraManager>();
    Hero* hero = MakeHero();
    // A multiplier of 0 would freeze the hero. The value applied to him below is 0.01, so the
    // setting is held at a small minimum.
    skills->speedSkillMultiplier = 0.f;
    std::vector<std::string> log;
    SkillManager::OnSkillDataChanged.Add([&] { log.push_back("data"); });
    SkillManager::OnSpeedSkillStarted.Add([&](float d) { log.push_back("start " + std::to_string(int(d))); });
    SkillManager::OnSpeedSkillEnded.Add([&] { log.push_back("end"); });

    ASSERT_TRUE(skills->TryActivateSpeedSkill());
    EXPECT_FALSE(skills->TryActivateSpeedSkill());  // running: no second use
    EXPECT_EQ(skills->GetSpeedSkillCount(), 0);
    EXPECT_FLOAT_EQ(hero->externalSpeedMultiplier, 0.01f);
    EXPECT_TRUE(cam->hasGameplayZoomOverride);
    EXPECT_FLOAT_EQ(cam->gameplayOverrideSize, 5.8f);

    // The 30 s run at scale 0 are longer than the skill's 20 s, so a timer on real time would have
    // ended it.
    engine::Time::SetTimeScale(0.f);  // a pausing video
    engine.RunSeconds(30.0);
    EXPECT_TRUE(skills->IsSpeedSkillActive());
    engine::Time::SetTimeScale(1.f);
    // 19.9 s leaves the skill running and another 0.2 s passes 20 s, which brackets its duration.
    engine.RunSeconds(19.9);
    EXPECT_TRUE(skills->IsSpeedSkillActive());
    engine.RunSeconds(0.2);
    EXPECT_FALSE(skills->IsSpeedSkillActive());
    EXPECT_FLOAT_EQ(hero->externalSpeedMultiplier, 1.f);
    EXPECT_FALSE(cam->hasGameplayZoomOverride);
    // Activation announces the data twice before the start event, and the end announces it once
    // before the end event. The refused second activation adds nothing, and the gift came before
    // these handlers were added.
    EXPECT_EQ(log, (std::vector<std::string>{"data", "data", "start 20", "data", "end"}));
    EXPECT_FALSE(skills->TryActivateSpeedSkill());  // no uses left
    EXPECT_EQ(SkillEvents(), (std::vector<std::string>{Skill("speed", 1, "use", "game_use_none")}));
}

TEST_F(SkillTest, EndingStrengthLeavesOtherProtectionInPlace) {
    SkillManager* skills = MakeSkills();
    Hero* hero = MakeHero();
    auto* gsm = engine::CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();
    engine.RunFrames(1);
    ASSERT_TRUE(skills->TryActivateStrengthSkill());
    EXPECT_TRUE(hero->IsInvincible());
    EXPECT_FALSE(hero->isInvincible);  // its own source, not the shared flag

    // Had the end of the skill cleared the shared flag, the hero would lose the protection that
    // the victory has just given him.
    gsm->SetGameState(GameStateManager::GameState::Victory);  // protects, then ends the skills
    EXPECT_FALSE(skills->IsStrengthSkillActive());
    EXPECT_TRUE(hero->isInvincible);
    EXPECT_TRUE(hero->IsInvincible());

    // The other way round: clearing the shared flag keeps a running skill's protection.
    gsm->SetGameState(GameStateManager::GameState::Playing);
    skills->AddStrengthSkillCount(1);
    ASSERT_TRUE(skills->TryActivateStrengthSkill());
    // With the shared flag off, IsInvincible can only be true through the skill's own source.
    hero->isInvincible = false;
    EXPECT_TRUE(hero->IsInvincible());
}

TEST_F(SkillTest, EveryEndOfPlayEndsBothSkills) {
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    // Each case raises one static event by itself, with no level, camera or state manager in the
    // scene, so SkillManager must be listening to that event directly.
    const std::vector<Case> cases = {
        {"level change", [] { Korvane::Managers::LevelManager::OnLevelChanged.Invoke(3); }},
        {"close-up", [] { CameraManager::OnVictoryCloseupStateChanged.Invoke(true); }},
        {"hero death", [] { Hero::OnHeroDeath.Invoke(); }},
        {"defeat", [] { GameStateManager::OnGameStateChanged.Invoke(GameStateManager::GameState::Defeat); }},
    };
    SkillManager* skills = MakeSkills();
    for (const auto& c : cases) {
        // Refilled in each round, because the round before used up both skills and the assertions
        // below would stop the test.
        skills->SetSpeedSkillCount(1);
        skills->SetStrengthSkillCount(1);
        ASSERT_TRUE(skills->TryActivateSpeedSkill());
        ASSERT_TRUE(skills->TryActivateStrengthSkill());
        // The same events with the other value must leave the skills running, so the manager has
        // to look at the argument and not just at the event.
        CameraManager::OnVictoryCloseupStateChanged.Invoke(false);  // not an end
        GameStateManager::OnGameStateChanged.Invoke(GameStateManager::GameState::Playing);
        EXPECT_TRUE(skills->IsSpeedSkillActive() && skills->IsStrengthSkillActive()) << c.what;
        c.end();
        EXPECT_FALSE(skills->IsSpeedSkillActive()) << c.what;
        EXPECT_FALSE(skills->IsStrengthSkillActive()) << c.what;
        EXPECT_EQ(skills->GetSpeedSkillCount(), 0) << c.what;  // the use is not returned
    }
    // Disabled: no longer listening.
    skills->SetSpeedSkillCount(1);
    ASSERT_TRUE(skills->TryActivateSpeedSkill());
    // Disabling detaches the listeners but does not end a skill that is running.
    skills->SetEnabled(false);
    Hero::OnHeroDeath.Invoke();
    EXPECT_TRUE(skills->IsSpeedSkillActive());
}

TEST_F(SkillTest, VerticalModeSkillsAreReportedAsSpecial) {
    SkillManager* skills = MakeSkills();
    engine::CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();
    auto* vlm = engine::CreateGameObject("VerticalLevelManager")->AddComponent<VerticalLevelManager>();
    // The flag is set directly, so no vertical level has to be loaded.
    vlm->m_IsVerticalModeActive = true;
    // Vertical mode reports level id 0, and the play count is read from the key with that id, so
    // the 4 stored here comes out as lv_num. The strength skill itself is reported as "Immunity".
    Preferences::SetInt("LvPlayCount_0", 4);
    ASSERT_TRUE(skills->TryActivateStrengthSkill());
    EXPECT_EQ(SkillEvents(), (std::vector<std::string>{Skill("Immunity", 1, "use", "game_use_none", "special",
                                                             0, "vertical_infinite", 4)}));
}
