#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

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

    PlayerControlAggregator();

    bool IsControlEnabled() const { return allowFromUI && activeBlocks.empty(); }
    bool IsAllowedFromUI() const { return allowFromUI; }
    void SetAllowFromUI(bool allow);
    void AddBlock(std::string_view reason);
    void RemoveBlock(std::string_view reason);
    void ClearAll();
    const std::set<std::string, std::less<>>& GetActiveBlocks() const { return activeBlocks; }

private:
    void NotifyIfChanged(bool oldEffective);

    using Blocks = std::set<std::string, std::less<>>;
    bool allowFromUI = false;
    Blocks activeBlocks;
    // Nodes of removed blocks and spares made with the component, taken when a block is added:
    // holding a block takes nothing from the heap.
    std::vector<Blocks::node_type> spareNodes;
};

}  // namespace Korvane::Managers
