/*
 * Exposes the enableReview switch of ConfigManager to the type registry.
 */
#include "game/Managers/ConfigManager.h"

#include "engine/core/TypeRegistry.h"

REGISTER_COMPONENT(Korvane::Managers::ConfigManager) {
    t.Field("enableReview", &Korvane::Managers::ConfigManager::enableReview);
}
