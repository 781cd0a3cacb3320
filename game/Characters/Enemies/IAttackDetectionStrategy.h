#pragma once

#include "engine/core/math/Vector3.h"

namespace Korvane::Characters::Enemies {

class EnemyBase;

// Whether the hero is in reach of an enemy, and where it is. Main thread only.
class IAttackDetectionStrategy {
public:
    virtual ~IAttackDetectionStrategy() = default;
    virtual void Initialize(EnemyBase* enemy) = 0;
    virtual void Update() = 0;
    // Drops all latched state.
    virtual void OnDisable() = 0;
    virtual bool IsPlayerInAttackRange() = 0;
    virtual engine::Vector3 GetAttackTargetPosition() = 0;
};

}  // namespace Korvane::Characters::Enemies
