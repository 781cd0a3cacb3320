/*
 * Keeps the check-in state between runs as one JSON text in the preferences store. Loading
 * type-checks the text into a fresh status, then repairs numbers that are well typed but out of
 * range; a wrong type discards the whole text. Repairs live in the returned object and reach the
 * store when a caller saves it. The registrations at the end give the type registry the reward's
 * fields by name.
 */
#include "game/Data/CheckInData.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/TypeRegistry.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Sprite.h"
#include "game/Framework/GameDebug.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Data {

// Leaves lastCheckInDate alone, so the date of the last claim carries over into the new cycle. The
// counter rises on every call, whether or not all days were claimed.
void CheckInStatus::ResetCycle() {
    currentDay = 0;
    claimedDays.fill(false);
    ++totalCycles;
}

// The range test lets currentDay 7, the state after the seventh claim, answer false instead of
// reading past the array.
bool CheckInStatus::IsDayClaimed(int day) const {
    return day >= 0 && day < kDays && claimedDays[static_cast<size_t>(day)];
}

// Sets the flag and nothing else: currentDay and lastCheckInDate are the caller's to update. A day
// outside 0..6 is ignored.
void CheckInStatus::MarkDayAsClaimed(int day) {
    if (day >= 0 && day < kDays) claimedDays[static_cast<size_t>(day)] = true;
}

bool CheckInStatus::IsCurrentCycleComplete() const {
    return std::all_of(claimedDays.begin(), claimedDays.end(), [](bool c) { return c; });
}

// The ordered JSON type keeps keys in insertion order, so the text follows the order of the
// assignments below.
std::string CheckInStatus::ToJson() const {
    nlohmann::ordered_json j;
    j["currentDay"] = currentDay;
    j["claimedDays"] = nlohmann::ordered_json::array();
    for (bool c : claimedDays) j["claimedDays"].push_back(c);
    j["lastCheckInDate"] = lastCheckInDate;
    j["totalCycles"] = totalCycles;
    return j.dump();
}

void CheckInSave::SaveCheckInStatus(const CheckInStatus& status) {
    engine::Preferences::SetString(CHECK_IN_STATUS_KEY, status.ToJson());
    engine::Preferences::Save();
}

namespace {
// An absent key gives the fallback, while a present one must be an integer within a million of
// zero. The throws end in the catch of LoadCheckInStatus. Reading a long long first lets the range
// be tested before narrowing to int.
int ReadInt(const nlohmann::json& j, const char* key, int fallback) {
    if (!j.contains(key)) return fallback;
    const auto& v = j.at(key);
    if (!v.is_number_integer()) throw std::runtime_error(std::string(key) + " is not an integer");
    const auto n = v.get<long long>();
    if (n < -1000000 || n > 1000000) throw std::runtime_error(std::string(key) + " is out of range");
    return static_cast<int>(n);
}
}  // namespace

CheckInStatus CheckInSave::LoadCheckInStatus() {
    const std::string text = engine::Preferences::GetString(CHECK_IN_STATUS_KEY, "");
    if (text.empty()) return {};
    CheckInStatus status;
    std::string repaired;
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        status.currentDay = ReadInt(j, "currentDay", 0);
        status.totalCycles = ReadInt(j, "totalCycles", 0);
        if (j.contains("lastCheckInDate")) {
            if (!j.at("lastCheckInDate").is_string())
                throw std::runtime_error("lastCheckInDate is not a text");
            status.lastCheckInDate = j.at("lastCheckInDate").get<std::string>();
        }
        if (j.contains("claimedDays")) {
            const auto& days = j.at("claimedDays");
            if (!days.is_array()) throw std::runtime_error("claimedDays is not an array");
            // Checks the whole list before copying, so a non-boolean even past the seventh entry
            // rejects the stored state.
            for (const auto& d : days)
                if (!d.is_boolean()) throw std::runtime_error("claimedDays holds a non-boolean");
            for (size_t i = 0; i < days.size() && i < status.claimedDays.size(); ++i)
                status.claimedDays[i] = days[i].get<bool>();
            if (days.size() != status.claimedDays.size())
                repaired += " claimedDays " + std::to_string(days.size()) + "->7";
        }
    } catch (const std::exception& e) {
        GameDebug::LogError(std::string("[CheckInSave] 加载签到状态失败: ") + e.what());
        // Returns a new status rather than the local one, which may be half filled when a later
        // key throws.
        return {};
    }
    // Seven is accepted as the finished cycle. A stored 9 with days 0 and 1 claimed becomes 2;
    // with all seven claimed it becomes 7.
    if (status.currentDay < 0 || status.currentDay > CheckInStatus::kDays) {
        const int from = status.currentDay;
        status.currentDay = CheckInStatus::kDays;
        for (int d = 0; d < CheckInStatus::kDays; ++d)
            if (!status.IsDayClaimed(d)) {
                status.currentDay = d;
                break;
            }
        repaired += " currentDay " + std::to_string(from) + "->" + std::to_string(status.currentDay);
    }
    if (status.totalCycles < 0) {
        repaired += " totalCycles " + std::to_string(status.totalCycles) + "->0";
        status.totalCycles = 0;
    }
    if (!repaired.empty()) GameDebug::LogWarning("[CheckInSave] 签到状态已修正:" + repaired);
    GameDebug::Log("[CheckInSave] 加载签到状态: currentDay=" + std::to_string(status.currentDay) +
                   ", lastDate=" + status.lastCheckInDate);
    return status;
}

void CheckInSave::ResetCheckInData() {
    engine::Preferences::DeleteKey(CHECK_IN_STATUS_KEY);
    engine::Preferences::Save();
    GameDebug::Log("[CheckInSave] 签到数据已重置");
}

}  // namespace Korvane::Data

REGISTER_ENUM(Korvane::Data::RewardType, {"Coin", Korvane::Data::RewardType::Coin},
              {"Skin", Korvane::Data::RewardType::Skin});
REGISTER_RECORD(Korvane::Data::DailyReward) {
    using R = Korvane::Data::DailyReward;
    t.Field("rewardIcon", &R::rewardIcon);
    t.Field("rewardName", &R::rewardName);
    t.Field("rewardType", &R::rewardType);
    t.Field("rewardAmount", &R::rewardAmount);
    t.Field("itemId", &R::itemId);
    t.Field("normalColor", &R::normalColor);
    t.Field("claimedColor", &R::claimedColor);
}
