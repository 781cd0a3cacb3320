/*
 * Declares the switches, their preference keys and the events that carry each new value; the
 * fields are the state in use, the preferences the lasting copy.
 */
#pragma once

#include "engine/core/Event.h"
#include "game/Framework/MonoSingleton.h"

// The three persisted switches: background music, sound effects, vibration (also camera shake).
class SettingsManager : public Korvane::Framework::MonoSingleton<SettingsManager> {
public:
    // Stored choices are found by these strings; changing one makes its switch read as on again.
    static constexpr const char* PREF_BGM_ENABLED = "BGM_Enabled";
    static constexpr const char* PREF_SOUND_EFFECTS_ENABLED = "SoundEffects_Enabled";
    static constexpr const char* PREF_VIBRATION_ENABLED = "Vibration_Enabled";

    // Static, so listeners can subscribe without an instance.
    static inline engine::Event<bool> OnBackgroundMusicToggled;
    static inline engine::Event<bool> OnSoundEffectsToggled;
    static inline engine::Event<bool> OnVibrationToggled;

    // These defaults match the fallback LoadSettings uses for a missing key.
    bool backgroundMusicEnabled = true;
    bool soundEffectsEnabled = true;
    bool vibrationEnabled = true;

    bool IsBackgroundMusicEnabled() const { return backgroundMusicEnabled; }
    bool IsSoundEffectsEnabled() const { return soundEffectsEnabled; }
    bool IsVibrationEnabled() const { return vibrationEnabled; }

    void ToggleBackgroundMusic();
    void ToggleSoundEffects();
    void ToggleVibration();

protected:
    // Loads and announces the switches, except on a duplicate instance.
    void Awake() override;

private:
    void LoadSettings();
    void SaveSettings();
    void ApplyAllSettings();
};
