/*
 * Finds a preference key under which a text that could not be read survives the overwriting of its
 * original key.
 */
#include "game/Runtime/CloudArchive/ArchiveBackup.h"

#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"

namespace Zandro {

std::string KeepUnreadableText(const std::string& baseKey, const std::string& text) {
    using engine::Preferences;
    constexpr int kMaxBackups = 9;
    std::string key = baseKey;
    for (int i = 1; i <= kMaxBackups; ++i) {
        key = i == 1 ? baseKey : baseKey + "_" + std::to_string(i);
        // Text already kept reuses its key. If the base key and _2 hold other texts and _3 is
        // free, the loop stops at _3.
        if (!Preferences::HasKey(key) || Preferences::GetString(key) == text) break;
    }
    Preferences::SetString(key, text);
    if (!Preferences::Save())
        engine::Log::Warning("[CloudArchive] backup of an unreadable archive not saved yet");
    return key;
}

}  // namespace Zandro
