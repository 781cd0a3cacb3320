#pragma once

// Shared by the benchmarks that boot the shipped scene.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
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

// The shipped scene instantiated from the resources; false when it cannot be.
inline bool LoadMainScene() {
    auto scene = engine::Resources::Load<engine::Template>("scenes/Main");
    return scene && engine::Instantiate(scene);
}

// The shipped game on a 540x960 screen (drawn offscreen when `render`, else no renderer), run
// to its home screen; the panel, or null with the reason in `why`.
inline HomePanel* StartAtHomeScreen(engine::Engine& eng, bool render, const char*& why) {
    eng.GetModule<engine::InputModule>();
    if (render && !eng.GetModule<engine::RenderSystem>().InitHeadless(540, 960)) {
        why = "no offscreen renderer";
        return nullptr;
    }
    if (!render) engine::Screen::SetSize(540, 960);
    if (!LoadMainScene()) {
        why = "cannot instantiate scenes/Main";
        return nullptr;
    }
    HomePanel* home = WaitForHomeScreen(eng);
    if (!home) why = "the home screen did not come up";
    return home;
}

}  // namespace bench_common
