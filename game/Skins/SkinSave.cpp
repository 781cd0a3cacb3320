/*
 * Reads and writes two integers in the preference store, and both setters call Preferences::Save
 * at once.
 */
#include "game/Skins/SkinSave.h"

#include "engine/platform/Preferences.h"

using engine::Preferences;

int SkinSave::LoadSelectedIndex(int defaultIndex) {
    return Preferences::GetInt(KeyIndex, defaultIndex);
}

void SkinSave::SaveSelectedIndex(int index) {
    Preferences::SetInt(KeyIndex, index);
    Preferences::Save();
}

int SkinSave::LoadHeadIndex(int defaultIndex) {
    return Preferences::GetInt(KeyHeadIndex, defaultIndex);
}

void SkinSave::SaveHeadIndex(int index) {
    Preferences::SetInt(KeyHeadIndex, index);
    Preferences::Save();
}

bool SkinSave::IsHeadEquipped(int headIndex) {
    return headIndex == LoadHeadIndex(-1);
}

// One head index is stored, so equipping head 5 while 2 is saved replaces 2, and toggling 5 again
// writes -1.
bool SkinSave::ToggleHeadEquipped(int headIndex) {
    if (IsHeadEquipped(headIndex)) {
        SaveHeadIndex(-1);
        return false;
    }
    SaveHeadIndex(headIndex);
    return true;
}
