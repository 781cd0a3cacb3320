/*
 * Turns images into triangles for the UI: each BuildMesh takes its local rect from the rect
 * transform, works out texture coordinates and appends vertices and indices to the caller's
 * UIMesh. Image goes one of three ways: nine quads for a sprite with borders, one quad, or a
 * partial fill whose radial forms end in RadialFill. Geometry is appended with indices offset by
 * the vertices already there, but the mesh's texture is overwritten, so graphics with different
 * textures need separate meshes. Without a RectTransform nothing is built.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;

// Maps a local point of the rect to the sprite's uv range.
struct UvMap {
    // This is the full rect even for a partial fill, so a fill crops the sprite instead of
    // squeezing it into the filled part.
    Rect r;
    Vector2 uvMin, uvMax;  // uvMin at the rect's bottom-left
    Vector2 operator()(const Vector2& p) const {
        // With r.x = -50 and a width of 100, p.x = 0 gives 0.5. A rect without width maps to uvMin
        // instead of dividing by zero.
        const float tx = r.width != 0.f ? (p.x - r.x) / r.width : 0.f;
        const float ty = r.height != 0.f ? (p.y - r.y) / r.height : 0.f;
        return {uvMin.x + (uvMax.x - uvMin.x) * tx, uvMin.y + (uvMax.y - uvMin.y) * ty};
    }
};

// Bottom-left and top-right uv of the sprite (v grows downwards in the texture).
void SpriteUv(const Sprite* s, Vector2& uvMin, Vector2& uvMax) {
    // Without a usable texture the whole 0..1 range is kept, v already flipped.
    uvMin = Vector2(0.f, 1.f);
    uvMax = Vector2(1.f, 0.f);
    if (!s || !s->texture || s->texture->Width() <= 0 || s->texture->Height() <= 0) return;
    const float w = static_cast<float>(s->texture->Width());
    const float h = static_cast<float>(s->texture->Height());
    // The sprite's rect is in texture pixels with y running down, so its bottom edge is y +
    // height. A rect of (32, 0, 32, 64) in a 128x64 texture gives uvMin (0.25, 1) and uvMax (0.5,
    // 0).
    uvMin = Vector2(s->rect.x / w, (s->rect.y + s->rect.height) / h);
    uvMax = Vector2((s->rect.x + s->rect.width) / w, s->rect.y / h);
}

// Distance along `dir` from `c` (inside or on the rect) to the rect's boundary.
float ExitDistance(const Rect& r, const Vector2& c, const Vector2& dir) {
    float t = 1e30f;
    // Each axis gives the distance to the side it faces, and the nearest side wins. The threshold
    // matters when `c` lies on an edge: cos(90 degrees) comes out as about -4e-8 in float, and
    // without the threshold a ray running up the left edge would count as leaving at distance 0.
    if (dir.x > 1e-6f) t = std::min(t, (r.XMax() - c.x) / dir.x);
    if (dir.x < -1e-6f) t = std::min(t, (r.XMin() - c.x) / dir.x);
    if (dir.y > 1e-6f) t = std::min(t, (r.YMax() - c.y) / dir.y);
    if (dir.y < -1e-6f) t = std::min(t, (r.YMin() - c.y) / dir.y);
    return t > 1e29f ? 0.f : std::max(0.f, t);
}

// Appends a triangle fan around `center` covering `amount` of the sweep. The rim is the start
// ray's exit point, the corners passed on the way and the end ray's exit point. Angles are in
// degrees, counterclockwise from +x. For a square filled half clockwise from 270 about its middle,
// the corners lie at offsets 45, 135, 225 and 315; the first two are within the span of 180, so
// the left half is drawn with three triangles.
void RadialFill(UIMesh& m, const Rect& r, const UvMap& uv, const Color& col, const Vector2& center,
                float startDeg, float totalDeg, float amount, bool clockwise) {
    const float span = std::clamp(amount, 0.f, 1.f) * totalDeg;
    if (span <= 0.f) return;
    const float dir = clockwise ? -1.f : 1.f;
    std::vector<std::pair<float, Vector2>> pts;  // (offset along the sweep, point)
    auto rayPoint = [&](float deg) {
        const Vector2 d(std::cos(deg * kPi / 180.f), std::sin(deg * kPi / 180.f));
        return center + d * ExitDistance(r, center, d);
    };
    pts.push_back({0.f, rayPoint(startDeg)});
    const Vector2 corners[4] = {
        {r.XMin(), r.YMin()}, {r.XMin(), r.YMax()}, {r.XMax(), r.YMax()}, {r.XMax(), r.YMin()}};
    for (const Vector2& k : corners) {
        const Vector2 d = k - center;
        // A quarter fill is centred on a corner, which has no direction from itself.
        if (d.SqrMagnitude() < 1e-8f) continue;
        float a = std::atan2(d.y, d.x) * 180.f / kPi;
        // Adding 720 keeps the fmod argument positive for the start angles used here, so the
        // offset lands in 0..360 whichever way the sweep turns.
        float off = std::fmod((a - startDeg) * dir + 720.f, 360.f);
        // Corners at either end of the sweep are already there as ray points; adding them again
        // would make sliver triangles.
        if (off > 1e-4f && off < span - 1e-4f) pts.push_back({off, k});
    }
    pts.push_back({span, rayPoint(startDeg + dir * span)});
    // The corners were added in a fixed order, but the fan needs its rim in sweep order.
    std::sort(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.first < b.first; });
    const int base = static_cast<int>(m.vertices.size());
    // The centre takes index `base` and rim point i takes base + 1 + i. The winding follows the
    // sweep direction.
    m.vertices.push_back({center, col, uv(center)});
    for (auto& p : pts) m.vertices.push_back({p.second, col, uv(p.second)});
    for (int i = 0; i + 1 < static_cast<int>(pts.size()); ++i) {
        m.indices.push_back(base);
        m.indices.push_back(base + 1 + i);
        m.indices.push_back(base + 2 + i);
    }
}
}  // namespace

// The corners go bottom-left, top-left, top-right, bottom-right, and the quad is split along the
// diagonal from `mn` to `mx`. uvMin belongs to the bottom-left, so its v is normally the larger
// one.
void UIMesh::AddQuad(const Vector2& mn, const Vector2& mx, const Vector2& uvMin, const Vector2& uvMax,
                     const Color& c) {
    const int b = static_cast<int>(vertices.size());
    vertices.push_back({{mn.x, mn.y}, c, {uvMin.x, uvMin.y}});
    vertices.push_back({{mn.x, mx.y}, c, {uvMin.x, uvMax.y}});
    vertices.push_back({{mx.x, mx.y}, c, {uvMax.x, uvMax.y}});
    vertices.push_back({{mx.x, mn.y}, c, {uvMax.x, uvMin.y}});
    const int idx[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    indices.insert(indices.end(), idx, idx + 6);
}

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

void Graphic::Awake() {
    gameObject()->UseTransform<RectTransform>();
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite) return;
    // With both anchors equal the parent adds nothing to the size, so the size delta is the size
    // itself. On a stretched rect the sprite's size would otherwise be added to the parent's
    // share.
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta(Vector2(sprite->rect.width, sprite->rect.height));
}

void Image::BuildMesh(UIMesh& m, const Color& col) const {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->GetRect();
    const Sprite* s = sprite.get();
    // The mesh only borrows the texture, which must stay alive until the mesh has been drawn.
    m.texture = s ? s->texture.get() : nullptr;
    Vector2 uvMin, uvMax;
    SpriteUv(s, uvMin, uvMax);

    if (preserveAspect && s && s->rect.width > 0.f && s->rect.height > 0.f && r.width > 0.f &&
        r.height > 0.f && type != ImageType::Sliced) {
        const float spriteAspect = s->rect.width / s->rect.height;
        // The longer side is cut down and the slack is shared out by the pivot, which keeps its
        // place. A square sprite in a 200x100 rect with pivot 0.5 becomes 100 wide, and r.x moves
        // from -100 to -50.
        if (r.width / r.height > spriteAspect) {
            const float w = r.height * spriteAspect;
            r.x += (r.width - w) * rt->Pivot().x;
            r.width = w;
        } else {
            const float h = r.width / spriteAspect;
            r.y += (r.height - h) * rt->Pivot().y;
            r.height = h;
        }
    }

    if (type == ImageType::Sliced && s &&
        (s->border.x > 0 || s->border.y > 0 || s->border.z > 0 || s->border.w > 0)) {
        // Turns border pixels into rect units: at 100 pixels per unit a border pixel is one unit,
        // at 200 half a unit.
        const float k = 100.f / std::max(1e-3f, s->pixelsPerUnit);
        float l = s->border.x * k, b = s->border.y * k, rr = s->border.z * k, t = s->border.w * k;
        // Borders shrink when the rect is smaller than they are.
        if (l + rr > r.width && l + rr > 0.f) {
            // One factor for both sides keeps their proportion and stops the inner edges from
            // crossing. Borders of 30 and 30 in a width of 40 become 20 each, leaving a middle
            // column of no width.
            const float f = r.width / (l + rr);
            l *= f;
            rr *= f;
        }
        if (b + t > r.height && b + t > 0.f) {
            const float f = r.height / (b + t);
            b *= f;
            t *= f;
        }
        const float xs[4] = {r.XMin(), r.XMin() + l, r.XMax() - rr, r.XMax()};
        const float ys[4] = {r.YMin(), r.YMin() + b, r.YMax() - t, r.YMax()};
        const float tw = s->texture ? static_cast<float>(s->texture->Width()) : 1.f;
        const float th = s->texture ? static_cast<float>(s->texture->Height()) : 1.f;
        // Texture cuts use the unscaled borders, so a shrunken border still shows all of its
        // pixels.
        const float us[4] = {uvMin.x, uvMin.x + s->border.x / tw, uvMax.x - s->border.z / tw, uvMax.x};
        // v falls from bottom to top, so the bottom border is subtracted and the top one added.
        const float vs[4] = {uvMin.y, uvMin.y - s->border.y / th, uvMax.y + s->border.w / th, uvMax.y};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                if (x == 1 && y == 1 && !fillCenter) continue;
                m.AddQuad({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]},
                          col);
            }
        return;
    }

    if (type != ImageType::Filled || fillAmount >= 1.f) {
        if (type == ImageType::Filled && fillAmount <= 0.f) return;
        m.AddQuad(r.Min(), r.Max(), uvMin, uvMax, col);
        return;
    }
    const float amount = std::clamp(fillAmount, 0.f, 1.f);
    if (amount <= 0.f) return;
    const UvMap uv{r, uvMin, uvMax};
    switch (fillMethod) {
        case FillMethod::Horizontal: {
            Vector2 mn = r.Min(), mx = r.Max();
            // Origin 1 keeps the right edge fixed; any other value keeps the left. At 0.25 of a
            // width of 100, the quad is 25 wide and spans a quarter of the u range.
            if (fillOrigin == 1)
                mn.x = mx.x - r.width * amount;
            else
                mx.x = mn.x + r.width * amount;
            m.AddQuad(mn, mx, uv(mn), uv(mx), col);
            break;
        }
        case FillMethod::Vertical: {
            Vector2 mn = r.Min(), mx = r.Max();
            if (fillOrigin == 1)
                mn.y = mx.y - r.height * amount;
            else
                mx.y = mn.y + r.height * amount;
            m.AddQuad(mn, mx, uv(mn), uv(mx), col);
            break;
        }
        case FillMethod::Radial90: {
            // Centre at the origin corner; the sweep runs between its two edges.
            static const float startCw[4] = {90.f, 0.f, 270.f, 180.f};
            // Both tables cover the same quadrant from opposite edges: at the bottom-left,
            // clockwise runs from 90 down to 0 and counterclockwise from 0 up to 90.
            static const float startCcw[4] = {0.f, 270.f, 180.f, 90.f};
            const Vector2 corners[4] = {
                {r.XMin(), r.YMin()}, {r.XMin(), r.YMax()}, {r.XMax(), r.YMax()}, {r.XMax(), r.YMin()}};
            // An origin out of range falls to the nearest table entry.
            const int o = std::clamp(fillOrigin, 0, 3);
            RadialFill(m, r, uv, col, corners[o], fillClockwise ? startCw[o] : startCcw[o], 90.f, amount,
                       fillClockwise);
            break;
        }
        case FillMethod::Radial180: {
            // Centre at the middle of the origin edge; the sweep covers the inner half-plane.
            static const float startCw[4] = {180.f, 90.f, 0.f, 270.f};
            // The two starts are 180 degrees apart. For the left edge, clockwise goes from 90
            // through 0 to -90, and counterclockwise from 270 through 360 to 450, both across the
            // rect's inside.
            static const float startCcw[4] = {0.f, 270.f, 180.f, 90.f};
            const Vector2 mids[4] = {{r.Center().x, r.YMin()},
                                     {r.XMin(), r.Center().y},
                                     {r.Center().x, r.YMax()},
                                     {r.XMax(), r.Center().y}};
            const int o = std::clamp(fillOrigin, 0, 3);
            RadialFill(m, r, uv, col, mids[o], fillClockwise ? startCw[o] : startCcw[o], 180.f, amount,
                       fillClockwise);
            break;
        }
        case FillMethod::Radial360: {
            // A full turn can start at the same angle in either direction, so one table is enough.
            static const float start[4] = {270.f, 180.f, 90.f, 0.f};
            RadialFill(m, r, uv, col, r.Center(), start[std::clamp(fillOrigin, 0, 3)], 360.f, amount,
                       fillClockwise);
            break;
        }
    }
}

void RawImage::BuildMesh(UIMesh& m, const Color& col) const {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->GetRect();
    m.texture = texture.get();
    // uvRect has its origin at the bottom-left like the rect; the texture's v runs down.
    const Vector2 uvMin(uvRect.x, 1.f - uvRect.y);
    // A uvRect of (0, 0.5, 1, 0.5) is the upper half of the texture: v runs from 0.5 at the bottom
    // to 0 at the top. Values outside 0..1 are passed on unclamped.
    const Vector2 uvMax(uvRect.x + uvRect.width, 1.f - (uvRect.y + uvRect.height));
    m.AddQuad(r.Min(), r.Max(), uvMin, uvMax, col);
}

}  // namespace engine
