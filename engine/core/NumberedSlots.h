#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

// Values waiting for an answer, each found by a number: a callback that holds only the number
// fits its own room (a std::function keeps it without the heap). Taken slots are reused. One
// thread.
template <typename T>
class NumberedSlots {
public:
    // Keeps `value` and returns its number (never 0).
    uint32_t Put(T value) {
        if (++last_ == 0) ++last_;
        auto slot = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.number == 0; });
        if (slot == slots_.end()) slot = slots_.emplace(slots_.end());
        slot->number = last_;
        slot->value = std::move(value);
        return last_;
    }

    // The value kept under `number`, taken out; nullopt when it was taken already.
    std::optional<T> Take(uint32_t number) {
        for (Slot& s : slots_) {
            if (s.number != number || number == 0) continue;
            std::optional<T> out(std::move(s.value));
            s.value = T{};
            s.number = 0;
            return out;
        }
        return std::nullopt;
    }

private:
    struct Slot {
        uint32_t number = 0;  // 0: free
        T value{};
    };
    std::vector<Slot> slots_;
    uint32_t last_ = 0;
};

}  // namespace engine
