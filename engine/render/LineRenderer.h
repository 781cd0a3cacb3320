#pragma once

#include <vector>

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

// A strip through points, facing the camera; widths in world units, colours from start to end.
class LineRenderer : public Renderer {
public:
    std::vector<Vector3> positions;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    bool useWorldSpace = true;  // otherwise the points are in the object's local space
    bool loop = false;

    int PositionCount() const noexcept { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
    // Out-of-range indices are ignored (Get returns zero).
    void SetPosition(int index, const Vector3& p);
    Vector3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vector3>& ps) { positions = ps; }
    void SetWidth(float start, float end) {
        startWidth = start;
        endWidth = end;
    }
    void SetColors(Color start, Color end) {
        startColor = start;
        endColor = end;
    }

    void Render(RenderQueue& queue) override;
};

// A fading strip behind a moving object: points are kept `time` seconds (scaled time).
class TrailRenderer : public Renderer {
public:
    float time = 0.5f;
    float startWidth = 0.2f;  // at the object
    float endWidth = 0.0f;    // at the oldest point
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    float minVertexDistance = 0.05f;
    bool emitting = true;

    // Forgets every point.
    void Clear() { points_.clear(); }
    int PositionCount() const noexcept { return static_cast<int>(points_.size()); }

    void LateUpdate() override;
    void Render(RenderQueue& queue) override;

private:
    struct Point {
        Vector3 p;
        double t;
    };
    std::vector<Point> points_;
};

}  // namespace engine
