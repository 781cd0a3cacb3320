#pragma once

#include <string>
#include <string_view>

namespace engine {

// Random identifiers from a generator of their own (seeded from std::random_device),
// so drawing one never disturbs the seeded gameplay sequence of Random. Thread-safe.
class Guid {
public:
    // Lower-case "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" (version 4, variant bits 10).
    static std::string NewGuid();
    // `digits` random lower-case hex digits; empty for digits <= 0.
    static std::string ShortHex(int digits);
    // True for lower-case 8-4-4-4-12 hex text.
    static bool IsValid(std::string_view text);
};

}  // namespace engine
