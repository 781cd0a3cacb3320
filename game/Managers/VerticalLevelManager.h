#pragma once

// Only the members the game flow calls so far.
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

class VerticalLevelManager : public Korvane::Framework::MonoSingleton<VerticalLevelManager> {
public:
    bool m_IsVerticalModeActive = false;
    bool IsVerticalModeActive() const { return m_IsVerticalModeActive; }
    int CurrentHeight() const { return 0; }
    void StopVerticalMode() { m_IsVerticalModeActive = false; }
};

}  // namespace Korvane::Managers
