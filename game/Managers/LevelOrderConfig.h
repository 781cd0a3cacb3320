#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Asset.h"

namespace Korvane::Managers {

// One hand-made level of the authored sequence.
class LevelInfo {
public:
    std::string prefabName;
    std::string displayName;
    std::string description;
    bool isSpecialRescueLevel = false;
    float rescueCountdownSeconds = 30.f;
    bool isCoinCollectLevel = false;
    float coinCountdownSeconds = 30.f;
    bool hasSkinReward = false;
    int rewardSkinIndex = 0;

    LevelInfo() = default;
    LevelInfo(std::string prefab, std::string display, bool skinReward, int skinIndex)
        : prefabName(std::move(prefab)),
          displayName(std::move(display)),
          hasSkinReward(skinReward),
          rewardSkinIndex(skinIndex) {}
};

// The authored level order (a configuration asset) and the order in force, which remote
// configuration may replace. Entries are shared between both lists.
class LevelOrderConfig : public engine::Asset {
public:
    // Fixed once loaded: the runtime order points into it.
    std::vector<LevelInfo> levelSequence;
    std::string levelPrefabPath = "korvane levels/";

    const std::vector<LevelInfo*>& RuntimeSequence();
    int TotalLevels() { return static_cast<int>(RuntimeSequence().size()); }
    LevelInfo* GetLevelBySequenceIndex(int index);
    int GetSequenceIndexByPrefabName(const std::string& name);
    bool IsSpecialRescueLevel(int index);
    bool IsCoinCollectLevel(int index);
    bool HasSkinReward(int index);
    float GetRescueCountdownSeconds(int index);
    float GetCoinCountdownSeconds(int index);
    int GetSkinRewardIndex(int index);
    std::string GetLevelPrefabPath(const LevelInfo& info) const { return levelPrefabPath + info.prefabName; }
    std::pair<bool, std::string> ValidateConfig();
    // Named levels first in the given order, then every other authored level in authored order.
    void ApplyRemoteOrder(const std::vector<std::string>* prefabOrder);

private:
    std::optional<std::vector<LevelInfo*>> _runtimeSequence;
};

}  // namespace Korvane::Managers
