/*
 * Instantiates both zone-charge templates for NinjaBoss1, matching the header's extern
 * declarations; dynamic_cast needs the boss's full type here.
 */
#include "game/Characters/Enemies/EnemyProperties/NinjaBoss1Strategies.h"

#include "game/Characters/Enemies/EnemyProperties/ZoneChargeStrategiesImpl.h"
#include "game/Characters/Enemies/NinjaBoss1.h"

namespace Korvane::Characters::Enemies {

template class ZoneChargeAttackDetection<NinjaBoss1>;
template class ZoneChargeMovement<NinjaBoss1>;

}  // namespace Korvane::Characters::Enemies
