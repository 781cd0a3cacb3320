#pragma once

// Only the members the game flow calls so far.
#include "engine/core/Component.h"

class DefeatPanel : public engine::Component {
public:
    void ShowPanel() { shown = true; }
    void HidePanel() { shown = false; }
    bool shown = false;
};
