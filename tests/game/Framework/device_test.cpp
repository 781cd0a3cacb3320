/*
 * Feeds made-up hardware figures in through SystemInfo and checks the low-end verdict and its log
 * line. Each row sets the inputs, calls RefreshCheck so the verdict is worked out again, then asks
 * twice. These inputs and the log switch are process-wide, so they are put back at the end for
 * later tests.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/SystemInfo.h"
#include "game/Framework/DevicePerformanceChecker.h"
#include "game/Framework/GameDebug.h"

using engine::GraphicsDeviceType;
using engine::SystemInfo;
using Korvane::Framework::DevicePerformanceChecker;

TEST(DevicePerformanceCheckerTest, ScoreTable) {
    struct Case {
        GraphicsDeviceType api;
        int memory, shader, vram;
        bool multiThreaded;
        bool lowEnd;
        const char* reason;
    };
    // Neighbouring rows isolate one input: 2048 to 1500 memory costs 15 points (43 to 28) and
    // crosses the limit of 40, while 512 to 1024 vram adds 4. The OpenGLES2 row is low end despite
    // high figures.
    const Case cases[] = {
        {GraphicsDeviceType::Vulkan, 3072, 45, 0, true, false, "得分 80/100 (80%)"},
        {GraphicsDeviceType::OpenGLES3, 2048, 35, 512, false, false, "得分 43/100 (43%)"},
        {GraphicsDeviceType::OpenGLES3, 1500, 35, 512, false, true, "得分 28/100 (28%)"},
        {GraphicsDeviceType::OpenGLES2, 8192, 50, 4096, true, true, "(OpenGLES2)"},
        {GraphicsDeviceType::OpenGLES3, 2048, 35, 1024, false, false, "得分 47/100 (47%)"},
        {GraphicsDeviceType::Other, 4096, 35, 0, false, false, "得分 40/100 (40%)"},  // exactly 40 is normal
        {GraphicsDeviceType::Metal, 8192, 50, 4096, true, false, "得分 100/100 (100%)"},
    };
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        SystemInfo::SetGraphicsDeviceType(c.api);
        SystemInfo::SetSystemMemorySize(c.memory);
        SystemInfo::SetGraphicsShaderLevel(c.shader);
        SystemInfo::SetGraphicsMemorySize(c.vram);
        SystemInfo::SetGraphicsMultiThreaded(c.multiThreaded);
        DevicePerformanceChecker::RefreshCheck();
        // Starts after the refresh and lasts one row, so the count covers just the two queries
        // below.
        engine::LogCapture cap;
        EXPECT_EQ(DevicePerformanceChecker::IsLowEndDevice(), c.lowEnd);
        EXPECT_EQ(DevicePerformanceChecker::IsLowEndDevice(), c.lowEnd);
        ASSERT_EQ(cap.Count(engine::LogType::Log), 1u);  // asked twice, logged once
        EXPECT_TRUE(cap.Contains(c.reason));
        EXPECT_TRUE(cap.Contains(c.lowEnd ? "低端设备" : "正常设备"));
    }
    Q_GameFramework::GameDebug::needDebugLogShow = false;
    SystemInfo::ResetToMachine();
    DevicePerformanceChecker::RefreshCheck();
}
