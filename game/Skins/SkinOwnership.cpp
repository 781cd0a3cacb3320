/*
 * Derives a skin's status from two stored integers, one for owned and one for unlocked, plus fixed
 * index rules. The Write helpers change the values without saving, so that each public operation
 * can commit once at its end. Purchase and video grant run the same checks in the same order:
 * default skin, already owned, still locked, and only then the grant.
 */
#include "game/Skins/SkinOwnership.h"

#include <string>

#include "engine/platform/Preferences.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/CoinManager.h"

using engine::Preferences;
using Korvane::Managers::CoinManager;
using Q_GameFramework::GameDebug;

namespace {
std::string OwnedKey(int i) {
    return SkinOwnership::KeyOwnedPrefix + std::to_string(i);
}
std::string UnlockedKey(int i) {
    return SkinOwnership::KeyUnlockedPrefix + std::to_string(i);
}
// A missing key reads as 0, so a skin without an entry is neither owned nor unlocked by storage.
bool ReadsTrue(const std::string& key) {
    return Preferences::GetInt(key, 0) == 1;
}
// The writes of SetOwned / SetUnlocked without the save.
void WriteUnlocked(int i, bool unlocked) {
    Preferences::SetInt(UnlockedKey(i), unlocked ? 1 : 0);
    // Writes the owned key directly: WriteOwned calls this function again for an owned skin, and
    // the two would recurse without end.
    if (i == 1 && unlocked) {
        Preferences::SetInt(OwnedKey(1), 1);
        GameDebug::Log("[SkinOwnership] 皮肤 1 解锁即赠送，已设置为拥有");
    }
}
// Taking ownership away leaves the unlocked key set, so the skin drops back to Unlocked, not
// Locked.
void WriteOwned(int i, bool owned) {
    Preferences::SetInt(OwnedKey(i), owned ? 1 : 0);
    if (owned) WriteUnlocked(i, true);
}
}  // namespace

bool SkinOwnership::IsOwned(int skinIndex) {
    return skinIndex == 0 || ReadsTrue(OwnedKey(skinIndex));
}

// Index 14 is unlocked with nothing stored, while 13 needs its own key or ownership.
bool SkinOwnership::IsUnlocked(int skinIndex) {
    return skinIndex == 0 || skinIndex > 13 || IsOwned(skinIndex) || ReadsTrue(UnlockedKey(skinIndex));
}

// Owned is tested first because an owned skin also counts as unlocked.
SkinOwnership::SkinStatus SkinOwnership::GetSkinStatus(int skinIndex) {
    if (IsOwned(skinIndex)) return SkinStatus::Owned;
    if (IsUnlocked(skinIndex)) return SkinStatus::Unlocked;
    return SkinStatus::Locked;
}

void SkinOwnership::SetOwned(int skinIndex, bool owned) {
    WriteOwned(skinIndex, owned);
    Preferences::Save();
}

void SkinOwnership::SetUnlocked(int skinIndex, bool unlocked) {
    WriteUnlocked(skinIndex, unlocked);
    Preferences::Save();
}

// True means the skin is owned afterwards, so the default or an already owned skin returns true
// without spending coins.
bool SkinOwnership::TryPurchaseSkin(int skinIndex, int cost) {
    const std::string index = std::to_string(skinIndex);
    if (skinIndex == 0) {
        GameDebug::LogWarning("[SkinOwnership] 默认皮肤无需购买");
        return true;
    }
    if (IsOwned(skinIndex)) {
        GameDebug::LogWarning("[SkinOwnership] 皮肤 " + index + " 已经拥有，无需重复购买");
        return true;
    }
    if (!IsUnlocked(skinIndex)) {
        GameDebug::LogWarning("[SkinOwnership] 皮肤 " + index + " 尚未解锁，无法购买");
        return false;
    }
    // The conditions stop at the first failure, so coins are taken only after the balance check,
    // and ownership is written only once ReduceCoins has succeeded.
    CoinManager* wallet = nullptr;
    if (!CoinManager::TryGet(wallet) || !wallet || !wallet->HasEnoughCoins(cost) ||
        !wallet->ReduceCoins(cost, "SkinPanel_BuySkin_coin"))
        return false;
    // One commit for the spent balance and the ownership: a kill in between loses neither.
    WriteOwned(skinIndex, true);
    // WriteOwned has not saved; SetOwned in its place would add a save of its own before this one.
    wallet->ForceSave();
    GameDebug::Log("[SkinOwnership] 成功购买皮肤 " + index + "，消耗金币: " + std::to_string(cost));
    return true;
}

bool SkinOwnership::TryGetSkinByAd(int skinIndex) {
    const std::string index = std::to_string(skinIndex);
    if (skinIndex == 0) {
        GameDebug::LogWarning("[SkinOwnership] 默认皮肤无需通过广告获取");
        return true;
    }
    if (IsOwned(skinIndex)) {
        GameDebug::LogWarning("[SkinOwnership] 皮肤 " + index + " 已经拥有，无需重复获取");
        return true;
    }
    // No balance changes here, so SetOwned can save at once.
    if (IsUnlocked(skinIndex)) {
        SetOwned(skinIndex, true);
        return true;
    }
    GameDebug::LogWarning("[SkinOwnership] 皮肤 " + index + " 尚未解锁，无法通过广告获取");
    return false;
}

// 0 to 6 give group 0, 7 to 13 give 1 and 14 to 19 give 2; an index outside these ranges, such as
// 20 or -1, gives 0.
int SkinOwnership::GetGroupIndex(int skinIndex) {
    if (skinIndex >= LegacyGroup1Start && skinIndex <= LegacyGroup1End) return 0;
    if (skinIndex >= LegacyGroup2Start && skinIndex <= LegacyGroup2End) return 1;
    if (skinIndex >= LegacyGroup3Start && skinIndex <= LegacyGroup3End) return 2;
    return 0;
}
