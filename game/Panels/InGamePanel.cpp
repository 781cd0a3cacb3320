/*
 * Drives the screen shown during play: skill buttons with cooldown rings, a row of enemy icons, a
 * countdown, and a red glow shared by the countdown and the proximity warning. Events subscribed
 * in Start lead the flow: granted control runs StartGame, which builds the icons and fades the
 * elements in, while withdrawn control runs ResetGame, which fades them out and destroys the
 * icons. Visibility has two layers: the root canvas group switches the whole panel and its input,
 * and UIShowManager fades single elements, with hasShownInGameUI recording whether they are up.
 * Awake has to run first, because it supplies the canvas group and hides everything.
 */
#include "game/Panels/InGamePanel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Template.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/KillStreakManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/MySDKManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/SkillManager.h"
#include "game/Managers/VerticalModeController.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/UIShowManager.h"

using Korvane::Framework::FindInstance;
using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::KillStreakManager;
using Korvane::Managers::LevelManager;
using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::SkillManager;
using Korvane::Managers::VerticalModeController;
using Q_GameFramework::GameDebug;
using GameState = GameStateManager::GameState;

namespace {
constexpr float kFade = -1.f;  // the show/hide service's default

// Accepts null, so Awake can list references that the scene left unassigned; the empty entries are
// filtered out before the list goes to the show/hide service.
engine::GameObject* GO(engine::Component* c) {
    return c ? c->gameObject() : nullptr;
}

// Skill buttons are refreshed on many events, so the switch is made when the state really differs.
// Null is accepted because a SkillView may lack some of its parts.
void SetActiveIfDifferent(engine::GameObject* go, bool active) {
    if (go && go->ActiveSelf() != active) go->SetActive(active);
}

// Without an initialised manager the answer is false, so the ad offer stays available.
bool AdsSuppressed() {
    if (!AdBlockManager::IsInitialized()) return false;
    AdBlockManager* ab = AdBlockManager::Instance();
    return ab && ab->IsAdBlocked();
}
}  // namespace

// The widgets of one skill as plain pointers, so one body of code serves both skills through a
// bool. Any of them may be null. A view is taken afresh for each use and not held across frames;
// RingRoutine, which waits between frames, wraps the ring in a Ref instead.
struct InGamePanel::SkillView {
    engine::Button* button;
    engine::Text* countText;
    engine::GameObject* adFace;
    engine::GameObject* coinFace;
    engine::Text* priceText;
    engine::Text* rewardText;
    engine::Image* ring;
};

// True picks the speed set, false the strength set. The values are matched to the fields by
// position, and neighbours such as adFace and coinFace or priceText and rewardText share a type,
// so a swapped pair would compile and show the wrong widget.
InGamePanel::SkillView InGamePanel::View(bool speed) {
    if (speed)
        return {buffSpeedHeroSkillButton.Get(), buffSpeedSkillCountText.Get(), buffSpeedAdImagePanel.Get(),
                buffSpeedCoinPanel.Get(),       buffSpeedCoinPriceText.Get(),  buffSpeedRewardCountText.Get(),
                buffSpeedCooldownFill.Get()};
    return {buffStrengthHeroSkillButton.Get(), buffStrengthSkillCountText.Get(),
            buffStrengthAdImagePanel.Get(),    buffStrengthCoinPanel.Get(),
            buffStrengthCoinPriceText.Get(),   buffStrengthRewardCountText.Get(),
            buffStrengthCooldownFill.Get()};
}

// ---------------------------------------------------------------- life cycle

void InGamePanel::Awake() {
    MonoSingleton::Awake();
    buttonList_.reserve(3);
    // The four elements hidden at load are the same ones that ShowAllGameUIElements brings back,
    // as a batch of three buttons plus the count panel.
    gameUIElements = {GO(buffSpeedHeroSkillButton.Get()), GO(buffStrengthHeroSkillButton.Get()),
                      GO(enemyCountPanel.Get()), GO(quitButton.Get())};
    // An assigned group wins, then one already on this object, then a new one.
    // SetPanelInteractable does nothing without a group, so this has to be settled before its
    // first call below.
    if (!rootCanvasGroup) {
        auto* cg = GetComponent<engine::CanvasGroup>();
        rootCanvasGroup = cg ? cg : gameObject()->AddComponent<engine::CanvasGroup>();
    }
    if (UIShowManager* show = UIShowManager::Instance()) {
        std::vector<engine::GameObject*> elements;
        for (auto& r : gameUIElements)
            if (r) elements.push_back(r.Get());
        show->HideUIImmediateBatch(elements);
    }
    SetUpCountdown();
    RefreshSkillButtonsInteractable();
    PrepareRing(buffSpeedCooldownFill.Get());
    PrepareRing(buffStrengthCooldownFill.Get());
    // With both flags false the panel starts transparent and takes no input until StartGame,
    // ShowPanel or an enabled control state turns it on.
    SetPanelInteractable(false, false);
}

// Each handler is removed before it is added, so a repeated run still leaves one subscription and
// one call per event. Every subscription made here needs its matching Remove in OnDestroy.
void InGamePanel::Start() {
    BindButtons(true);
    HomePanel::OnPlayerControlStateChanged.Remove(this, &InGamePanel::OnGameStateChanged);
    HomePanel::OnPlayerControlStateChanged.Add(this, &InGamePanel::OnGameStateChanged);
    LevelManager::OnLevelChanged.Remove(this, &InGamePanel::OnLevelChanged);
    LevelManager::OnLevelChanged.Add(this, &InGamePanel::OnLevelChanged);
    SkillManager::OnSkillDataChanged.Remove(this, &InGamePanel::RefreshSkillButtonsInteractable);
    SkillManager::OnSkillDataChanged.Add(this, &InGamePanel::RefreshSkillButtonsInteractable);
    CoinManager::OnCoinsChanged.Remove(this, &InGamePanel::OnCoinsChanged);
    CoinManager::OnCoinsChanged.Add(this, &InGamePanel::OnCoinsChanged);
    GameStateManager::OnGameStateChanged.Remove(this, &InGamePanel::OnGlobalGameStateChanged);
    GameStateManager::OnGameStateChanged.Add(this, &InGamePanel::OnGlobalGameStateChanged);
    SkillManager::OnSpeedSkillStarted.Remove(this, &InGamePanel::OnSpeedSkillStarted);
    SkillManager::OnSpeedSkillStarted.Add(this, &InGamePanel::OnSpeedSkillStarted);
    SkillManager::OnSpeedSkillEnded.Remove(this, &InGamePanel::OnSpeedSkillEnded);
    SkillManager::OnSpeedSkillEnded.Add(this, &InGamePanel::OnSpeedSkillEnded);
    SkillManager::OnStrengthSkillStarted.Remove(this, &InGamePanel::OnStrengthSkillStarted);
    SkillManager::OnStrengthSkillStarted.Add(this, &InGamePanel::OnStrengthSkillStarted);
    SkillManager::OnStrengthSkillEnded.Remove(this, &InGamePanel::OnStrengthSkillEnded);
    SkillManager::OnStrengthSkillEnded.Add(this, &InGamePanel::OnStrengthSkillEnded);
    // This event belongs to the gate object, unlike the static ones above, so it can be joined
    // when a gate is found at this moment.
    if (PlayerControlAggregator* gate = FindInstance<PlayerControlAggregator>()) {
        gate->OnEffectiveControlChanged.Remove(this, &InGamePanel::OnEffectiveControlChanged);
        gate->OnEffectiveControlChanged.Add(this, &InGamePanel::OnEffectiveControlChanged);
    }
    // A level may have been set before the subscription above existed, so its index is read once
    // here; later changes arrive through OnLevelChanged. Index 0 is the tutorial.
    if (LevelManager* lm = FindInstance<LevelManager>()) {
        playingLevelIndex = lm->CurrentLevelIndex();
        isCurrentLevelTutorial = playingLevelIndex == 0;
    }
    RefreshSkillButtonsInteractable();
}

// The static events outlive this component, so a handler left on one would be called on a
// destroyed panel. Routines and tweens go first, and the tweens are killed with false so that they
// stop where they are instead of jumping to their end values.
void InGamePanel::OnDestroy() {
    MonoSingleton::OnDestroy();
    StopAllCoroutines();
    speedFillCo = strengthFillCo = detectCo = iconFadeCo = {};
    for (auto* ring : {buffSpeedCooldownFill.Get(), buffStrengthCooldownFill.Get()})
        if (ring) engine::Tween::KillAll(ring, false);
    if (auto* cg = rootCanvasGroup.Get()) engine::Tween::KillAll(cg, false);
    engine::Tween::KillAll(gameObject(), false);
    engine::Tween::KillAll(transform(), false);
    KillRedGlowSequence();
    if (engine::Text* bonus = countdownBonusText.Get()) engine::Tween::KillAll(bonus, false);
    HomePanel::OnPlayerControlStateChanged.Remove(this, &InGamePanel::OnGameStateChanged);
    LevelManager::OnLevelChanged.Remove(this, &InGamePanel::OnLevelChanged);
    SkillManager::OnSkillDataChanged.Remove(this, &InGamePanel::RefreshSkillButtonsInteractable);
    CoinManager::OnCoinsChanged.Remove(this, &InGamePanel::OnCoinsChanged);
    GameStateManager::OnGameStateChanged.Remove(this, &InGamePanel::OnGlobalGameStateChanged);
    SkillManager::OnSpeedSkillStarted.Remove(this, &InGamePanel::OnSpeedSkillStarted);
    SkillManager::OnSpeedSkillEnded.Remove(this, &InGamePanel::OnSpeedSkillEnded);
    SkillManager::OnStrengthSkillStarted.Remove(this, &InGamePanel::OnStrengthSkillStarted);
    SkillManager::OnStrengthSkillEnded.Remove(this, &InGamePanel::OnStrengthSkillEnded);
    if (PlayerControlAggregator* gate = FindInstance<PlayerControlAggregator>())
        gate->OnEffectiveControlChanged.Remove(this, &InGamePanel::OnEffectiveControlChanged);
    ClearAllIcons();
    BindButtons(false);
}

// Clear drops every listener on the button, including those added elsewhere, so other code can't
// keep its own click handler on these three. With bind false they are left with no listener at
// all.
void InGamePanel::BindButtons(bool bind) {
    struct B {
        engine::Button* b;
        void (InGamePanel::*h)();
    };
    for (B x : {B{buffSpeedHeroSkillButton.Get(), &InGamePanel::OnBuffSpeedSkillButtonClicked},
                B{buffStrengthHeroSkillButton.Get(), &InGamePanel::OnBuffStrengthSkillButtonClicked},
                B{quitButton.Get(), &InGamePanel::OnQuitButtonClicked}}) {
        if (!x.b) continue;
        x.b->onClick.Clear();
        if (bind) x.b->onClick.Add(this, x.h);
    }
}

// ---------------------------------------------------------------- visibility

void InGamePanel::SetPanelInteractable(bool enabled, bool keepAlpha) {
    // Alpha is 1 if either flag is set, otherwise 0. So (true, false) gives a visible, usable
    // panel, (false, true) a visible one that ignores input, and (false, false) a hidden one.
    // keepAlpha sets full alpha; it does not preserve a partial value.
    engine::CanvasGroup* cg = rootCanvasGroup.Get();
    if (!cg) return;
    cg->SetAlpha((keepAlpha || enabled) ? 1.f : 0.f);
    cg->SetInteractable(enabled);
    cg->SetBlocksRaycasts(enabled);
}

// The returned reference points at one shared list that the next call rewrites, so use it at once
// and don't store it. Missing buttons are left out, which makes the length 0 to 3.
const std::vector<engine::GameObject*>& InGamePanel::SkillAndQuitButtons() const {
    // Refilled in place: the list has room for the three buttons from its first fill on.
    buttonList_.clear();
    buttonList_.reserve(3);
    for (engine::Component* c : {static_cast<engine::Component*>(buffSpeedHeroSkillButton.Get()),
                                 static_cast<engine::Component*>(buffStrengthHeroSkillButton.Get()),
                                 static_cast<engine::Component*>(quitButton.Get())})
        if (c) buttonList_.push_back(c->gameObject());
    return buttonList_;
}

void InGamePanel::ShowAllGameUIElements() {
    // CreateEnemyIcons reads this flag: icons made after this point fade in by themselves, while
    // those that exist already are picked up by the routine started below.
    hasShownInGameUI = true;
    VerticalModeController* vmc = FindInstance<VerticalModeController>();
    const std::string scene = vmc && vmc->IsInVerticalMode() ? "openPanel" : "gamePanel";
    MySDKManager::Track("ue",
                        Zandro::KVItems::GameItems{{"ue_action", std::string("show")}, {"ue_scene", scene}});
    GameDebug::Log("[InGamePanel] 显示游戏内界面" + scene, this);
    UIShowManager* show = UIShowManager::Instance();
    if (!show) return;
    show->ShowUIBatch(kFade, nullptr, SkillAndQuitButtons());
    if (engine::Transform* panel = enemyCountPanel.Get()) show->ShowUI(panel->gameObject(), kFade);
    if (!enemyIcons.empty() && gameObject()->ActiveInHierarchy()) {
        // A fade still waiting is replaced, so two calls in quick succession lead to one icon
        // fade.
        if (iconFadeCo.IsRunning()) StopCoroutine(iconFadeCo);
        iconFadeCo = StartCoroutine(FadeInIconsLater());
    }
}

// The icon list is read after the wait, so icons that were rebuilt or destroyed during the 0.1 s
// are seen as they are by then.
engine::Routine InGamePanel::FadeInIconsLater() {
    co_await engine::WaitForSeconds(0.1f);
    iconFadeCo = {};
    if (UIShowManager* show = UIShowManager::Instance()) show->ShowUIBatch(kFade, nullptr, GetEnemyIcons());
}

// Without the show/hide service nothing changes, the flag included. Otherwise the flag is cleared,
// which lets ShowPanel, StartGame or a control change show the elements again later.
void InGamePanel::HideAllGameUIElements() {
    UIShowManager* show = UIShowManager::Instance();
    if (!show) return;
    hasShownInGameUI = false;
    // A delayed fade left running would bring the icons back after they had been hidden.
    if (iconFadeCo.IsRunning()) StopCoroutine(iconFadeCo);
    iconFadeCo = {};
    if (!enemyIcons.empty()) show->HideUIBatch(GetEnemyIcons(), kFade);
    if (engine::Transform* panel = enemyCountPanel.Get()) show->HideUI(panel->gameObject(), kFade);
    show->HideUIBatch(SkillAndQuitButtons(), kFade);
    if (engine::Text* t = countdownText.Get()) t->gameObject()->SetActive(false);
    ExitCountdownCritical();
    StopRing(true);
    StopRing(false);
    GameStateManager* gsm = FindInstance<GameStateManager>();
    // On a victory during play the streak and its display are kept, because
    // OnGlobalGameStateChanged may move the display to victory mode right after this. When control
    // is withdrawn, isGameStarted is already false by the time ResetGame gets here, so the streak
    // is cleared even if the state is still Victory.
    if (gsm && gsm->CurrentGameState() == GameState::Victory && isGameStarted) return;
    if (Korvane::Ui::KillStreakUI* ks = killStreakUI.Get()) ks->HideImmediate();
    if (KillStreakManager* ksm = FindInstance<KillStreakManager>()) ksm->ResetStreak();
}

// The root group comes back in any case, but the elements fade in only for a running play and when
// they are not already up. HidePanel clears the flag, so a hide followed by a show during play
// restores them.
void InGamePanel::ShowPanel() {
    SetPanelInteractable(true, false);
    if (isGameStarted && !hasShownInGameUI) ShowAllGameUIElements();
}

void InGamePanel::HidePanel() {
    HideAllGameUIElements();
    SetPanelInteractable(false, false);
}

// ---------------------------------------------------------------- play state

void InGamePanel::OnGameStateChanged(bool canControl) {
    // A repeated value is ignored, so a second grant during play does not rebuild the icons. The
    // new value is stored before ResetGame runs because HideAllGameUIElements reads it.
    if (canControl == isGameStarted) return;
    isGameStarted = canControl;
    if (!canControl) {
        ResetGame();
        return;
    }
    // The tutorial level counts as started, but its elements are not brought up from here.
    if (!isCurrentLevelTutorial) StartGame();
}

void InGamePanel::StartGame() {
    SetPanelInteractable(true, false);
    hasShownInGameUI = false;
    LevelManager* lm = FindInstance<LevelManager>();
    // A special rescue level has no enemy row. ShowAllGameUIElements also shows the count panel,
    // so the panel has to be hidden after that call, not before it.
    if (lm && lm->IsSpecialRescueLevel(lm->CurrentLevelIndex())) {
        ClearAllIcons();
        ShowAllGameUIElements();
        SetEnemyIconsVisible(false);
        return;
    }
    // There are two timings. With a known count the icons are built at once, while
    // hasShownInGameUI is still false, and ShowAllGameUIElements fades them in. With an unknown
    // count they are built at least 0.1 s later, when the flag is already true, so
    // CreateEnemyIcons shows each one itself.
    DetectAndCreateEnemyIcons();
    if (!hasShownInGameUI) ShowAllGameUIElements();
}

// The cached enemy count is kept, so replaying the same level rebuilds the icons without a new
// search. Hiding comes before clearing because it works on the icon objects that clearing
// destroys.
void InGamePanel::ResetGame() {
    HideAllGameUIElements();
    ClearAllIcons();
    totalEnemyCount = 0;
    SetPanelInteractable(false, false);
    isGameStarted = false;
    needsRestoreOnControl = false;
    if (KillStreakManager* ksm = FindInstance<KillStreakManager>()) ksm->ResetStreak();
}

void InGamePanel::OnGlobalGameStateChanged(GameState state) {
    // Set before the refresh, which reads it to lock the skill buttons once the game has ended.
    isInEndGameState = state == GameState::Victory || state == GameState::Defeat;
    RefreshSkillButtonsInteractable();
    // These two states leave the elements as they are; every other state goes on to hide them.
    if (state == GameState::Playing || state == GameState::VerticalSettlement) return;
    HideAllGameUIElements();
    // After a victory the panel stays opaque but takes no input, so what is still shown on it
    // remains visible. Any other state that gets here makes it transparent.
    SetPanelInteractable(false, state == GameState::Victory);
    if (state == GameState::Victory) {
        KillStreakManager* ksm = FindInstance<KillStreakManager>();
        Korvane::Ui::KillStreakUI* ks = killStreakUI.Get();
        if (ks && ksm && ksm->IsKillStreakAllowed(playingLevelIndex) && ksm->IsStreakActive())
            ks->EnterVictoryMode();
    }
    // A mark for later: when effective control is enabled again and the play is still on, the
    // elements hidden here return. ResetGame clears it, so an ended play doesn't carry it into the
    // next one.
    needsRestoreOnControl = true;
}

void InGamePanel::OnEffectiveControlChanged(bool enabled) {
    if (enabled) {
        SetPanelInteractable(true, false);
        if (needsRestoreOnControl) {
            needsRestoreOnControl = false;
            if (isGameStarted) {
                // In the tutorial the elements stay down even after a restore, in line with
                // OnGameStateChanged; the panel itself has already been made visible above.
                if (isCurrentLevelTutorial) return;
                if (!hasShownInGameUI) ShowAllGameUIElements();
            }
        }
        RefreshSkillButtonsInteractable();
        return;
    }
    if (PlayerControlAggregator* gate = FindInstance<PlayerControlAggregator>()) {
        const auto& blocks = gate->GetActiveBlocks();
        // When this camera block is the sole reason for losing control, the panel stays as it is.
        // If a second block is active at the same time, the size is 2 and the panel is hidden.
        if (blocks.size() == 1 && *blocks.begin() == PlayerControlAggregator::Block_CameraPanNoHideUI) return;
    }
    SetPanelInteractable(false, false);
}

void InGamePanel::OnLevelChanged(int levelIndex) {
    // The value -1 means not counted yet and forces a new search. A count of 0 is a real result
    // and is reused like any other.
    cachedEnemyCountForCurrentLevel = -1;
    playingLevelIndex = levelIndex;
    isCurrentLevelTutorial = levelIndex == 0;
    defeatedEnemyIcons = 0;
}

void InGamePanel::OnQuitButtonClicked() {
    if (isInEndGameState || !isGameStarted) return;
    if (GameStateManager* gsm = FindInstance<GameStateManager>())
        gsm->QuitToHome();
    else
        GameDebug::LogError("[InGamePanel] GameStateManager实例未找到，无法执行中途退出！", this);
}

// ---------------------------------------------------------------- skill buttons

void InGamePanel::RefreshSkillButtonsInteractable() {
    // Both buttons are refreshed together because a purchase for one skill changes the wallet, and
    // with it what the other can offer.
    RefreshSkillButton(true);
    RefreshSkillButton(false);
}

// Picks one of three faces: the owned count, the coin price or the ad offer. With a count of 2 the
// button shows "2". With none owned and a price of 100, a wallet of 150 gives the coin face with
// "100", while a wallet of 50 gives the ad face.
void InGamePanel::RefreshSkillButton(bool speed) {
    SkillManager* skills = FindInstance<SkillManager>();
    if (!skills) return;
    SkillView v = View(speed);
    if (!v.button) return;
    const int count = speed ? skills->GetSpeedSkillCount() : skills->GetStrengthSkillCount();
    const bool active = speed ? skills->IsSpeedSkillActive() : skills->IsStrengthSkillActive();
    const int price = speed ? skills->speedSkillCoinCost : skills->strengthSkillCoinCost;
    const int bundle = speed ? skills->speedSkillPurchaseCount : skills->strengthSkillPurchaseCount;
    v.button->SetInteractable(!active && !isInEndGameState);
    if (auto* img = v.button->GetComponent<engine::Image>()) {
        const float rgb = active ? 0.5f : 1.f;
        // Half brightness marks a running skill. Alpha is copied from the image, so a fade in
        // progress is not disturbed by the tint.
        img->color = engine::Color(rgb, rgb, rgb, img->color.a);
    }
    auto textGO = [](engine::Text* t) { return t ? t->gameObject() : nullptr; };
    // A running skill keeps the count face even at 0, so using the last one shows "0" until the
    // skill ends and does not offer a purchase meanwhile.
    if (active || count > 0) {
        SetActiveIfDifferent(textGO(v.countText), true);
        if (v.countText) v.countText->text = std::to_string(count);
        SetActiveIfDifferent(v.adFace, false);
        SetActiveIfDifferent(v.coinFace, false);
        SetActiveIfDifferent(textGO(v.rewardText), false);
        return;
    }
    SetActiveIfDifferent(textGO(v.countText), false);
    SetActiveIfDifferent(textGO(v.rewardText), true);
    if (v.rewardText) v.rewardText->text = "+" + std::to_string(bundle);
    CoinManager* wallet = FindInstance<CoinManager>();
    if (wallet && wallet->HasEnoughCoins(price)) {
        SetActiveIfDifferent(v.coinFace, true);
        if (v.priceText) v.priceText->text = std::to_string(price);
        SetActiveIfDifferent(v.adFace, false);
        return;
    }
    // With too few coins and ads suppressed there is no way to get the skill, so the button is
    // locked and shows neither face.
    if (AdsSuppressed()) {
        v.button->SetInteractable(false);
        SetActiveIfDifferent(v.adFace, false);
    } else {
        SetActiveIfDifferent(v.adFace, true);
    }
    SetActiveIfDifferent(v.coinFace, false);
}

// Tries the sources in the order RefreshSkillButton displays them: owned count, coins, then a
// video, so a click does what the face promises. An activation or purchase that fails ends the
// click there and does not fall through to a video.
void InGamePanel::OnSkillButtonClicked(bool speed) {
    SkillManager* skills = FindInstance<SkillManager>();
    if (!skills || isInEndGameState) return;
    if (speed ? skills->IsSpeedSkillActive() : skills->IsStrengthSkillActive()) return;
    const int count = speed ? skills->GetSpeedSkillCount() : skills->GetStrengthSkillCount();
    if (count > 0) {
        if (speed ? skills->TryActivateSpeedSkill() : skills->TryActivateStrengthSkill())
            RefreshSkillButtonsInteractable();
        return;
    }
    const int price = speed ? skills->speedSkillCoinCost : skills->strengthSkillCoinCost;
    CoinManager* wallet = FindInstance<CoinManager>();
    if (wallet && wallet->HasEnoughCoins(price)) {
        if (speed ? skills->TryPurchaseSpeedSkillWithCoins() : skills->TryPurchaseStrengthSkillWithCoins())
            RefreshSkillButtonsInteractable();
        return;
    }
    // Locked while the video is requested, so a second tap doesn't ask for another. Both callbacks
    // refresh the buttons, which works out the proper state again.
    if (engine::Button* b = View(speed).button) b->SetInteractable(false);
    // The callbacks can arrive after the panel is gone, so they hold a Ref and test it. The skill
    // manager is looked up separately, so a finished video grants its reward even without a panel
    // to refresh.
    engine::Ref<InGamePanel> self(this);
    MySDKManager::ShowVideo(
        "skill_get",
        [self, speed] {
            SkillManager* sm = FindInstance<SkillManager>();
            if (sm) {
                const int grant = speed ? sm->speedSkillAdRewardCount : sm->strengthSkillAdRewardCount;
                if (speed)
                    sm->AddSpeedSkillCount(grant);
                else
                    sm->AddStrengthSkillCount(grant);
                sm->TrackSkillEvent(speed ? "speed" : "Immunity", grant, "get", "game_get_ad");
            }
            if (InGamePanel* hud = self.Get()) hud->RefreshSkillButtonsInteractable();
        },
        [self] {
            if (InGamePanel* hud = self.Get()) hud->RefreshSkillButtonsInteractable();
        },
        true);
}

// Sets the flags directly, whatever the stock or running skills. The next refresh, for instance on
// a skill data change, works them out again and overwrites what was set here.
void InGamePanel::SetSkillButtonsEnabled(bool speedSkillEnabled, bool strengthSkillEnabled) {
    if (auto* b = buffSpeedHeroSkillButton.Get()) b->SetInteractable(speedSkillEnabled);
    if (auto* b = buffStrengthHeroSkillButton.Get()) b->SetInteractable(strengthSkillEnabled);
}

// ---------------------------------------------------------------- cooldown rings

void InGamePanel::PrepareRing(engine::Image* ring) {
    // Leaves the ring empty and inactive whatever the scene had set, so StartRing can begin from a
    // known state.
    if (!ring) return;
    ring->type = engine::ImageType::Filled;
    ring->fillMethod = engine::FillMethod::Radial360;
    ring->fillOrigin = 2;  // top
    ring->fillClockwise = false;
    ring->fillAmount = 0.f;
    SetActiveIfDifferent(ring->gameObject(), false);
}

void InGamePanel::StartRing(bool speed, float duration) {
    // Each skill has its own slot, so both rings can run at once, and a new start for one skill
    // replaces its older run. The slot stays empty if the ring is missing or the panel is
    // inactive.
    engine::Coroutine& slot = speed ? speedFillCo : strengthFillCo;
    if (slot.IsRunning()) StopCoroutine(slot);
    slot = {};
    engine::Image* ring = View(speed).ring;
    if (!ring || !gameObject()->ActiveInHierarchy()) return;
    PrepareRing(ring);
    // Must follow PrepareRing, which has just switched the ring off and emptied it.
    ring->gameObject()->SetActive(true);
    ring->fillAmount = 1.f;
    slot = StartCoroutine(RingRoutine(speed, duration));
}

// The ring drains in step with the time left: for a 4 s skill, 1 s in, 3 / 4 gives a fill of 0.75.
// Time is subtracted after the wait, so the first frame is full. A duration of 0 or less skips the
// loop and just hides the ring.
engine::Routine InGamePanel::RingRoutine(bool speed, float duration) {
    float remaining = duration;
    engine::Ref<engine::Image> ring(View(speed).ring);
    while (remaining > 0.f) {
        if (engine::Image* r = ring.Get())
            r->fillAmount = std::clamp(remaining / std::max(duration, 0.0001f), 0.f, 1.f);
        co_await engine::NextFrame{};
        remaining -= engine::Time::DeltaTime();
    }
    if (engine::Image* r = ring.Get()) {
        r->fillAmount = 0.f;
        r->gameObject()->SetActive(false);
    }
    (speed ? speedFillCo : strengthFillCo) = {};
}

void InGamePanel::StopRing(bool speed) {
    engine::Coroutine& slot = speed ? speedFillCo : strengthFillCo;
    // Stopping the routine skips its own ending, where the ring would be emptied and switched off,
    // so both are done here.
    if (slot.IsRunning()) StopCoroutine(slot);
    slot = {};
    if (engine::Image* ring = View(speed).ring) {
        ring->fillAmount = 0.f;
        SetActiveIfDifferent(ring->gameObject(), false);
    }
}

// ---------------------------------------------------------------- enemy icons

void InGamePanel::OnEnemyDefeated() {
    InGamePanel* hud = nullptr;
    if (!TryGet(hud)) return;
    // The tally rises with each defeat, even when no unmarked icon is left to colour. With no
    // panel found, the defeat is dropped.
    ++hud->defeatedEnemyIcons;
    hud->MarkEnemyDefeated(-1);
}

void InGamePanel::DetectAndCreateEnemyIcons() {
    if (!enemyCountPanel || !enemyIconPrefab) return;
    // The count is taken once per level and reused, since a later search could come when fewer
    // enemies are present. OnLevelChanged resets it.
    if (cachedEnemyCountForCurrentLevel != -1) {
        CreateEnemyIcons(cachedEnemyCountForCurrentLevel);
        ResetIconStates();
        return;
    }
    if (!gameObject()->ActiveInHierarchy()) return;
    if (detectCo.IsRunning()) StopCoroutine(detectCo);
    detectCo = StartCoroutine(DetectEnemies());
}

engine::Routine InGamePanel::DetectEnemies() {
    co_await engine::WaitForSeconds(0.1f);
    int count = static_cast<int>(engine::GameObject::FindGameObjectsWithTag("Enemy").size());
    // Up to two more searches follow at 0.05 s intervals, so enemies that appear late are still
    // found. The whole search lasts about 0.2 s at most, and a count still at 0 by then is
    // accepted and cached.
    for (int tries = 1; count == 0 && tries < 3; ++tries) {
        co_await engine::WaitForSeconds(0.05f);
        count = static_cast<int>(engine::GameObject::FindGameObjectsWithTag("Enemy").size());
    }
    detectCo = {};
    cachedEnemyCountForCurrentLevel = count;
    CreateEnemyIcons(count);
    ResetIconStates();
}

// Rebuilds the row from scratch: the old icons and their states are cleared first, so calling it
// again does not add to them. The total is stored even when the panel or the template is missing.
void InGamePanel::CreateEnemyIcons(int targetCount) {
    totalEnemyCount = targetCount;
    ClearAllIcons();
    engine::Transform* panel = enemyCountPanel.Get();
    engine::GameObject* prefab = enemyIconPrefab.Get();
    if (!panel || !prefab) return;
    UIShowManager* show = UIShowManager::Instance();
    for (int i = 0; i < targetCount; ++i) {
        engine::GameObject* icon = engine::Instantiate(prefab, panel);
        if (!icon) continue;
        icon->name = "EnemyIcon" + std::to_string(i);
        // Centres the row on the panel's anchor. Four icons with a spacing of 50 land at x = -75,
        // -25, 25 and 75, and a single icon lands at 0. The height comes from the template.
        if (auto* rt = dynamic_cast<engine::RectTransform*>(icon->transform()))
            rt->SetAnchoredPosition(
                {(static_cast<float>(i) - static_cast<float>(targetCount - 1) * 0.5f) * enemyIconSpacing,
                 rt->AnchoredPosition().y});
        if (!icon->ActiveSelf()) icon->SetActive(true);
        auto* cg = icon->GetComponent<engine::CanvasGroup>();
        if (!cg) cg = icon->AddComponent<engine::CanvasGroup>();
        // Icons start transparent so they can be faded in, either just below or by the delayed
        // fade. They take no input, so taps are not caught by them.
        cg->SetAlpha(0.f);
        cg->SetInteractable(false);
        cg->SetBlocksRaycasts(false);
        // The two lists grow together and share an index. An icon that could not be created is
        // skipped in both, which keeps them aligned.
        enemyIcons.emplace_back(icon);
        enemyDefeatedStates.push_back(false);
        if (hasShownInGameUI && show) show->ShowUI(icon, kFade);
    }
}

void InGamePanel::ClearAllIcons() {
    UIShowManager* show = UIShowManager::Instance();
    for (auto& r : enemyIcons) {
        engine::GameObject* icon = r.Get();
        if (!icon) continue;
        // Animations are ended before the object is destroyed, so none goes on working on a dead
        // icon.
        if (show)
            show->CleanupUIAnimations(icon);
        else
            engine::Tween::KillAll(icon, false);
        engine::Destroy(icon);
    }
    enemyIcons.clear();
    enemyDefeatedStates.clear();
}

void InGamePanel::ResetIconStates() {
    for (size_t i = 0; i < enemyIcons.size(); ++i) {
        if (!enemyIcons[i]) continue;
        // White is the neutral tint: the images on the icon go back to their template colours.
        ColorIcon(static_cast<int>(i), engine::Color(1.f, 1.f, 1.f, 1.f));
        enemyDefeatedStates[i] = false;
    }
}

void InGamePanel::ColorIcon(int index, const engine::Color& color) {
    if (index < 0 || index >= static_cast<int>(enemyIcons.size())) return;
    engine::GameObject* icon = enemyIcons[index].Get();
    if (!icon) return;
    // The icon's own image takes the colour as given; the tint below applies to its direct
    // children.
    if (auto* img = icon->GetComponent<engine::Image>()) img->color = color;
    // The images drawn on the icon (its face) take the tint over their own colour in the template.
    const engine::GameObject* prefab = enemyIconPrefab.Get();
    engine::Transform* t = icon->transform();
    for (int i = 0; i < t->ChildCount(); ++i) {
        auto* child = t->GetChild(i)->gameObject()->GetComponent<engine::Image>();
        if (!child) continue;
        engine::Color base(1.f, 1.f, 1.f, 1.f);
        if (prefab && i < prefab->transform()->ChildCount())
            if (const auto* own =
                    prefab->transform()->GetChild(i)->gameObject()->GetComponent<engine::Image>())
                base = own->color;
        // The tint multiplies the template colour, not the current one. A template red of 0.8 with
        // a tint of 0.5 gives 0.4, and a later white tint gives 0.8 again. Starting from the
        // current colour, each call would darken it further with no way back. A child without a
        // counterpart at the same position in the template counts as white.
        child->color = base * color;
    }
}

void InGamePanel::MarkEnemyDefeated(int enemyIndex) {
    // An index of -1 takes the first unmarked icon from the left: with states true, false, false
    // it picks index 1. If all are marked, or there are no icons, nothing happens.
    if (enemyIndex == -1) {
        auto it = std::find(enemyDefeatedStates.begin(), enemyDefeatedStates.end(), false);
        if (it == enemyDefeatedStates.end()) return;
        enemyIndex = static_cast<int>(it - enemyDefeatedStates.begin());
    }
    if (enemyIndex < 0 || enemyIndex >= static_cast<int>(enemyDefeatedStates.size())) return;
    // An enemy already marked is left alone, so reporting it twice has no further effect.
    if (enemyDefeatedStates[enemyIndex]) return;
    enemyDefeatedStates[enemyIndex] = true;
    ColorIcon(enemyIndex, defeatedEnemyColor);
}

void InGamePanel::SetEnemyIconsVisible(bool visible) {
    engine::Transform* panel = enemyCountPanel.Get();
    if (!panel) return;
    // The service fades the panel together with its icons. Without it they are switched on or off
    // at once.
    if (UIShowManager* show = UIShowManager::Instance()) {
        if (visible) {
            show->ShowUI(panel->gameObject(), kFade);
            if (!enemyIcons.empty()) show->ShowUIBatch(kFade, nullptr, GetEnemyIcons());
        } else {
            if (!enemyIcons.empty()) show->HideUIBatch(GetEnemyIcons(), kFade);
            show->HideUI(panel->gameObject(), kFade);
        }
        return;
    }
    panel->gameObject()->SetActive(visible);
    for (engine::GameObject* icon : GetEnemyIcons()) icon->SetActive(visible);
}

// Counts unmarked icons, not enemies in the scene: 5 icons with 2 marked give 3. It is 0 whenever
// there are no icons, which includes the time before the search has finished.
int InGamePanel::GetRemainingEnemyCount() const {
    return static_cast<int>(std::count(enemyDefeatedStates.begin(), enemyDefeatedStates.end(), false));
}

// Destroyed icons are left out, so positions in this list may not match enemyDefeatedStates. It
// suits showing or hiding in bulk, not looking up one enemy.
std::vector<engine::GameObject*> InGamePanel::GetEnemyIcons() const {
    std::vector<engine::GameObject*> out;
    for (const auto& r : enemyIcons)
        if (engine::GameObject* g = r.Get()) out.push_back(g);
    return out;
}

// ---------------------------------------------------------------- countdown and glow

void InGamePanel::SetUpCountdown() {
    if (engine::Text* t = countdownText.Get()) {
        // Captured once, so running the setup again while the text is red can't make red the
        // normal colour.
        if (!initialCountdownTextColorCaptured) {
            initialCountdownTextColor = t->color;
            initialCountdownTextColorCaptured = true;
        }
        t->gameObject()->SetActive(false);
    }
    if (engine::GameObject* panel = countdownPanel.Get()) panel->SetActive(false);
    if (engine::Text* bonus = countdownBonusText.Get()) bonus->gameObject()->SetActive(false);
    EnsureRedGlowHidden();
}

void InGamePanel::SetCountdownVisible(bool visible) {
    if (engine::Text* t = countdownText.Get()) t->gameObject()->SetActive(visible);
    if (engine::GameObject* panel = countdownPanel.Get()) panel->SetActive(visible);
    // Hiding also ends the critical state, so the text colour and glow are back to normal when the
    // countdown is next shown.
    if (!visible) ExitCountdownCritical();
}

void InGamePanel::SetCountdownPanelStyle(bool isCoinLevel) {
    engine::GameObject* panel = countdownPanel.Get();
    if (!panel) return;
    // Sprites are matched to images by position, so each list has to follow the order in which the
    // panel's images are found. With 3 images and 2 sprites the third keeps its picture, as does
    // any image whose sprite is empty.
    const auto& sprites = isCoinLevel ? coinCountdownSprites : rescueCountdownSprites;
    if (sprites.empty()) {
        GameDebug::LogWarning(std::string("[InGamePanel] 倒计时面板sprite配置为空: ") +
                                  (isCoinLevel ? "金币关卡" : "拯救女孩关卡"),
                              this);
        return;
    }
    const std::vector<engine::Image*> images = panel->GetComponentsInChildren<engine::Image>(true);
    const size_t n = std::min(images.size(), sprites.size());
    for (size_t i = 0; i < n; ++i)
        if (images[i] && sprites[i]) images[i]->sprite = sprites[i];
}

void InGamePanel::UpdateCountdownDisplay(float remainingSeconds) {
    engine::Text* t = countdownText.Get();
    if (!t) return;
    // Rounds up, so 4.2 s reads "5s" and "0s" appears only when time is up. Negative, infinite and
    // NaN input also gives 0. Values too large for an int are capped before the cast, which would
    // otherwise be undefined.
    int shown = 0;
    if (std::isfinite(remainingSeconds) && remainingSeconds > 0.f) {
        const double up = std::ceil(static_cast<double>(remainingSeconds));
        shown =
            up >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(up);
    }
    const int before = lastDisplayedSeconds;
    if (shown != before) t->text = std::to_string(shown) + "s";
    // The comparison uses the rounded number: with a threshold of 5, 5.2 s shows 6 and is still
    // normal, while 5.0 s shows 5 and is critical.
    if (shown > countdownCriticalThresholdSeconds) {
        if (isCountdownInCritical) ExitCountdownCritical();
    } else if (!isCountdownInCritical) {
        EnterCountdownCritical();
    }
    // One pulse per new number, including the one that entered the critical state. Calls in
    // between that round to the same second don't restart it.
    if (isCountdownInCritical && shown != before) PulseRedGlowOnce();
    lastDisplayedSeconds = shown;
}

// Applied at once to the number on display: with 8 showing, raising the threshold from 5 to 10
// turns the countdown critical without waiting for the next update. Negative input becomes 0. A
// negative lastDisplayedSeconds means there is no number to judge yet.
void InGamePanel::SetCountdownCriticalThreshold(int seconds) {
    countdownCriticalThresholdSeconds = std::max(seconds, 0);
    if (lastDisplayedSeconds < 0) return;
    if (countdownCriticalThresholdSeconds < lastDisplayedSeconds) {
        if (isCountdownInCritical) ExitCountdownCritical();
    } else if (!isCountdownInCritical) {
        EnterCountdownCritical();
    }
}

void InGamePanel::EnterCountdownCritical() {
    isCountdownInCritical = true;
    if (engine::Text* t = countdownText.Get()) t->color = engine::Color(1.f, 0.f, 0.f, 1.f);
    if (engine::Image* glow = redGlowOverlay.Get()) {
        // The glow is switched on but transparent; the light itself comes from the pulses in
        // UpdateCountdownDisplay.
        if (engine::CanvasGroup* cg = EnsureRedGlowCanvasGroup()) cg->SetAlpha(0.f);
        glow->gameObject()->SetActive(true);
    }
}

void InGamePanel::ExitCountdownCritical() {
    engine::Image* glow = redGlowOverlay.Get();
    // An active glow outside the critical state comes from the proximity warning, so that case
    // goes on and is cleaned up too. This is how hiding the elements also ends a proximity pulse.
    if (!isCountdownInCritical && (!glow || !glow->gameObject()->ActiveSelf())) return;
    isCountdownInCritical = false;
    if (engine::Text* t = countdownText.Get(); t && initialCountdownTextColorCaptured)
        t->color = initialCountdownTextColor;
    KillRedGlowSequence();
    EnsureRedGlowHidden();
    // The danger pulse, if one ran, is gone with the glow: forget its request too, so the next
    // warning shows instead of being taken for a repeat.
    isProximityDangerActive = false;
}

// Countdown and proximity pulses share this one handle, so starting either ends the other and two
// never fade the same glow.
void InGamePanel::KillRedGlowSequence() {
    if (redGlowPulseSequence.IsActive()) redGlowPulseSequence.Kill();
    redGlowPulseSequence = {};
}

engine::CanvasGroup* InGamePanel::EnsureRedGlowCanvasGroup() {
    if (engine::CanvasGroup* cg = redGlowCanvasGroup.Get()) return cg;
    engine::Image* glow = redGlowOverlay.Get();
    if (!glow) return nullptr;
    engine::CanvasGroup* cg = glow->GetComponent<engine::CanvasGroup>();
    if (!cg) cg = glow->gameObject()->AddComponent<engine::CanvasGroup>();
    // The glow is decoration and must not catch taps meant for the buttons. The group is found or
    // added once and then remembered; without an overlay the result is null.
    cg->SetInteractable(false);
    cg->SetBlocksRaycasts(false);
    redGlowCanvasGroup = cg;
    return cg;
}

void InGamePanel::EnsureRedGlowHidden() {
    engine::Image* glow = redGlowOverlay.Get();
    if (!glow) return;
    if (engine::CanvasGroup* cg = EnsureRedGlowCanvasGroup()) cg->SetAlpha(0.f);
    glow->gameObject()->SetActive(false);
}

void InGamePanel::PulseRedGlowOnce() {
    StartRedGlowPulse(redGlowPulseDuration, false);
}

// Half the duration rises to redGlowMaxAlpha and half falls back to 0, so 1 s means 0.5 s each
// way. A looping pulse runs until KillRedGlowSequence ends it. Alpha is reset first, so a pulse
// that interrupts another starts from dark.
void InGamePanel::StartRedGlowPulse(float duration, bool loop) {
    engine::Image* glow = redGlowOverlay.Get();
    engine::CanvasGroup* cg = EnsureRedGlowCanvasGroup();
    if (!glow || !cg) return;
    KillRedGlowSequence();
    glow->gameObject()->SetActive(true);
    cg->SetAlpha(0.f);
    const float half = duration * 0.5f;
    engine::Sequence seq;
    seq.Append(engine::Tween::Fade(cg, redGlowMaxAlpha, half)).Append(engine::Tween::Fade(cg, 0.f, half));
    if (loop) seq.SetLoops(-1, engine::LoopType::Restart);
    seq.SetTarget(cg);
    redGlowPulseSequence = seq;
}

void InGamePanel::SetProximityDangerWarning(bool _active, float) {
    if (_active) {
        // The critical countdown has priority over the glow, so a warning that arrives during it
        // is dropped. Repeated calls while the warning is on are ignored, which keeps the pulse
        // from restarting each time.
        if (isCountdownInCritical || isProximityDangerActive) return;
        StartProximityDangerPulse();
        return;
    }
    if (isProximityDangerActive) StopProximityDangerPulse();
}

void InGamePanel::StartProximityDangerPulse() {
    isProximityDangerActive = true;
    StartRedGlowPulse(proximityPulseDuration, true);
}

void InGamePanel::StopProximityDangerPulse() {
    isProximityDangerActive = false;
    KillRedGlowSequence();
    EnsureRedGlowHidden();
}

void InGamePanel::ShowCountdownBonus(int seconds) {
    if (engine::GameObject* panel = countdownPanel.Get()) panel->SetActive(true);
    if (engine::Text* t = countdownText.Get()) t->gameObject()->SetActive(true);
    engine::Text* bonus = countdownBonusText.Get();
    if (!bonus) return;
    bonus->text = "+" + std::to_string(seconds) + "s";
    bonus->gameObject()->SetActive(true);
    // Killed without completing, so the callback that clears bonusTextMoving does not run and the
    // flag stays true. The old rest position is therefore reused: if the text rests at y 100 and
    // is caught at 115, it starts again from 100 and doesn't creep upwards.
    engine::Tween::KillAll(bonus, false);
    auto* rt = dynamic_cast<engine::RectTransform*>(bonus->transform());
    // A bonus shown while the last one still floats starts from where that one started.
    if (rt && !bonusTextMoving) bonusTextRestPosition = rt->AnchoredPosition();
    if (rt) rt->SetAnchoredPosition(bonusTextRestPosition);
    // An interrupted fade leaves the text partly transparent, so full alpha is restored before the
    // new fade.
    bonus->color.a = 1.f;
    engine::Sequence seq;
    seq.Append(engine::Tween::Fade(bonus, 0.f, 1.f));
    if (rt) {
        bonusTextMoving = true;
        // Joined to the fade, so the text rises 30 units during the same second in which it
        // vanishes.
        seq.Join(engine::Tween::AnchorPos(rt, bonusTextRestPosition + engine::Vector2(0.f, 30.f), 1.f));
    }
    engine::Ref<InGamePanel> self(this);
    engine::Ref<engine::Text> ref(bonus);
    seq.SetTarget(bonus).OnComplete([self, ref] {
        InGamePanel* hud = self.Get();
        engine::Text* b = ref.Get();
        if (!hud || !b) return;
        if (auto* r = dynamic_cast<engine::RectTransform*>(b->transform()))
            r->SetAnchoredPosition(hud->bonusTextRestPosition);
        // Cleared once the text is back in place, so the next bonus reads its position afresh.
        hud->bonusTextMoving = false;
        b->gameObject()->SetActive(false);
    });
}

void InGamePanel::PlayCountdownPanelIntro(float duration) {
    engine::GameObject* panel = countdownPanel.Get();
    if (!panel) return;
    panel->SetActive(true);
    auto* rt = dynamic_cast<engine::RectTransform*>(panel->transform());
    if (!rt) return;
    // An intro still running ends first, so its target scale is the one taken again.
    engine::Tween::KillAll(rt, true);
    engine::CanvasGroup* cg = panel->GetComponent<engine::CanvasGroup>();
    if (!cg) cg = panel->AddComponent<engine::CanvasGroup>();
    engine::Tween::KillAll(cg, true);
    const engine::Vector3 target = rt->LocalScale();
    rt->SetLocalScale(engine::Vector3(0.5f, 0.5f, 0.5f));
    cg->SetAlpha(0.f);
    // The targets set here are what the KillAll calls above search for; without them a second
    // intro would run alongside the first. OutBack overshoots the target scale slightly before
    // settling on it.
    engine::Tween::Scale(rt, target, duration).SetEase(engine::Ease::OutBack).SetTarget(rt);
    engine::Tween::Fade(cg, 1.f, duration).SetTarget(cg);
}

// Each string is a separate key for its member: renaming the member doesn't change it, and data
// that uses the key must be changed along with it. State of the running play, such as
// isGameStarted and the icon lists, is not listed, as the code above builds it.
REGISTER_COMPONENT(InGamePanel) {
    t.Field("enemyCountPanel", &InGamePanel::enemyCountPanel);
    t.Field("buffSpeedHeroSkillButton", &InGamePanel::buffSpeedHeroSkillButton);
    t.Field("buffStrengthHeroSkillButton", &InGamePanel::buffStrengthHeroSkillButton);
    t.Field("buffSpeedSkillCountText", &InGamePanel::buffSpeedSkillCountText);
    t.Field("buffStrengthSkillCountText", &InGamePanel::buffStrengthSkillCountText);
    t.Field("quitButton", &InGamePanel::quitButton);
    t.Field("buffSpeedAdImagePanel", &InGamePanel::buffSpeedAdImagePanel);
    t.Field("buffSpeedCoinPanel", &InGamePanel::buffSpeedCoinPanel);
    t.Field("buffSpeedCoinPriceText", &InGamePanel::buffSpeedCoinPriceText);
    t.Field("buffSpeedRewardCountText", &InGamePanel::buffSpeedRewardCountText);
    t.Field("buffStrengthAdImagePanel", &InGamePanel::buffStrengthAdImagePanel);
    t.Field("buffStrengthCoinPanel", &InGamePanel::buffStrengthCoinPanel);
    t.Field("buffStrengthCoinPriceText", &InGamePanel::buffStrengthCoinPriceText);
    t.Field("buffStrengthRewardCountText", &InGamePanel::buffStrengthRewardCountText);
    t.Field("buffSpeedCooldownFill", &InGamePanel::buffSpeedCooldownFill);
    t.Field("buffStrengthCooldownFill", &InGamePanel::buffStrengthCooldownFill);
    t.Field("enemyIconPrefab", &InGamePanel::enemyIconPrefab);
    t.Field("enemyIconSpacing", &InGamePanel::enemyIconSpacing);
    t.Field("defeatedEnemyColor", &InGamePanel::defeatedEnemyColor);
    t.Field("rootCanvasGroup", &InGamePanel::rootCanvasGroup);
    t.Field("killStreakUI", &InGamePanel::killStreakUI);
    t.Field("countdownText", &InGamePanel::countdownText);
    t.Field("countdownPanel", &InGamePanel::countdownPanel);
    t.Field("countdownBonusText", &InGamePanel::countdownBonusText);
    t.Field("countdownCriticalThresholdSeconds", &InGamePanel::countdownCriticalThresholdSeconds);
    t.Field("redGlowOverlay", &InGamePanel::redGlowOverlay);
    t.Field("redGlowMaxAlpha", &InGamePanel::redGlowMaxAlpha);
    t.Field("redGlowPulseDuration", &InGamePanel::redGlowPulseDuration);
    t.Field("proximityPulseDuration", &InGamePanel::proximityPulseDuration);
    t.Field("coinCountdownSprites", &InGamePanel::coinCountdownSprites);
    t.Field("rescueCountdownSprites", &InGamePanel::rescueCountdownSprites);
}
