#pragma once

#include <cstdint>

namespace engine {

// Frame and physics timing. Written by the engine's frame loop; read by everyone.
class Time {
public:
    // Scaled delta of the current frame (the physics step inside FixedUpdate and physics callbacks).
    static float DeltaTime() noexcept { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    static float UnscaledDeltaTime() noexcept {
        return inFixedStep_ ? FixedUnscaledDeltaTime() : unscaledDeltaTime_;
    }
    // Scaled time since start (the physics clock inside fixed steps).
    static float CurrentTime() noexcept { return static_cast<float>(inFixedStep_ ? fixedTime_ : time_); }
    static double CurrentTimeAsDouble() noexcept { return inFixedStep_ ? fixedTime_ : time_; }
    static float UnscaledTime() noexcept { return static_cast<float>(unscaledTime_); }
    static double UnscaledTimeAsDouble() noexcept { return unscaledTime_; }
    // Real time since start-up (the virtual clock's in headless runs).
    static float RealtimeSinceStartup() noexcept { return static_cast<float>(realtime_); }
    static double RealtimeSinceStartupAsDouble() noexcept { return realtime_; }

    static float FixedDeltaTime() noexcept { return fixedDeltaTime_; }
    static void SetFixedDeltaTime(float step) noexcept { fixedDeltaTime_ = step < 0.f ? 0.f : step; }
    // Real time one physics step stands for: step / time scale (the step itself while the scale is 0).
    static float FixedUnscaledDeltaTime() noexcept {
        return timeScale_ > 0.f ? fixedDeltaTime_ / timeScale_ : fixedDeltaTime_;
    }
    static float FixedTime() noexcept { return static_cast<float>(fixedTime_); }

    static float TimeScale() noexcept { return timeScale_; }
    static void SetTimeScale(float s) noexcept { timeScale_ = s < 0.f ? 0.f : s; }

    // Largest scaled delta one frame may advance (a long stall does not run hundreds of steps).
    static float MaximumDeltaTime() noexcept { return maximumDeltaTime_; }
    static void SetMaximumDeltaTime(float v) noexcept { maximumDeltaTime_ = v; }

    static int64_t FrameCount() noexcept { return frameCount_; }
    static bool InFixedTimeStep() noexcept { return inFixedStep_; }

    static void Reset() noexcept {
        deltaTime_ = unscaledDeltaTime_ = 0.f;
        time_ = unscaledTime_ = realtime_ = fixedTime_ = 0.0;
        fixedDeltaTime_ = 0.02f;
        timeScale_ = 1.f;
        maximumDeltaTime_ = 1.f / 3.f;
        frameCount_ = 0;
        inFixedStep_ = false;
    }

private:
    friend class Engine;
    static inline float deltaTime_ = 0.f;
    static inline float unscaledDeltaTime_ = 0.f;
    static inline double time_ = 0.0;
    static inline double unscaledTime_ = 0.0;
    static inline double realtime_ = 0.0;
    static inline double fixedTime_ = 0.0;
    static inline float fixedDeltaTime_ = 0.02f;
    static inline float timeScale_ = 1.f;
    static inline float maximumDeltaTime_ = 1.f / 3.f;
    static inline int64_t frameCount_ = 0;
    static inline bool inFixedStep_ = false;
};

}  // namespace engine
