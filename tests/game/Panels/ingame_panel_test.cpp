/*
 * Checks the in-game HUD: enemy icons, skill buttons, its visibility under game states and control
 * blocks, the countdown with its red glow, and the kill streak widget. HudTest creates the
 * managers first and the HUD last, then the tests drive it by raising the static events or by
 * calling the managers, and read the result from the UI objects. HudCountdownTest builds on that
 * fixture and replaces the HUD component with a second one that has the countdown parts. Fades,
 * pulses and cooldowns advance only when a test runs frames or seconds, so the times given there
 * are part of what is checked.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Preferences.h"
#include "engine/ui/RectTransform.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/KillStreakManager.h"
#include "game/Ui/KillStreakUI.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::Preferences;
using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::SkillManager;
using GS = GameStateManager::GameState;

namespace {

// Holds one set of managers and one HUD per test. The pointers are plain and are valid only after
// Build.
class HudTest : public menu_test::MenuTest {
protected:
    // The level index counts from zero: the default 1 is reported as lv_id 2, and index 0 is the
    // tutorial level, where the HUD elements stay hidden.
    void Build(int levelIndex = 1) {
        gate = engine::CreateGameObject("Gate")->AddComponent<PlayerControlAggregator>();
        show = engine::CreateGameObject("UIShowManager")->AddComponent<UIShowManager>();
        gsm = engine::CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();
        lm = engine::CreateGameObject("LevelManager")->AddComponent<Korvane::Managers::LevelManager>();
        lm->currentLevelIndex = levelIndex;
        skills = engine::CreateGameObject("SkillManager")->AddComponent<SkillManager>();
        wallet = engine::CreateGameObject("CoinManager")->AddComponent<CoinManager>();
        engine::GameObject* canvas = Canvas("HUD");
        // Keeps the HUD from starting up until its fields are set. The managers above already
        // exist by then.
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
        // The face is a child image with a colour of its own, not white, so that a test can tell a
        // tint multiplied into it from a colour that simply replaces it.
        engine::CreateGameObject("Face", icon->transform())->AddComponent<engine::Image>()->color = kFace;
        // The template icon is switched off so that it does not stand on the canvas beside the
        // icons made for the enemies.
        icon->SetActive(false);
        hud->enemyIconPrefab = icon;
        canvas->SetActive(true);
        engine.RunFrames(1);
    }
    static constexpr engine::Color kFace{0.92f, 0.3f, 0.28f, 1.f};
    // Relies on the face being the icon's first child, as Build creates it.
    static engine::Color FaceColor(engine::GameObject* icon) {
        return icon->transform()->GetChild(0)->gameObject()->GetComponent<engine::Image>()->color;
    }
    // An enemy here is just an object with the tag and an active state. That is all the HUD's
    // count needs.
    engine::GameObject* Enemy(bool active = true) {
        engine::GameObject* e = engine::CreateGameObject("Enemy");
        e->tag = "Enemy";
        e->SetActive(active);
        return e;
    }
    float RootAlpha() const { return hud->rootCanvasGroup->Alpha(); }
    // Asks for the effective alpha at the object, whereas RootAlpha reads only the HUD's top
    // group. The limit just below 1 allows for rounding at the end of a fade.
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
    // Three active enemies and one inactive one: the count below must be 3, not 4.
    for (bool active : {true, true, true, false}) Enemy(active);
    EXPECT_FLOAT_EQ(RootAlpha(), 0.f);
    sdk->events.clear();
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
    EXPECT_FLOAT_EQ(RootAlpha(), 1.f);
    EXPECT_EQ(Events("ue"), std::vector<std::string>{"{\"ue_action\":\"show\",\"ue_scene\":\"gamePanel\","
                                                     "\"report_platform\":\"trelvox\"}"});
    // The root group is opaque at once, but the elements and icons are checked only after a
    // second, when their own appearance is over.
    engine.RunSeconds(1.0);
    ASSERT_EQ(hud->GetCurrentEnemyCount(), 3);
    auto icons = hud->GetEnemyIcons();
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_TRUE(Visible(hud->buffSpeedHeroSkillButton->gameObject()));
    EXPECT_TRUE(Visible(icons[0]));

    EXPECT_FLOAT_EQ(FaceColor(icons[0]).r, kFace.r);
    // Four defeats against three enemies: the remaining count has to stop at 0 and not reach -1.
    for (int i = 0; i < 4; ++i) InGamePanel::OnEnemyDefeated();  // the fourth changes nothing
    EXPECT_EQ(hud->GetRemainingEnemyCount(), 0);
    EXPECT_TRUE(hud->AreAllEnemiesDefeated());
    // The tint multiplies the face's own colour. Red goes from 0.92 to 0.92 * 60 / 255, about
    // 0.216, and green from 0.3 to about 0.071, so the face keeps its hue while it darkens.
    for (auto* icon : icons) {
        EXPECT_FLOAT_EQ(icon->GetComponent<engine::Image>()->color.r, 60.f / 255.f);
        // The face darkens with its icon.
        EXPECT_FLOAT_EQ(FaceColor(icon).r, kFace.r * 60.f / 255.f);
        EXPECT_FLOAT_EQ(FaceColor(icon).g, kFace.g * 60.f / 255.f);
    }

    // Taken back: reset, icons gone.
    HomePanel::OnPlayerControlStateChanged.Invoke(false);
    EXPECT_FALSE(hud->IsGameStarted());
    EXPECT_TRUE(hud->GetEnemyIcons().empty());
    EXPECT_FLOAT_EQ(RootAlpha(), 0.f);
}

// The game counts as started, yet neither the elements nor the icons appear, although an active
// enemy is present.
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
    // One row sets up the charges, coins and video suppression, and gives the face the button must
    // then show. The last field names the row in a failure message.
    struct Case {
        int count;
        int coins;
        bool suppressed;
        bool interactable, countShown, coinShown, videoShown;
        const char* what;
    };
    // The rows follow the order of choice: charges first, then coins, then a video. 200 and 199
    // coins lie on either side of the price, so 199 falls through to the video. With no charges,
    // no coins and the video suppressed nothing is left to offer, and the button is disabled.
    const Case cases[] = {
        {2, 0, false, true, true, false, false, "charges left"},
        {0, 200, false, true, false, true, false, "enough coins"},
        {0, 199, false, true, false, false, true, "video"},
        {0, 0, true, false, false, false, false, "video suppressed"},
    };
    AdBlockManager* ab = AdBlockManager::Instance();
    for (const Case& c : cases) {
        ab->ApplyConfig(c.suppressed ? "1;99;0;0" : "");
        // Coins and configuration are set before the charge count, because the count is the call
        // that brings the faces up to date with all three.
        wallet->SetCurrentCoins(c.coins);
        skills->SetSpeedSkillCount(c.count);  // refreshes through the data event
        EXPECT_EQ(hud->buffSpeedHeroSkillButton->interactable, c.interactable) << c.what;
        EXPECT_EQ(hud->buffSpeedSkillCountText->gameObject()->ActiveSelf(), c.countShown) << c.what;
        EXPECT_EQ(hud->buffSpeedCoinPanel->ActiveSelf(), c.coinShown) << c.what;
        EXPECT_EQ(hud->buffSpeedAdImagePanel->ActiveSelf(), c.videoShown) << c.what;
        // The reward text is the counterpart of the charge count: it shows whenever there are no
        // charges, even in the suppressed row where the button is disabled.
        EXPECT_EQ(hud->buffSpeedRewardCountText->gameObject()->ActiveSelf(), !c.countShown) << c.what;
    }
    EXPECT_EQ(hud->buffSpeedRewardCountText->text, "+2");
}

TEST_F(HudTest, SkillTapsFireBuyOrPlayAVideo) {
    Build();
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
    engine::Button* speed = hud->buffSpeedHeroSkillButton.Get();
    // A single charge, so firing it leaves 0 and the later taps have to go through buying or a
    // video.
    skills->SetSpeedSkillCount(1);
    Click(speed);  // fires
    EXPECT_TRUE(skills->IsSpeedSkillActive());
    EXPECT_FALSE(speed->interactable);
    EXPECT_FLOAT_EQ(speed->GetComponent<engine::Image>()->color.r, 0.5f);
    EXPECT_TRUE(hud->buffSpeedCooldownFill->gameObject()->ActiveSelf());
    engine.RunSeconds(10.0);
    // The ring stands at one half after 10 s, which for an even sweep means a run of 20 s.
    EXPECT_NEAR(hud->buffSpeedCooldownFill->fillAmount, 0.5f, 0.01f);
    Click(speed);  // running: nothing
    EXPECT_EQ(skills->GetSpeedSkillCount(), 0);
    // Ends the run early. The tap that follows would otherwise be ignored like the one before it.
    skills->ClearSpeedSkillEffect();
    EXPECT_FALSE(hud->buffSpeedCooldownFill->gameObject()->ActiveSelf());

    // Exactly the price of one bundle: the balance returns to 0 and the count goes to 2, the same
    // amount the button's "+2" announces.
    wallet->AddCoins(200, "test");
    Click(speed);  // buys a bundle, does not fire
    EXPECT_EQ(skills->GetSpeedSkillCount(), 2);
    EXPECT_FALSE(skills->IsSpeedSkillActive());
    EXPECT_EQ(wallet->CurrentCoins(), 0);

    // Charges and coins are now both 0, which leaves the video as the only way to get the skill.
    skills->SetSpeedSkillCount(0);
    std::vector<Zandro::Action> pending;
    // Keeps the success callback instead of calling it, so that the state during the video can be
    // checked. The reward arrives only when the test calls the stored action.
    sdk->videoOutcome = [&](Zandro::Action ok, Zandro::Action) { pending.push_back(ok); };
    Click(speed);  // no coins: a pausing video, the button waits for its answer
    EXPECT_FALSE(speed->interactable);
    EXPECT_EQ(Calls("ShowVideo").back(),
              "ShowVideo {\"scene\":\"skill_get\",\"lv_mode\":\"normal\",\"lv_id\":2}");
    // Stops the test here if no video was requested, since the next line indexes the list.
    ASSERT_EQ(pending.size(), 1u);
    pending[0]();
    EXPECT_EQ(skills->GetSpeedSkillCount(), 2);
    EXPECT_TRUE(speed->interactable);
    const auto levels = Events("level");
    // Only parts of the latest report are compared, so its other fields are free to vary.
    EXPECT_NE(levels.back().find("\"prop_name\":\"speed\",\"prop_num\":2"), std::string::npos);
    EXPECT_NE(levels.back().find("\"prop_action\":\"get\",\"prop_scene\":\"game_get_ad\""),
              std::string::npos);
}

TEST_F(HudTest, EndStatesAndTheControlGate) {
    Build();
    // The control event below is raised by hand, with no home panel in this fixture, so the UI's
    // permission is given to the gate directly.
    gate->SetAllowFromUI(true);
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
    engine.RunSeconds(1.0);
    gsm->SetGameState(GS::Victory);  // keeps its alpha, no input
    EXPECT_FLOAT_EQ(RootAlpha(), 1.f);
    // The HUD stays in view behind the victory but takes no input: alpha and interactivity are
    // separate settings of the same group.
    EXPECT_FALSE(hud->rootCanvasGroup->Interactable());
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
    EXPECT_TRUE(hud->rootCanvasGroup->Interactable());
}

TEST_F(HudTest, VictoryKeepsTheAlphaWithoutAControlBlock) {
    Build();
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
    // Raises the state event itself instead of going through SetGameState, so that the HUD's
    // answer to the event is tested apart from a control block. Victory keeps alpha 1 and only
    // stops raycasts, while Defeat takes the alpha to 0.
    GameStateManager::OnGameStateChanged.Invoke(GS::Victory);
    EXPECT_FLOAT_EQ(RootAlpha(), 1.f);
    EXPECT_FALSE(hud->rootCanvasGroup->BlocksRaycasts());
    GameStateManager::OnGameStateChanged.Invoke(GS::Defeat);
    EXPECT_FLOAT_EQ(RootAlpha(), 0.f);
}

// ---------------------------------------------------------------- countdown, glow, kill streak

namespace {

// The HUD with its countdown parts, as the rescue, coin and vertical modes drive them.
class HudCountdownTest : public HudTest {
protected:
    // The HUD prepares its countdown parts when it is created, so parts added to a running HUD
    // would miss that step. The parts are therefore added to the inactive canvas, the first HUD
    // component is removed, and a second one is wired and activated.
    void BuildCountdown() {
        Build();
        engine::GameObject* root = hud->gameObject();
        root->SetActive(false);
        glow = engine::CreateGameObject("Glow", root->transform())->AddComponent<engine::Image>();
        engine::GameObject* panel = engine::CreateGameObject("CountdownPanel", root->transform());
        panel->UseTransform<engine::RectTransform>();
        panelImages = {panel->AddComponent<engine::Image>(),
                       engine::CreateGameObject("Icon", panel->transform())->AddComponent<engine::Image>()};
        hud->countdownPanel = panel;
        hud->countdownText = MakeText("Countdown", root);
        hud->countdownText->color = engine::Color(0.2f, 0.9f, 0.3f, 1.f);
        hud->countdownBonusText = MakeText("Bonus", root);
        // The bonus test casts this object's transform to RectTransform, so the type has to be set
        // here.
        hud->countdownBonusText->gameObject()->UseTransform<engine::RectTransform>();
        hud->redGlowOverlay = glow;
        // A second HUD object: the creation step runs again with the new parts set.
        InGamePanel::ResetForTesting();
        engine::Destroy(hud);
        // Gives the removal a frame to complete before another InGamePanel is added to the same
        // object.
        engine.RunFrames(1);
        // The second HUD receives only the countdown parts. The skill buttons, enemy panel and
        // icon prefab wired in Build are not set on it, so tests on this fixture must not reach
        // them through hud.
        auto* again = root->AddComponent<InGamePanel>();
        again->countdownPanel = panel;
        // Found by the names given to MakeText above. Renaming one there without changing it here
        // gives a failed lookup.
        again->countdownText = root->transform()->Find("Countdown")->GetComponent<engine::Text>();
        again->countdownBonusText = root->transform()->Find("Bonus")->GetComponent<engine::Text>();
        again->redGlowOverlay = glow;
        // The inherited helpers read through hud, so it has to point at the new component before
        // they are used.
        hud = again;
        root->SetActive(true);
        engine.RunFrames(1);
        text = hud->countdownText.Get();
    }
    // The fixture puts only an Image on the glow, so this needs the CanvasGroup that the HUD's own
    // setup supplies.
    float GlowAlpha() const { return glow->GetComponent<engine::CanvasGroup>()->Alpha(); }
    bool GlowShown() const { return glow->gameObject()->ActiveSelf(); }

    engine::Image* glow = nullptr;
    std::vector<engine::Image*> panelImages;
    engine::Text* text = nullptr;
};

}  // namespace

TEST_F(HudCountdownTest, CountdownShowsWholeSecondsRoundedUpAndTurnsCriticalAtTheThreshold) {
    BuildCountdown();
    EXPECT_FALSE(text->gameObject()->ActiveSelf()) << "hidden from creation";
    EXPECT_FALSE(hud->countdownPanel->ActiveSelf());
    EXPECT_FALSE(GlowShown());
    hud->SetCountdownVisible(true);
    EXPECT_TRUE(text->gameObject()->ActiveSelf());
    // A new pulse is expected only when the whole number shown changes to another critical one,
    // not at each update.
    struct Step {
        float remaining;
        const char* shown;
        bool critical, newPulse;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 10.2 rounds up to 11 and stays normal; 9.7 becomes 10, which is critical and pulses; 9.1 is
    // still 10, so there is no second pulse. Negative time is shown as 0. NaN and infinity are
    // shown as 0 too, and since 0 is already on display they start no pulse. 25 leaves the
    // critical state.
    for (Step s :
         {Step{10.2f, "11s", false, false}, Step{9.7f, "10s", true, true}, Step{9.1f, "10s", true, false},
          Step{0.3f, "1s", true, true}, Step{-2.f, "0s", true, true}, Step{nan, "0s", true, false},
          Step{inf, "0s", true, false}, Step{25.f, "25s", false, false}}) {
        SCOPED_TRACE(s.remaining);
        engine.RunSeconds(1.0);  // any earlier pulse has ended
        hud->UpdateCountdownDisplay(s.remaining);
        EXPECT_EQ(text->text, s.shown);
        EXPECT_EQ(hud->IsCountdownInCritical(), s.critical);
        EXPECT_EQ(hud->IsRedGlowPulsing(), s.newPulse);
        if (s.critical) {
            EXPECT_EQ(text->color, engine::Color(1.f, 0.f, 0.f, 1.f));
        } else {
            EXPECT_EQ(text->color, engine::Color(0.2f, 0.9f, 0.3f, 1.f));
        }
    }
    // One pulse up to the peak and back on scaled time.
    hud->UpdateCountdownDisplay(5.f);
    // The peak is read at 0.4 s and the end at 0.85 s in total, when the pulse has run out but the
    // overlay object is still active.
    engine.RunSeconds(0.4);
    EXPECT_NEAR(GlowAlpha(), 0.35f, 0.02f);
    engine.RunSeconds(0.45);
    EXPECT_FLOAT_EQ(GlowAlpha(), 0.f);
    EXPECT_TRUE(GlowShown()) << "the overlay stays while critical";
    hud->SetCountdownVisible(false);
    EXPECT_FALSE(hud->IsCountdownInCritical());
    EXPECT_EQ(text->color, engine::Color(0.2f, 0.9f, 0.3f, 1.f)) << "colour restored";
    EXPECT_FALSE(GlowShown());
}

TEST_F(HudCountdownTest, ThresholdChangesActAgainstTheLastShownValue) {
    BuildCountdown();
    // A negative threshold is stored as 0.
    hud->SetCountdownCriticalThreshold(-3);
    EXPECT_EQ(hud->GetCountdownCriticalThreshold(), 0);
    EXPECT_FALSE(hud->IsCountdownInCritical()) << "nothing shown yet: no state change";
    hud->SetCountdownCriticalThreshold(10);
    // 7.5 is shown as 8. A threshold of 10 makes that critical, 5 does not, and 8 does again
    // because equality counts. The setter re-evaluates by itself, as no display update follows it.
    hud->UpdateCountdownDisplay(7.5f);
    EXPECT_TRUE(hud->IsCountdownInCritical());
    hud->SetCountdownCriticalThreshold(5);
    EXPECT_FALSE(hud->IsCountdownInCritical());
    hud->SetCountdownCriticalThreshold(8);
    EXPECT_TRUE(hud->IsCountdownInCritical());
}

TEST_F(HudCountdownTest, DangerPulseLoopsIsRefusedWhileCriticalAndShowsAgainAfterTheCriticalStateEnds) {
    BuildCountdown();
    hud->SetProximityDangerWarning(true);
    EXPECT_TRUE(hud->IsProximityDangerActive());
    // Two seconds are longer than a single countdown pulse, so a glow that still pulses must be
    // looping.
    engine.RunSeconds(2.0);
    EXPECT_TRUE(hud->IsRedGlowPulsing()) << "endless";
    hud->SetProximityDangerWarning(false);
    EXPECT_FALSE(GlowShown());

    hud->UpdateCountdownDisplay(3.f);
    hud->SetProximityDangerWarning(true);
    EXPECT_FALSE(hud->IsProximityDangerActive()) << "ignored while critical, flag left clear";
    // The refused warning is not kept for later. It has to be requested again after the critical
    // state has ended.
    hud->UpdateCountdownDisplay(30.f);
    hud->SetProximityDangerWarning(true);
    ASSERT_TRUE(hud->IsRedGlowPulsing());

    // Leaving the critical state (here: hiding the countdown) ends the pulse; the next warning
    // must show, not be taken for a repeat of the one that is gone.
    hud->UpdateCountdownDisplay(2.f);
    hud->SetCountdownVisible(false);
    EXPECT_FALSE(GlowShown());
    EXPECT_FALSE(hud->IsProximityDangerActive());
    hud->SetProximityDangerWarning(true);
    EXPECT_TRUE(GlowShown());
    EXPECT_TRUE(hud->IsRedGlowPulsing());
    // An active overlay and a set flag could still go with a fully transparent glow, so the alpha
    // is checked as well.
    engine.RunSeconds(0.4);
    EXPECT_GT(GlowAlpha(), 0.3f);
}

TEST_F(HudCountdownTest, PanelStyleBonusAndIntro) {
    BuildCountdown();
    auto a = std::make_shared<engine::Sprite>(), b = std::make_shared<engine::Sprite>();
    // Sprites go to the panel's images by position. The panel has two, so the null leaves the
    // second untouched and the third entry has no image to go to.
    hud->coinCountdownSprites = {a, nullptr, b};
    hud->rescueCountdownSprites = {};
    // False selects the rescue set, which is empty here, and true the coin set.
    hud->SetCountdownPanelStyle(false);
    EXPECT_EQ(panelImages[0]->sprite, nullptr) << "an empty set changes nothing";
    hud->SetCountdownPanelStyle(true);
    EXPECT_EQ(panelImages[0]->sprite, a);
    EXPECT_EQ(panelImages[1]->sprite, nullptr) << "null entries are skipped";

    engine::Text* bonus = hud->countdownBonusText.Get();
    auto* brt = static_cast<engine::RectTransform*>(bonus->transform());
    // A start position away from the origin shows that the float is relative to where the text
    // rests.
    brt->SetAnchoredPosition({10.f, 20.f});
    hud->ShowCountdownBonus(30);
    EXPECT_EQ(bonus->text, "+30s");
    EXPECT_TRUE(hud->countdownPanel->ActiveSelf());
    // At half of the one-second float the ease gives 1 - 0.5 * 0.5 = 0.75. The text has then risen
    // 0.75 * 30 = 22.5 from 20 to 42.5, and its alpha has dropped from 1 to 0.25.
    engine.RunSeconds(0.5);
    // Halfway through the library's default ease (out-quad): three quarters of the way.
    EXPECT_NEAR(brt->AnchoredPosition().y, 42.5f, 1.f);
    EXPECT_NEAR(bonus->color.a, 0.25f, 0.05f);
    // The text is about 22 units above its rest position now. Taking that as the new start would
    // leave it there at the end instead of at (10, 20).
    hud->ShowCountdownBonus(10);  // again while floating: from the same start
    engine.RunSeconds(1.1);
    EXPECT_FALSE(bonus->gameObject()->ActiveSelf());
    EXPECT_EQ(brt->AnchoredPosition(), engine::Vector2(10.f, 20.f));

    // The bonus left the panel active, so it is hidden first to show that the intro activates it.
    hud->countdownPanel->SetActive(false);
    hud->PlayCountdownPanelIntro(0.6f);
    engine::Transform* pt = hud->countdownPanel->transform();
    EXPECT_TRUE(hud->countdownPanel->ActiveSelf());
    EXPECT_FLOAT_EQ(pt->LocalScale().x, 0.5f);
    EXPECT_FLOAT_EQ(hud->countdownPanel->GetComponent<engine::CanvasGroup>()->Alpha(), 0.f);
    engine.RunSeconds(0.3);
    // The first intro is halfway, with the scale still on its way from 0.5 to 1. Taking that value
    // as the resting scale would leave the panel too small for good.
    hud->PlayCountdownPanelIntro(0.6f);  // a second intro keeps the resting scale
    engine.RunSeconds(0.7);
    EXPECT_NEAR(pt->LocalScale().x, 1.f, 1e-4f);
    EXPECT_FLOAT_EQ(hud->countdownPanel->GetComponent<engine::CanvasGroup>()->Alpha(), 1.f);
}

TEST_F(HudCountdownTest, TheStreakWidgetFreezesAtAVictoryAndIsHiddenAndResetOtherwise) {
    BuildCountdown();
    auto* streak = engine::CreateGameObject("Streak")->AddComponent<Korvane::Managers::KillStreakManager>();
    engine::GameObject* w = engine::CreateGameObject("Widget", hud->transform());
    auto* widget = w->AddComponent<Korvane::Ui::KillStreakUI>();
    // Assigned after the HUD's creation step, so the HUD has to read this field when a state
    // changes.
    hud->killStreakUI = widget;
    engine.RunFrames(1);
    // Raises the death event with no enemy behind it, so whatever listens during this test has to
    // cope with a null enemy.
    auto kill = [] { Korvane::Characters::Enemies::EnemyBase::OnEnemyDeath.Invoke(nullptr); };
    // Victory comes first on purpose for the second round: the Defeat pass also shows that the
    // freeze of the earlier win has been lifted.
    for (GS end : {GS::Victory, GS::Defeat}) {
        SCOPED_TRACE(static_cast<int>(end));
        gsm->SetGameState(GS::Playing);
        HomePanel::OnPlayerControlStateChanged.Invoke(true);
        kill();
        kill();
        ASSERT_TRUE(streak->IsStreakActive());
        gsm->SetGameState(end);
        EXPECT_EQ(widget->IsVictoryFrozen(), end == GS::Victory);
        EXPECT_EQ(streak->IsStreakActive(), end == GS::Victory) << "reset unless won";
        EXPECT_FLOAT_EQ(widget->canvasGroup->Alpha(), end == GS::Victory ? 1.f : 0.f);
        // Taking control back resets the game, and this ends even the streak that the victory had
        // kept.
        HomePanel::OnPlayerControlStateChanged.Invoke(false);
        EXPECT_FALSE(streak->IsStreakActive()) << "a game reset ends the streak";
        engine.RunSeconds(2.5);
    }
}
