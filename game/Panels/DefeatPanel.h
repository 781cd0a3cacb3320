#pragma once

// The level-failed panel: retry restarts the level and starts it at once, Home returns to the
// home screen; an interstitial is requested shortly after the Home button appears.
#include "engine/core/Component.h"
#include "engine/ui/Selectable.h"
#include "game/Panels/SettlementInterstitial.h"

class DefeatPanel : public engine::Component {
public:
    engine::Ref<engine::Button> confirmButton;  // Home
    engine::Ref<engine::GameObject> defeatPanel;
    engine::Ref<engine::Button> adButton;  // retry
    float confirmButtonDelay = 0.6f;
    float confirmButtonFadeDuration = 0.25f;
    float intersShowDelay = 0.5f;

    // True from ShowPanel until the panel is hidden.
    bool shown = false;

    void ShowPanel();
    void HidePanel();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void InitializePanel();
    void SetupButtonEvents();
    void OnConfirmButtonClicked();
    void OnAdButtonClicked() { Retry(); }
    void Retry();
    void ShowIntersAd();
    void ScheduleInters();

    Korvane::Panels::SettlementInterstitial inters;
    uint64_t showing = 0;
};
