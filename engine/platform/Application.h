#pragma once

#include <filesystem>
#include <string>

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// What the game reads about the running application. Main thread only, except Quit and
// IsQuitting, which any thread (or a signal handler) may call.
class Application {
public:
    // Default "1.0.0".
    static std::string Version();
    static void SetVersion(std::string version);

    // Default "Desktop"; tests may pretend another platform, for example "Android".
    static std::string Platform();
    static void SetPlatform(std::string platform);

    // The data folder; default Paths::DefaultDataDir(). The executable sets it from --data-dir.
    static std::string PersistentDataPath();
    static void SetPersistentDataPath(const std::filesystem::path& path);

    // Default 60. Zero or less asks for no limit; the main loop decides what that means.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    // Default ReachableViaLocalAreaNetwork.
    static NetworkReachability InternetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    // True while the engine runs its loop; set by the engine.
    static bool IsPlaying();
    static void SetIsPlaying(bool playing);

    // A request to leave the main loop, which reads IsQuitting() once per frame.
    static void Quit(int exitCode = 0);
    static bool IsQuitting();
    static int ExitCode();
    static void CancelQuit();

    // A GUID made once and kept in <PersistentDataPath>/device-id; made again only if that
    // file is missing or invalid. If it cannot be written, the id lasts for this run only.
    static std::string DeviceUniqueIdentifier();
};

}  // namespace engine
