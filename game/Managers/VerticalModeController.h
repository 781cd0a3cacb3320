#pragma once

// The switch between the level game and the endless vertical mode: swaps the hand-made level
// for a run on entry, back on exit, and restarts a run in place.
#include "engine/core/Coroutine.h"
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

class VerticalModeController : public Korvane::Framework::MonoSingleton<VerticalModeController> {
public:
    bool m_IsInVerticalMode = false;
    bool IsInVerticalMode() const { return m_IsInVerticalMode; }
    // Unloads the level, then starts the run a frame later.
    void EnterVerticalMode();
    // Stops the run, loads the current level again and shows the home screen.
    void ExitVerticalMode();
    // Stops the run and starts a new one a frame later.
    void RestartVerticalMode();
    void ResetState() { m_IsInVerticalMode = false; }

private:
    engine::Routine EnterRoutine();
    engine::Routine RestartRoutine();
};

}  // namespace Korvane::Managers
