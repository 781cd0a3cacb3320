#pragma once

// Only the members the game flow calls so far.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class CollectPanel : public engine::Component {
public:
    static inline engine::Event<> OnCollectPanelClosed;
    void ShowSkinReward(int skinIndex) { shownSkin = skinIndex; }
    int shownSkin = -1;
};
