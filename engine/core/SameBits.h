#pragma once

#include <cstring>
#include <type_traits>

namespace engine {

// Bitwise equality: a value written again with the same bits changes nothing (unlike ==, it
// tells -0 from 0 and a NaN equals itself).
template <typename T>
bool SameBits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace engine
