#pragma once

// The one revive offer of a vertical run: a rewarded video under a countdown on unscaled time,
// declined by the skip button or when the countdown runs out.
#include "engine/core/math/Vector3.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Framework/UIPanel.h"

namespace Korvane::Panels {

class RevivePanel : public ::Framework::UIPanel {
public:
    engine::Ref<engine::Button> m_ReviveButton;
    engine::Ref<engine::Button> m_SkipButton;
    engine::Ref<engine::Text> m_CountdownText;
    float m_CountdownDuration = 5.f;
    float m_PulseDuration = 0.5f;
    float m_PulseMaxScale = 1.3f;
    float skipButtonDelay = 0.5f;
    float skipButtonFadeDuration = 0.25f;
    float m_CurrentCountdown = 0.f;
    bool m_IsCountingDown = false;
    int m_LastDisplayedCountdown = -1;
    engine::Vector3 m_OriginalScale{1.f, 1.f, 1.f};

    bool IsPulsing() const { return m_PulseElapsed >= 0.f; }

    void Update() override;

protected:
    void OnPanelAwake() override;
    void OnPanelOpen() override;
    void OnPanelOpenComplete() override;
    void OnPanelClose() override;
    void OnPanelCloseComplete() override;

private:
    void OnReviveClicked();
    void OnReviveSuccess();
    void OnSkipClicked();
    void StartCountdown();
    void StopCountdown();
    void UpdateCountdownUI(int seconds);
    void TriggerPulseAnimation();
    void StopPulse();

    // Time into the running pulse; negative while none runs.
    float m_PulseElapsed = -1.f;
    // One answer per opening: a late video answer or a second tap does nothing.
    uint64_t m_Opening = 0;
    bool m_Leaving = false;
};

}  // namespace Korvane::Panels
