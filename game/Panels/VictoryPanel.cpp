/*
 * Runs the level-complete screen from opening to the next level. Opening resets the state of the
 * showing; once open, the slider game starts and the confirm button is revealed after a delay,
 * which in turn schedules the interstitial. Coins come from either the confirm button or the
 * slider, and both test hasRewarded so that one showing pays once. Leaving for the next level goes
 * through ClosePanelAndGoNext, after which AfterClose chooses between a skin reward and the next
 * level. The counter showing lets a late reveal callback find out that its showing is over.
 */
#include "game/Panels/VictoryPanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Framework/UIPanelFaderService.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/MySDKManager.h"
#include "game/Panels/ReviewPanel.h"
#include "game/Panels/RewardSliderSystem.h"

using Framework::UIPanelFaderService;
using Korvane::Framework::FindInstance;
using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;
using Korvane::Panels::SettlementInterstitial;
using Q_GameFramework::GameDebug;

void VictoryPanel::OnPanelAwake() {
    UIPanel::OnPanelAwake();
    // Stays active and transparent until opened, so the scene's lookups find it.
    if (engine::CanvasGroup* cg = CanvasGroup()) {
        cg->SetAlpha(0.f);
        // Interaction and raycasts go off together with the alpha, so the invisible panel does not
        // take touches meant for what lies under it.
        cg->SetInteractable(false);
        cg->SetBlocksRaycasts(false);
    }
    // An unset reference falls back to the panel's own object, which lets the check in
    // OnPanelOpenComplete pass.
    if (!victoryPanel) victoryPanel = gameObject();
    if (engine::Button* b = confirmButton.Get()) {
        if (UIPanelFaderService* fader = UIPanelFaderService::Instance())
            fader->InitializeButtonForDelayedShow(b->gameObject());
        b->onClick.Remove(this, &VictoryPanel::OnConfirmButtonClicked);
        b->onClick.Add(this, &VictoryPanel::OnConfirmButtonClicked);
    }
    if (auto* slider = rewardSliderSystem.Get()) {
        slider->OnRewardConfirmed.Remove(this, &VictoryPanel::OnSliderRewardConfirmed);
        slider->OnRewardConfirmed.Add(this, &VictoryPanel::OnSliderRewardConfirmed);
        slider->OnPanelShouldClose.Remove(this, &VictoryPanel::OnPanelShouldClose);
        slider->OnPanelShouldClose.Add(this, &VictoryPanel::OnPanelShouldClose);
    }
}

void VictoryPanel::ShowPanel() {
    shown = true;
    Open();
}

// Hides without the exit path: no coins, no review call and no next level. shown is cleared here
// because this route passes no close callback that would do it.
void VictoryPanel::HidePanel() {
    CancelPending();
    shown = false;
    CloseInstant();
}

void VictoryPanel::OnPanelOpen() {
    UIPanel::OnPanelOpen();
    // Gives this showing its own number, which the reveal callback is compared with later.
    ++showing;
    leaving = false;
    SettlementInterstitial::ApplyRemoteDelay(intersShowDelay);
    hasRewarded = false;
    // Saves the balance as it stands before this showing's reward is added.
    if (CoinManager* wallet = FindInstance<CoinManager>()) wallet->ForceSave();
    if (engine::Button* b = confirmButton.Get())
        if (UIPanelFaderService* fader = UIPanelFaderService::Instance())
            fader->InitializeButtonForDelayedShow(b->gameObject());
}

void VictoryPanel::OnPanelOpenComplete() {
    UIPanel::OnPanelOpenComplete();
    if (!victoryPanel) {
        GameDebug::LogError("[VictoryPanel] victoryPanel 未设置！", this);
        return;
    }
    MySDKManager::Track("ue", Zandro::KVItems::GameItems{{"ue_action", std::string("show")},
                                                         {"ue_scene", std::string("winPanel")}});
    if (auto* slider = rewardSliderSystem.Get())
        slider->StartRewardGame(coinRewardAmount);
    else
        GameDebug::LogError("[VictoryPanel] 奖励滑块系统未设置！", this);
    if (LoopSkinRewardPanel* bar = loopSkinRewardPanel.Get()) {
        bar->gameObject()->SetActive(true);
        bar->RefreshDisplay(-1);
    }
    // The reveal ends after a delay, when the panel may be destroyed, hidden or opened again. The
    // Ref, the copied number and IsOpen cover these cases. Opened as 1, hidden as 2 and reopened
    // as 3, the first callback still holds 1 and schedules nothing.
    const uint64_t current = showing;
    engine::Ref<VictoryPanel> self(this);
    SettlementInterstitial::RevealButton(confirmButton.Get(), confirmButtonDelay, confirmButtonFadeDuration,
                                         [self, current] {
                                             VictoryPanel* p = self.Get();
                                             if (p && p->showing == current && p->IsOpen())
                                                 p->ScheduleInters();
                                         });
}

void VictoryPanel::ScheduleInters() {
    // The wait starts when the button has been revealed, not when the panel opens. CancelPending
    // withdraws the request if the panel goes away first.
    inters.Schedule(*this, intersShowDelay, [this] { ShowIntersAd(); });
}

void VictoryPanel::ShowIntersAd() {
    MySDKManager::ShowInters("endPanel_inter");
}

// Hiding cancels the pending reveal and the pending interstitial request.
void VictoryPanel::CancelPending() {
    // Raising the number makes an outstanding reveal callback stale without having to reach it.
    ++showing;
    inters.Cancel(*this);
    if (engine::Button* b = confirmButton.Get())
        if (UIPanelFaderService* fader = UIPanelFaderService::Instance())
            fader->ResetButtonState(b->gameObject());
}

void VictoryPanel::OnPanelClose() {
    UIPanel::OnPanelClose();
    // Cancelled as closing begins rather than when it completes, so the interstitial is not
    // requested while the panel is on its way out.
    CancelPending();
}

void VictoryPanel::OnPanelCloseComplete() {
    UIPanel::OnPanelCloseComplete();
    if (LoopSkinRewardPanel* bar = loopSkinRewardPanel.Get()) bar->gameObject()->SetActive(false);
    if (engine::Button* b = confirmButton.Get())
        if (UIPanelFaderService* fader = UIPanelFaderService::Instance())
            fader->ResetButtonState(b->gameObject());
}

void VictoryPanel::OnPanelDestroy() {
    UIPanel::OnPanelDestroy();
    // Clear drops every listener on the button, while the slider loses just this panel's two and
    // keeps those added by others.
    if (engine::Button* b = confirmButton.Get()) b->onClick.Clear();
    if (auto* slider = rewardSliderSystem.Get()) {
        slider->OnRewardConfirmed.Remove(this, &VictoryPanel::OnSliderRewardConfirmed);
        slider->OnPanelShouldClose.Remove(this, &VictoryPanel::OnPanelShouldClose);
    }
}

void VictoryPanel::OnConfirmButtonClicked() {
    // After a slider payout confirm just leaves. Otherwise it pays the plain amount, 50 by
    // default, and the flag makes a later slider result count for nothing.
    if (!hasRewarded) {
        GiveCoinReward(coinRewardAmount);
        hasRewarded = true;
    }
    ClosePanelAndGoNext();
}

// Pays without leaving; the exit follows separately, from OnPanelShouldClose or the confirm
// button.
void VictoryPanel::OnSliderRewardConfirmed(int finalReward) {
    if (hasRewarded) return;
    GiveCoinReward(finalReward);
    hasRewarded = true;
}

void VictoryPanel::OnPanelShouldClose() {
    ClosePanelAndGoNext();
}

void VictoryPanel::GiveCoinReward(int amount) {
    CoinManager* wallet = FindInstance<CoinManager>();
    if (!wallet) {
        GameDebug::LogWarning("[VictoryPanel] CoinManager实例未找到，无法给予金币奖励！", this);
        return;
    }
    wallet->AddCoins(amount, "VictoryPanel_LevelComplete_reward");
    // Saved at once, so the reward does not depend on a later save.
    wallet->ForceSave();
}

void VictoryPanel::ClosePanelAndGoNext() {
    // One exit per showing: a second request while closing would skip a level.
    if (leaving || !IsOpen()) return;
    // Stays set after the close has finished and is cleared by the next OnPanelOpen.
    leaving = true;
    ReviewPanel::OnLevelSettlement();
    // If the panel is destroyed before the close completes, the callback finds nothing and the
    // next level is not requested.
    engine::Ref<VictoryPanel> self(this);
    Close([self] {
        if (VictoryPanel* p = self.Get()) p->AfterClose();
    });
}

void VictoryPanel::AfterClose() {
    shown = false;
    if (LevelManager* lm = FindInstance<LevelManager>()) {
        Korvane::Managers::GameStateManager* gsm = nullptr;
        // Uses the recorded win when there is one, index 0 included. Otherwise the won level is
        // taken as the one before the current level, but not below 0: a current index of 7 gives
        // 6, and 0 gives 0.
        const int won = Korvane::Managers::GameStateManager::TryGet(gsm) && gsm->LastWonLevelIndex() >= 0
                            ? gsm->LastWonLevelIndex()
                            : std::max(lm->CurrentLevelIndex() - 1, 0);
        // When a skin reward is shown, this panel stops here and does not request the next level
        // itself.
        if (lm->CheckAndShowSkinReward(won)) return;
    }
    if (GameStateManager* gsm = FindInstance<GameStateManager>())
        gsm->GoToNextLevel();
    else
        GameDebug::LogWarning("[VictoryPanel] GameStateManager实例未找到！", this);
}

REGISTER_COMPONENT(VictoryPanel) {
    t.Base<Framework::UIPanel>();
    t.Field("confirmButton", &VictoryPanel::confirmButton);
    t.Field("victoryPanel", &VictoryPanel::victoryPanel);
    t.Field("rewardSliderSystem", &VictoryPanel::rewardSliderSystem);
    t.Field("loopSkinRewardPanel", &VictoryPanel::loopSkinRewardPanel);
    t.Field("coinRewardAmount", &VictoryPanel::coinRewardAmount);
    t.Field("confirmButtonDelay", &VictoryPanel::confirmButtonDelay);
    t.Field("confirmButtonFadeDuration", &VictoryPanel::confirmButtonFadeDuration);
    t.Field("intersShowDelay", &VictoryPanel::intersShowDelay);
    t.Method("OnSkinStageClicked", &VictoryPanel::OnSkinStageClicked);
}
