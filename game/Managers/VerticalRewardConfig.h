#pragma once

// The coin milestones paid for the total height of all vertical runs (a configuration asset).
#include <vector>

#include "engine/core/Asset.h"

namespace Korvane::Managers {

struct VerticalRewardInfo {
    int requiredTotalHeight = 500;
    int coinAmount = 100;
};

class VerticalRewardConfig : public engine::Asset {
public:
    // 500 m to 10000 m in steps of 500, paying 400 to 4200 coins in steps of 200.
    VerticalRewardConfig();

    std::vector<VerticalRewardInfo> rewards;

    int Count() const { return static_cast<int>(rewards.size()); }
    // Null for an index outside the list.
    const VerticalRewardInfo* GetReward(int index) const;
    // The first row of that height, or -1.
    int GetIndexByRequiredHeight(int requiredTotalHeight) const;
};

}  // namespace Korvane::Managers
