/*
 * Stores colours as four floats (Color) for arithmetic and blending, or as four bytes (Color32).
 * Bytes widen to floats implicitly, while the way back must be spelled out, since ToByte clamps
 * and rounds each channel. Color32::Lerp takes the whole path: it widens its inputs, blends them
 * as floats and narrows the result. The HTML writers also narrow through Color32, so their text
 * agrees with the bytes.
 */
#pragma once

#include <cassert>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector4.h"

namespace engine {

// RGBA, nominally 0..1 per channel; not clamped, so HDR values pass through.
struct Color {
    // A default Color is transparent black with alpha 0, while the constructor given only r, g and
    // b sets alpha to 1.
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // Channels map in order r, g, b, a to x, y, z, w. Both directions are explicit, so a vector
    // does not pass as a colour without a cast.
    explicit constexpr Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    explicit constexpr operator Vector4() const { return {r, g, b, a}; }

    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    // Index 0..3 selects r, g, b, a. With asserts compiled out, an index outside that range ends
    // at a.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 4);
        return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a));
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 4);
        return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a));
    }

    // Perceptual luma of rgb.
    constexpr float Grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    // Alpha is left out; a result above 1 means an HDR colour.
    constexpr float MaxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }

    // t is not limited, so it can extrapolate: a channel going from 0 to 1 reaches 2 at t = 2.
    static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // Clamps t but not the channels, so HDR endpoints keep their values.
    static constexpr Color Lerp(const Color& x, const Color& y, float t) {
        return LerpUnclamped(x, y, Mathf::Clamp01(t));
    }

    // Component-wise; alpha included.
    friend constexpr Color operator+(const Color& x, const Color& y) {
        return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
    }
    friend constexpr Color operator-(const Color& x, const Color& y) {
        return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
    }
    friend constexpr Color operator*(const Color& x, const Color& y) {
        return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
    }
    // Scales alpha as well: White() * 0.5f has alpha 0.5, so set a again when only the brightness
    // should change.
    friend constexpr Color operator*(const Color& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
    friend constexpr Color operator*(float s, const Color& c) { return c * s; }
    friend constexpr Color operator/(const Color& c, float s) { return {c.r / s, c.g / s, c.b / s, c.a / s}; }
    constexpr Color& operator+=(const Color& o) { return *this = *this + o; }
    constexpr Color& operator-=(const Color& o) { return *this = *this - o; }
    constexpr Color& operator*=(const Color& o) { return *this = *this * o; }
    constexpr Color& operator*=(float s) { return *this = *this * s; }
    constexpr Color& operator/=(float s) { return *this = *this / s; }

    // Approximate, as Vector4 ==.
    friend constexpr bool operator==(const Color& x, const Color& y) {
        return static_cast<Vector4>(x) == static_cast<Vector4>(y);
    }
    friend constexpr bool operator!=(const Color& x, const Color& y) { return !(x == y); }

    // "RRGGBB" / "RRGGBBAA", upper-case hex, no '#'; channels clamped to 0..1 and rounded.
    std::string ToHtmlStringRGB() const;
    // Alpha comes last. Color(1, 0.5, 0) gives "FF8000FF": 0.5 * 255 is 127.5, which rounds to the
    // even 128, hex 80.
    std::string ToHtmlStringRGBA() const;
    static std::string ToHtmlStringRGB(const Color& c) { return c.ToHtmlStringRGB(); }
    static std::string ToHtmlStringRGBA(const Color& c) { return c.ToHtmlStringRGBA(); }
    // Parses "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA" (hex, any case; alpha defaults to opaque).
    // On failure returns false and leaves out untouched.
    static bool TryParseHtmlString(std::string_view html, Color& out);

    // "(r.rrr, g.ggg, b.bbb, a.aaa)"
    std::string ToString() const;
};

// 8 bits per channel. Converts to Color implicitly; from Color explicitly (clamps and rounds).
struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}
    // Explicit because it loses data: channels of 1.0 and 2.0 both become 255.
    explicit Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}
    constexpr operator Color() const {  // implicit: lossless
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }

    // The inputs convert to Color on the call, and t is clamped there. Going from 0 to 255 at t =
    // 0.5 gives 127.5, stored as 128.
    static Color32 Lerp(const Color32& x, const Color32& y, float t) { return Color32{Color::Lerp(x, y, t)}; }

    // Exact byte comparison, without the tolerance used for Color.
    friend constexpr bool operator==(const Color32&, const Color32&) = default;

    // Clamping first keeps the product within 0..255, so the cast cannot wrap. NaN passes through
    // the clamp, but RoundToInt turns it into 0.
    static uint8_t ToByte(float v) {
        return static_cast<uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(v) * 255.0f));
    }

    // "(r, g, b, a)"
    std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Color& c);
std::ostream& operator<<(std::ostream& os, const Color32& c);

}  // namespace engine
