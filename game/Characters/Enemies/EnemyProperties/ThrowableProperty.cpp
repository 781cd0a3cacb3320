/*
 * Registers the marker component with an empty body, exposing no fields.
 */
#include "game/Characters/Enemies/EnemyProperties/ThrowableProperty.h"

#include "engine/core/TypeRegistry.h"

REGISTER_COMPONENT(Korvane::Characters::Enemies::EnemyProperties::ThrowableProperty) {}
