/*
 * Plays looping background music through one audio source and short effects through another. Start
 * turns the configured clip rows into a map keyed by sound type, copies the two on/off settings
 * and starts the music. Both play methods then look a row up in that map and ask one shared
 * cooldown per type before they make a sound. Setting toggles arrive through events subscribed
 * while the component is enabled. Until Start has filled the map, a request finds no row and plays
 * nothing.
 */
#include "game/Audio/AudioManager.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/SettingsManager.h"

using Korvane::Audio::SoundType;
using Korvane::Audio::SoundTypeName;
using Q_GameFramework::GameDebug;

// Paired with OnDisable: the settings events are static and would otherwise keep a handler bound
// to this object after it is disabled.
void AudioManager::OnEnable() {
    SettingsManager::OnBackgroundMusicToggled.Add(this, &AudioManager::OnBGMToggled);
    SettingsManager::OnSoundEffectsToggled.Add(this, &AudioManager::OnSoundEffectsToggled);
}

void AudioManager::OnDisable() {
    SettingsManager::OnBackgroundMusicToggled.Remove(this, &AudioManager::OnBGMToggled);
    SettingsManager::OnSoundEffectsToggled.Remove(this, &AudioManager::OnSoundEffectsToggled);
}

void AudioManager::Start() {
    InitializeSoundDictionary();
    // The flags are copied before the music starts because PlayBackgroundMusic derives the mute
    // state from musicEnabled_. Without a settings instance both flags keep their present values.
    if (SettingsManager* settings = SettingsManager::Instance()) {
        soundEffectsEnabled = settings->IsSoundEffectsEnabled();
        musicEnabled_ = settings->IsBackgroundMusicEnabled();
    }
    PlayBackgroundMusic();
}

void AudioManager::InitializeSoundDictionary() {
    soundDictionary.clear();
    for (const SoundClipData& row : soundClips) {
        if (!row.audioClip) {
            GameDebug::LogWarning(std::string("<color=yellow>音效配置缺少音频剪辑: ") +
                                  SoundTypeName(row.soundType) + "</color>");
            continue;
        }
        // The map holds a copy of the row, and a later row of the same type replaces an earlier
        // one. Rows without a clip were skipped above, so they cannot overwrite a usable row.
        soundDictionary[row.soundType] = row;
        engine::AudioSystem::Get().Preload(row.audioClip);
        // Every type's cooldown entry exists before play (as if it never played).
        soundCooldownDict.try_emplace(row.soundType, -std::numeric_limits<double>::infinity());
    }
}

void AudioManager::PlayBackgroundMusic() {
    engine::AudioSource* src = musicAudioSource.Get();
    if (!src || !backgroundMusic) return;
    src->clip = backgroundMusic;
    src->loop = true;
    src->volume = backgroundMusicVolume;
    // Disabled music still starts, but muted, so that turning it on later is just a matter of
    // lifting the mute.
    src->mute = !musicEnabled_;
    src->Play();
}

void AudioManager::OnBGMToggled(bool isEnabled) {
    musicEnabled_ = isEnabled;
    engine::AudioSource* src = musicAudioSource.Get();
    if (!src) return;
    if (!isEnabled) {
        src->mute = true;
        return;
    }
    // A source that stopped is started again, while one still playing under the mute is not
    // restarted from the beginning.
    if (!src->IsPlaying()) src->Play();
    src->mute = false;
}

void AudioManager::OnSoundEffectsToggled(bool isEnabled) {
    soundEffectsEnabled = isEnabled;
}

bool AudioManager::PassCooldown(SoundType soundType, const SoundClipData& row) {
    // Returns before the time is recorded, so these plays leave the type's cooldown entry as it
    // was.
    if (row.ignoreCooldown) return true;
    const double now = engine::Time::UnscaledTimeAsDouble();
    // A refused play does not move the recorded time. Requests at 0, 0.02, 0.04 and 0.06 s
    // therefore play at 0 and at 0.06, instead of a steady burst silencing itself. The initial
    // minus infinity lets the first play through.
    auto it = soundCooldownDict.find(soundType);
    // A small tolerance keeps float frame times from holding back a play at exactly 0.05 s.
    if (it != soundCooldownDict.end() && now - it->second < SOUND_COOLDOWN - 1e-6) return false;
    soundCooldownDict[soundType] = now;
    return true;
}

void AudioManager::PlaySound(SoundType soundType) {
    engine::AudioSource* src = soundEffectAudioSource.Get();
    if (!soundEffectsEnabled || !src) return;
    auto it = soundDictionary.find(soundType);
    if (it == soundDictionary.end()) {
        GameDebug::LogWarning(std::string("<color=yellow>未找到音效类型: ") + SoundTypeName(soundType) +
                              "，请检查音效配置列表</color>");
        return;
    }
    const SoundClipData& row = it->second;
    if (!PassCooldown(soundType, row)) return;
    // The two volumes multiply: a master of 0.8 and a row volume of 0.5 play at 0.4.
    if (row.audioClip)
        src->PlayOneShot(row.audioClip, soundEffectsVolume * row.volume);
    else
        GameDebug::LogError(std::string("<color=red>音效播放失败: ") + SoundTypeName(soundType) +
                            " 的音频剪辑为空</color>");
}

void AudioManager::PlaySoundWithPitch(SoundType soundType, float pitch) {
    if (!soundEffectsEnabled) return;
    auto it = soundDictionary.find(soundType);
    if (it == soundDictionary.end() || !it->second.audioClip) return;
    const SoundClipData& row = it->second;
    if (!PassCooldown(soundType, row)) return;
    // Pitch is set on a source, not on a single one-shot, so the sound gets its own source and
    // soundEffectAudioSource keeps its pitch.
    engine::GameObject* go = engine::CreateGameObject(std::string("TempAudio_") + SoundTypeName(soundType));
    auto* src = go->AddComponent<engine::AudioSource>();
    src->playOnAwake = false;
    src->clip = row.audioClip;
    src->volume = soundEffectsVolume * row.volume;
    // The rate also sets the lifetime below: a 1.2 s clip at pitch 1.5 is removed after 0.8 s. The
    // floor of 0.01 there keeps a zero or negative pitch from giving an endless or negative wait.
    src->pitch = pitch;
    src->Play();
    // The sound runs on unscaled time, so the removal does too.
    StartCoroutine(DestroyAfterRealtime(go, row.audioClip->Length() / std::max(pitch, 0.01f)));
}

// Holds a Ref instead of a raw pointer because the object may be destroyed during the wait; Get()
// then yields null and nothing is left to do.
engine::Routine AudioManager::DestroyAfterRealtime(engine::Ref<engine::GameObject> go, float seconds) {
    co_await engine::WaitForSecondsRealtime(seconds);
    if (engine::GameObject* g = go.Get()) engine::Destroy(g);
}

bool AudioManager::GetSoundData(SoundType soundType, std::shared_ptr<engine::AudioClip>& clip,
                                float& volume) const {
    // Both outputs are reset first, so a false return leaves a null clip and zero volume. Neither
    // the enabled flag nor the cooldown is consulted here.
    clip = nullptr;
    volume = 0.f;
    auto it = soundDictionary.find(soundType);
    if (it == soundDictionary.end()) return false;
    clip = it->second.audioClip;
    volume = soundEffectsVolume * it->second.volume;
    return true;
}

REGISTER_ENUM(Korvane::Audio::SoundType, {"ButtonClick", SoundType::ButtonClick},
              {"HeroKick", SoundType::HeroKick}, {"HeroDeath", SoundType::HeroDeath},
              {"EnemyHit", SoundType::EnemyHit}, {"Victory", SoundType::Victory},
              {"Defeat", SoundType::Defeat}, {"GlassBreak", SoundType::GlassBreak},
              {"WoodBreak", SoundType::WoodBreak}, {"GateRetract", SoundType::GateRetract},
              {"SkeinWebShoot", SoundType::SkeinWebShoot}, {"BombExplosion", SoundType::BombExplosion},
              {"BombThrow", SoundType::BombThrow}, {"CoinCollect", SoundType::CoinCollect},
              {"KillStreak1", SoundType::KillStreak1}, {"KillStreak2", SoundType::KillStreak2},
              {"KillStreak3", SoundType::KillStreak3}, {"KillStreak4", SoundType::KillStreak4},
              {"KillStreak5", SoundType::KillStreak5}, {"KillStreak6", SoundType::KillStreak6},
              {"PortalEnter", SoundType::PortalEnter}, {"PortalExit", SoundType::PortalExit},
              {"LightningChainLoop", SoundType::LightningChainLoop});

REGISTER_RECORD(SoundClipData) {
    t.Field("soundType", &SoundClipData::soundType);
    t.Field("audioClip", &SoundClipData::audioClip);
    t.Field("volume", &SoundClipData::volume);
    t.Field("ignoreCooldown", &SoundClipData::ignoreCooldown);
}

// musicEnabled_ and the two maps are not registered, since Start derives them.
REGISTER_COMPONENT(AudioManager) {
    t.Field("musicAudioSource", &AudioManager::musicAudioSource);
    t.Field("backgroundMusic", &AudioManager::backgroundMusic);
    t.Field("backgroundMusicVolume", &AudioManager::backgroundMusicVolume);
    t.Field("soundEffectAudioSource", &AudioManager::soundEffectAudioSource);
    t.Field("soundEffectsEnabled", &AudioManager::soundEffectsEnabled);
    t.Field("soundEffectsVolume", &AudioManager::soundEffectsVolume);
    t.Field("soundClips", &AudioManager::soundClips);
}
