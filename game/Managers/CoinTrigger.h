#pragma once

// A coin taken on contact: the coin sound, one pickup for the coin reward manager, then the coin
// hides (or is destroyed). Not reset: a taken coin stays taken while its level exists.
#include <cstdint>

#include "engine/core/Component.h"

namespace Korvane::Managers {

class CoinTrigger : public engine::Component {
public:
    bool hideOnCollected = true;
    bool destroyOnCollected = false;
    // Any collider that enters counts (the physics layers let only the hero in); when false,
    // only a collider with a Hero on its object or a parent.
    bool trustLayerFiltering = true;
    bool collected = false;

    CoinTrigger() { ++made_; }
    bool IsCollected() const { return collected; }
    // Coins made so far in this process (a list of coins stays complete while this is unchanged).
    static uint64_t MadeCount() noexcept { return made_; }

protected:
    void OnTriggerEnter(engine::Collider* other) override;

private:
    inline static uint64_t made_ = 0;
};

}  // namespace Korvane::Managers
