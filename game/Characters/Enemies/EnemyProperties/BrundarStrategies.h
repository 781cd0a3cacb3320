#pragma once

// Brundar's idle-and-walk patrol and its attack zone's detection.
#include "game/Characters/Enemies/EnemyProperties/ZoneChargeStrategies.h"

namespace Korvane::Characters::Enemies {

class Brundar;

extern template class ZoneChargeAttackDetection<Brundar>;
extern template class ZoneChargeMovement<Brundar>;

class BrundarAttackDetectionStrategy final : public ZoneChargeAttackDetection<Brundar> {};
class BrundarMovementStrategy final : public ZoneChargeMovement<Brundar> {};

}  // namespace Korvane::Characters::Enemies
