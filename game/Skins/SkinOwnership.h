#pragma once

// Stored ownership of skins (the part the level flow and the debug window call).
class SkinOwnership {
public:
    // Stores 1/0 under "korvane.skin.owned.<i>"; owning also unlocks. Saves.
    static void SetOwned(int skinIndex, bool owned);
    // Stores 1/0 under "korvane.skin.unlocked.<i>"; unlocking skin 1 also owns it. Saves.
    static void SetUnlocked(int skinIndex, bool unlocked);
    static bool IsOwned(int skinIndex);
    static bool IsUnlocked(int skinIndex);
};
