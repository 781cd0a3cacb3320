/*
 * Registers CollectPanel as a component type with an empty body, binding no base type or fields.
 */
#include "engine/core/TypeRegistry.h"
#include "game/Panels/CollectPanel.h"

REGISTER_COMPONENT(CollectPanel) {}
