#pragma once

namespace Korvane::Managers {

// The game's one current state, held by GameStateManager (also named GameStateManager::GameState).
enum class GameState : int { Playing = 0, Victory = 1, Defeat = 2, VerticalSettlement = 3 };

}  // namespace Korvane::Managers
