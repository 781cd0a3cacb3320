#pragma once

// The follow camera. Only the members the game flow calls so far.
#include "engine/core/Transform.h"
#include "engine/core/math/Vector2.h"
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

enum class CameraFollowMode { Vertical = 0, Horizontal = 1, Omnidirectional = 2 };

class CameraManager : public Korvane::Framework::MonoSingleton<CameraManager> {
public:
    float victoryCloseupDuration = 1.2f;

    void StartVictoryCloseup() {}
    void ResetCameraToNormal() {}
    void SetPlayerTransform(engine::Transform* t) { playerTransform = t; }
    void SetCameraFollowMode(CameraFollowMode mode) { followMode = mode; }
    void SetCameraBounds(bool use, engine::Vector2 min, engine::Vector2 max) {
        useBounds = use;
        minBounds = min;
        maxBounds = max;
    }

    engine::Ref<engine::Transform> playerTransform;
    CameraFollowMode followMode = CameraFollowMode::Vertical;
    bool useBounds = false;
    engine::Vector2 minBounds, maxBounds;
};

}  // namespace Korvane::Managers
