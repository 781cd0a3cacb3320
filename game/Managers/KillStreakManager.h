#pragma once

// Kills that follow each other within a few seconds form a streak: each counted kill restarts
// the timer and pays a rising sound, a stronger camera shake and coins.
#include <algorithm>
#include <vector>

#include "engine/core/Event.h"
#include "game/Audio/SoundType.h"
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

class KillStreakManager : public Korvane::Framework::MonoSingleton<KillStreakManager> {
public:
    float streakTimeout = 5.f;
    int maxKillStreak = 6;
    std::vector<int> coinRewards{0, 5, 10, 20, 50, 50};
    float maxShakeDuration = 0.25f;
    float maxShakeMagnitude = 0.15f;

    static constexpr Korvane::Audio::SoundType killStreakSoundTypes[] = {
        Korvane::Audio::SoundType::KillStreak1, Korvane::Audio::SoundType::KillStreak2,
        Korvane::Audio::SoundType::KillStreak3, Korvane::Audio::SoundType::KillStreak4,
        Korvane::Audio::SoundType::KillStreak5, Korvane::Audio::SoundType::KillStreak6};

    // On the first kill of a new streak.
    static inline engine::Event<> OnKillStreakStarted;
    // On every counted kill, after its rewards: display count, remaining seconds.
    static inline engine::Event<int, float> OnKillStreakUpdated;
    // When a running streak times out or is reset: the kills it reached.
    static inline engine::Event<int> OnKillStreakEnded;
    // When a step pays coins, after they were added.
    static inline engine::Event<int> OnKillStreakCoinReward;

    int CurrentKills() const { return currentKills; }
    float RemainingTime() const { return remainingTime; }
    float StreakTimeout() const { return streakTimeout; }
    int MaxKillStreak() const { return maxKillStreak; }
    bool IsStreakActive() const { return isStreakActive; }
    int DisplayKillCount() const { return currentKills <= 0 ? 1 : std::min(currentKills, maxKillStreak); }

    // A negative index means the current level.
    bool IsKillStreakAllowed(int levelIndex) const;
    // Ends a running streak (with its event); otherwise only zeroes the fields.
    void ResetStreak();
    void OnEnemyKilled(engine::GameObject* enemy);
    void OnLevelChanged(int levelIndex);
    void ApplyKillFeedback(int killCount);
    void ApplyCoinReward(int killCount);
    void PlayKillStreakSound(int killCount);
    // Zeroes the streak without an event.
    void ResetStreakInternal();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void EndStreak();

    int currentKills = 0;
    float remainingTime = 0.f;
    bool isStreakActive = false;
};

}  // namespace Korvane::Managers
