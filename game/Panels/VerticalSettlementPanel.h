#pragma once

// The end of a vertical run: commits the run's height to the records, shows them, pays the
// crossed total-height milestones through the milestone bar and leads to a new run or home.
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Framework/UIPanel.h"
#include "game/Panels/LoopSkinRewardPanel.h"
#include "game/Panels/SettlementInterstitial.h"

namespace Korvane::Panels {

class VerticalSettlementPanel : public ::Framework::UIPanel {
public:
    engine::Ref<engine::Button> m_ReplayButton;
    engine::Ref<engine::Button> m_ReturnHomeButton;
    engine::Ref<engine::Text> m_HeightText;
    engine::Ref<engine::Text> m_TotalHeightText;
    engine::Ref<LoopSkinRewardPanel> m_LoopSkinRewardPanel;
    float returnHomeButtonDelay = 0.5f;
    float returnHomeButtonFadeDuration = 0.25f;
    float intersShowDelay = 0.5f;

protected:
    void OnPanelAwake() override;
    void OnPanelOpen() override;
    void OnPanelOpenComplete() override;
    void OnPanelCloseComplete() override;

private:
    void UpdateHeightDisplay();
    void UpdateVerticalRewardPanel(int currentHeight, int totalHeight);
    void ShowIntersAd();
    void OnReplayClicked();
    void OnReturnHomeClicked();

    SettlementInterstitial inters;
    uint64_t m_Opening = 0;
    bool m_Leaving = false;
};

}  // namespace Korvane::Panels
