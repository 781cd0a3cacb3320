#pragma once

// The root component of a vertical segment: its difficulty, its two connect points, and the
// reset of its level objects when the segment is reused.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Vector3.h"
#include "game/Managers/IResettable.h"
#include "game/Managers/VerticalLevelConfig.h"

namespace Korvane::Managers {

class LevelSegment : public engine::Component {
public:
    DifficultyLevel m_Difficulty = DifficultyLevel::Easy;
    engine::Ref<engine::Transform> m_BottomPoint;
    engine::Ref<engine::Transform> m_TopPoint;

    DifficultyLevel Difficulty() const { return m_Difficulty; }
    // The bottom point's world position, or the root's.
    engine::Vector3 BottomPosition() const;
    // The top point's world position, or 20 units above the root.
    engine::Vector3 TopPosition() const;
    float SegmentHeight() const { return TopPosition().y - BottomPosition().y; }
    // The bottom point relative to its parent; zero without one.
    engine::Vector3 BottomLocalOffset() const;
    // Puts every resettable object of the segment back into its template state.
    void ResetState();
    size_t ResettableCount() const { return m_Resettables.size(); }

    void Awake() override;

private:
    // Components of the subtree, cached once; a Ref per entry tells whether it still exists.
    struct Entry {
        engine::Ref<engine::Component> component;
        IResettable* resettable = nullptr;
    };
    std::vector<Entry> m_Resettables;
};

}  // namespace Korvane::Managers
