#pragma once

// Only the members the game flow calls so far.
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

class TutorialManager : public Korvane::Framework::MonoSingleton<TutorialManager> {
public:
    static bool IsTutorialPlaying() { return false; }
    void ResetTutorialForNewLevel() {}
    void TryShowTutorial(int) {}
};

}  // namespace Korvane::Managers
