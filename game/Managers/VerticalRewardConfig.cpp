/*
 * Builds the default milestone table and finds its rows by index or by height.
 */
#include "game/Managers/VerticalRewardConfig.h"

#include "engine/core/TypeRegistry.h"
#include "engine/resources/Resources.h"

namespace Korvane::Managers {

VerticalRewardConfig::VerticalRewardConfig() {
    // For example, k = 3 gives the row 1500 m and 800 coins.
    for (int k = 1; k <= 20; ++k) rewards.push_back({500 * k, 200 + 200 * k});
}

const VerticalRewardInfo* VerticalRewardConfig::GetReward(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    // Points into the vector, so the pointer must not be kept across changes to rewards.
    return &rewards[static_cast<size_t>(index)];
}

int VerticalRewardConfig::GetIndexByRequiredHeight(int requiredTotalHeight) const {
    // Only an exact height matches: with the default rows 1000 gives index 1, while 1200 gives -1
    // and not the row below it.
    for (int i = 0; i < Count(); ++i)
        if (rewards[static_cast<size_t>(i)].requiredTotalHeight == requiredTotalHeight) return i;
    return -1;
}

}  // namespace Korvane::Managers

REGISTER_RECORD(Korvane::Managers::VerticalRewardInfo) {
    t.Field("requiredTotalHeight", &Korvane::Managers::VerticalRewardInfo::requiredTotalHeight);
    t.Field("coinAmount", &Korvane::Managers::VerticalRewardInfo::coinAmount);
}
REGISTER_RECORD(Korvane::Managers::VerticalRewardConfig) {
    t.Field("rewards", &Korvane::Managers::VerticalRewardConfig::rewards);
}
REGISTER_CONFIG(Korvane::Managers::VerticalRewardConfig);
