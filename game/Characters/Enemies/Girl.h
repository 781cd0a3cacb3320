#pragma once

// The captive of a rescue level: stands still and never attacks. The hero touching her while the
// level is played stops the countdown, is sent down beside her, both dance and the level is won.
#include <array>
#include <cstdint>

#include "engine/core/Object.h"
#include "game/Characters/Enemies/EnemyBase.h"

namespace Korvane::Blocks {
class BreakableBox;
}

namespace Korvane::Characters::Enemies {

class Girl : public EnemyBase {
public:
    static constexpr std::array<const char*, 4> DanceAnimations{"Dance1", "Dance2", "Dance3", "Dance4"};
    static constexpr float kLandingWaitSeconds = 3.f;
    static constexpr float kDanceDelaySeconds = 0.1f;

    bool rescueSequenceStarted = false;
    engine::Ref<Korvane::Blocks::BreakableBox> rescueCage;

    Girl() { ++made_; }
    // Girls made so far in this process (a list of girls stays complete while this is unchanged).
    static uint64_t MadeCount() noexcept { return made_; }

    Korvane::Blocks::BreakableBox* RescueCage() const { return rescueCage.Get(); }
    void AssignRescueCage(Korvane::Blocks::BreakableBox* cage);
    bool RescueSequenceStarted() const { return rescueSequenceStarted; }

protected:
    void Awake() override;
    void InitializeStrategies() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    inline static uint64_t made_ = 0;
    engine::Routine RescueSequence(engine::Ref<Korvane::Characters::Hero> hero);
};

}  // namespace Korvane::Characters::Enemies
