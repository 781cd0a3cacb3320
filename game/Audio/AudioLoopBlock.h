#pragma once

// Plays the object's own looping sound while the object is enabled.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace Korvane::Blocks {

class AudioLoopBlock : public engine::Component {
public:
    engine::Ref<engine::AudioSource> audioSource;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Korvane::Blocks
