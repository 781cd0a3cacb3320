#pragma once

// The countdown modes of the level manager, one skeleton for rescue and coin-collection levels:
// the start and stop, the intro (waits behind the home screen, then "3" "2" "1" "GO!" in the
// level-name text), the HUD countdown that pauses with player control and the game state, and the
// mode's ending at time-up. Every sequence belongs to one start of the mode: stopping the mode
// stops them, and a sequence checks after each wait that its start is still the current one.
#include <cstdint>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "game/Managers/GameState.h"

class InGamePanel;
class HomePanel;

namespace Korvane::Characters::Enemies {
class Girl;
}
namespace Korvane::Blocks {
class BreakableBox;
}

namespace Korvane::Managers {

class LevelManager;

class SpecialLevelMode {
public:
    struct IntroBeat {
        const char* text;
        float wait;
    };

    explicit SpecialLevelMode(LevelManager& owner) : owner_(owner) {}
    virtual ~SpecialLevelMode() = default;
    SpecialLevelMode(const SpecialLevelMode&) = delete;
    SpecialLevelMode& operator=(const SpecialLevelMode&) = delete;

    bool active = false;
    float countdownTotal = 0.f;
    float countdownRemaining = 0.f;
    bool countdownInitialized = false;
    bool introRunning = false;
    engine::Coroutine countdownCoroutine;
    engine::Coroutine introCoroutine;
    engine::Coroutine endingCoroutine;

    void Start(float seconds);
    void Stop();
    // Starts the intro on the level manager.
    void BeginIntro();
    engine::Routine Intro();
    void StartCountdownIfNone();
    // Stops the countdown (the remaining time stays) and hides its display.
    void StopCountdown();
    bool IsCountdownRunning() const { return countdownCoroutine.IsRunning(); }
    void OnControlChanged(bool canControl);
    void OnStateChanged(GameState state);

protected:
    virtual bool IsCoinLook() const = 0;
    virtual std::vector<IntroBeat> CountBeats() const = 0;
    // Shown after the count ("SAVE GIRL"); none when null.
    virtual const char* FinalText() const { return nullptr; }
    virtual void Subscribe() = 0;
    virtual void Unsubscribe() = 0;
    virtual void OnStarted(InGamePanel*) {}
    virtual void OnStopped(InGamePanel*) {}
    // Intro steps before the start tap and between it and the count.
    virtual engine::Routine BeforeStartTap(uint64_t) { co_return; }
    virtual engine::Routine AfterStartTap(uint64_t) { co_return; }
    virtual void OnIntroAbandoned() {}
    virtual void OnIntroEnded() {}
    virtual bool ControlStartsCountdownDuringIntro() const = 0;
    virtual void OnControlOn() {}
    // The countdown ran out while the level is played.
    virtual engine::Routine TimeUp(uint64_t) = 0;

    bool Live(uint64_t generation) const { return active && generation == generation_; }
    uint64_t Generation() const { return generation_; }
    engine::Routine Countdown(uint64_t generation);
    static bool IsPlaying();
    static bool InVerticalMode();
    LevelManager& owner_;

private:
    uint64_t generation_ = 0;
};

// Reaching the captive girl before the countdown ends; at time-up her crate blows up.
class RescueLevelMode : public SpecialLevelMode {
public:
    using SpecialLevelMode::SpecialLevelMode;
    engine::Ref<Korvane::Characters::Enemies::Girl> cachedSpecialGirl;
    engine::Ref<Korvane::Blocks::BreakableBox> cachedSpecialCage;
    engine::Coroutine tipCoroutine;
    bool cameraLockedByMode = false;
    bool failCutsceneRunning = false;

    Korvane::Blocks::BreakableBox* FindNearestCage(Korvane::Characters::Enemies::Girl* girl) const;

protected:
    bool IsCoinLook() const override { return false; }
    std::vector<IntroBeat> CountBeats() const override;
    const char* FinalText() const override { return "SAVE GIRL"; }
    void Subscribe() override;
    void Unsubscribe() override;
    void OnStopped(InGamePanel* hud) override;
    engine::Routine BeforeStartTap(uint64_t generation) override;
    engine::Routine AfterStartTap(uint64_t generation) override;
    void OnIntroAbandoned() override { ReleaseCamera(); }
    void OnIntroEnded() override { ReleaseCamera(); }
    bool ControlStartsCountdownDuringIntro() const override { return true; }
    void OnControlOn() override;
    engine::Routine TimeUp(uint64_t generation) override;

private:
    void LockCamera();
    void ReleaseCamera();
    void OnControl(bool canControl) { OnControlChanged(canControl); }
    void OnState(GameState state) { OnStateChanged(state); }
};

// Collecting the coins before the countdown ends; time-up is a victory too.
class CoinLevelMode : public SpecialLevelMode {
public:
    static constexpr int kCriticalThresholdSeconds = 5;
    using SpecialLevelMode::SpecialLevelMode;
    int coinOriginalCriticalThreshold = -1;

protected:
    bool IsCoinLook() const override { return true; }
    std::vector<IntroBeat> CountBeats() const override;
    void Subscribe() override;
    void Unsubscribe() override;
    void OnStarted(InGamePanel* hud) override;
    void OnStopped(InGamePanel* hud) override;
    engine::Routine AfterStartTap(uint64_t generation) override;
    void OnIntroAbandoned() override {}
    void OnIntroEnded() override;
    bool ControlStartsCountdownDuringIntro() const override { return false; }
    engine::Routine TimeUp(uint64_t generation) override;

private:
    void OnControl(bool canControl) { OnControlChanged(canControl); }
    void OnState(GameState state) { OnStateChanged(state); }
};

}  // namespace Korvane::Managers
