#include "game/Managers/CameraManager.h"

#include "engine/core/TypeRegistry.h"

REGISTER_ENUM(Korvane::Managers::CameraFollowMode, {"Vertical", Korvane::Managers::CameraFollowMode::Vertical},
              {"Horizontal", Korvane::Managers::CameraFollowMode::Horizontal},
              {"Omnidirectional", Korvane::Managers::CameraFollowMode::Omnidirectional});

REGISTER_COMPONENT(Korvane::Managers::CameraManager) {
    t.Field("victoryCloseupDuration", &Korvane::Managers::CameraManager::victoryCloseupDuration);
}
