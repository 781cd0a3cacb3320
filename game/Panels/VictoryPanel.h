#pragma once

// The level-complete panel: pays the level's coins once per showing, plainly or multiplied by
// the slider for a rewarded video, requests an interstitial and leads to the next level.
#include "engine/ui/Selectable.h"
#include "game/Framework/UIPanel.h"
#include "game/Panels/LoopSkinRewardPanel.h"
#include "game/Panels/SettlementInterstitial.h"

namespace Korvane::Panels {
class RewardSliderSystem;
}

class VictoryPanel : public Framework::UIPanel {
public:
    VictoryPanel() { m_HideOnAwake = false; }

    engine::Ref<engine::Button> confirmButton;
    engine::Ref<engine::GameObject> victoryPanel;
    engine::Ref<Korvane::Panels::RewardSliderSystem> rewardSliderSystem;
    engine::Ref<LoopSkinRewardPanel> loopSkinRewardPanel;
    int coinRewardAmount = 50;
    bool hasRewarded = false;
    float confirmButtonDelay = 0.5f;
    float confirmButtonFadeDuration = 0.25f;
    float intersShowDelay = 0.5f;

    // True from ShowPanel until the panel is hidden or closed.
    bool shown = false;

    void ShowPanel();
    void HidePanel();
    void ClosePanelAndGoNext();
    void OnSkinStageClicked() { ClosePanelAndGoNext(); }

protected:
    void OnPanelAwake() override;
    void OnPanelOpen() override;
    void OnPanelOpenComplete() override;
    void OnPanelClose() override;
    void OnPanelCloseComplete() override;
    void OnPanelDestroy() override;

private:
    void OnConfirmButtonClicked();
    void OnSliderRewardConfirmed(int finalReward);
    void OnPanelShouldClose();
    void GiveCoinReward() { GiveCoinReward(coinRewardAmount); }
    void GiveCoinReward(int amount);
    void ShowIntersAd();
    void ScheduleInters();
    void CancelPending();
    void AfterClose();

    Korvane::Panels::SettlementInterstitial inters;
    uint64_t showing = 0;
    bool leaving = false;
};
