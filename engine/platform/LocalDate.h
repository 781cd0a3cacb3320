#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Calendar dates of the device's local time zone as "yyyy-MM-dd" text.
class LocalDate {
public:
    // Today's local date; the date set for testing while one is set.
    static std::string Today();
    // Replaces the clock with a fixed date ("yyyy-MM-dd"); nullopt puts the device clock back.
    static void SetTodayForTesting(std::optional<std::string> date);

    // True for a real calendar date written exactly as "yyyy-MM-dd".
    static bool IsValid(std::string_view date);
    // Whole days from `from` to `to` (negative when `to` is earlier); nullopt if either is invalid.
    static std::optional<int> DaysBetween(std::string_view from, std::string_view to);
    // The date `days` later (earlier when negative); nullopt if `date` is invalid.
    static std::optional<std::string> AddDays(std::string_view date, int days);
};

}  // namespace engine
