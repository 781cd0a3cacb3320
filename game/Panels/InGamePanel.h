#pragma once

// The in-level HUD. Only the members the game flow calls so far.
#include "game/Framework/MonoSingleton.h"

class InGamePanel : public Korvane::Framework::MonoSingleton<InGamePanel> {
public:
    void CreateEnemyIcons(int count) { enemyIcons = count; }
    int enemyIcons = 0;
};
