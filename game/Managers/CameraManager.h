#pragma once

// The orthographic game camera: finds and follows the hero within the level's bounds, glides,
// pans, zooms, frames the victory close-up and picks the level's background.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Managers/CameraFollowMode.h"

namespace engine {
class Camera;
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace Korvane::Characters {
class Hero;
}

namespace Korvane::Managers {

class CameraManager : public Korvane::Framework::MonoSingleton<CameraManager> {
public:
    static constexpr int MAX_RETRY_COUNT = 10;

    // True when the close-up starts, false when it is reset.
    static inline engine::Event<bool> OnVictoryCloseupStateChanged;
    // True when a glide or a pan starts, false when it ends or is cut short.
    static inline engine::Event<bool> OnCameraTransitionStateChanged;

    engine::Ref<engine::Transform> playerTransform;
    engine::Ref<Korvane::Characters::Hero> heroComponent;
    int findPlayerRetryCount = 0;
    float initialTransitionDuration = 1.0f;
    float levelSwitchTransitionDuration = 0.8f;
    float victoryCloseupSize = 2.0f;
    float victoryCloseupDuration = 1.2f;
    engine::Vector3 originalPosition;
    engine::Vector3 targetPosition;
    bool isInitialTransition = true;
    bool isInSmoothTransition = false;
    bool isFollowLocked = false;
    CameraFollowMode currentFollowMode = CameraFollowMode::Vertical;
    bool useCameraBounds = false;
    engine::Vector2 worldMinBounds, worldMaxBounds;
    bool isVictoryCloseup = false;
    engine::Vector3 originalCameraPosition;
    engine::Ref<engine::Camera> cameraComponent;
    engine::Coroutine customMoveCoroutine;
    bool hasGameplayZoomOverride = false;
    float gameplayOverrideSize = 5.f;
    engine::Coroutine gameplayZoomCoroutine;
    bool isZoomTransition = false;
    engine::Vector3 currentAppliedShakeOffset;
    float defaultOrthographicSize = 5.f;
    // Per object: every size above is taken relative to a view that spans the level's bounds
    // across the axis the camera does not follow (the width of a vertical level, the height of
    // a horizontal one), whatever the shape of the camera's viewport.
    bool fitViewToLevel = false;
    std::vector<engine::Ref<engine::SpriteRenderer>> backgroundRenderers{3};
    std::vector<std::shared_ptr<engine::Sprite>> backgroundSprites{6};
    int levelsPerBackground = 10;
    std::shared_ptr<engine::Sprite> horizontalBackgroundSprite;
    std::shared_ptr<engine::Sprite> newArtBackgroundSprite;
    int currentBackgroundSpriteIndex = -1;

    CameraFollowMode CurrentFollowMode() const { return currentFollowMode; }
    void SetFollowMode(CameraFollowMode mode) { currentFollowMode = mode; }
    void SetCameraFollowMode(CameraFollowMode mode) { SetFollowMode(mode); }
    void SetCameraBounds(bool use, engine::Vector2 min, engine::Vector2 max);
    void SetPlayerTransform(engine::Transform* newPlayerTransform);
    void SetFollowLocked(bool locked) { isFollowLocked = locked; }
    engine::Coroutine SmoothMoveToPosition(engine::Vector3 worldPosition, float duration, bool hideUI);
    void StartVictoryCloseup();
    void ResetCameraToNormal();
    float GetVictoryCloseupDuration() const { return victoryCloseupDuration; }
    void SetGameplayZoomOverride(bool enabled, float size);
    void SmoothGameplayZoomOverride(bool enabled, float size, float duration);
    void SetBackground(int spriteIndex) { SetAllBackgroundSprites(spriteIndex); }
    int GetCurrentBackgroundIndex() const { return currentBackgroundSpriteIndex; }
    int CalculateBackgroundSpriteIndex(int level) const;

    // The view clamped to the bounds (unchanged without bounds or camera).
    engine::Vector3 ClampTargetPosition(engine::Vector3 targetPos) const;
    // The camera's orthographic size for each unit of the sizes above: 1 unless the view is
    // fitted to the level (fitViewToLevel with bounds, a held camera and a vertical or horizontal
    // follow).
    float LevelViewScale() const;
    bool IsSearchingForPlayer() const { return searchPending; }

protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void OnLevelChanged(int levelIndex);
    void ForceEndCameraTransitionBlock();
    void ForceEndZoomTransition();
    void ScheduleFindPlayer(float delay);
    void DelayedFindPlayer();
    void StartSmoothTransitionToPlayer();
    engine::Routine SmoothTransition(float duration);
    engine::Routine SmoothMove(engine::Vector3 worldPosition, float duration, bool hideUI);
    engine::Routine VictoryCloseup();
    engine::Routine GameplayZoom(bool enabled, float size, float target, float duration);
    engine::Camera* FindCamera();
    // Writes a size of the sizes above to the camera, and reads the camera's size back as one.
    void ApplyViewSize(float size);
    float CurrentViewSize() const;
    engine::Vector3 FollowTarget(const engine::Vector3& hero, float z) const;
    void UpdateBackgroundForLevel(int levelIndex);
    void SetAllBackgroundSprites(int spriteIndex);
    void PutSprite(const std::shared_ptr<engine::Sprite>& sprite);

    bool subscribed = false;
    bool searchPending = false;
    double searchDueTime = 0.0;
};

}  // namespace Korvane::Managers
