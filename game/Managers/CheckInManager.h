#pragma once

// The daily check-in: seven days of rewards, one claim per local date, the day advanced when the
// manager is created; the state is saved after every change.
#include <vector>

#include "engine/core/Event.h"
#include "game/Data/CheckInData.h"
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

class CheckInManager : public Korvane::Framework::MonoSingleton<CheckInManager> {
public:
    using DailyReward = Korvane::Data::DailyReward;
    using CheckInStatus = Korvane::Data::CheckInStatus;

    std::vector<DailyReward> dailyRewards = std::vector<DailyReward>(7);
    std::vector<int> defaultCoinRewards{50, 100, 150, 200, 300, 400, 500};
    int day7BonusCoins = 1000;

    static inline engine::Event<int, const DailyReward&> OnDayCheckedIn;
    static inline engine::Event<const CheckInStatus&> OnCheckInStatusChanged;
    static inline engine::Event<> OnCycleCompleted;

    const CheckInStatus& CurrentStatus() const { return checkInStatus; }
    const std::vector<DailyReward>& DailyRewards() const { return dailyRewards; }
    int Day7BonusCoins() const { return day7BonusCoins; }

    bool CanCheckInToday() const;
    bool CheckIn();
    // The day's reward; null for a day outside 0..6.
    const DailyReward* GetDayReward(int day) const;
    // Debug: makes the next day claimable now.
    void GoToNextDay();
    void ResetCheckInData();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool TryGetSelf() const;
    void Initialize();
    void InitializeDefaultRewards();
    void AdvanceDay();
    bool GrantReward(int day, const DailyReward& reward);

    CheckInStatus checkInStatus;
    bool initialized = false;
};

}  // namespace Korvane::Managers
