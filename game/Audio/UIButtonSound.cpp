/*
 * Ties the click event of the button on the same object to AudioManager::PlaySound, from Start
 * until OnDestroy.
 */
#include "game/Audio/UIButtonSound.h"

#include "engine/core/TypeRegistry.h"
#include "game/Audio/AudioManager.h"

void UIButtonSound::Start() {
    button = GetComponent<engine::Button>();
    if (engine::Button* b = button.Get()) {
        // Removing first keeps a single subscription even if Start runs more than once.
        b->onClick.Remove(this, &UIButtonSound::PlayClickSound);
        b->onClick.Add(this, &UIButtonSound::PlayClickSound);
    }
}

void UIButtonSound::OnDestroy() {
    if (engine::Button* b = button.Get()) b->onClick.Remove(this, &UIButtonSound::PlayClickSound);
}

void UIButtonSound::PlayClickSound() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(clickSoundType);
}

REGISTER_COMPONENT(UIButtonSound) {
    t.Field("clickSoundType", &UIButtonSound::clickSoundType);
}
