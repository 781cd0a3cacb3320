/*
 * Keeps a play order as pointers into levelSequence, so levels can be reordered without copying or
 * moving their data. Index lookups go through RuntimeSequence, which builds the list's own order
 * on first use, while ApplyRemoteOrder replaces that order or drops it. The per-level queries
 * share one bounds-checked lookup and fall back to false, 0 or -1 when it gives null. Resizing
 * levelSequence can leave the pointers dangling, so ApplyRemoteOrder has to run again before the
 * next lookup.
 */
#include "game/Managers/LevelOrderConfig.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "engine/core/TypeRegistry.h"

namespace Korvane::Managers {

// An empty result is cached too: levels added after the first call stay out of the order until
// ApplyRemoteOrder runs.
const std::vector<LevelInfo*>& LevelOrderConfig::RuntimeSequence() {
    if (!_runtimeSequence) {
        std::vector<LevelInfo*> copy;
        for (auto& l : levelSequence) copy.push_back(&l);
        _runtimeSequence = std::move(copy);
    }
    return *_runtimeSequence;
}

LevelInfo* LevelOrderConfig::GetLevelBySequenceIndex(int index) {
    const auto& seq = RuntimeSequence();
    if (index < 0 || index >= static_cast<int>(seq.size())) return nullptr;
    return seq[static_cast<size_t>(index)];
}

// The result is a position in the play order, which differs from the position in levelSequence
// once a remote order applies.
int LevelOrderConfig::GetSequenceIndexByPrefabName(const std::string& name) {
    const auto& seq = RuntimeSequence();
    for (size_t i = 0; i < seq.size(); ++i)
        if (seq[i] && seq[i]->prefabName == name) return static_cast<int>(i);
    return -1;
}

bool LevelOrderConfig::IsSpecialRescueLevel(int index) {
    LevelInfo* l = GetLevelBySequenceIndex(index);
    return l && l->isSpecialRescueLevel;
}

bool LevelOrderConfig::IsCoinCollectLevel(int index) {
    LevelInfo* l = GetLevelBySequenceIndex(index);
    return l && l->isCoinCollectLevel;
}

bool LevelOrderConfig::HasSkinReward(int index) {
    LevelInfo* l = GetLevelBySequenceIndex(index);
    return l && l->hasSkinReward;
}

// Zero covers a bad index, a level of another kind and a negative stored time alike.
float LevelOrderConfig::GetRescueCountdownSeconds(int index) {
    LevelInfo* l = GetLevelBySequenceIndex(index);
    return l && l->isSpecialRescueLevel ? std::max(0.f, l->rescueCountdownSeconds) : 0.f;
}

float LevelOrderConfig::GetCoinCountdownSeconds(int index) {
    LevelInfo* l = GetLevelBySequenceIndex(index);
    return l && l->isCoinCollectLevel ? std::max(0.f, l->coinCountdownSeconds) : 0.f;
}

// A stored rewardSkinIndex is ignored while hasSkinReward is false.
int LevelOrderConfig::GetSkinRewardIndex(int index) {
    LevelInfo* l = GetLevelBySequenceIndex(index);
    return l && l->hasSkinReward ? l->rewardSkinIndex : -1;
}

// Stops at the first problem, with a 1-based position in the empty-name message. It also writes:
// blank display names take the prefab name, but only for entries before the failing one.
std::pair<bool, std::string> LevelOrderConfig::ValidateConfig() {
    if (levelSequence.empty()) return {false, "关卡序列为空"};
    std::set<std::string> seen;
    for (size_t i = 0; i < levelSequence.size(); ++i) {
        LevelInfo* l = &levelSequence[i];
        if (l->prefabName.empty()) return {false, "第" + std::to_string(i + 1) + "个关卡的预制体名称为空"};
        // Names must be unique because ApplyRemoteOrder matches levels by name.
        if (!seen.insert(l->prefabName).second) return {false, "预制体名称 '" + l->prefabName + "' 重复"};
        if (l->displayName.empty()) l->displayName = l->prefabName;
    }
    return {true, "配置有效"};
}

// With levels A, B, C, D and the order C, X, A, C the result is C, A, B, D: unknown X and the
// repeated C are skipped.
void LevelOrderConfig::ApplyRemoteOrder(const std::vector<std::string>* prefabOrder) {
    if (!prefabOrder || prefabOrder->empty()) {
        // The next RuntimeSequence call rebuilds the default order.
        _runtimeSequence.reset();
        return;
    }
    std::unordered_map<std::string, LevelInfo*> byName;
    for (auto& l : levelSequence)
        if (!l.prefabName.empty()) byName.emplace(l.prefabName, &l);
    std::set<std::string> taken;
    std::vector<LevelInfo*> out;
    for (const auto& name : *prefabOrder) {
        if (name.empty() || taken.count(name)) continue;
        auto it = byName.find(name);
        if (it == byName.end()) continue;
        out.push_back(it->second);
        taken.insert(name);
    }
    // Levels the remote order leaves out follow in list order, so a short or outdated order
    // doesn't hide them.
    for (auto& l : levelSequence)
        if (!taken.count(l.prefabName)) out.push_back(&l);
    _runtimeSequence = std::move(out);
}

}  // namespace Korvane::Managers

// The play order isn't registered; it is derived from levelSequence at run time.
REGISTER_RECORD(Korvane::Managers::LevelOrderConfig) {
    t.Field("levelSequence", &Korvane::Managers::LevelOrderConfig::levelSequence);
    t.Field("levelPrefabPath", &Korvane::Managers::LevelOrderConfig::levelPrefabPath);
}

REGISTER_RECORD(Korvane::Managers::LevelInfo) {
    using Korvane::Managers::LevelInfo;
    t.Field("prefabName", &LevelInfo::prefabName);
    t.Field("displayName", &LevelInfo::displayName);
    t.Field("description", &LevelInfo::description);
    t.Field("isSpecialRescueLevel", &LevelInfo::isSpecialRescueLevel);
    t.Field("rescueCountdownSeconds", &LevelInfo::rescueCountdownSeconds);
    t.Field("isCoinCollectLevel", &LevelInfo::isCoinCollectLevel);
    t.Field("coinCountdownSeconds", &LevelInfo::coinCountdownSeconds);
    t.Field("hasSkinReward", &LevelInfo::hasSkinReward);
    t.Field("rewardSkinIndex", &LevelInfo::rewardSkinIndex);
}
