/*
 * Decides whether the device is low-end and keeps the answer in a static for later callers.
 * OpenGLES2 settles it at once; other interfaces start a score to which memory, shader level,
 * video memory and multithreaded rendering add points.
 */
#include "game/Framework/DevicePerformanceChecker.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/SystemInfo.h"
#include "game/Framework/GameDebug.h"

using engine::GraphicsDeviceType;
using engine::SystemInfo;

namespace Korvane::Framework {

// The optional tells "not yet measured" from a stored false, so a normal device is not scored
// again on later calls.
bool DevicePerformanceChecker::IsLowEndDevice() {
    if (!_isLowEndDevice) _isLowEndDevice = CheckIsLowEndDevice();
    return *_isLowEndDevice;
}

// Measures nothing itself; the next IsLowEndDevice call does. The log flag is cleared too, or that
// new result would go unlogged.
void DevicePerformanceChecker::RefreshCheck() {
    _isLowEndDevice.reset();
    _hasLoggedResult = false;
}

bool DevicePerformanceChecker::CheckIsLowEndDevice() {
    const GraphicsDeviceType api = SystemInfo::GraphicsDeviceType();
    if (api == GraphicsDeviceType::OpenGLES2) {
        LogResult(true, "OpenGLES2");
        return true;
    }
    // For example, OpenGLES3 (15), 1536 MB (5), shader level 35 (10) and 512 MB of video memory
    // (3) give 33, low-end; multithreading lifts that to 43, normal.
    int score = 0;
    switch (api) {
        case GraphicsDeviceType::Direct3D11:
        case GraphicsDeviceType::Metal:
        case GraphicsDeviceType::Direct3D12:
        case GraphicsDeviceType::Vulkan:
            score += 30;
            break;
        case GraphicsDeviceType::OpenGLES3:
            score += 15;
            break;
        default:
            break;
    }
    const int memory = SystemInfo::SystemMemorySize();
    score += memory >= 4096 ? 25 : memory >= 2048 ? 15 : memory >= 1536 ? 5 : 0;
    const int shader = SystemInfo::GraphicsShaderLevel();
    score += shader >= 50 ? 25 : shader >= 45 ? 20 : shader >= 35 ? 10 : 0;
    const int vram = SystemInfo::GraphicsMemorySize();
    // A size of zero or less earns 5 points, more than the 3 for 512 MB.
    score += vram <= 0 ? 5 : vram >= 2048 ? 10 : vram >= 1024 ? 7 : vram >= 512 ? 3 : 0;
    if (SystemInfo::GraphicsMultiThreaded()) score += 10;
    // The highest awards add up to exactly 100, so the cap matters only if a weight is raised.
    score = std::min(score, 100);
    const float ratio = static_cast<float>(score) / 100.f;
    // Strictly below: a score of 40 counts as normal.
    const bool lowEnd = ratio < 0.4f;
    const int percent = static_cast<int>(std::lround(ratio * 100.f));
    LogResult(lowEnd, "得分 " + std::to_string(score) + "/100 (" + std::to_string(percent) + "%)");
    return lowEnd;
}

void DevicePerformanceChecker::LogResult(bool isLowEnd, const std::string& reason) {
    if (_hasLoggedResult) return;
    _hasLoggedResult = true;
    Q_GameFramework::GameDebug::Log(std::string("[DevicePerformanceChecker] ") +
                                    (isLowEnd ? "低端设备" : "正常设备") + " (" + reason + ")\n" +
                                    "内存:" + std::to_string(SystemInfo::SystemMemorySize()) + "MB, " +
                                    "显存:" + std::to_string(SystemInfo::GraphicsMemorySize()) + "MB, " +
                                    "ShaderLevel:" + std::to_string(SystemInfo::GraphicsShaderLevel()) +
                                    ", " + "GPU:" + SystemInfo::GraphicsDeviceName());
}

}  // namespace Korvane::Framework
