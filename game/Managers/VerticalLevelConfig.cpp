/*
 * Answers what a vertical run asks of its configuration: which phase applies at a height and which
 * segment list belongs to a difficulty. The phase list is filled first if the asset has none; a
 * phase looked up by height then supplies the weights for the difficulty draw, and the drawn
 * difficulty selects a list. The registrations at the end tie field names to members for the type
 * registry.
 */
#include "game/Managers/VerticalLevelConfig.h"

#include "engine/core/TypeRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace Korvane::Managers {

const char* DifficultyLevelName(DifficultyLevel d) {
    switch (d) {
        case DifficultyLevel::Easy:
            return "Easy";
        case DifficultyLevel::Medium:
            return "Medium";
        case DifficultyLevel::Hard:
            return "Hard";
    }
    return "Unknown";
}

void VerticalLevelConfig::InitializeDefaultPhases() {
    if (!difficultyPhases.empty()) return;
    // Each row is name, start height, then easy, medium and hard weight. Rows must stay in
    // ascending start height, because GetPhaseAtHeight searches from the back. The weights of each
    // row add up to 100, so they read as percentages.
    difficultyPhases = {
        {"新手期", 0.f, 80, 18, 2},    {"适应期", 50.f, 55, 35, 10},  {"挑战期", 150.f, 30, 50, 20},
        {"困难期", 300.f, 15, 45, 40}, {"极限期", 500.f, 10, 35, 55},
    };
}

DifficultyPhase VerticalLevelConfig::GetPhaseAtHeight(float height) const {
    if (difficultyPhases.empty()) return {"Default", 0.f, 60, 30, 10};
    // With the built-in phases, height 200 skips the rows starting at 500 and 300 and stops at
    // 150.
    for (auto it = difficultyPhases.rbegin(); it != difficultyPhases.rend(); ++it)
        if (it->startHeight <= height) return *it;
    // Reached when the height lies below every start, for example -1 with a first phase at 0.
    return difficultyPhases.front();
}

const std::vector<LevelSegmentInfo>& VerticalLevelConfig::SegmentsOf(DifficultyLevel d) const {
    switch (d) {
        case DifficultyLevel::Medium:
            return mediumSegments;
        case DifficultyLevel::Hard:
            return hardSegments;
        // Easy and any value outside the enum share this branch, so the returned reference is
        // bound to a member whatever the input.
        default:
            return easySegments;
    }
}

}  // namespace Korvane::Managers

REGISTER_ENUM(Korvane::Managers::DifficultyLevel, {"Easy", Korvane::Managers::DifficultyLevel::Easy},
              {"Medium", Korvane::Managers::DifficultyLevel::Medium},
              {"Hard", Korvane::Managers::DifficultyLevel::Hard});
REGISTER_RECORD(Korvane::Managers::EnemyConfig) {
    using E = Korvane::Managers::EnemyConfig;
    t.Field("type", &E::type);
    t.Field("prefab", &E::enemyPrefab);
    t.Field("initialPoolSize", &E::initialPoolSize);
    t.Field("maxPoolSize", &E::maxPoolSize);
}
REGISTER_RECORD(Korvane::Managers::DifficultyPhase) {
    using P = Korvane::Managers::DifficultyPhase;
    t.Field("phaseName", &P::phaseName);
    t.Field("startHeight", &P::startHeight);
    t.Field("easyWeight", &P::easyWeight);
    t.Field("mediumWeight", &P::mediumWeight);
    t.Field("hardWeight", &P::hardWeight);
}
REGISTER_RECORD(Korvane::Managers::LevelSegmentInfo) {
    using S = Korvane::Managers::LevelSegmentInfo;
    t.Field("segmentName", &S::segmentName);
    t.Field("segmentPrefab", &S::segmentPrefab);
}
REGISTER_RECORD(Korvane::Managers::VerticalLevelConfig) {
    using C = Korvane::Managers::VerticalLevelConfig;
    t.Field("enemyConfigs", &C::enemyConfigs);
    t.Field("easySegments", &C::easySegments);
    t.Field("mediumSegments", &C::mediumSegments);
    t.Field("hardSegments", &C::hardSegments);
    t.Field("difficultyPhases", &C::difficultyPhases);
    t.Field("maxConsecutiveHard", &C::maxConsecutiveHard);
    t.Field("maxConsecutiveMediumOrHard", &C::maxConsecutiveMediumOrHard);
}
REGISTER_CONFIG(Korvane::Managers::VerticalLevelConfig);
