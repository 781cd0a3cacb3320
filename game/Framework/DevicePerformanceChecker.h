#pragma once

#include <optional>
#include <string>

namespace Korvane::Framework {

// Scores the device 0..100 from its graphics interface, memory, shader level and threading;
// below 40 it is low-end (trails and afterimages switch themselves off).
class DevicePerformanceChecker {
public:
    static bool IsLowEndDevice();
    static void RefreshCheck();

private:
    static bool CheckIsLowEndDevice();
    static void LogResult(bool isLowEnd, const std::string& reason);

    static inline std::optional<bool> _isLowEndDevice;
    static inline bool _hasLoggedResult = false;
};

}  // namespace Korvane::Framework
