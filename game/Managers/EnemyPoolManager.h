#pragma once

// Only the members the game flow calls so far.
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

class EnemyPoolManager : public Korvane::Framework::MonoSingleton<EnemyPoolManager> {
public:
    void NotifyAllEnemiesHeroRevived() {}
};

}  // namespace Korvane::Managers
