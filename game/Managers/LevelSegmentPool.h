#pragma once

// Inactive vertical segments in one queue per difficulty: a few preloaded, new ones made when a
// queue runs dry (never the same template twice in a row), returned ones kept up to a cap.
#include <deque>
#include <map>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/Managers/VerticalLevelConfig.h"

namespace Korvane::Managers {

class LevelSegment;

class LevelSegmentPool : public engine::Component {
public:
    int m_PreloadCountPerDifficulty = 3;
    int m_MaxPoolSizePerDifficulty = 10;
    std::shared_ptr<VerticalLevelConfig> m_Config;
    std::map<DifficultyLevel, std::deque<engine::Ref<engine::GameObject>>> m_Pool;
    std::map<engine::GameObject*, engine::Ref<LevelSegment>> m_SegmentCache;
    std::map<DifficultyLevel, int> m_LastSelectedIndex;
    // One inactive instance of every template, made with the pool, handed out by a pool miss on
    // that template (its entry then empty) and made again from a segment returned to a full
    // queue, so that misses instantiate nothing and returns destroy nothing while a template's
    // spare is out.
    std::map<const engine::Template*, engine::Ref<engine::GameObject>> m_Spares;
    std::map<const engine::GameObject*, const engine::Template*> m_TemplateOf;

    void Initialize(std::shared_ptr<VerticalLevelConfig> config);
    // An inactive segment still under the pool, or null (logged).
    engine::GameObject* GetSegment(DifficultyLevel difficulty);
    // Queued under the segment's own difficulty, or destroyed when that queue is full.
    void ReturnSegment(engine::GameObject* segment);
    void ClearPool();
    // The most enemies of each kind the segments alive together can hold: the spawn points of
    // that kind in one template, at most, times the segments a climb window of `span` metres
    // can hold (the lowest template's height). From the spares; empty before Initialize.
    std::map<EnemyType, int> MostEnemiesAlive(float span) const;
    size_t QueuedCount(DifficultyLevel d) const {
        auto it = m_Pool.find(d);
        return it == m_Pool.end() ? 0 : it->second.size();
    }

    void OnDestroy() override { ClearPool(); }

private:
    void InitializeDifficulty(DifficultyLevel d);
    engine::GameObject* CreateInstance(const std::shared_ptr<engine::Template>& prefab);
    engine::GameObject* CreateNewSegment(DifficultyLevel d);
};

}  // namespace Korvane::Managers
