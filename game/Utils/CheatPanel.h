#pragma once

// Hidden test window of development builds, opened by a burst of taps on a trigger button.
#ifdef KORVANE_DEV_TOOLS

#include <string>

#include "engine/core/math/Rect.h"
#include "engine/gui/Gui.h"
#include "engine/ui/Selectable.h"

class CheatPanel : public engine::GuiBehaviour {
public:
    static constexpr const char* c_CheatPanelOpenedKey = "CheatPanel_HasBeenOpened";

    bool showOnStart = false;
    engine::Ref<engine::Button> cheatTriggerButton;
    int firstTimeRequiredClicks = 10;
    int normalRequiredClicks = 1;
    float clickTimeWindow = 5.f;

    void OnCheatButtonClicked();
    void ShowPanel() { isPanelVisible = true; }
    void HidePanel() { isPanelVisible = false; }
    bool IsPanelVisible() const { return isPanelVisible; }
    bool WantsGui() const override { return isPanelVisible; }
    int CurrentRequiredClicks() const { return m_CurrentRequiredClicks; }
    float ScaleFactor() const { return scaleFactor; }
    float DrawScale() const { return drawScale; }

    void OnGUI() override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    friend class CheatPanelTestAccess;

    void InitializeClickRequirement();
    void UpdateDrawScale();
    void InitializeStyles();
    void DrawWindow(int windowID);
    void DrawCurrentLevelInfo();
    void DrawResourceSection();
    void DrawLevelSection();
    void DrawDangerSection();
    void DrawCloseButton();

    void OnAllSkins();
    void OnAddCoins();
    void OnAddSkills();
    void OnJumpToLevel();
    void OnNextLevel();
    void OnClearAllData();

    bool isPanelVisible = false;
    int m_CurrentRequiredClicks = 10;
    bool m_HasBeenOpenedBefore = false;
    std::string levelInputText = "0";
    engine::Rect windowRect{20.f, 20.f, 440.f, 440.f};
    int clickCount = 0;
    float lastClickTime = -999.f;
    bool stylesInitialized = false;
    float scaleFactor = 1.f;
    float drawScale = 1.f;  // scaleFactor, or less while the screen is narrower than the window
    // Font sizes and fixed heights of the styles, in GUI units before scaling.
    struct Style {
        float fontPixels = 13.f;
        float height = 0.f;
    };
    Style windowStyle, buttonStyle, smallButtonStyle, labelStyle, textFieldStyle;
};

#endif  // KORVANE_DEV_TOOLS
