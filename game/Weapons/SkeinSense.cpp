/*
 * Registers the empty singleton with its component base and no fields.
 */
#include "game/Weapons/SkeinSense.h"

#include "engine/core/TypeRegistry.h"

REGISTER_COMPONENT(Korvane::Weapons::SkeinSense) {
    t.Base<engine::Component>();
}
