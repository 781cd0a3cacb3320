#pragma once

// Shared by the benchmarks that boot the shipped scene.

#include "engine/core/Engine.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/HomePanel.h"

namespace bench_common {

// Runs frames until the home screen's start button can start an initialised level; the panel,
// or null when it did not come up within `maxFrames`.
inline HomePanel* WaitForHomeScreen(engine::Engine& eng, int maxFrames = 600) {
    HomePanel* home = HomePanel::Instance();
    const bool booted = eng.RunUntil(
        [&] {
            Korvane::Managers::LevelManager* lm = Korvane::Managers::LevelManager::Instance();
            return lm && lm->CurrentLevel() && lm->CurrentLevel()->isInitialized && home &&
                   home->startGameButton && home->startGameButton->interactable;
        },
        maxFrames);
    return booted ? home : nullptr;
}

}  // namespace bench_common
