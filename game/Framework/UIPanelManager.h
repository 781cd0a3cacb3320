#pragma once

// The panel registry. Only the members the game flow calls so far.
#include <functional>
#include <string>
#include <vector>

#include "game/Framework/MonoSingleton.h"

namespace Framework {

class UIPanelManager : public Korvane::Framework::MonoSingleton<UIPanelManager> {
public:
    void OpenPanel(const std::string& panelId, bool closeOthers = false, bool pushToStack = true,
                   std::function<void()> onComplete = nullptr) {
        (void)closeOthers;
        (void)pushToStack;
        opened.push_back(panelId);
        if (onComplete) onComplete();
    }
    std::vector<std::string> opened;
};

}  // namespace Framework
