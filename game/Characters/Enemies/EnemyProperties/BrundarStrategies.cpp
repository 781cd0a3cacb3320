/*
 * Instantiates both zone-charge templates for Brundar once, which the header's extern declarations
 * rely on when linking.
 */
#include "game/Characters/Enemies/EnemyProperties/BrundarStrategies.h"

#include "game/Characters/Enemies/Brundar.h"
#include "game/Characters/Enemies/EnemyProperties/ZoneChargeStrategiesImpl.h"

namespace Korvane::Characters::Enemies {

template class ZoneChargeAttackDetection<Brundar>;
template class ZoneChargeMovement<Brundar>;

}  // namespace Korvane::Characters::Enemies
