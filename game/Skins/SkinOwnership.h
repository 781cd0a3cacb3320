#pragma once

// Per-skin state Locked / Unlocked / Owned in the preference store, the coin purchase and the
// rewarded-video grant. Every writer of ownership goes through here; states are read fresh.
// Fixed index rules: 0 is always owned, 1 is owned the moment it is unlocked, above 13 is
// always unlocked.
class SkinOwnership {
public:
    enum class SkinStatus : int { Locked = 0, Unlocked = 1, Owned = 2 };

    static constexpr const char* KeyOwnedPrefix = "korvane.skin.owned.";
    static constexpr const char* KeyUnlockedPrefix = "korvane.skin.unlocked.";
    static constexpr int LegacyGroup1Start = 0, LegacyGroup1End = 6;
    static constexpr int LegacyGroup2Start = 7, LegacyGroup2End = 13;
    static constexpr int LegacyGroup3Start = 14, LegacyGroup3End = 19;

    static bool IsOwned(int skinIndex);
    static bool IsUnlocked(int skinIndex);
    static SkinStatus GetSkinStatus(int skinIndex);
    // Stores 1/0 under the owned key; owning also unlocks. Saves.
    static void SetOwned(int skinIndex, bool owned);
    // Stores 1/0 under the unlocked key; unlocking skin 1 also owns it. Saves.
    static void SetUnlocked(int skinIndex, bool unlocked);
    // Spends `cost` coins on an unlocked skin; the balance and the ownership are saved together.
    static bool TryPurchaseSkin(int skinIndex, int cost);
    // Records the grant after a rewarded video; false for a locked skin.
    static bool TryGetSkinByAd(int skinIndex);
    static int GetGroupIndex(int skinIndex);
};
