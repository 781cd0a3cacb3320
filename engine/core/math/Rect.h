#pragma once

#include <iosfwd>
#include <string>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

// Axis-aligned 2D rectangle: position (x, y) and size. A negative size flips which edge is the
// min; XMin() etc. always report the true extremes.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_)
        : x(x_), y(y_), width(width_), height(height_) {}
    constexpr Rect(const Vector2& position, const Vector2& size)
        : x(position.x), y(position.y), width(size.x), height(size.y) {}

    static constexpr Rect Zero() { return {}; }
    static constexpr Rect MinMaxRect(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }
    static constexpr Rect MinMaxRect(const Vector2& min, const Vector2& max) {
        return MinMaxRect(min.x, min.y, max.x, max.y);
    }

    constexpr float XMin() const { return Mathf::Min(x, x + width); }
    constexpr float XMax() const { return Mathf::Max(x, x + width); }
    constexpr float YMin() const { return Mathf::Min(y, y + height); }
    constexpr float YMax() const { return Mathf::Max(y, y + height); }
    constexpr Vector2 Min() const { return {XMin(), YMin()}; }
    constexpr Vector2 Max() const { return {XMax(), YMax()}; }
    constexpr Vector2 Position() const { return {x, y}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr float Area() const { return Mathf::Abs(width * height); }

    // Edge setters keep the opposite edge fixed.
    constexpr void SetXMin(float v) {
        const float xMax = XMax();
        x = v;
        width = xMax - v;
    }
    constexpr void SetXMax(float v) {
        const float xMin = XMin();
        x = xMin;
        width = v - xMin;
    }
    constexpr void SetYMin(float v) {
        const float yMax = YMax();
        y = v;
        height = yMax - v;
    }
    constexpr void SetYMax(float v) {
        const float yMin = YMin();
        y = yMin;
        height = v - yMin;
    }
    constexpr void SetPosition(const Vector2& p) {
        x = p.x;
        y = p.y;
    }
    constexpr void SetSize(const Vector2& s) {
        width = s.x;
        height = s.y;
    }
    // Moves the rect so its center is c, keeping the size.
    constexpr void SetCenter(const Vector2& c) {
        x = c.x - width * 0.5f;
        y = c.y - height * 0.5f;
    }

    // Half-open: min edges are inside, max edges are not.
    constexpr bool Contains(const Vector2& p) const {
        return p.x >= XMin() && p.x < XMax() && p.y >= YMin() && p.y < YMax();
    }
    constexpr bool Contains(const Vector3& p) const { return Contains(Vector2{p.x, p.y}); }
    // Open: rects that only share an edge do not overlap.
    constexpr bool Overlaps(const Rect& o) const {
        return o.XMax() > XMin() && o.XMin() < XMax() && o.YMax() > YMin() && o.YMin() < YMax();
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;

    // "(x:x.xx, y:y.yy, width:w.ww, height:h.hh)"
    std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Rect& r);

}  // namespace engine
