#pragma once

// The boss's tentacle set: one aimed, lethal main tentacle and a ring of decorative ones, all
// shot from one origin point.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class Transform;
}

namespace Korvane::Weapons {

class Tentacle;

class TentacleManager : public engine::Component {
public:
    engine::Ref<engine::Transform> tentaclePoint;
    engine::Ref<Tentacle> mainTentacle;
    std::vector<engine::Ref<Tentacle>> decorativeTentacles;
    int tentacleDirectionCount = 12;

    // The main tentacle at the hero when it was seen; the ring in any case.
    void ExecuteTentacleAttack(bool hasDetectedPlayer, engine::Vector3 playerPosition);
    // Unit vectors from world right, counter-clockwise; empty for a count of 0 or less.
    static std::vector<engine::Vector3> GenerateCircularDirections(int directionCount);
    void ForceStopAllTentacles();
    bool HasActiveTentacles() const;
    // Ends on the first frame on which no tentacle is shooting or retracting.
    engine::Routine WaitForAllTentaclesComplete();
    void FindAllTentacles();

protected:
    void Awake() override;
    void Start() override;

private:
    bool searchTentacles_ = false;
    engine::Routine FireDecorativeTentacles();
};

}  // namespace Korvane::Weapons
