#pragma once

// The home screen. Only the members the game flow calls so far.
#include "engine/core/Event.h"
#include "game/Framework/MonoSingleton.h"

class HomePanel : public Korvane::Framework::MonoSingleton<HomePanel> {
public:
    // Player control granted (true) or withdrawn (false) by the home screen.
    static inline engine::Event<bool> OnPlayerControlStateChanged;

    void TriggerStartGame() { ++startTriggers; }
    void ResetHomePanel() { ++resets; }

    int startTriggers = 0;
    int resets = 0;
};
