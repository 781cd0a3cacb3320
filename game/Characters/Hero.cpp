#include "game/Characters/Hero.h"

#include "engine/core/TypeRegistry.h"

REGISTER_COMPONENT(Korvane::Characters::Hero) {}
