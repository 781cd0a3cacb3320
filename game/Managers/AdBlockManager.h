#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "game/Framework/MonoSingleton.h"

// New-player ad suppression: by level (the first N levels) and by accumulated play time (the
// first M minutes), from the remote rule "a;b;c;d". Play time persists across runs.
class AdBlockManager : public Korvane::Framework::MonoSingleton<AdBlockManager> {
public:
    static constexpr const char* KEY_FIRST_LAUNCH_TS = "AdBlock_FirstLaunchTS";
    static constexpr const char* KEY_ACCUM_SECONDS = "AdBlock_AccumForegroundSec";
    static constexpr float SAVE_INTERVAL = 10.0f;
    static constexpr float CHECK_INTERVAL = 1.0f;
    // Largest wall-clock step counted at once; longer gaps (clock jumps, stalls) count this much.
    static constexpr double MAX_COUNTED_STEP_SECONDS = 5.0;

    static inline engine::Event<> OnAdBlockStateChanged;

    bool IsAdBlocked() const { return IsLevelBlocked() || IsTimeBlocked(); }
    bool IsLevelBlocked() const;
    bool IsTimeBlocked() const;
    void ApplyConfig(const std::string& raw);
    float AccumulatedForegroundSeconds() const { return accumForegroundSeconds; }

    int levelBlockEnabled = 0;
    int levelCount = 0;
    int timeBlockEnabled = 0;
    int timeMinutes = 0;

    static bool PersistAcrossScenes() { return true; }
    // Test seam: the wall clock in Unix milliseconds.
    static void SetClockForTesting(std::function<int64_t()> clock);
    static int64_t NowUnixMs();

protected:
    void OnSingletonInit() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

private:
    void CountElapsed();
    void StateCheck();
    void StoreCounter();

    float accumForegroundSeconds = 0.f;
    bool lastBlockedState = false;
    float saveTimer = 0.f;
    float checkTimer = 0.f;
    int64_t lastResumeUnixMs = 0;
    bool inBackground = false;
};
