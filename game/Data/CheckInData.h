#pragma once

// The daily check-in's records and its stored state: seven days per cycle, at most one claim per
// local date, kept as JSON under "CheckInStatus".
#include <array>
#include <memory>
#include <string>

#include "engine/core/math/Color.h"

namespace engine {
class Sprite;
}

namespace Korvane::Data {

enum class RewardType : int { Coin = 0, Skin = 1 };

// One day of the cycle.
struct DailyReward {
    std::shared_ptr<engine::Sprite> rewardIcon;
    std::string rewardName;
    RewardType rewardType = RewardType::Coin;
    int rewardAmount = 0;  // coins; for a skin day the skin index when itemId is negative
    int itemId = 0;        // skin index of a skin day
    engine::Color normalColor{1.f, 1.f, 1.f, 1.f};
    engine::Color claimedColor{0.5f, 0.5f, 0.5f, 1.f};
};

struct CheckInStatus {
    static constexpr int kDays = 7;

    int currentDay = 0;  // 0..6 the day to claim next; 7 after the seventh claim until the reset
    std::array<bool, kDays> claimedDays{};
    std::string lastCheckInDate;  // "yyyy-MM-dd" of the last claim, empty before the first
    int totalCycles = 0;

    void ResetCycle();
    bool IsCurrentDayClaimed() const { return IsDayClaimed(currentDay); }
    bool IsDayClaimed(int day) const;
    void MarkDayAsClaimed(int day);
    bool IsCurrentCycleComplete() const;

    // {"currentDay":1,"claimedDays":[true,false,...],"lastCheckInDate":"2026-12-20","totalCycles":0}
    std::string ToJson() const;
};

class CheckInSave {
public:
    static constexpr const char* CHECK_IN_STATUS_KEY = "CheckInStatus";

    // Writes the JSON text and flushes the store.
    static void SaveCheckInStatus(const CheckInStatus& status);
    // The stored status; a fresh one when absent or unreadable. A claimed list of another length
    // is cut or padded to seven days and a day out of 0..7 becomes the first unclaimed day, with
    // one warning.
    static CheckInStatus LoadCheckInStatus();
    static void ResetCheckInData();
};

}  // namespace Korvane::Data
