#include "game/Managers/PlayerControlAggregator.h"

#include "engine/core/TypeRegistry.h"

namespace Korvane::Managers {

void PlayerControlAggregator::SetAllowFromUI(bool allow) {
    const bool oldEffective = IsControlEnabled();
    allowFromUI = allow;
    NotifyIfChanged(oldEffective);
}

void PlayerControlAggregator::AddBlock(std::string_view reason) {
    if (reason.empty()) return;
    const bool oldEffective = IsControlEnabled();
    if (!activeBlocks.emplace(reason).second) return;
    NotifyIfChanged(oldEffective);
}

void PlayerControlAggregator::RemoveBlock(std::string_view reason) {
    if (reason.empty()) return;
    const bool oldEffective = IsControlEnabled();
    auto it = activeBlocks.find(reason);
    if (it == activeBlocks.end()) return;
    activeBlocks.erase(it);
    NotifyIfChanged(oldEffective);
}

void PlayerControlAggregator::ClearAll() {
    const bool oldEffective = IsControlEnabled();
    allowFromUI = false;
    activeBlocks.clear();
    NotifyIfChanged(oldEffective);
}

void PlayerControlAggregator::NotifyIfChanged(bool oldEffective) {
    const bool now = IsControlEnabled();
    if (now != oldEffective) OnEffectiveControlChanged.Invoke(now);
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::PlayerControlAggregator) {}
