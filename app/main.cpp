#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/DemoScene.h"
#include "app/Options.h"
#include "engine/app/Runner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/SystemInfo.h"
#include "engine/resources/CheckAssets.h"
#include "engine/resources/Resources.h"
#include "game/Autoplay/AutoPlayer.h"
#include "game/Autoplay/VerticalClimb.h"
#include "game/Runtime/Sdk/AppConfig.h"
#include "game/Runtime/Sdk/ZandroSdk.h"

namespace {
// The channel names --channel takes, and those the platform layer binds to an adapter of its own.
std::string ChannelChoices() {
    std::string all, bound;
    for (int i = 0;; ++i) {
        const auto c = static_cast<Zandro::AppChannel>(i);
        const std::string name = Zandro::ChannelMemberName(c);
        if (!Zandro::ParseChannel(name) || static_cast<int>(*Zandro::ParseChannel(name)) != i) break;
        all += (all.empty() ? "" : ", ") + name;
        if (Zandro::ZandroSdk::SdkBindings().count(c)) bound += (bound.empty() ? "" : ", ") + name;
    }
    return "valid: " + all + (bound.empty() ? std::string() : "; with an adapter of its own: " + bound);
}
}  // namespace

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
        std::fprintf(stderr, "korvane: --log takes off, error, warning or info, got '%s'\n",
                     opts->logLevel.c_str());
        return 2;
    }
    // Every option is checked before anything is opened or created.
    std::optional<Zandro::AppChannel> channel;
    if (!opts->channel.empty()) {
        channel = Zandro::ParseChannel(opts->channel);
        if (!channel) {
            std::fprintf(stderr, "korvane: --channel: unknown channel '%s' (%s)\n", opts->channel.c_str(),
                         ChannelChoices().c_str());
            return 2;
        }
    }
    // The automatic player's lines are its report; the game's own log stays out of it.
    engine::Log::SetStderrLevel(
        opts->autoplay && !opts->logGiven ? engine::Log::ParseLevel("off").value_or(*level) : *level);
    if (opts->checkAssets) {
        const std::string dir =
            opts->checkAssetsDir.empty() ? engine::Resources::Root() : opts->checkAssetsDir;
        const int status = engine::CheckAssets(dir, std::cerr, &std::cout);
        engine::Resources::ClearCache();
        return status;
    }
    if (!opts->deviceProfile.empty()) {
        if (auto err = engine::SystemInfo::LoadProfile(opts->deviceProfile)) {
            std::fprintf(stderr, "korvane: --device-profile: %s\n", err->c_str());
            return 2;
        }
    }
    if (opts->autoplay) {
        // Every run of the automatic player keeps its store in memory: the player's progress is
        // never touched.
        // The search plays each candidate in a forked copy; a copy cannot call into a
        // Java VM its parent started (the VM's threads are not copied), so searches run on the
        // demo adapter. Replays play in one copy each and keep the shipped channel.
        if (!opts->replay) Zandro::AppConfig::SetChannelOverride(Zandro::ParseChannel("Unknown"));
        if (opts->vertical) {
            Korvane::Autoplay::ClimbOptions co;
            co.seconds = opts->seconds.value_or(co.seconds);
            co.seed = opts->seed.value_or(1);
            const int status = Korvane::Autoplay::RunVerticalAutoplay(co, std::cout, std::cerr);
            engine::Resources::ClearCache();
            return status;
        }
        Korvane::Autoplay::AutoplayOptions ao;
        ao.firstLevel = opts->firstLevel;
        ao.lastLevel = opts->lastLevel;
        ao.seed = opts->seed.value_or(1);
        ao.replay = opts->replay;
        ao.saveSolutionsDir = opts->saveSolutionsDir;
        const int status = Korvane::Autoplay::RunAutoplay(ao, std::cout, std::cerr);
        engine::Resources::ClearCache();
        return status;
    }
    engine::Preferences::Open(opts->dataDir.empty() ? engine::Preferences::DefaultDataDir()
                                                    : std::filesystem::path(opts->dataDir));
    if (opts->seed) engine::Random::InitState(*opts->seed);
    if (channel) Zandro::AppConfig::SetChannelOverride(*channel);

    engine::Engine eng;
    engine::RunnerOptions ro;
    ro.headless = opts->headless;
    ro.frames = opts->frames;
    ro.seconds = opts->seconds;
    ro.screenshot = opts->screenshot;
    engine::Runner runner(ro);
    if (!runner.Init(eng, error)) {
        std::fprintf(stderr, "korvane: %s\n", error.c_str());
        return 1;
    }
    engine::Application::SetIsPlaying(true);
    if (!(opts->demo ? korvane_app::BuildDemoScene(error) : korvane_app::BuildMainScene(error))) {
        std::fprintf(stderr, "korvane: %s\n", error.c_str());
        return 1;
    }
    const int status = runner.Run(eng, error);
    if (status != 0) std::fprintf(stderr, "korvane: %s\n", error.c_str());
    eng.Quit();
    engine::Preferences::Save();
    engine::Resources::ClearCache();
    engine::Application::SetIsPlaying(false);
    return status != 0 ? status : engine::Application::ExitCode();
}
