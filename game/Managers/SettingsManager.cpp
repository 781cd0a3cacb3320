/*
 * Loads three on/off switches from the preferences, announces them, and stores them again whenever
 * one is toggled. Awake loads and then fires all three events, so listeners already subscribed
 * start from the stored values. Each toggle follows the same path: flip the field, announce it,
 * save, log.
 */
#include "game/Managers/SettingsManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Preferences.h"
#include "game/Framework/GameDebug.h"

using engine::Preferences;
using Q_GameFramework::GameDebug;

namespace {
const char* OnOff(bool on) {
    return on ? "开启" : "关闭";
}
}  // namespace

void SettingsManager::Awake() {
    MonoSingleton::Awake();
    // The base Awake has to run first, as it may mark this object for destruction.
    if (gameObject()->IsDestroying()) return;  // a duplicate announces nothing
    LoadSettings();
}

void SettingsManager::LoadSettings() {
    // A missing key reads as on; only the stored value 1 is on.
    backgroundMusicEnabled = Preferences::GetInt(PREF_BGM_ENABLED, 1) == 1;
    // SaveSettings writes 1 or 0; another stored value, such as 2, also reads as off.
    soundEffectsEnabled = Preferences::GetInt(PREF_SOUND_EFFECTS_ENABLED, 1) == 1;
    vibrationEnabled = Preferences::GetInt(PREF_VIBRATION_ENABLED, 1) == 1;
    ApplyAllSettings();
}

// Fires all three events whether or not a value differs from before, so listeners must accept a
// repeated value.
void SettingsManager::ApplyAllSettings() {
    OnBackgroundMusicToggled.Invoke(backgroundMusicEnabled);
    OnSoundEffectsToggled.Invoke(soundEffectsEnabled);
    OnVibrationToggled.Invoke(vibrationEnabled);
}

// Writes all three switches even when one changed, then flushes them together.
void SettingsManager::SaveSettings() {
    Preferences::SetInt(PREF_BGM_ENABLED, backgroundMusicEnabled ? 1 : 0);
    Preferences::SetInt(PREF_SOUND_EFFECTS_ENABLED, soundEffectsEnabled ? 1 : 0);
    Preferences::SetInt(PREF_VIBRATION_ENABLED, vibrationEnabled ? 1 : 0);
    Preferences::Save();
}

void SettingsManager::ToggleBackgroundMusic() {
    // Flipped before the event, so a listener that calls the getter sees the new value. Listeners
    // run before it is stored.
    backgroundMusicEnabled = !backgroundMusicEnabled;
    OnBackgroundMusicToggled.Invoke(backgroundMusicEnabled);
    SaveSettings();
    GameDebug::Log(std::string("背景音乐 ") + OnOff(backgroundMusicEnabled));
}

void SettingsManager::ToggleSoundEffects() {
    soundEffectsEnabled = !soundEffectsEnabled;
    OnSoundEffectsToggled.Invoke(soundEffectsEnabled);
    SaveSettings();
    GameDebug::Log(std::string("音效 ") + OnOff(soundEffectsEnabled));
}

void SettingsManager::ToggleVibration() {
    vibrationEnabled = !vibrationEnabled;
    OnVibrationToggled.Invoke(vibrationEnabled);
    SaveSettings();
    GameDebug::Log(std::string("震动反馈 ") + OnOff(vibrationEnabled));
}

// Awake overwrites whatever values are set through these fields with the stored ones.
REGISTER_COMPONENT(SettingsManager) {
    t.Field("backgroundMusicEnabled", &SettingsManager::backgroundMusicEnabled);
    t.Field("soundEffectsEnabled", &SettingsManager::soundEffectsEnabled);
    t.Field("vibrationEnabled", &SettingsManager::vibrationEnabled);
}
