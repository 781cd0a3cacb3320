#pragma once

#include <set>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

// Whether the player may control the hero: the screens' permission and no named block held.
class PlayerControlAggregator : public Korvane::Framework::MonoSingleton<PlayerControlAggregator> {
public:
    static constexpr const char* Block_Tutorial = "Tutorial";
    static constexpr const char* Block_CameraTransition = "CameraTransition";
    static constexpr const char* Block_CameraPanNoHideUI = "CameraPanNoHideUI";
    static constexpr const char* Block_VictoryCloseup = "VictoryCloseup";
    static constexpr const char* Block_GameOver = "GameOver";
    static constexpr const char* Block_VerticalIntro = "VerticalIntro";

    // Called with the new effective value after each real change of it.
    engine::Event<bool> OnEffectiveControlChanged;

    bool IsControlEnabled() const { return allowFromUI && activeBlocks.empty(); }
    bool IsAllowedFromUI() const { return allowFromUI; }
    void SetAllowFromUI(bool allow);
    void AddBlock(std::string_view reason);
    void RemoveBlock(std::string_view reason);
    void ClearAll();
    const std::set<std::string, std::less<>>& GetActiveBlocks() const { return activeBlocks; }

private:
    void NotifyIfChanged(bool oldEffective);

    bool allowFromUI = false;
    std::set<std::string, std::less<>> activeBlocks;
};

}  // namespace Korvane::Managers
