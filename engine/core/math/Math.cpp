// Text formatting for the math types and html colour parsing.
#include "engine/core/math/Math.h"

#include <cstdio>
#include <ostream>

namespace engine {

namespace {

// Formats into a stack buffer and makes a second pass into a string of the exact size only when
// the text does not fit. The specifiers in fmt must match the argument types.
template <typename... Args>
std::string Format(const char* fmt, Args... args) {
    char buf[160];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    // Must come before the casts to size_t, which would turn a negative n into a huge length.
    if (n < 0) return {};
    // n excludes the terminator, so n == 160 does not fit: the buffer has room for 159 characters.
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::string s(static_cast<size_t>(n), '\0');
    // The extra 1 lets snprintf write its terminator over the string's own; without it the last
    // character would be lost.
    std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

double D(float f) {
    return static_cast<double>(f);
}

// Gives 0..15, so 'b' is 11; -1 marks a character that is not a hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Vector2::ToString() const {
    return Format("(%.2f, %.2f)", D(x), D(y));
}
std::string Vector3::ToString() const {
    return Format("(%.2f, %.2f, %.2f)", D(x), D(y), D(z));
}
std::string Vector4::ToString() const {
    return Format("(%.2f, %.2f, %.2f, %.2f)", D(x), D(y), D(z), D(w));
}
std::string Quaternion::ToString() const {
    return Format("(%.5f, %.5f, %.5f, %.5f)", D(x), D(y), D(z), D(w));
}
std::string Color::ToString() const {
    return Format("(%.3f, %.3f, %.3f, %.3f)", D(r), D(g), D(b), D(a));
}
// The uint8_t channels promote to int in the variadic call, which is what %d expects.
std::string Color32::ToString() const {
    return Format("(%d, %d, %d, %d)", r, g, b, a);
}
std::string Rect::ToString() const {
    return Format("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", D(x), D(y), D(width), D(height));
}
std::string Bounds::ToString() const {
    return "Center: " + center.ToString() + ", Extents: " + extents.ToString();
}
std::string Matrix4x4::ToString() const {
    std::string s;
    // Goes row by row although data is stored by column, so the text reads like the matrix on
    // paper.
    for (int r = 0; r < 4; ++r) {
        if (r) s += '\n';
        s += Format("(%.5f, %.5f, %.5f, %.5f)", D((*this)(r, 0)), D((*this)(r, 1)), D((*this)(r, 2)),
                    D((*this)(r, 3)));
    }
    return s;
}

// The stream receives finished text, so a precision set on it does not change the decimals.
std::ostream& operator<<(std::ostream& os, const Vector2& v) {
    return os << v.ToString();
}
std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << v.ToString();
}
std::ostream& operator<<(std::ostream& os, const Vector4& v) {
    return os << v.ToString();
}
std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << q.ToString();
}
std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << c.ToString();
}
std::ostream& operator<<(std::ostream& os, const Color32& c) {
    return os << c.ToString();
}
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << r.ToString();
}
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << b.ToString();
}
std::ostream& operator<<(std::ostream& os, const Matrix4x4& m) {
    return os << m.ToString();
}

std::string Color::ToHtmlStringRGB() const {
    // The conversion clamps and rounds, so each channel prints as exactly two digits.
    const Color32 c{*this};
    return Format("%02X%02X%02X", c.r, c.g, c.b);
}

std::string Color::ToHtmlStringRGBA() const {
    const Color32 c{*this};
    return Format("%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
}

bool Color::TryParseHtmlString(std::string_view html, Color& out) {
    if (html.empty() || html[0] != '#') return false;
    const std::string_view hex = html.substr(1);
    const size_t n = hex.size();
    // This check also keeps n within the eight slots of digits.
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;

    int digits[8] = {};
    for (size_t i = 0; i < n; ++i) {
        digits[i] = HexDigit(hex[i]);
        if (digits[i] < 0) return false;
    }
    // Alpha stays 255 for the 3- and 6-digit forms, which do not reach ch[3].
    uint8_t ch[4] = {0, 0, 0, 255};
    if (n <= 4) {
        for (size_t i = 0; i < n; ++i) ch[i] = static_cast<uint8_t>(digits[i] * 17);  // 0xF -> 0xFF
    } else {
        // Two digits per channel, high one first: "80" gives 8 * 16 + 0 = 128.
        for (size_t i = 0; i < n / 2; ++i)
            ch[i] = static_cast<uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]);
    }
    // out is written only here, after every digit has been checked. The bytes widen to floats, so
    // 128 becomes about 0.502.
    out = Color32{ch[0], ch[1], ch[2], ch[3]};
    return true;
}

}  // namespace engine
