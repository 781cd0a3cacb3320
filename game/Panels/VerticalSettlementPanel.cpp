/*
 * Runs the end screen of a vertical-mode run, from recording the height to leaving for a replay or
 * the home screen. Opening resets the per-visit state and prepares the home button; once the
 * opening completes, the run's height is committed, the reward bar is refreshed and the button is
 * revealed, after which an interstitial is scheduled. Both exits cancel that interstitial and do
 * their game state changes in the callback given to Close. m_Opening tells one visit from the
 * next, and m_Leaving lets one exit through per visit.
 */
#include "game/Panels/VerticalSettlementPanel.h"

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
#include "game/Managers/VerticalLevelManager.h"
#include "game/Managers/VerticalModeController.h"
#include "game/Panels/ReviewPanel.h"

using ::Framework::UIPanelFaderService;
using Korvane::Framework::FindInstance;
using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Managers::LevelManager;
using Korvane::Managers::VerticalLevelManager;
using Korvane::Managers::VerticalModeController;
using Q_GameFramework::GameDebug;

namespace Korvane::Panels {

void VerticalSettlementPanel::OnPanelAwake() {
    ::Framework::UIPanel::OnPanelAwake();
    if (engine::Button* b = m_ReplayButton.Get()) {
        // Removing first keeps a single subscription if this runs again; a second one would call
        // the handler twice per click.
        b->onClick.Remove(this, &VerticalSettlementPanel::OnReplayClicked);
        b->onClick.Add(this, &VerticalSettlementPanel::OnReplayClicked);
    }
    if (engine::Button* b = m_ReturnHomeButton.Get()) {
        b->onClick.Remove(this, &VerticalSettlementPanel::OnReturnHomeClicked);
        b->onClick.Add(this, &VerticalSettlementPanel::OnReturnHomeClicked);
    }
}

void VerticalSettlementPanel::OnPanelOpen() {
    ::Framework::UIPanel::OnPanelOpen();
    // A new number makes reveal callbacks from an earlier opening stale, and clearing m_Leaving
    // lets the buttons work again after a previous exit.
    ++m_Opening;
    m_Leaving = false;
    if (CoinManager* wallet = FindInstance<CoinManager>()) wallet->ForceSave();
    SettlementInterstitial::ApplyRemoteDelay(intersShowDelay);
    if (engine::Button* b = m_ReturnHomeButton.Get())
        if (UIPanelFaderService* fader = UIPanelFaderService::Instance())
            fader->InitializeButtonForDelayedShow(b->gameObject());
    MySDKManager::Track("ue", Zandro::KVItems::GameItems{{"ue_action", std::string("show")},
                                                         {"ue_scene", std::string("endPanel")}});
}

void VerticalSettlementPanel::OnPanelOpenComplete() {
    ::Framework::UIPanel::OnPanelOpenComplete();
    // Records are committed here, once per opening. UpdateHeightDisplay is more than a redraw:
    // another call would commit the same run again.
    UpdateHeightDisplay();
    if (LevelManager* lm = FindInstance<LevelManager>()) lm->MarkVerticalFirstCompleted();
    ReviewPanel::OnLevelSettlement();
    engine::Button* home = m_ReturnHomeButton.Get();
    // Without a home button there is no reveal, and so no interstitial either, because it is
    // scheduled from the reveal's callback.
    if (!home) return;
    const uint64_t opening = m_Opening;
    engine::Ref<VerticalSettlementPanel> self(this);
    SettlementInterstitial::RevealButton(
        home, returnHomeButtonDelay, returnHomeButtonFadeDuration, [self, opening] {
            VerticalSettlementPanel* p = self.Get();
            // The panel may be gone, closed or reopened by now. If the reveal began in opening 4
            // and the panel is now in opening 5, the numbers differ and no ad is scheduled for the
            // new visit.
            if (!p || p->m_Opening != opening || !p->IsOpen()) return;
            p->inters.Schedule(*p, p->intersShowDelay, [p] { p->ShowIntersAd(); });
        });
}

void VerticalSettlementPanel::UpdateHeightDisplay() {
    VerticalLevelManager* vlm = FindInstance<VerticalLevelManager>();
    // Without a level manager the run counts as 0 m, and the commit still supplies the totals to
    // show.
    const int run = vlm ? vlm->CurrentHeight() : 0;
    const VerticalLevelManager::HeightRecordSnapshot snap = VerticalLevelManager::CommitRunHeightRecords(run);
    if (engine::Text* t = m_HeightText.Get())
        t->text = (snap.IsNewBest ? "New Record: " : "Height: ") + std::to_string(run) + "m";
    if (engine::Text* t = m_TotalHeightText.Get())
        t->text = "Total Height: " + std::to_string(snap.TotalHeight) + "m";
    UpdateVerticalRewardPanel(snap.CurrentHeight, snap.TotalHeight);
}

// The bar pays the crossed milestones and stores the balance with their paid marks.
void VerticalSettlementPanel::UpdateVerticalRewardPanel(int currentHeight, int totalHeight) {
    LoopSkinRewardPanel* bar = m_LoopSkinRewardPanel.Get();
    if (!bar) return;
    if (!bar->gameObject()->ActiveSelf()) bar->gameObject()->SetActive(true);
    // The bar gets the totals before and after this run, with the total taken to include it: a run
    // of 200 and a total of 1250 give 1050 to 1250. Both ends are clamped so that neither is
    // negative.
    bar->RefreshDisplayForVerticalTotalHeight(std::max(totalHeight - currentHeight, 0),
                                              std::max(totalHeight, 0));
}

void VerticalSettlementPanel::ShowIntersAd() {
    MySDKManager::ShowInters("specialPanel_inter");
}

void VerticalSettlementPanel::OnReplayClicked() {
    // A second click, or one on the other button, is ignored while the panel closes, so a replay
    // and a return home can't both run.
    if (m_Leaving || !IsOpen()) return;
    m_Leaving = true;
    GameDebug::Log("[VerticalSettlementPanel] 重新游玩垂直模式");
    // Cancelled before closing, so that a pending interstitial doesn't appear over the restarted
    // game.
    inters.Cancel(*this);
    Close([] {
        if (GameStateManager* g = FindInstance<GameStateManager>()) g->RestartVerticalModeGame();
    });
}

void VerticalSettlementPanel::OnReturnHomeClicked() {
    if (m_Leaving || !IsOpen()) return;
    m_Leaving = true;
    GameDebug::Log("[VerticalSettlementPanel] 返回主界面");
    inters.Cancel(*this);
    // The callback captures nothing and looks the managers up when it runs, so it doesn't depend
    // on the panel still existing.
    Close([] {
        MySDKManager::Track("ue", Zandro::KVItems::GameItems{{"ue_click", std::string("click_home")},
                                                             {"ue_scene", std::string("endPanel")}});
        if (GameStateManager* g = FindInstance<GameStateManager>()) {
            // Revive state is cleared before the switch to Playing, and vertical mode is left
            // last. The exit is outside the state manager's check, so it happens even when that
            // manager is absent.
            g->ResetVerticalReviveState();
            g->SetGameState(GameStateManager::GameState::Playing);
        }
        if (VerticalModeController* vmc = FindInstance<VerticalModeController>()) vmc->ExitVerticalMode();
    });
}

void VerticalSettlementPanel::OnPanelCloseComplete() {
    ::Framework::UIPanel::OnPanelCloseComplete();
    // Undoes the delayed-show preparation made in OnPanelOpen, so the next opening starts from the
    // button's normal state.
    if (engine::Button* b = m_ReturnHomeButton.Get())
        if (UIPanelFaderService* fader = UIPanelFaderService::Instance())
            fader->ResetButtonState(b->gameObject());
}

}  // namespace Korvane::Panels

REGISTER_COMPONENT(Korvane::Panels::VerticalSettlementPanel) {
    using P = Korvane::Panels::VerticalSettlementPanel;
    t.Base<Framework::UIPanel>();
    t.Field("m_ReplayButton", &P::m_ReplayButton);
    t.Field("m_ReturnHomeButton", &P::m_ReturnHomeButton);
    t.Field("m_HeightText", &P::m_HeightText);
    t.Field("m_TotalHeightText", &P::m_TotalHeightText);
    t.Field("m_LoopSkinRewardPanel", &P::m_LoopSkinRewardPanel);
    t.Field("returnHomeButtonDelay", &P::returnHomeButtonDelay);
    t.Field("returnHomeButtonFadeDuration", &P::returnHomeButtonFadeDuration);
    t.Field("intersShowDelay", &P::intersShowDelay);
}
