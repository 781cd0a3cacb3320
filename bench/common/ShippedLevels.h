#pragma once

// Shared by the benchmarks that replay or fork the shipped levels through the automatic player.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/Autoplay/AutoPlayer.h"
#include "game/Runtime/Sdk/AppConfig.h"
#include "game/Runtime/Sdk/ZandroSdk.h"

namespace bench_common {

// The source tree's assets on the demo adapter (nothing calls into a Java VM), the engine's log
// off; the shipped level names in order, or none with the reason on stderr.
inline std::vector<std::string> ShippedLevelsOnTheDemoChannel(const char* bench) {
    engine::Log::SetStderrLevel(engine::LogLevelFilter::Off);
    engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
    Zandro::AppConfig::SetChannelOverride(Zandro::ParseChannel("Unknown"));
    std::string error;
    std::vector<std::string> names = Korvane::Autoplay::LevelNames(&error);
    if (names.empty()) std::fprintf(stderr, "%s: %s\n", bench, error.c_str());
    return names;
}

}  // namespace bench_common
