#include "game/Skins/SkinOwnership.h"

#include <string>

#include "engine/platform/Preferences.h"

using engine::Preferences;

namespace {
std::string OwnedKey(int i) {
    return "korvane.skin.owned." + std::to_string(i);
}
std::string UnlockedKey(int i) {
    return "korvane.skin.unlocked." + std::to_string(i);
}
}  // namespace

void SkinOwnership::SetOwned(int skinIndex, bool owned) {
    Preferences::SetInt(OwnedKey(skinIndex), owned ? 1 : 0);
    if (owned) Preferences::SetInt(UnlockedKey(skinIndex), 1);
    Preferences::Save();
}

void SkinOwnership::SetUnlocked(int skinIndex, bool unlocked) {
    Preferences::SetInt(UnlockedKey(skinIndex), unlocked ? 1 : 0);
    if (unlocked && skinIndex == 1) Preferences::SetInt(OwnedKey(1), 1);
    Preferences::Save();
}

bool SkinOwnership::IsOwned(int skinIndex) {
    return Preferences::GetInt(OwnedKey(skinIndex), 0) == 1;
}
bool SkinOwnership::IsUnlocked(int skinIndex) {
    return Preferences::GetInt(UnlockedKey(skinIndex), 0) == 1;
}
