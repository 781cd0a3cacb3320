#pragma once

// The selected body skin and the equipped head skin in the preference store.
class SkinSave {
public:
    static constexpr const char* KeyIndex = "korvane.skin.selectedIndex";
    static constexpr const char* KeyHeadIndex = "korvane.skin.headIndex";

    static int LoadSelectedIndex(int defaultIndex);
    static void SaveSelectedIndex(int index);
    // -1: no head skin.
    static int LoadHeadIndex(int defaultIndex);
    static void SaveHeadIndex(int index);
    static bool IsHeadEquipped(int headIndex);
    // Equips `headIndex`, or unequips it when it is the equipped one; the new equipped state.
    static bool ToggleHeadEquipped(int headIndex);
};
