#pragma once

#include <string>

namespace Zandro {

// Keeps an unreadable stored text before its key is overwritten: under `baseKey`, or under
// `baseKey`_2 ... _9 when earlier backups hold other texts (the last one is reused when all are
// taken). Saves the store; returns the key used.
std::string KeepUnreadableText(const std::string& baseKey, const std::string& text);

}  // namespace Zandro
