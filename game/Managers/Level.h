/*
 * Declares the component that LevelManager drives for each loaded level. LevelManager finds it on
 * the new instance, or adds it, calls InitializeLevel and then passes the camera values on to the
 * CameraManager. Kills count only between InitializeLevel and CleanupLevel, since the subscription
 * to enemy deaths lives between the two.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "game/Managers/CameraFollowMode.h"

class InGamePanel;
namespace Korvane::Characters {
class Hero;
}

namespace Korvane::Managers {

// On every level template's root: the level's camera settings, its enemy count and progress,
// the victory when the last enemy dies, and the hero's start pose for a revive.
class Level : public engine::Component {
public:
    // These four values also apply to a level whose template has no Level, because LevelManager
    // then adds one with the defaults: vertical follow and no bounds.
    CameraFollowMode cameraFollowMode = CameraFollowMode::Vertical;
    bool useCameraBounds = false;
    engine::Vector2 worldMinBounds{-10.f, -10.f};
    engine::Vector2 worldMaxBounds{100.f, 10.f};

    int levelIndex = 0;
    std::string levelName;
    bool isInitialized = false;
    // Stays 0 in a special rescue level, where the enemies are not scanned.
    int totalEnemyCount = 0;
    int defeatedEnemyCount = 0;
    engine::Vector3 heroInitialPosition;
    engine::Quaternion heroInitialRotation;
    // The list decides which deaths belong to this level; a defeated enemy is counted but not
    // taken out.
    std::vector<engine::Ref<engine::GameObject>> allEnemies;
    engine::Ref<Korvane::Characters::Hero> heroInstance;
    engine::Ref<InGamePanel> cachedInGamePanel;
    bool isSpecialRescueLevel = false;

    engine::Event<int, int> OnEnemyCountChanged;  // (defeated, total)
    engine::Event<> OnLevelComplete;

    CameraFollowMode FollowMode() const { return cameraFollowMode; }
    bool UseCameraBounds() const { return useCameraBounds; }
    engine::Vector2 WorldMinBounds() const { return worldMinBounds; }
    engine::Vector2 WorldMaxBounds() const { return worldMaxBounds; }
    int LevelIndex() const { return levelIndex; }
    const std::string& LevelName() const { return levelName; }
    int TotalEnemyCount() const { return totalEnemyCount; }
    int DefeatedEnemyCount() const { return defeatedEnemyCount; }
    // Also true with no enemies at all, since 0 >= 0.
    bool AllEnemiesDefeated() const { return defeatedEnemyCount >= totalEnemyCount; }

    void InitializeLevel(int index, const std::string& displayName);
    void OnEnemyDefeated(engine::GameObject* defeatedEnemy);
    void CleanupLevel();
    void ReviveHeroAtInitialPosition();
    void NotifyEnemiesHeroRevived();
    void ScanEnemies();
    void FindHero();
    void SubscribeToEnemyEvents();
    void UnsubscribeFromEnemyEvents();
    void UpdateInGamePanelEnemyCount();
    bool IsChildOfLevel(const engine::Transform* t) const;
    // Resets the count alone; the enemy list and total stay. A completion that is still waiting
    // sees the lower count and stops.
    void ResetLevelState() { defeatedEnemyCount = 0; }

protected:
    // Covers a level destroyed without UnloadCurrentLevel, so the static death event keeps no
    // pointer to it.
    void OnDestroy() override { CleanupLevel(); }

private:
    engine::Routine DelayedLevelCompletion();
};

// Empty marker that level content may carry.
class DynamicObjects : public engine::Component {};

}  // namespace Korvane::Managers
