#pragma once

// Shared by the benchmarks that boot the shipped scene.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/HomePanel.h"

namespace bench_common {

// A fresh preference store in a temporary folder, removed with it; `level` is the saved progress
// (1 = Level2, past the tutorial that starts by itself).
class TempStore {
public:
    explicit TempStore(int level) {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("korvane-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        engine::Application::SetPersistentDataPath(dir_);
        engine::Preferences::Open(dir_);
        engine::Preferences::SetInt(Korvane::Managers::LevelManager::CURRENT_LEVEL_KEY, level);
        engine::Preferences::SetInt(Korvane::Managers::LevelManager::UNLOCKED_MAX_LEVEL_KEY, level);
        engine::Preferences::Save();
    }
    ~TempStore() {
        engine::Preferences::Close();
        std::filesystem::remove_all(dir_);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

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
