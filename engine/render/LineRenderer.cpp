/*
 * Turns point lists into the positions, widths and colours of a ribbon and hands them to the
 * render queue. The line spreads width and colour by point index, the trail by the age of points
 * that LateUpdate records and expires. Both multiply their colours by the material's colour.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

void LineRenderer::SetPosition(int index, const Vector3& p) {
    if (index >= 0 && index < PositionCount()) positions[static_cast<size_t>(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
    return (index >= 0 && index < PositionCount()) ? positions[static_cast<size_t>(index)] : Vector3{};
}

void LineRenderer::Render(RenderQueue& queue) {
    const size_t n = positions.size();
    // One point makes no strip, and the division by n - 1 below needs at least two.
    if (n < 2) return;
    thread_local std::vector<Vector3> pts;
    thread_local std::vector<float> widths;
    thread_local std::vector<Color> colors;
    pts.resize(n);
    widths.resize(n);
    colors.resize(n);
    const Color tint = ActiveMaterial().color;
    for (size_t i = 0; i < n; ++i) {
        // Five points get 0, 0.25, 0.5, 0.75 and 1, however far apart they lie.
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        pts[i] = useWorldSpace ? positions[i] : transform()->TransformPoint(positions[i]);
        widths[i] = startWidth + (endWidth - startWidth) * t;
        colors[i] = Color::LerpUnclamped(startColor, endColor, t) * tint;
    }
    queue.Ribbon(pts, widths, colors, sortingOrder, loop);
}

void TrailRenderer::LateUpdate() {
    const double now = Time::CurrentTimeAsDouble();
    // Old points are removed before the emitting test, so a trail that stops emitting still fades
    // away.
    std::erase_if(points_, [&](const Point& p) { return now - p.t > static_cast<double>(time); });
    if (!emitting) return;
    const Vector3 pos = transform()->Position();
    // An object at rest adds no points until its last one has expired; then the empty list lets a
    // new one in.
    if (points_.empty() || Vector3::Distance(points_.back().p, pos) >= minVertexDistance)
        points_.push_back({pos, now});
}

void TrailRenderer::Render(RenderQueue& queue) {
    thread_local std::vector<Vector3> pts;
    thread_local std::vector<float> widths;
    thread_local std::vector<Color> colors;
    pts.clear();
    widths.clear();
    colors.clear();
    const double now = Time::CurrentTimeAsDouble();
    const Color tint = ActiveMaterial().color;
    auto add = [&](const Vector3& p, double age) {
        // With the default time of 0.5, a point 0.25 seconds old gets t = 0.5 and a width of 0.1,
        // halfway from 0.2 to 0. A time of zero or less uses the end values and avoids the
        // division.
        const float t = time > 0 ? static_cast<float>(age / time) : 1.0f;
        pts.push_back(p);
        widths.push_back(startWidth + (endWidth - startWidth) * Mathf::Clamp01(t));
        colors.push_back(Color::Lerp(startColor, endColor, t) * tint);
    };
    // Newest first: the head follows the object between recorded points.
    if (emitting && !points_.empty() && Vector3::Distance(points_.back().p, transform()->Position()) > 1e-4f)
        add(transform()->Position(), 0.0);
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) add(it->p, now - it->t);
    queue.Ribbon(pts, widths, colors, sortingOrder);
}

}  // namespace engine
