#pragma once

// The skin gallery. Only the members other code calls so far.
#include "game/Framework/UIPanel.h"

class SkinPanel : public Framework::UIPanel {
public:
    // Redraws every skin's ownership state.
    void RefreshSkinOwnershipDisplay() {}
};
