#pragma once

// The captive of a rescue level: stands still and never attacks. The hero touching her while the
// level is played stops the countdown, is sent down beside her, both dance and the level is won.
#include <array>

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

    Korvane::Blocks::BreakableBox* RescueCage() const { return rescueCage.Get(); }
    void AssignRescueCage(Korvane::Blocks::BreakableBox* cage);
    bool RescueSequenceStarted() const { return rescueSequenceStarted; }

protected:
    void Awake() override;
    void InitializeStrategies() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    engine::Routine RescueSequence(engine::Ref<Korvane::Characters::Hero> hero);
};

}  // namespace Korvane::Characters::Enemies
