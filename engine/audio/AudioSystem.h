#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"

namespace engine {

class AudioSource;
class AudioListener;

// Owns the sound device. The device opens on first use: OpenAL Soft, or the null device when
// KORVANE_AUDIO=null is set or no device can be opened (one warning).
class AudioSystem : public EngineModule {
public:
    AudioSystem();
    ~AudioSystem() override;

    // The module of the current engine.
    static AudioSystem& Get();

    int Order() const override { return 50; }
    void OnEndOfFrame() override;
    void OnShutdown() override;

    AudioBackend& Backend();
    // Switches to a fresh null device (stops every voice); tests use it to see what played.
    NullAudioDevice& UseNullDevice();
    // The null device when it is the one in use, else null.
    NullAudioDevice* Null();
    const char* DeviceName() { return Backend().Name(); }
    // Readies `clip` on the device before it first plays (AudioBackend::Preload).
    void Preload(const std::shared_ptr<AudioClip>& clip) {
        if (clip) Backend().Preload(clip);
    }

    // Overall volume, 0..1.
    float masterVolume = 1.f;

    AudioListener* Listener() const;

private:
    friend class AudioSource;
    friend class AudioListener;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
};

}  // namespace engine
