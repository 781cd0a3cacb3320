#pragma once

// Sound effects by type. Only the members the game flow calls so far.
#include <vector>

#include "game/Audio/SoundType.h"
#include "game/Framework/MonoSingleton.h"

class AudioManager : public Korvane::Framework::MonoSingleton<AudioManager> {
public:
    void PlaySound(Korvane::Audio::SoundType type) { played.push_back(type); }
    std::vector<Korvane::Audio::SoundType> played;
};
