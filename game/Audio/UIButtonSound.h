#pragma once

// Plays a click effect whenever the button on the same object is clicked.
#include "engine/core/Component.h"
#include "engine/ui/Selectable.h"
#include "game/Audio/SoundType.h"

class UIButtonSound : public engine::Component {
public:
    Korvane::Audio::SoundType clickSoundType = Korvane::Audio::SoundType::ButtonClick;
    engine::Ref<engine::Button> button;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void PlayClickSound();
};
