/*
 * Checks and shifts calendar dates by turning text into a chrono day count and back. The
 * arithmetic works on whole days without a time zone, so daylight saving changes cannot bend it;
 * only Today looks at the local zone. A date set for testing is handed back by Today as given,
 * without a check.
 */
#include "engine/platform/LocalDate.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace engine {

namespace {
std::optional<std::string>& TestDate() {
    static std::optional<std::string> date;
    return date;
}

std::optional<std::chrono::sys_days> Parse(std::string_view s) {
    // Fixing the length first keeps the indexing below in bounds.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    // For "2024-03-05" the digits at 0-3, 5-6 and 8-9 give the parts 2024, 3 and 5.
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < lengths[p]; ++i) {
            const char c = s[static_cast<size_t>(starts[p] + i)];
            if (c < '0' || c > '9') return std::nullopt;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    const std::chrono::year_month_day ymd{std::chrono::year{parts[0]},
                                          std::chrono::month{static_cast<unsigned>(parts[1])},
                                          std::chrono::day{static_cast<unsigned>(parts[2])}};
    // Digits alone can still name no real day: 2023-02-29 is refused, 2024-02-29 passes.
    if (!ymd.ok()) return std::nullopt;
    return std::chrono::sys_days{ymd};
}

std::string Format(std::chrono::sys_days d) {
    const std::chrono::year_month_day ymd{d};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}
}  // namespace

std::string LocalDate::Today() {
    if (TestDate()) return *TestDate();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the local struct instead of the static buffer that localtime shares between callers.
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

void LocalDate::SetTodayForTesting(std::optional<std::string> date) {
    TestDate() = std::move(date);
}

bool LocalDate::IsValid(std::string_view date) {
    return Parse(date).has_value();
}

std::optional<int> LocalDate::DaysBetween(std::string_view from, std::string_view to) {
    const auto a = Parse(from), b = Parse(to);
    if (!a || !b) return std::nullopt;
    // From 2024-02-28 to 2024-03-01 is 2, since the leap day counts.
    return static_cast<int>((*b - *a).count());
}

std::optional<std::string> LocalDate::AddDays(std::string_view date, int days) {
    const auto d = Parse(date);
    if (!d) return std::nullopt;
    return Format(*d + std::chrono::days{days});
}

}  // namespace engine
