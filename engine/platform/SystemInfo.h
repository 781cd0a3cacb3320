#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class GraphicsDeviceType {
    OpenGLES2,
    OpenGLES3,
    OpenGLCore,
    Vulkan,
    Metal,
    Direct3D11,
    Direct3D12,
    Null,
    Other
};

// Everything SystemInfo reports. Sizes in MB, frequency in MHz.
struct DeviceProfile {
    int systemMemorySize = 0;
    int graphicsMemorySize = 0;
    int processorCount = 1;
    int processorFrequency = 0;
    std::string graphicsDeviceName;
    GraphicsDeviceType graphicsDeviceType = GraphicsDeviceType::Other;
    int graphicsShaderLevel = 0;  // 50 means shader model 5.0
    bool graphicsMultiThreaded = false;
    std::string deviceModel;
    std::string operatingSystem;
    friend bool operator==(const DeviceProfile&, const DeviceProfile&) = default;
};

// The device the game believes it runs on. Starts as this machine (memory, processors and
// system read where cheap, fixed desktop values for graphics), and can be replaced by a
// profile so both low-end and high-end paths can be tried. Main thread only.
class SystemInfo {
public:
    static int SystemMemorySize();
    static int GraphicsMemorySize();
    static int ProcessorCount();
    static int ProcessorFrequency();
    static std::string GraphicsDeviceName();
    static engine::GraphicsDeviceType GraphicsDeviceType();
    static int GraphicsShaderLevel();
    static bool GraphicsMultiThreaded();
    static std::string DeviceModel();
    static std::string OperatingSystem();

    // "low" or "high" for a built-in profile, otherwise the path of a JSON file whose object
    // overrides any of: systemMemorySize, graphicsMemorySize, processorCount,
    // processorFrequency, graphicsShaderLevel (integers >= 0), graphicsDeviceName,
    // deviceModel, operatingSystem (texts), graphicsDeviceType (a GraphicsDeviceType name),
    // graphicsMultiThreaded (bool). Keys left out keep this machine's values.
    // Returns nullopt on success, else an error naming the problem (nothing is changed).
    static std::optional<std::string> LoadProfile(std::string_view nameOrPath);

    static DeviceProfile Profile();
    static void SetProfile(const DeviceProfile& profile);
    // Back to this machine's values.
    static void ResetToMachine();
    static DeviceProfile MachineProfile();

    static void SetSystemMemorySize(int megabytes);
    static void SetGraphicsMemorySize(int megabytes);
    static void SetProcessorCount(int count);
    static void SetProcessorFrequency(int megahertz);
    static void SetGraphicsDeviceName(std::string name);
    static void SetGraphicsDeviceType(engine::GraphicsDeviceType type);
    static void SetGraphicsShaderLevel(int level);
    static void SetGraphicsMultiThreaded(bool multiThreaded);
    static void SetDeviceModel(std::string model);
    static void SetOperatingSystem(std::string os);

    static const char* GraphicsDeviceTypeName(engine::GraphicsDeviceType type);
    static std::optional<engine::GraphicsDeviceType> ParseGraphicsDeviceType(std::string_view name);
};

}  // namespace engine
