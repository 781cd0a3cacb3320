/*
 * Keeps three setting toggles and their icons in step with the settings manager, in both
 * directions. A user's change reaches a ValueChanged handler, which flips the stored setting only
 * if it differs; the manager's own events reach the Changed handlers, which redraw the toggle and
 * icon. That comparison is what stops the two directions from feeding each other. Start binds the
 * widgets and leaves the dialog hidden, while enabling and disabling the component attach and
 * detach the manager's events.
 */
#include "game/Panels/SettingPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Sprite.h"
#include "game/Audio/AudioManager.h"
#include "game/Managers/MySDKManager.h"
#include "game/Managers/SettingsManager.h"
#include "game/Panels/UIShowManager.h"

using Korvane::Framework::FindInstance;
using Items = Zandro::KVItems::GameItems;

void SettingPanel::Start() {
    InitializePanel();
}

// Binds the widgets, fills them from the stored settings and ends hidden. Clearing a toggle's
// event drops every listener on it, so others must not attach theirs before this runs.
void SettingPanel::InitializePanel() {
    if (engine::Button* b = closeButton.Get()) {
        b->onClick.Remove(this, &SettingPanel::OnCloseButtonClicked);
        b->onClick.Add(this, &SettingPanel::OnCloseButtonClicked);
    }
    if (engine::Toggle* t = backgroundMusicToggle.Get()) {
        t->onValueChanged.Clear();
        t->onValueChanged.Add(this, &SettingPanel::OnBGMToggleValueChanged);
    }
    if (engine::Toggle* t = soundEffectsToggle.Get()) {
        t->onValueChanged.Clear();
        t->onValueChanged.Add(this, &SettingPanel::OnSoundEffectsToggleValueChanged);
    }
    if (engine::Toggle* t = vibrationToggle.Get()) {
        t->onValueChanged.Clear();
        t->onValueChanged.Add(this, &SettingPanel::OnVibrationToggleValueChanged);
    }
    // Runs while isInitialized is still false, so changes raised by filling the toggles neither
    // flip a setting nor play a click.
    RefreshAllUI();
    if (engine::GameObject* root = panelRoot.Get())
        if (!root->ActiveSelf()) root->SetActive(true);
    HidePanel();
    // Set last: from here on the toggle handlers treat a change as real input.
    isInitialized = true;
}

// The manager's events are static and not tied to this panel's lifetime, so each Add here needs
// its Remove in OnDisable. The Remove before each Add prevents double registration.
void SettingPanel::OnEnable() {
    SettingsManager::OnBackgroundMusicToggled.Remove(this, &SettingPanel::OnBGMToggleChanged);
    SettingsManager::OnBackgroundMusicToggled.Add(this, &SettingPanel::OnBGMToggleChanged);
    SettingsManager::OnSoundEffectsToggled.Remove(this, &SettingPanel::OnSoundEffectsToggleChanged);
    SettingsManager::OnSoundEffectsToggled.Add(this, &SettingPanel::OnSoundEffectsToggleChanged);
    SettingsManager::OnVibrationToggled.Remove(this, &SettingPanel::OnVibrationToggleChanged);
    SettingsManager::OnVibrationToggled.Add(this, &SettingPanel::OnVibrationToggleChanged);
}

void SettingPanel::OnDisable() {
    SettingsManager::OnBackgroundMusicToggled.Remove(this, &SettingPanel::OnBGMToggleChanged);
    SettingsManager::OnSoundEffectsToggled.Remove(this, &SettingPanel::OnSoundEffectsToggleChanged);
    SettingsManager::OnVibrationToggled.Remove(this, &SettingPanel::OnVibrationToggleChanged);
}

void SettingPanel::OnDestroy() {
    // Repeats the detaching so that no static event keeps a handler of a destroyed panel; Remove
    // is also used in OnEnable where nothing may be registered yet.
    OnDisable();
    if (engine::Button* b = closeButton.Get()) b->onClick.Clear();
    for (engine::Toggle* t : {backgroundMusicToggle.Get(), soundEffectsToggle.Get(), vibrationToggle.Get()})
        if (t) t->onValueChanged.Clear();
}

void SettingPanel::ShowPanel() {
    engine::GameObject* root = panelRoot.Get();
    if (!root) return;
    // The root is activated before the show manager takes it over, and it is shown even when there
    // is no manager.
    root->SetActive(true);
    if (UIShowManager* show = UIShowManager::Instance()) show->ShowUIImmediate(root);
    shown = true;
    // Reads the settings again, so the dialog opens with their current values.
    RefreshAllUI();
}

void SettingPanel::HidePanel() {
    // Cleared before the root check, so IsShown is false after this call even without a root.
    shown = false;
    engine::GameObject* root = panelRoot.Get();
    if (!root) return;
    if (UIShowManager* show = UIShowManager::Instance())
        show->HideUIImmediate(root);
    else
        root->SetActive(false);
}

// Draws one setting. With setToggle false only the icon changes, which raises no toggle event. A
// missing sprite leaves the former icon in place.
void SettingPanel::ShowSwitch(engine::Toggle* toggle, engine::Image* icon, bool enabled, bool setToggle) {
    if (setToggle && toggle) toggle->SetIsOn(enabled);
    const std::shared_ptr<engine::Sprite>& sprite = enabled ? OnIcon : OffIcon;
    if (icon && sprite) icon->sprite = sprite;
}

// Looks the manager up on each call; without one the widgets keep what they show.
void SettingPanel::RefreshAllUI() {
    SettingsManager* s = FindInstance<SettingsManager>();
    if (!s) return;
    ShowSwitch(backgroundMusicToggle.Get(), bgmToggleIcon.Get(), s->IsBackgroundMusicEnabled(), true);
    ShowSwitch(soundEffectsToggle.Get(), soundEffectsToggleIcon.Get(), s->IsSoundEffectsEnabled(), true);
    ShowSwitch(vibrationToggle.Get(), vibrationToggleIcon.Get(), s->IsVibrationEnabled(), true);
}

// Passes no toggles, so the icons can be corrected without any change event.
void SettingPanel::ForceRefreshToggleIcons() {
    SettingsManager* s = FindInstance<SettingsManager>();
    if (!s) return;
    ShowSwitch(nullptr, bgmToggleIcon.Get(), s->IsBackgroundMusicEnabled(), false);
    ShowSwitch(nullptr, soundEffectsToggleIcon.Get(), s->IsSoundEffectsEnabled(), false);
    ShowSwitch(nullptr, vibrationToggleIcon.Get(), s->IsVibrationEnabled(), false);
}

namespace {
void Click() {
    if (AudioManager* audio = AudioManager::Instance())
        audio->PlaySound(Korvane::Audio::SoundType::ButtonClick);
}
}  // namespace

// The switch flips only when it differs: setting a toggle from code raises its change again.
void SettingPanel::OnBGMToggleValueChanged(bool isOn) {
    SettingsManager* s = FindInstance<SettingsManager>();
    // With music stored as on, a tap passes false, which differs, and the setting flips to off.
    // When the toggle is then set to false from code, the values match and the handler stops here,
    // without a second flip or click.
    if (!isInitialized || !s || s->IsBackgroundMusicEnabled() == isOn) return;
    s->ToggleBackgroundMusic();
    Click();
}

void SettingPanel::OnSoundEffectsToggleValueChanged(bool isOn) {
    SettingsManager* s = FindInstance<SettingsManager>();
    // The manager offers a flip rather than a set, so calling it with equal values would reverse
    // the setting.
    if (!isInitialized || !s || s->IsSoundEffectsEnabled() == isOn) return;
    s->ToggleSoundEffects();
    Click();
}

void SettingPanel::OnVibrationToggleValueChanged(bool isOn) {
    SettingsManager* s = FindInstance<SettingsManager>();
    // Needs the same comparison as the other two; the click is requested only after the setting
    // has changed.
    if (!isInitialized || !s || s->IsVibrationEnabled() == isOn) return;
    s->ToggleVibration();
    Click();
}

// Also covers changes made outside this dialog, since it reacts to the manager's event and not to
// the toggle.
void SettingPanel::OnBGMToggleChanged(bool isEnabled) {
    ShowSwitch(backgroundMusicToggle.Get(), bgmToggleIcon.Get(), isEnabled, true);
}

void SettingPanel::OnSoundEffectsToggleChanged(bool isEnabled) {
    ShowSwitch(soundEffectsToggle.Get(), soundEffectsToggleIcon.Get(), isEnabled, true);
}

void SettingPanel::OnVibrationToggleChanged(bool isEnabled) {
    ShowSwitch(vibrationToggle.Get(), vibrationToggleIcon.Get(), isEnabled, true);
}

void SettingPanel::OnCloseButtonClicked() {
    // Hides the dialog first, then reports the tap.
    HidePanel();
    MySDKManager::Track(
        "ue", Items{{"ue_click", std::string("click_home")}, {"ue_scene", std::string("settingPanel")}});
}

REGISTER_COMPONENT(SettingPanel) {
    // The runtime flags isInitialized and shown are left out, so they begin false.
    t.Field("panelRoot", &SettingPanel::panelRoot);
    t.Field("closeButton", &SettingPanel::closeButton);
    t.Field("backgroundMusicToggle", &SettingPanel::backgroundMusicToggle);
    t.Field("bgmToggleIcon", &SettingPanel::bgmToggleIcon);
    t.Field("soundEffectsToggle", &SettingPanel::soundEffectsToggle);
    t.Field("soundEffectsToggleIcon", &SettingPanel::soundEffectsToggleIcon);
    t.Field("vibrationToggle", &SettingPanel::vibrationToggle);
    t.Field("vibrationToggleIcon", &SettingPanel::vibrationToggleIcon);
    t.Field("OnIcon", &SettingPanel::OnIcon);
    t.Field("OffIcon", &SettingPanel::OffIcon);
}
