#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

// Decoded sound: 16-bit PCM, interleaved channels.
class AudioClip : public Asset {
public:
    int frequency = 22050;
    int channels = 1;
    std::vector<int16_t> samples;

    // Sample frames per channel.
    int Samples() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
    // Seconds.
    float Length() const { return frequency > 0 ? static_cast<float>(Samples()) / frequency : 0.f; }

    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<int16_t> pcm, int channels,
                                             int frequency);
    // A WAV file (any format SDL can read), converted to 16-bit. Null and `error` set on failure.
    static std::shared_ptr<AudioClip> LoadWav(const std::string& file, std::string& error);
    // A clip made in code for one of the names in GeneratedNames(); null for other names.
    static std::shared_ptr<AudioClip> Generate(const std::string& name);
    static const std::vector<std::string>& GeneratedNames();
};

}  // namespace engine
