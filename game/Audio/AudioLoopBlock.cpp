/*
 * Ties a looping sound to the object's enabled state: Awake finds the source and switches it off,
 * OnEnable starts it and OnDisable stops it.
 */
#include "game/Audio/AudioLoopBlock.h"

#include "engine/core/TypeRegistry.h"
#include "game/Framework/GameDebug.h"

namespace Korvane::Blocks {

void AudioLoopBlock::Awake() {
    audioSource = GetComponent<engine::AudioSource>();
    engine::AudioSource* src = audioSource.Get();
    if (!src) {
        Q_GameFramework::GameDebug::LogError(
            "AudioLoopBlock: 未找到AudioSource组件，请确保该对象上挂载了AudioSource组件", gameObject());
        // audioSource stays empty, so OnEnable and OnDisable do nothing.
        return;
    }
    src->loop = true;
    src->SetEnabled(false);
}

void AudioLoopBlock::OnEnable() {
    if (engine::AudioSource* src = audioSource.Get()) {
        // Awake left the source disabled, so it is enabled before Play.
        src->SetEnabled(true);
        src->Play();
    }
}

void AudioLoopBlock::OnDisable() {
    if (engine::AudioSource* src = audioSource.Get()) {
        src->Stop();
        src->SetEnabled(false);
    }
}

}  // namespace Korvane::Blocks

REGISTER_COMPONENT(Korvane::Blocks::AudioLoopBlock) {}
