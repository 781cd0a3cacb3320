/*
 * Checks which sprite a flip-book shows over time, how its random settings are drawn, and when a
 * trail is switched off for a slow device. Make builds an inactive animator so that a test can set
 * its fields before enabling starts playback. Frames then samples the index once per picture
 * interval and compares the renderer's sprite with it. The frame time is set to 1/120 s, which
 * puts ten engine frames in each interval at 12 pictures per second. The trail test instead feeds
 * made-up hardware values to the performance checker and restores the machine's own at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/platform/SystemInfo.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Components/FrameAnimator.h"
#include "game/Components/TrailEffectController.h"
#include "game/Framework/DevicePerformanceChecker.h"
#include "tests/game/GameTestSupport.h"

using Korvane::Components::FrameAnimator;
using Korvane::Components::PlaybackMode;

namespace {

class FrameAnimatorTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine.SetFrameSeconds(1.0 / 120.0);
    }
    // A flip-book of `frames` sprites at a fixed 12 per second; not yet enabled.
    FrameAnimator* Make(int frames, PlaybackMode mode, bool loop) {
        engine::GameObject* go = engine::CreateGameObject("Flip");
        go->SetActive(false);
        renderer = go->AddComponent<engine::SpriteRenderer>();
        auto* a = go->AddComponent<FrameAnimator>();
        // Each entry is a separate sprite object, so comparing pointers in Frames tells which
        // picture the renderer holds.
        for (int i = 0; i < frames; ++i) a->spriteFrames.push_back(std::make_shared<engine::Sprite>());
        a->randomizeFpsPerInstance = false;
        a->playbackMode = mode;
        a->loop = loop;
        return a;
    }
    // The frame shown at each step of 1/12 s, starting with the first.
    std::vector<int> Frames(FrameAnimator* a, int steps) {
        // The first entry is read before any frame runs, so the result holds steps + 1 indices.
        std::vector<int> out{a->CurrentFrameIndex()};
        for (int i = 0; i < steps; ++i) {
            engine.RunFrames(10);  // 10/120 s
            out.push_back(a->CurrentFrameIndex());
            EXPECT_EQ(renderer->sprite, a->spriteFrames[a->CurrentFrameIndex()]);
        }
        return out;
    }
    // Points to the renderer of the latest Make call, so Frames must be given the animator made
    // last.
    engine::SpriteRenderer* renderer = nullptr;
};

}  // namespace

TEST_F(FrameAnimatorTest, LoopAndPingPongSequences) {
    struct Case {
        int frames;
        PlaybackMode mode;
        bool loop;
        std::vector<int> shown;
        bool playingAtEnd;
    };
    // Ping-pong doesn't show its end pictures twice: four frames run 2, 3, 2 and later 1, 0, 1.
    // Played once, ping-pong comes to rest back on 0, while a plain run rests on its last picture.
    // A single looping picture never changes but still counts as playing.
    const std::vector<Case> cases = {
        {4, PlaybackMode::Loop, true, {0, 1, 2, 3, 0, 1}, true},
        {4, PlaybackMode::PingPong, true, {0, 1, 2, 3, 2, 1, 0, 1}, true},
        {2, PlaybackMode::PingPong, false, {0, 1, 0, 0}, false},
        {3, PlaybackMode::Loop, false, {0, 1, 2, 2, 2}, false},
        {1, PlaybackMode::Loop, true, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + (c.mode == PlaybackMode::Loop ? " loop " : " ping-pong ") +
                     (c.loop ? "looping" : "once"));
        FrameAnimator* a = Make(c.frames, c.mode, c.loop);
        a->gameObject()->SetActive(true);
        EXPECT_EQ(Frames(a, static_cast<int>(c.shown.size()) - 1), c.shown);
        EXPECT_EQ(a->IsPlaying(), c.playingAtEnd);
        engine::Destroy(a->gameObject());
    }
}

TEST_F(FrameAnimatorTest, ALongFrameAdvancesSeveralStepsAndDisableKeepsTheFrame) {
    FrameAnimator* a = Make(4, PlaybackMode::Loop, true);
    a->gameObject()->SetActive(true);
    // At 12 pictures per second, 0.3 s is 3.6 intervals, so one update must take three whole
    // steps, from 0 to 3, and not just one.
    engine.SetFrameSeconds(0.3);
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentFrameIndex(), 3);
    a->gameObject()->SetActive(false);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(a->CurrentFrameIndex(), 3);
}

TEST_F(FrameAnimatorTest, RandomRateStartFrameAndDelayAreDrawnPerEnable) {
    // A fixed seed makes the draws below the same on every run.
    engine::Random::InitState(7);
    FrameAnimator* a = Make(6, PlaybackMode::Loop, true);
    a->randomizeFpsPerInstance = true;
    a->gameObject()->SetActive(true);
    EXPECT_GE(a->EffectiveFps(), 10.f);
    EXPECT_LE(a->EffectiveFps(), 16.f);
    // The rate is drawn on enabling, so the object is switched off and on again for the new
    // minimum to count.
    a->gameObject()->SetActive(false);
    a->randomFpsMin = 20.f;  // max below min: the fixed rate
    a->gameObject()->SetActive(true);
    EXPECT_FLOAT_EQ(a->EffectiveFps(), 12.f);

    // Random start frames cover the list over many enables.
    a->randomStartFrame = true;
    // With even draws, 60 tries would miss at least one of six frames about once in ten thousand
    // runs, and the seed keeps the outcome repeatable.
    std::vector<bool> seen(6, false);
    for (int i = 0; i < 60; ++i) {
        a->Play(true);
        seen[a->CurrentFrameIndex()] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 6);

    // A drawn delay holds the current frame first.
    a->randomStartFrame = false;
    a->randomStartDelay = true;
    // Equal limits make the drawn delay exactly 0.2 s, so the checks can sit close on both sides
    // of it, at 0.19 s and 0.21 s.
    a->startDelayMin = 0.2f;
    a->startDelayMax = 0.2f;
    a->gameObject()->SetActive(false);
    a->Stop(true);
    a->gameObject()->SetActive(true);
    EXPECT_TRUE(a->IsDelayPending());
    EXPECT_FALSE(a->IsPlaying());
    engine.RunSeconds(0.19);
    EXPECT_TRUE(a->IsDelayPending());
    engine.RunSeconds(0.02);
    EXPECT_TRUE(a->IsPlaying());
    a->startDelayMin = a->startDelayMax = 0.f;  // a zero delay starts at once
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);
    EXPECT_TRUE(a->IsPlaying());
}

TEST_F(FrameAnimatorTest, TrailsAreOffOnLowEndDevicesUnlessAskedToStay) {
    using engine::SystemInfo;
    struct Case {
        bool lowEnd, disableOnLowEnd, enabled;
    };
    for (Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(std::to_string(c.lowEnd) + std::to_string(c.disableOnLowEnd));
        SystemInfo::SetGraphicsDeviceType(c.lowEnd ? engine::GraphicsDeviceType::OpenGLES2
                                                   : engine::GraphicsDeviceType::Metal);
        // The other hardware values stay high in each case, which leaves the graphics API as the
        // one thing that makes the device low-end.
        SystemInfo::SetSystemMemorySize(8192);
        SystemInfo::SetGraphicsShaderLevel(50);
        SystemInfo::SetGraphicsMemorySize(4096);
        SystemInfo::SetGraphicsMultiThreaded(true);
        // The checker must be refreshed after the values change and before the trail is activated,
        // because the controller acts on its verdict at activation.
        Korvane::Framework::DevicePerformanceChecker::RefreshCheck();
        engine::GameObject* go = engine::CreateGameObject("Trail");
        go->SetActive(false);
        auto* trail = go->AddComponent<engine::TrailRenderer>();
        // Set while the object is inactive, so the flag is in place when the controller starts.
        go->AddComponent<Korvane::Components::TrailEffectController>()->disableOnLowEnd = c.disableOnLowEnd;
        go->SetActive(true);
        EXPECT_EQ(trail->Enabled(), c.enabled);
    }
    // These settings are shared by the whole process. Without the reset and the second refresh,
    // later tests would run on the made-up device.
    SystemInfo::ResetToMachine();
    Korvane::Framework::DevicePerformanceChecker::RefreshCheck();
}
