/*
 * Holds the widgets of a settings dialog and two sets of handlers for them. Handlers ending in
 * ToggleValueChanged take input from the widgets, and those ending in ToggleChanged take news from
 * the settings manager; ShowSwitch does the drawing for the latter and for the refresh methods.
 */
#pragma once

// The settings dialog: music, sound-effect and vibration toggles bound to the settings manager's
// stored switches, an on/off icon beside each and a click on every change.
#include <memory>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace engine {
class Sprite;
}

class SettingPanel : public engine::Component {
public:
    engine::Ref<engine::GameObject> panelRoot;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::Toggle> backgroundMusicToggle;
    engine::Ref<engine::Image> bgmToggleIcon;
    engine::Ref<engine::Toggle> soundEffectsToggle;
    engine::Ref<engine::Image> soundEffectsToggleIcon;
    engine::Ref<engine::Toggle> vibrationToggle;
    engine::Ref<engine::Image> vibrationToggleIcon;
    // One pair of sprites serves all three icons.
    std::shared_ptr<engine::Sprite> OnIcon;
    std::shared_ptr<engine::Sprite> OffIcon;
    // While false, input from the toggles is ignored.
    bool isInitialized = false;

    void ShowPanel();
    void HidePanel();
    void ForceRefreshToggleIcons();
    bool IsShown() const { return shown; }

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void InitializePanel();
    void RefreshAllUI();
    void OnCloseButtonClicked();
    void OnBGMToggleValueChanged(bool isOn);
    void OnSoundEffectsToggleValueChanged(bool isOn);
    void OnVibrationToggleValueChanged(bool isOn);
    void OnBGMToggleChanged(bool isEnabled);
    void OnSoundEffectsToggleChanged(bool isEnabled);
    void OnVibrationToggleChanged(bool isEnabled);
    void ShowSwitch(engine::Toggle* toggle, engine::Image* icon, bool enabled, bool setToggle);

    // Set by ShowPanel only when a root exists; it does not follow changes made to the root
    // elsewhere.
    bool shown = false;
};
