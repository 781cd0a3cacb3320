#pragma once

// The one-time notice that the endless vertical mode is unlocked; Play starts it at once.
#include "engine/ui/Selectable.h"
#include "game/Framework/UIPanel.h"

namespace Korvane::Panels {

class VerticalUnlockPanel : public ::Framework::UIPanel {
public:
    static constexpr const char* VERTICAL_UNLOCK_PANEL_SHOWN_KEY = "VerticalUnlockPanel_Shown";

    engine::Ref<engine::Button> m_PlayButton;
    engine::Ref<engine::Button> m_CloseButton;

    // Due while the mode is unlocked and the notice has never opened.
    static bool ShouldShowUnlockPanel();
    // Opens the notice through the panel manager when it is due; true when it was asked to open.
    static bool TryShowUnlockPanel();

protected:
    void OnPanelAwake() override;
    void OnPanelOpen() override;
    void OnPanelDestroy() override;

private:
    void OnPlayButtonClicked();
    void OnCloseButtonClicked();
};

}  // namespace Korvane::Panels
