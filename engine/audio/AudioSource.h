#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

// Plays clips at the object's position. Field changes (volume, mute, pitch...) reach playing
// voices at the end of the frame.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool playOnAwake = true;
    bool loop = false;
    bool mute = false;
    float volume = 1.f;         // 0..1
    float pitch = 1.f;          // playback rate; 0 holds the sound
    float spatialBlend = 0.f;   // 0 = flat, 1 = attenuated by distance to the listener
    float minDistance = 1.f;    // full volume up to here
    float maxDistance = 500.f;  // attenuation stops here

    // Plays `clip` from the start (restarts it when already playing).
    void Play();
    void Stop();
    // Plays `c` once alongside whatever else plays; one-shots overlap freely.
    void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.f);
    // The clip or a one-shot is playing.
    bool IsPlaying() const;
    // Seconds into the main clip.
    float Time() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Used by the audio system once per frame.
    void PushParams();
    float Gain(float volumeScale) const;

private:
    bool CanPlay(const char* what) const;
    uint32_t voice_ = 0;
    static constexpr size_t kOneShotRoom = 64;
    struct OneShot {
        uint32_t voice;
        float scale;
    };
    std::vector<OneShot> oneShots_;
};

// The ears of the scene; the first active one counts.
class AudioListener : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
