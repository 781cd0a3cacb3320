/*
 * Checks how long a camera shake lasts, which requests replace a running one and how the vibration
 * setting stops it. The tests request a shake, step the engine frame by frame and count the frames
 * with a non-zero offset. The shake manager and the settings manager are singletons, reset before
 * each test and given one frame to start, so that the shake manager hears the vibration event.
 */
#include "engine/core/Time.h"
#include "game/Managers/CameraShakeManager.h"
#include "game/Managers/SettingsManager.h"
#include "tests/game/GameTestSupport.h"

namespace {

using engine::Vector3;
using Korvane::Managers::CameraShakeManager;

class CameraShakeTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        CameraShakeManager::ResetForTesting();
        SettingsManager::ResetForTesting();
        settings = SettingsManager::Instance();
        shake = CameraShakeManager::Instance();
        engine.RunFrames(1);  // start-up: the vibration listener
    }
    // Frames (this one included) on which the offset is non-zero, up to `frames`.
    int ShakenFrames(int frames) {
        // The offset is read before the frame is stepped, so the count includes the frame of the
        // request. A shake of 0.05 s covers 0.05 * 60 = 3 frames.
        int n = 0;
        for (int i = 0; i < frames; ++i) {
            const Vector3 o = shake->CurrentShakeOffset();
            EXPECT_EQ(o.z, 0.f);
            EXPECT_LE(std::abs(o.x), 0.05f + 1e-6f);
            n += o.SqrMagnitude() > 0.f;
            engine.RunFrames(1);
        }
        return n;
    }
    SettingsManager* settings = nullptr;
    CameraShakeManager* shake = nullptr;
};

TEST_F(CameraShakeTest, DefaultShakeLastsThreeFramesAtSixtyFramesPerSecond) {
    // Negative arguments ask for the default duration and strength.
    shake->ShakeCamera(-1, -1);
    EXPECT_EQ(ShakenFrames(6), 3);
    EXPECT_FALSE(shake->IsShaking());
    EXPECT_EQ(shake->CurrentShakeOffset(), Vector3::Zero());
}

TEST_F(CameraShakeTest, AWeakerRequestIsIgnoredAndAnEqualOneRestarts) {
    shake->ShakeCamera(0.5f, 0.05f);
    engine.RunSeconds(0.3);
    // At 0.45 s the first shake of 0.5 s is still running. Had the weaker request replaced it, the
    // shake would have ended 0.05 s after that request.
    shake->ShakeCamera(0.05f, 0.03f);
    engine.RunSeconds(0.15);
    EXPECT_TRUE(shake->IsShaking()) << "the weaker one changed nothing";
    shake->ShakeCamera(0.05f, 0.05f);
    EXPECT_EQ(ShakenFrames(6), 3) << "restarted with its own duration";
}

TEST_F(CameraShakeTest, VibrationOffMeansNoShakeAndStopsARunningOne) {
    shake->ShakeCamera(1.f, 0.1f);
    engine.RunFrames(2);
    ASSERT_TRUE(shake->IsShaking());
    // Writing the field does not raise the event, so the test does both. The running shake has to
    // stop, and the later request must not start a new one.
    settings->vibrationEnabled = false;
    SettingsManager::OnVibrationToggled.Invoke(false);
    EXPECT_FALSE(shake->IsShaking());
    EXPECT_EQ(shake->CurrentShakeOffset(), Vector3::Zero());
    shake->ShakeCamera(-1, -1);
    EXPECT_FALSE(shake->IsShaking());
}

TEST_F(CameraShakeTest, SlowMotionDoesNotLengthenAShake) {
    // Counted in scaled time, 0.05 s would stretch to 0.25 s, or 15 frames. Still getting 3 shows
    // that the shake runs on unscaled time.
    engine::Time::SetTimeScale(0.2f);
    shake->ShakeCamera(-1, -1);
    EXPECT_EQ(ShakenFrames(6), 3);
    engine::Time::SetTimeScale(1.f);
}

}  // namespace
