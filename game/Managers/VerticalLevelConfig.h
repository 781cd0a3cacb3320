#pragma once

// The endless vertical mode's configuration asset: segment templates per difficulty, difficulty
// phases by height, the limits on hard streaks and the enemy types the mode pools.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "game/Managers/EnemyType.h"

namespace engine {
class Template;
}

namespace Korvane::Managers {

enum class DifficultyLevel { Easy = 0, Medium = 1, Hard = 2 };
const char* DifficultyLevelName(DifficultyLevel d);

struct EnemyConfig {
    EnemyType type = EnemyType::None;
    std::shared_ptr<engine::Template> enemyPrefab;
    int initialPoolSize = 5;
    int maxPoolSize = 20;
};

struct DifficultyPhase {
    std::string phaseName = "Phase";
    float startHeight = 0.f;
    int easyWeight = 70;
    int mediumWeight = 25;
    int hardWeight = 5;
    int TotalWeight() const { return easyWeight + mediumWeight + hardWeight; }
};

struct LevelSegmentInfo {
    std::string segmentName = "Segment";
    std::shared_ptr<engine::Template> segmentPrefab;
    bool IsValid() const { return segmentPrefab && !segmentName.empty(); }
};

struct VerticalLevelConfig : engine::Asset {
    std::vector<EnemyConfig> enemyConfigs;
    std::vector<LevelSegmentInfo> easySegments;
    std::vector<LevelSegmentInfo> mediumSegments;
    std::vector<LevelSegmentInfo> hardSegments;
    std::vector<DifficultyPhase> difficultyPhases;
    int maxConsecutiveHard = 2;
    int maxConsecutiveMediumOrHard = 4;

    // Fills an empty phase list with the built-in five phases; a list with entries stays.
    void InitializeDefaultPhases();
    // The last phase whose start is at or below `height`, else the first; "Default" when empty.
    DifficultyPhase GetPhaseAtHeight(float height) const;
    int TotalSegmentCount() const {
        return static_cast<int>(easySegments.size() + mediumSegments.size() + hardSegments.size());
    }
    const std::vector<LevelSegmentInfo>& SegmentsOf(DifficultyLevel d) const;
};

}  // namespace Korvane::Managers
