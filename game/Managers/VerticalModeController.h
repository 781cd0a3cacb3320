#pragma once

// Only the members the game flow calls so far.
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

class VerticalModeController : public Korvane::Framework::MonoSingleton<VerticalModeController> {
public:
    bool m_IsInVerticalMode = false;
    void ExitVerticalMode() { m_IsInVerticalMode = false; }
    void EnterVerticalMode() { m_IsInVerticalMode = true; }
    bool IsInVerticalMode() const { return m_IsInVerticalMode; }
    void RestartVerticalMode() {}
};

}  // namespace Korvane::Managers
