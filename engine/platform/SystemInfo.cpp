/*
 * Answers questions about the device from one of two kept profiles: what was read from this
 * machine, and the current one that the getters report and the setters change. The first call of a
 * method that touches a profile reads the machine through /proc, /sys, uname and /etc/os-release,
 * with a fallback for each value that can't be read. Loading a profile replaces the current one as
 * a whole, either with built-in numbers or with JSON laid over the machine's values. The machine
 * profile is not changed after that first read, so a reset is a plain copy.
 */
#include "engine/platform/SystemInfo.h"

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <climits>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "engine/core/TextFile.h"
#include "engine/platform/Paths.h"

namespace engine {

namespace {

// Serves both directions, name to type and type to name. A new enum value needs an entry here and
// a larger array size, or it is reported as "Other" and can't be parsed; the error text in
// ApplyJson lists the names separately.
constexpr std::array<std::pair<GraphicsDeviceType, const char*>, 9> kTypeNames{{
    {GraphicsDeviceType::OpenGLES2, "OpenGLES2"},
    {GraphicsDeviceType::OpenGLES3, "OpenGLES3"},
    {GraphicsDeviceType::OpenGLCore, "OpenGLCore"},
    {GraphicsDeviceType::Vulkan, "Vulkan"},
    {GraphicsDeviceType::Metal, "Metal"},
    {GraphicsDeviceType::Direct3D11, "Direct3D11"},
    {GraphicsDeviceType::Direct3D12, "Direct3D12"},
    {GraphicsDeviceType::Null, "Null"},
    {GraphicsDeviceType::Other, "Other"},
}};

// First "<key>: value" line of a /proc file.
std::string ProcField(const char* file, std::string_view key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Matches by prefix, so the padding that /proc/cpuinfo puts between key and colon doesn't
        // matter: the colon is searched from the end of the key.
        if (line.compare(0, key.size(), key) != 0) continue;
        const size_t colon = line.find(':', key.size());
        if (colon == std::string::npos) continue;
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        // The first matching line decides, even when its value is empty. A file that can't be
        // opened gives no lines and ends in the same empty string.
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

// A missing or unreadable file gives an empty string, which callers take as "try the next source".
// Trailing spaces and carriage returns are cut, other whitespace is kept.
std::string FirstLine(const char* file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

// Divides before capping, so a huge kB count ends at INT_MAX instead of overflowing the cast.
int ToMb(long long kb) {
    return static_cast<int>(std::min<long long>(kb / 1024, INT_MAX));
}

int ReadMemoryMb() {
    const std::string total = ProcField("/proc/meminfo", "MemTotal");
    try {
        // std::stoll stops at the unit: "16384000 kB" gives 16384000, and ToMb makes 16000 of it.
        if (!total.empty()) return ToMb(std::stoll(total));
    } catch (const std::exception&) {
    }
    // Reached when the field is absent or its number doesn't parse.
    return 4096;
}

int ReadFrequencyMhz() {
    try {
        const std::string maxKhz = FirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
        // The sysfs value is in kHz, so "3600000" gives 3600. It is the maximum clock and is
        // preferred over the /proc/cpuinfo line, which is already in MHz and loses its fraction.
        if (!maxKhz.empty()) return static_cast<int>(std::stoll(maxKhz) / 1000);
        const std::string mhz = ProcField("/proc/cpuinfo", "cpu MHz");
        if (!mhz.empty()) return static_cast<int>(std::stod(mhz));
    } catch (const std::exception&) {
    }
    // One try block covers both sources, so a text that fails to parse in either one leads
    // straight here.
    return 2000;
}

std::string ReadOperatingSystem() {
    utsname u{};
    // If uname fails, the bare "Linux" stands in for system name and release.
    const std::string kernel = ::uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : "Linux";
    std::string pretty;
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("PRETTY_NAME=", 0) == 0) pretty = line.substr(12);
    // The value is usually quoted. The size test keeps a lone quote character from counting as
    // both the opening and the closing one.
    if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"')
        pretty = pretty.substr(1, pretty.size() - 2);
    // With both parts known the result reads like "Name (Linux release)"; without a pretty name
    // the kernel text stands alone.
    return pretty.empty() ? kernel : pretty + " (" + kernel + ")";
}

DeviceProfile ReadMachine() {
    DeviceProfile p;
    p.systemMemorySize = ReadMemoryMb();
    p.graphicsMemorySize = 1024;
    // hardware_concurrency may return 0 when the count is unknown; the count is kept at 1 or more.
    p.processorCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    p.processorFrequency = ReadFrequencyMhz();
    p.graphicsDeviceName = "Desktop renderer";
    p.graphicsDeviceType = GraphicsDeviceType::OpenGLCore;
    p.graphicsShaderLevel = 50;
    p.graphicsMultiThreaded = false;
    p.deviceModel = FirstLine("/sys/devices/virtual/dmi/id/product_name");
    // Covers systems without a DMI product name, where the file is missing or blank.
    if (p.deviceModel.empty()) p.deviceModel = "Desktop PC";
    p.operatingSystem = ReadOperatingSystem();
    return p;
}

DeviceProfile LowProfile() {
    DeviceProfile p;
    p.systemMemorySize = 1024;
    p.graphicsMemorySize = 256;
    p.processorCount = 4;
    p.processorFrequency = 1400;
    p.graphicsDeviceName = "Low-end mobile GPU";
    p.graphicsDeviceType = GraphicsDeviceType::OpenGLES2;
    p.graphicsShaderLevel = 30;
    p.graphicsMultiThreaded = false;
    p.deviceModel = "Low-end phone";
    p.operatingSystem = "Android OS 7.0 / API-24";
    return p;
}

DeviceProfile HighProfile() {
    DeviceProfile p;
    p.systemMemorySize = 8192;
    p.graphicsMemorySize = 4096;
    p.processorCount = 8;
    p.processorFrequency = 2800;
    p.graphicsDeviceName = "High-end mobile GPU";
    p.graphicsDeviceType = GraphicsDeviceType::Vulkan;
    p.graphicsShaderLevel = 50;
    p.graphicsMultiThreaded = true;
    p.deviceModel = "High-end phone";
    p.operatingSystem = "Android OS 13 / API-33";
    return p;
}

// The machine's values are kept beside the current ones so that ResetToMachine and LoadProfile can
// start from them without reading the system again.
struct InfoState {
    bool loaded = false;
    DeviceProfile machine;
    DeviceProfile current;
};

// Setters come through here too, so the machine is read before the first override is stored and
// can't overwrite it later.
InfoState& S() {
    static InfoState s;
    if (!s.loaded) {
        s.machine = ReadMachine();
        s.current = s.machine;
        // Set last: if reading throws, the next call tries again.
        s.loaded = true;
    }
    return s;
}

// Reads an integer >= 0 that fits in int; false otherwise.
bool ReadCount(const nlohmann::json& v, int& out) {
    // Must come before the signed test, because is_number_integer is also true for unsigned
    // values, and one above the int64_t range would change its value when read as signed.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT_MAX)) return false;
        out = static_cast<int>(u);
        return true;
    }
    // Negative numbers arrive here and are refused. A number written with a fraction, even 4.0, is
    // neither kind and returns false. On failure out is left untouched.
    if (v.is_number_integer()) {
        const auto i = v.get<int64_t>();
        if (i < 0 || i > INT_MAX) return false;
        out = static_cast<int>(i);
        return true;
    }
    return false;
}

// Writes into p key by key and stops at the first error, leaving p partly changed. The caller must
// therefore pass a scratch copy.
std::optional<std::string> ApplyJson(const nlohmann::json& j, DeviceProfile& p) {
    if (!j.is_object()) return std::string("expected a JSON object");
    for (const auto& [key, v] : j.items()) {
        // At most one of the two pointers is set; it selects both the value check and the field to
        // write. Keys of other types are handled by name below.
        int* count = key == "systemMemorySize"      ? &p.systemMemorySize
                     : key == "graphicsMemorySize"  ? &p.graphicsMemorySize
                     : key == "processorCount"      ? &p.processorCount
                     : key == "processorFrequency"  ? &p.processorFrequency
                     : key == "graphicsShaderLevel" ? &p.graphicsShaderLevel
                                                    : nullptr;
        std::string* text = key == "graphicsDeviceName" ? &p.graphicsDeviceName
                            : key == "deviceModel"      ? &p.deviceModel
                            : key == "operatingSystem"  ? &p.operatingSystem
                                                        : nullptr;
        if (count) {
            if (!ReadCount(v, *count)) return "'" + key + "' must be a whole number >= 0";
        } else if (text) {
            if (!v.is_string()) return "'" + key + "' must be a text";
            *text = v.get<std::string>();
        } else if (key == "graphicsDeviceType") {
            const auto type =
                v.is_string() ? SystemInfo::ParseGraphicsDeviceType(v.get<std::string>()) : std::nullopt;
            if (!type)
                return "'graphicsDeviceType' must be one of OpenGLES2, OpenGLES3, OpenGLCore, Vulkan, Metal, "
                       "Direct3D11, Direct3D12, Null, Other";
            p.graphicsDeviceType = *type;
        } else if (key == "graphicsMultiThreaded") {
            if (!v.is_boolean()) return std::string("'graphicsMultiThreaded' must be true or false");
            p.graphicsMultiThreaded = v.get<bool>();
        } else {
            // Unknown keys are errors, so a misspelled key is reported instead of having no
            // effect.
            return "unknown key '" + key + "'";
        }
    }
    // ReadCount accepts 0, which is fine for the other counts but not for processors.
    if (p.processorCount < 1) return std::string("'processorCount' must be at least 1");
    return std::nullopt;
}

}  // namespace

int SystemInfo::SystemMemorySize() {
    return S().current.systemMemorySize;
}
int SystemInfo::GraphicsMemorySize() {
    return S().current.graphicsMemorySize;
}
int SystemInfo::ProcessorCount() {
    return S().current.processorCount;
}
int SystemInfo::ProcessorFrequency() {
    return S().current.processorFrequency;
}
std::string SystemInfo::GraphicsDeviceName() {
    return S().current.graphicsDeviceName;
}
GraphicsDeviceType SystemInfo::GraphicsDeviceType() {
    return S().current.graphicsDeviceType;
}
int SystemInfo::GraphicsShaderLevel() {
    return S().current.graphicsShaderLevel;
}
bool SystemInfo::GraphicsMultiThreaded() {
    return S().current.graphicsMultiThreaded;
}
std::string SystemInfo::DeviceModel() {
    return S().current.deviceModel;
}
std::string SystemInfo::OperatingSystem() {
    return S().current.operatingSystem;
}

std::optional<std::string> SystemInfo::LoadProfile(std::string_view nameOrPath) {
    // The built-in names are compared first, so a file called "low" in the working directory has
    // to be given as "./low".
    if (nameOrPath == "low") {
        S().current = LowProfile();
        return std::nullopt;
    }
    if (nameOrPath == "high") {
        S().current = HighProfile();
        return std::nullopt;
    }
    const std::string where = "device profile '" + std::string(nameOrPath) + "': ";
    std::string readError;
    const auto text = Paths::ReadFile(std::filesystem::path(nameOrPath), &readError);
    if (!text) return where + "not 'low', 'high' or a readable JSON file (" + readError + ")";
    // Checked before parsing, so text nested too deeply never reaches the parser.
    if (!JsonDepthWithin(*text))
        return where + "invalid JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {  // syntax, and numbers out of range (1e400)
        return where + "invalid JSON: " + e.what();
    }
    // Starts from the machine, not from the current profile: {"processorCount": 2} loaded after
    // "high" gives this machine's memory size, not 8192.
    DeviceProfile p = S().machine;
    if (auto error = ApplyJson(j, p)) return where + *error;
    // The only write to the current profile on this path, made after every check has passed.
    S().current = std::move(p);
    return std::nullopt;
}

DeviceProfile SystemInfo::Profile() {
    return S().current;
}
void SystemInfo::SetProfile(const DeviceProfile& profile) {
    S().current = profile;
}
void SystemInfo::ResetToMachine() {
    S().current = S().machine;
}
DeviceProfile SystemInfo::MachineProfile() {
    return S().machine;
}

void SystemInfo::SetSystemMemorySize(int megabytes) {
    S().current.systemMemorySize = megabytes;
}
void SystemInfo::SetGraphicsMemorySize(int megabytes) {
    S().current.graphicsMemorySize = megabytes;
}
void SystemInfo::SetProcessorCount(int count) {
    // SetProcessorCount(0) stores 1; the setters for the other single fields store what they are
    // given.
    S().current.processorCount = std::max(1, count);
}
void SystemInfo::SetProcessorFrequency(int megahertz) {
    S().current.processorFrequency = megahertz;
}
void SystemInfo::SetGraphicsDeviceName(std::string name) {
    S().current.graphicsDeviceName = std::move(name);
}
// Inside the class scope the plain name means the getter, so the enum has to be qualified with
// engine::.
void SystemInfo::SetGraphicsDeviceType(engine::GraphicsDeviceType type) {
    S().current.graphicsDeviceType = type;
}
void SystemInfo::SetGraphicsShaderLevel(int level) {
    S().current.graphicsShaderLevel = level;
}
void SystemInfo::SetGraphicsMultiThreaded(bool multiThreaded) {
    S().current.graphicsMultiThreaded = multiThreaded;
}
void SystemInfo::SetDeviceModel(std::string model) {
    S().current.deviceModel = std::move(model);
}
void SystemInfo::SetOperatingSystem(std::string os) {
    S().current.operatingSystem = std::move(os);
}

// The result points to a string literal and stays valid for the whole run.
const char* SystemInfo::GraphicsDeviceTypeName(engine::GraphicsDeviceType type) {
    for (const auto& [t, name] : kTypeNames)
        if (t == type) return name;
    return "Other";
}

// The match is exact and case-sensitive: "Vulkan" is found, "vulkan" gives nullopt.
std::optional<GraphicsDeviceType> SystemInfo::ParseGraphicsDeviceType(std::string_view name) {
    for (const auto& [t, n] : kTypeNames)
        if (name == n) return t;
    return std::nullopt;
}

}  // namespace engine
