/*
 * Decides from the local date and the saved status which reward of the cycle can be claimed, and
 * pays it out. Creation fills the reward list, loads the status and then advances the day, in that
 * order. CheckIn grants first, then marks the claim, moves the index on, saves and tells the
 * listeners. All of these steps work on checkInStatus, whose lastCheckInDate blocks a second claim
 * on the same date.
 */
#include "game/Managers/CheckInManager.h"

#include "engine/core/TypeRegistry.h"
#include "engine/platform/LocalDate.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Sprite.h"
#include "game/Managers/CoinManager.h"
#include "game/Skins/SkinOwnership.h"

using Korvane::Data::CheckInSave;
using Korvane::Data::RewardType;
using Korvane::Framework::FindInstance;

namespace Korvane::Managers {

void CheckInManager::Awake() {
    MonoSingleton::Awake();
    // Only the instance that the singleton lookup returns loads the status, so a duplicate raises
    // no status event from here.
    if (!initialized && TryGetSelf()) Initialize();
}

void CheckInManager::OnDestroy() {
    MonoSingleton::OnDestroy();
    OnDayCheckedIn.Clear();
    OnCheckInStatusChanged.Clear();
    OnCycleCompleted.Clear();
}

bool CheckInManager::TryGetSelf() const {
    CheckInManager* live = nullptr;
    return TryGet(live) && live == this;
}

void CheckInManager::Initialize() {
    initialized = true;
    InitializeDefaultRewards();
    checkInStatus = CheckInSave::LoadCheckInStatus();
    AdvanceDay();
}

void CheckInManager::InitializeDefaultRewards() {
    // A list of the wrong length is replaced as a whole, which discards its entries.
    if (dailyRewards.size() != CheckInStatus::kDays) dailyRewards.assign(CheckInStatus::kDays, DailyReward{});
    for (size_t i = 0; i < dailyRewards.size(); ++i) {
        DailyReward& r = dailyRewards[i];
        if (r.rewardType == RewardType::Skin) continue;
        r.rewardType = RewardType::Coin;
        // A positive amount is kept. Otherwise the day's default applies, so index 2 with amount 0
        // gets 150, and a day past the end of the defaults gets 100.
        if (r.rewardAmount <= 0) r.rewardAmount = i < defaultCoinRewards.size() ? defaultCoinRewards[i] : 100;
        r.rewardName = "金币 x" + std::to_string(r.rewardAmount);
    }
}

void CheckInManager::AdvanceDay() {
    const std::string today = engine::LocalDate::Today();
    CheckInStatus& s = checkInStatus;
    // With no date stored, or with today's, the status stays as it is and only the event is
    // raised.
    if (!s.lastCheckInDate.empty() && s.lastCheckInDate != today) {
        // An unreadable stored date counts as an earlier day, so the cycle cannot stall on it.
        const int days = engine::LocalDate::DaysBetween(s.lastCheckInDate, today).value_or(1);
        if (days <= 0) return;  // the clock went back
        if (s.IsCurrentCycleComplete()) {
            s.ResetCycle();
        } else if (s.IsCurrentDayClaimed()) {
            // CheckIn already moves the index to the next day, so this step serves a status whose
            // index still rests on a claimed day.
            if (++s.currentDay >= CheckInStatus::kDays) s.ResetCycle();
        }
        CheckInSave::SaveCheckInStatus(s);
    }
    OnCheckInStatusChanged.Invoke(s);
}

bool CheckInManager::CanCheckInToday() const {
    const CheckInStatus& s = checkInStatus;
    // After the last claim the index is 7, so the range test refuses further claims until the
    // cycle is reset.
    return s.currentDay >= 0 && s.currentDay < CheckInStatus::kDays && !s.IsCurrentDayClaimed() &&
           s.lastCheckInDate != engine::LocalDate::Today();
}

const CheckInManager::DailyReward* CheckInManager::GetDayReward(int day) const {
    if (day < 0 || day >= CheckInStatus::kDays || static_cast<size_t>(day) >= dailyRewards.size())
        return nullptr;
    return &dailyRewards[static_cast<size_t>(day)];
}

bool CheckInManager::CheckIn() {
    if (!CanCheckInToday()) return false;
    const int day = checkInStatus.currentDay;
    const DailyReward* reward = GetDayReward(day);
    // Nothing is marked before the grant succeeds, so a failed grant leaves the day claimable.
    if (!reward || !GrantReward(day, *reward)) return false;
    checkInStatus.MarkDayAsClaimed(day);
    checkInStatus.lastCheckInDate = engine::LocalDate::Today();
    if (++checkInStatus.currentDay > CheckInStatus::kDays - 1) OnCycleCompleted.Invoke();
    // The balance is stored in the same step as the claim, so neither survives without the other.
    if (CoinManager* wallet = FindInstance<CoinManager>())
        engine::Preferences::SetInt(CoinManager::COIN_SAVE_KEY, wallet->CurrentCoins());
    CheckInSave::SaveCheckInStatus(checkInStatus);
    // The pointer leads into dailyRewards; the copy keeps the event's argument valid if a listener
    // changes that list.
    const DailyReward copy = *reward;
    OnDayCheckedIn.Invoke(day, copy);
    OnCheckInStatusChanged.Invoke(checkInStatus);
    return true;
}

bool CheckInManager::GrantReward(int day, const DailyReward& reward) {
    CoinManager* wallet = FindInstance<CoinManager>();
    switch (reward.rewardType) {
        case RewardType::Skin: {
            // A negative itemId makes rewardAmount the skin number: itemId -1 with amount 3
            // unlocks skin 3. A skin already owned still counts as granted.
            const int skin = reward.itemId >= 0 ? reward.itemId : reward.rewardAmount;
            if (skin < 0) return false;
            if (!SkinOwnership::IsOwned(skin)) SkinOwnership::SetOwned(skin, true);
            break;
        }
        case RewardType::Coin:
            if (!wallet) return false;
            wallet->AddCoins(reward.rewardAmount, "CheckInPanel_SignIn_reward");
            break;
        default:
            return false;
    }
    // The bonus goes only with a skin on the last day, index 6. Without a wallet it is left out,
    // but the claim still succeeds.
    if (day == CheckInStatus::kDays - 1 && reward.rewardType == RewardType::Skin && day7BonusCoins > 0 &&
        wallet)
        wallet->AddCoins(day7BonusCoins, "CheckInPanel_SignInDay7_reward");
    return true;
}

void CheckInManager::GoToNextDay() {
    CheckInStatus& s = checkInStatus;
    // Moving the last claim one day back makes today's claim look like yesterday's, which lifts
    // the date block in CanCheckInToday.
    if (!s.lastCheckInDate.empty())
        if (auto earlier = engine::LocalDate::AddDays(s.lastCheckInDate, -1)) s.lastCheckInDate = *earlier;
    if (s.IsCurrentCycleComplete()) {
        s.ResetCycle();
    } else if (s.IsCurrentDayClaimed()) {
        if (++s.currentDay > CheckInStatus::kDays - 1) s.ResetCycle();
    }
    CheckInSave::SaveCheckInStatus(s);
    OnCheckInStatusChanged.Invoke(s);
}

void CheckInManager::ResetCheckInData() {
    CheckInSave::ResetCheckInData();
    checkInStatus = CheckInStatus{};
    OnCheckInStatusChanged.Invoke(checkInStatus);
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::CheckInManager) {
    using M = Korvane::Managers::CheckInManager;
    t.Field("dailyRewards", &M::dailyRewards);
    t.Field("defaultCoinRewards", &M::defaultCoinRewards);
    t.Field("day7BonusCoins", &M::day7BonusCoins);
}
