/*
 * Registers the marker component with the type registry, without fields.
 */
#include "game/Blocks/MovableBlock.h"

#include "engine/core/TypeRegistry.h"

REGISTER_COMPONENT(Korvane::Blocks::MovableBlock) {}
