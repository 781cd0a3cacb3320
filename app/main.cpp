#include <cstdio>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/SystemInfo.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto opts = korvane_app::ParseOptions(args, error);
    if (!opts) {
        std::fprintf(stderr, "korvane: %s\n", error.c_str());
        return 2;
    }
    if (opts->help) {
        std::fputs(korvane_app::HelpText().c_str(), stdout);
        return 0;
    }
    auto level = engine::Log::ParseLevel(opts->logLevel);
    if (!level) {
        std::fprintf(stderr, "korvane: --log takes off, error, warning or info, got '%s'\n", opts->logLevel.c_str());
        return 2;
    }
    engine::Log::SetStderrLevel(*level);
    if (!opts->deviceProfile.empty()) {
        if (auto err = engine::SystemInfo::LoadProfile(opts->deviceProfile)) {
            std::fprintf(stderr, "korvane: --device-profile: %s\n", err->c_str());
            return 2;
        }
    }
    engine::Preferences::Open(opts->dataDir.empty() ? engine::Preferences::DefaultDataDir()
                                                    : std::filesystem::path(opts->dataDir));
    if (opts->seed) engine::Random::InitState(*opts->seed);

    engine::Engine eng;
    engine::Application::SetIsPlaying(true);
    // Until the window exists, the game runs on the virtual clock.
    const int64_t frames = opts->frames.value_or(opts->seconds ? -1 : 1);
    int64_t ran = 0;
    while (!eng.IsQuitRequested()) {
        if (opts->frames && ran >= frames) break;
        if (opts->seconds && engine::Time::CurrentTimeAsDouble() >= *opts->seconds) break;
        if (!opts->frames && !opts->seconds && ran >= frames) break;
        eng.Frame(eng.FrameSeconds());
        ++ran;
    }
    eng.Quit();
    engine::Preferences::Save();
    engine::Application::SetIsPlaying(false);
    return 0;
}
