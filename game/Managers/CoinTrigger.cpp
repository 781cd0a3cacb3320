/*
 * Turns a collider entering the coin's trigger into one pickup. The first accepted contact sets
 * collected, which shuts out later ones, then plays the sound, tells the reward manager and
 * finally removes or hides the object. The fields registered at the end choose between those
 * outcomes and decide whether the collider must belong to a hero.
 */
#include "game/Managers/CoinTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/Audio/AudioManager.h"
#include "game/Characters/Hero.h"
#include "game/Managers/CoinRewardManager.h"

namespace Korvane::Managers {

void CoinTrigger::OnTriggerEnter(engine::Collider* other) {
    if (collected || !other) return;
    if (!trustLayerFiltering && !other->gameObject()->GetComponentInParent<Korvane::Characters::Hero>())
        return;
    // Set before the calls below, so a contact raised while they run already counts as taken.
    collected = true;
    AudioManager* audio = nullptr;
    if (AudioManager::TryGet(audio)) audio->PlaySound(Korvane::Audio::SoundType::CoinCollect);
    CoinRewardManager* rewards = nullptr;
    if (CoinRewardManager::TryGet(rewards)) rewards->CollectOneCoinPickup();
    // Destroying wins when both switches are on; with neither, the coin stays visible but is
    // spent.
    if (destroyOnCollected)
        engine::Destroy(gameObject());
    else if (hideOnCollected)
        gameObject()->SetActive(false);
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::CoinTrigger) {
    using Korvane::Managers::CoinTrigger;
    t.Field("hideOnCollected", &CoinTrigger::hideOnCollected);
    t.Field("destroyOnCollected", &CoinTrigger::destroyOnCollected);
    t.Field("trustLayerFiltering", &CoinTrigger::trustLayerFiltering);
}
