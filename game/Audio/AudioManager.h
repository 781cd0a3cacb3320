#pragma once

// Background music and one-shot sound effects by type, with a per-type cooldown.
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Coroutine.h"
#include "game/Audio/SoundType.h"
#include "game/Framework/MonoSingleton.h"

// One row of the sound table.
struct SoundClipData {
    Korvane::Audio::SoundType soundType = Korvane::Audio::SoundType::ButtonClick;
    std::shared_ptr<engine::AudioClip> audioClip;
    float volume = 1.f;
    bool ignoreCooldown = false;
};

class AudioManager : public Korvane::Framework::MonoSingleton<AudioManager> {
public:
    static constexpr float SOUND_COOLDOWN = 0.05f;

    engine::Ref<engine::AudioSource> musicAudioSource;
    std::shared_ptr<engine::AudioClip> backgroundMusic;
    float backgroundMusicVolume = 0.7f;
    engine::Ref<engine::AudioSource> soundEffectAudioSource;
    bool soundEffectsEnabled = true;
    float soundEffectsVolume = 1.f;
    std::vector<SoundClipData> soundClips;

    void PlaySound(Korvane::Audio::SoundType soundType);
    // Plays on a temporary source at `pitch` (playback rate), removed when the clip has ended.
    void PlaySoundWithPitch(Korvane::Audio::SoundType soundType, float pitch);
    bool GetSoundData(Korvane::Audio::SoundType soundType, std::shared_ptr<engine::AudioClip>& clip,
                      float& volume) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    void InitializeSoundDictionary();
    void PlayBackgroundMusic();
    void OnBGMToggled(bool isEnabled);
    void OnSoundEffectsToggled(bool isEnabled);
    // True when the type may play now (and records the time); rows with ignoreCooldown always may.
    bool PassCooldown(Korvane::Audio::SoundType soundType, const SoundClipData& row);
    engine::Routine DestroyAfterRealtime(engine::Ref<engine::GameObject> go, float seconds);

    std::map<Korvane::Audio::SoundType, SoundClipData> soundDictionary;
    std::map<Korvane::Audio::SoundType, double> soundCooldownDict;  // unscaled time of the last accepted play
    bool musicEnabled_ = true;
};
