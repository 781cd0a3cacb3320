/*
 * Holds facts about the running application in one AppState shared by the static getters and
 * setters, which take no lock. The quit request and its exit code live apart from it in two
 * atomics. The data folder gets its default on first read, and the device id depends on it: the id
 * is taken from memory, else from its file in that folder, else made new and written there.
 */
#include "engine/platform/Application.h"

#include <atomic>
#include <optional>
#include <system_error>

#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace engine {

namespace {

constexpr const char* kDeviceIdFile = "device-id";

struct AppState {
    std::string version = "1.0.0";
    std::string platform = "Desktop";
    // Empty until it is set or first read. The default is then kept, so a later change of the
    // environment does not move the folder.
    std::optional<std::filesystem::path> dataPath;
    int targetFrameRate = 60;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    bool playing = false;
    // The id and the folder it belongs to.
    std::string deviceId;
    // Compared with the current data folder on each request, so changing the folder makes the
    // cached id stale.
    std::filesystem::path deviceIdDir;
};

AppState& A() {
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static AppState s;
    return s;
}

// Outside AppState, so that Quit touches nothing but two atomics and never triggers the first
// construction in A().
std::atomic<bool> g_quitting{false};
std::atomic<int> g_exitCode{0};

// Strips the newline that is stored after the id, before the text is validated. Blanks at the
// front are kept.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

std::string Application::Version() {
    return A().version;
}
void Application::SetVersion(std::string version) {
    A().version = std::move(version);
}

std::string Application::Platform() {
    return A().platform;
}
void Application::SetPlatform(std::string platform) {
    A().platform = std::move(platform);
}

std::string Application::PersistentDataPath() {
    AppState& s = A();
    if (!s.dataPath) s.dataPath = Paths::DefaultDataDir();
    return s.dataPath->string();
}
void Application::SetPersistentDataPath(const std::filesystem::path& path) {
    A().dataPath = path;
}

int Application::TargetFrameRate() {
    return A().targetFrameRate;
}
void Application::SetTargetFrameRate(int framesPerSecond) {
    A().targetFrameRate = framesPerSecond;
}

NetworkReachability Application::InternetReachability() {
    return A().reachability;
}
void Application::SetInternetReachability(NetworkReachability reachability) {
    A().reachability = reachability;
}

bool Application::IsPlaying() {
    return A().playing;
}
void Application::SetIsPlaying(bool playing) {
    A().playing = playing;
}

void Application::Quit(int exitCode) {
    // The code is stored before the flag, so a thread that sees IsQuitting() turn true can already
    // read the matching exit code.
    g_exitCode.store(exitCode);
    g_quitting.store(true);
}
bool Application::IsQuitting() {
    return g_quitting.load();
}
int Application::ExitCode() {
    return g_exitCode.load();
}
void Application::CancelQuit() {
    g_quitting.store(false);
    g_exitCode.store(0);
}

std::string Application::DeviceUniqueIdentifier() {
    AppState& s = A();
    const std::filesystem::path dir = PersistentDataPath();
    if (!s.deviceId.empty() && s.deviceIdDir == dir) return s.deviceId;

    const std::filesystem::path file = dir / kDeviceIdFile;
    if (auto text = Paths::ReadFile(file)) {
        std::string id = Trimmed(std::move(*text));
        if (Guid::IsValid(id)) {
            s.deviceId = std::move(id);
            s.deviceIdDir = dir;
            return s.deviceId;
        }
    }
    std::string id = Guid::NewGuid();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    // A failed folder creation skips the write. Either failure is just logged, and the id is still
    // cached below, so later calls with the same folder return the same one.
    if (ec || !Paths::WriteFileAtomic(file, id + "\n", &error))
        Log::Warning("Application: cannot store the device id in " + file.string() + " (" +
                     (ec ? ec.message() : error) + "); it lasts for this run only");
    s.deviceId = std::move(id);
    s.deviceIdDir = dir;
    return s.deviceId;
}

}  // namespace engine
