// A game process for the crash tests of the cloud archive client: writes one entry, reports
// "ready" on stdout once the write is in the store, then waits to be killed.
//
//   cloud_archive_child DATA_DIR HOST USER_ID TIME_MS SERVER_VERSION KEY VERSION CONTENT MODE
//
// MODE "applied": ready once the comparison ended and the write reached the archive;
// MODE "queued": ready at once (the write still waits for the comparison).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/platform/Application.h"
#include "engine/platform/Preferences.h"
#include "game/Runtime/CloudArchive/ZSDKCloudArchive.h"

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr,
                     "usage: %s DATA_DIR HOST USER_ID TIME_MS SERVER_VERSION KEY VERSION CONTENT MODE\n",
                     argv[0]);
        return 2;
    }
    engine::Log::SetStderrLevel(engine::LogLevelFilter::Error);
    engine::Application::SetPersistentDataPath(argv[1]);
    if (!engine::Preferences::Open(argv[1])) return 3;
    engine::Application::SetIsPlaying(true);
    engine::Engine engine;
    auto* archive = Zandro::ZSDKCloudArchive::CreateInstance(true);
    archive->Initialize(argv[3], std::atoll(argv[4]), std::atoll(argv[5]), nullptr, nullptr, {}, {}, argv[2]);
    archive->SetData(argv[6], std::atoll(argv[7]), argv[8]);
    if (std::string(argv[9]) == "applied") {
        for (int i = 0; i < 4000 && !archive->IsModified(); ++i) {
            engine::HttpModule::Get().WaitAndPoll(5);
            engine.RunFrames(1);
        }
        if (!archive->IsModified()) return 4;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
}
