#pragma once

// NinjaBoss1's idle-and-walk patrol and its attack zone's detection.
#include "game/Characters/Enemies/EnemyProperties/ZoneChargeStrategies.h"

namespace Korvane::Characters::Enemies {

class NinjaBoss1;

extern template class ZoneChargeAttackDetection<NinjaBoss1>;
extern template class ZoneChargeMovement<NinjaBoss1>;

class NinjaBoss1AttackDetectionStrategy final : public ZoneChargeAttackDetection<NinjaBoss1> {};
class NinjaBoss1MovementStrategy final : public ZoneChargeMovement<NinjaBoss1> {};

}  // namespace Korvane::Characters::Enemies
