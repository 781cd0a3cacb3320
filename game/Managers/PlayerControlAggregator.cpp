/*
 * Combines one permission flag from the screens with a set of named blocks into a single effective
 * value: control is on when the flag is true and the set is empty. Each mutator reads the old
 * effective value, changes the state, then lets NotifyIfChanged compare and announce. Block names
 * live in set nodes that travel between the active set and a pool of spares, so blocking and
 * unblocking reuse memory.
 */
#include "game/Managers/PlayerControlAggregator.h"

#include <algorithm>
#include <string>

#include "engine/core/TypeRegistry.h"

namespace Korvane::Managers {

PlayerControlAggregator::PlayerControlAggregator() {
    // Spare nodes with room for any block name in use, made with the component.
    constexpr size_t kSpares = 8, kNameRoom = 63;
    // Room for twice the spares, so the first removals don't reallocate the vector.
    spareNodes.reserve(2 * kSpares);
    Blocks made;
    for (size_t i = 0; i < kSpares; ++i) {
        // A set's elements are const; extracting the node makes its string writable, so it can be
        // given its capacity. It also empties the set for the next round.
        Blocks::node_type n = made.extract(made.emplace(std::to_string(i)).first);
        n.value().reserve(kNameRoom);
        spareNodes.push_back(std::move(n));
    }
}

void PlayerControlAggregator::SetAllowFromUI(bool allow) {
    const bool oldEffective = IsControlEnabled();
    allowFromUI = allow;
    NotifyIfChanged(oldEffective);
}

void PlayerControlAggregator::AddBlock(std::string_view reason) {
    if (reason.empty()) return;
    const bool oldEffective = IsControlEnabled();
    const auto at = activeBlocks.lower_bound(reason);
    // Holding a name twice counts once: a single RemoveBlock releases it.
    if (at != activeBlocks.end() && *at == reason) return;
    // A spare node of this name, else one with room for it.
    auto spare = std::find_if(spareNodes.begin(), spareNodes.end(),
                              [reason](const Blocks::node_type& n) { return n.value() == reason; });
    if (spare == spareNodes.end())
        spare = std::find_if(spareNodes.begin(), spareNodes.end(), [reason](const Blocks::node_type& n) {
            return n.value().capacity() >= reason.size();
        });
    if (spare != spareNodes.end()) {
        spare->value().assign(reason.data(), reason.size());
        // The lower_bound position is still valid here, since nothing has touched the set, and
        // serves as the insertion hint.
        activeBlocks.insert(at, std::move(*spare));
        spareNodes.erase(spare);
    } else {
        activeBlocks.emplace_hint(at, reason);
    }
    NotifyIfChanged(oldEffective);
}

void PlayerControlAggregator::RemoveBlock(std::string_view reason) {
    if (reason.empty()) return;
    const bool oldEffective = IsControlEnabled();
    auto it = activeBlocks.find(reason);
    if (it == activeBlocks.end()) return;
    spareNodes.push_back(activeBlocks.extract(it));
    NotifyIfChanged(oldEffective);
}

void PlayerControlAggregator::ClearAll() {
    const bool oldEffective = IsControlEnabled();
    // Clearing also withdraws the screens' permission, so control stays off until
    // SetAllowFromUI(true).
    allowFromUI = false;
    while (!activeBlocks.empty()) spareNodes.push_back(activeBlocks.extract(activeBlocks.begin()));
    NotifyIfChanged(oldEffective);
}

void PlayerControlAggregator::NotifyIfChanged(bool oldEffective) {
    const bool now = IsControlEnabled();
    // With "Tutorial" held, adding "GameOver" announces nothing; control returns when the last of
    // the two is removed.
    if (now != oldEffective) OnEffectiveControlChanged.Invoke(now);
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::PlayerControlAggregator) {}
