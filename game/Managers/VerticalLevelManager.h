#pragma once

// Only the members the game flow calls so far.
#include "engine/core/Event.h"
#include "engine/platform/Preferences.h"
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

class VerticalLevelManager : public Korvane::Framework::MonoSingleton<VerticalLevelManager> {
public:
    bool m_IsVerticalModeActive = false;
    bool IsVerticalModeActive() const { return m_IsVerticalModeActive; }
    int CurrentHeight() const { return 0; }
    void StopVerticalMode() { m_IsVerticalModeActive = false; }
    // The displayed whole height of a run changed; a run beat the stored best.
    static inline engine::Event<int> OnVerticalHeightChanged;
    static inline engine::Event<int> OnBestHeightRecordUpdated;
    static int GetBestHeightRecord() { return engine::Preferences::GetInt("VerticalMode_BestHeight", 0); }
};

}  // namespace Korvane::Managers
