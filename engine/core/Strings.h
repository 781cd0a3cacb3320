#pragma once

// Small text helpers shared by the parsers of configuration and platform answers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The text without leading and trailing white space (" \t\n\v\f\r"), as a view of `s`.
inline std::string_view TrimView(std::string_view s) {
    constexpr std::string_view ws = " \t\n\v\f\r";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The same, copied.
inline std::string Trim(std::string_view s) {
    return std::string(TrimView(s));
}

// Every piece between separators, empty ones included: "a,,b" gives "a", "", "b"; "" gives "".
inline std::vector<std::string> Split(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t p = s.find(sep, start);
        out.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) return out;
        start = p + 1;
    }
}

// A code point (at most 0x10FFFF) appended in UTF-8.
inline void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence of two to four bytes at s[p], or 0 (an overlong form,
// a surrogate, a code point past 0x10FFFF, a stray or missing continuation byte).
inline size_t Utf8SequenceLength(std::string_view s, size_t p) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return i < s.size() && byte(i) >= lo && byte(i) <= hi;
    };
    const unsigned c = byte(p);
    if (c >= 0xC2 && c <= 0xDF) return cont(p + 1) ? 2 : 0;
    if (c == 0xE0) return cont(p + 1, 0xA0) && cont(p + 2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(p + 1) && cont(p + 2) ? 3 : 0;
    if (c == 0xED) return cont(p + 1, 0x80, 0x9F) && cont(p + 2) ? 3 : 0;
    if (c == 0xF0) return cont(p + 1, 0x90) && cont(p + 2) && cont(p + 3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(p + 1) && cont(p + 2) && cont(p + 3) ? 4 : 0;
    if (c == 0xF4) return cont(p + 1, 0x80, 0x8F) && cont(p + 2) && cont(p + 3) ? 4 : 0;
    return 0;
}

// Whether the whole text is well-formed UTF-8.
inline bool IsWellFormedUtf8(std::string_view s) {
    for (size_t p = 0; p < s.size();) {
        if (static_cast<unsigned char>(s[p]) < 0x80) {
            ++p;
            continue;
        }
        const size_t n = Utf8SequenceLength(s, p);
        if (n == 0) return false;
        p += n;
    }
    return true;
}

}  // namespace engine
