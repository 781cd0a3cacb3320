/*
 * Reduces rectangles, stretched sprites and raw triangle lists to one vertex and index path that
 * ends in Triangles. There the vertices become SDL vertices, and either DirectDraw takes them,
 * when the renderer draws to the offscreen surface and pixels can be read, or SDL_RenderGeometry
 * does. Both routes stay inside the clip rectangle held by the renderer, so SetClip has to come
 * before the drawing it limits.
 */
#include "engine/render/Draw2D.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SoftRaster.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

SDL_Renderer* Current() {
    RenderSystem* rs = RenderSystem::Current();
    return rs ? rs->Renderer() : nullptr;
}

// Colours are clamped to 0..1 before scaling, so an overbright 1.5 becomes 255 instead of wrapping
// in the byte; 0.5 gives 127.5 and rounds to 128.
SDL_Vertex ToSdl(const Vertex2D& v) {
    auto b = [](float x) { return static_cast<Uint8>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f)); };
    return {{v.position.x, v.position.y},
            {b(v.color.r), b(v.color.g), b(v.color.b), b(v.color.a)},
            {v.uv.x, v.uv.y}};
}

SoftRaster::Vertex ToRaster(const SDL_Vertex& v) {
    return {v.position.x, v.position.y, v.color.r,     v.color.g,
            v.color.b,    v.color.a,    v.tex_coord.x, v.tex_coord.y};
}

}  // namespace

void Draw2D::Triangles(const Vertex2D* v, int count, const int* indices, int indexCount, const Texture* tex) {
    SDL_Renderer* r = Current();
    if (!r || !v || count <= 0) return;
    // Kept per thread so that repeated calls reuse the allocation.
    thread_local std::vector<SDL_Vertex> verts;
    verts.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) verts[static_cast<size_t>(i)] = ToSdl(v[i]);
    // On the offscreen target the engine's rasteriser draws, unless the texture has no kept
    // pixels (a render texture).
    RenderSystem* rs = RenderSystem::Current();
    SDL_Surface* direct = rs ? SoftRaster::DirectTarget(r, rs->OffscreenSurface()) : nullptr;
    const SoftRaster::Image* img = tex ? tex->Pixels() : nullptr;
    if (direct && (!tex || img)) {
        const int n = indices ? indexCount : count;
        // The indices are checked before the first triangle is drawn, so one bad index drops the
        // whole call and not just its tail.
        for (int i = 0; i < n; ++i)
            if (indices && (indices[i] < 0 || indices[i] >= count)) return;  // as SDL refuses them
        DirectDraw raster(direct, r);
        auto at = [&](int i) { return &verts[static_cast<size_t>(indices ? indices[i] : i)]; };
        // A trailing group of one or two vertices is ignored: n = 7 gives two triangles and leaves
        // the last vertex out.
        for (int i = 0; i + 2 < n; i += 3) {
            const SoftRaster::Vertex tri[3] = {ToRaster(*at(i)), ToRaster(*at(i + 1)), ToRaster(*at(i + 2))};
            if (i + 5 < n) {
                const SoftRaster::Vertex next[3] = {ToRaster(*at(i + 3)), ToRaster(*at(i + 4)),
                                                    ToRaster(*at(i + 5))};
                SoftRaster::CopyOp op;
                // Two neighbouring triangles that form a rectangle are drawn as one copy. The
                // extra i += 3, with the loop's own step, moves past all six vertices; otherwise
                // only the first triangle is drawn and the second gets its own turn, perhaps as
                // the start of another pair.
                if (SoftRaster::AsQuad(tri, next, img, op)) {
                    raster.Draw(op, rs->Workers());
                    i += 3;
                    continue;
                }
            }
            // Blending can be skipped only if nothing in the triangle is translucent: one corner
            // with alpha 254 or an image not marked opaque turns it on.
            const bool opaque =
                tri[0].a == 255 && tri[1].a == 255 && tri[2].a == 255 && (!img || img->opaque);
            raster.DrawTriangle(tri, img, !opaque);
        }
        return;
    }
    // The renderer came from the current render system, so rs is not null here.
    rs->SettleForSdl();
    SDL_RenderGeometry(r, tex ? tex->Handle() : nullptr, verts.data(), count, indices,
                       indices ? indexCount : 0);
}

void Draw2D::Quad(Rect q, Color c, const Texture* tex, Rect uv) {
    const float x0 = q.x, y0 = q.y, x1 = q.x + q.width, y1 = q.y + q.height;
    const float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.width, v1 = uv.y + uv.height;
    const Vertex2D v[4] = {
        {{x0, y0}, c, {u0, v0}}, {{x1, y0}, c, {u1, v0}}, {{x1, y1}, c, {u1, v1}}, {{x0, y1}, c, {u0, v1}}};
    // The halves share the diagonal 0-2 and follow each other, so Triangles can test them as one
    // pair.
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    Triangles(v, 4, idx, 6, tex);
}

void Draw2D::FillRect(Rect r, Color c) {
    Quad(r, c, nullptr);
}

void Draw2D::NineSlice(Rect r, const Sprite& sprite, Color c, float borderScale) {
    if (!sprite.texture || sprite.texture->Width() <= 0 || sprite.texture->Height() <= 0) return;
    const float tw = static_cast<float>(sprite.texture->Width()),
                th = static_cast<float>(sprite.texture->Height());
    const Rect& sr = sprite.rect;
    // The border's x, y, z and w are left, bottom, right and top: w goes to the first row because
    // y grows downwards.
    float l = sprite.border.x * borderScale, b = sprite.border.y * borderScale;
    float rt = sprite.border.z * borderScale, t = sprite.border.w * borderScale;
    // Borders wider than the rectangle shrink together.
    const float fx = (l + rt) > r.width && (l + rt) > 0 ? r.width / (l + rt) : 1.0f;
    // With a height of 20 and top and bottom borders of 15 each, the factor is 20 / 30, both
    // become 10 and the middle row has no height.
    const float fy = (t + b) > r.height && (t + b) > 0 ? r.height / (t + b) : 1.0f;
    l *= fx, rt *= fx, t *= fy, b *= fy;
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
    const float ys[4] = {r.y, r.y + t, r.y + r.height - b, r.y + r.height};
    // Texture coordinates use the unscaled border, so borderScale and the shrinking above change
    // the size on screen but not which texels are shown.
    const float us[4] = {sr.x / tw, (sr.x + sprite.border.x) / tw, (sr.x + sr.width - sprite.border.z) / tw,
                         (sr.x + sr.width) / tw};
    const float vs[4] = {sr.y / th, (sr.y + sprite.border.w) / th, (sr.y + sr.height - sprite.border.y) / th,
                         (sr.y + sr.height) / th};
    Vertex2D v[16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) v[y * 4 + x] = {{xs[x], ys[y]}, c, {us[x], vs[y]}};
    // Nine cells of two triangles take 9 * 6 = 54 indices.
    int idx[54];
    int n = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const int a = y * 4 + x;
            // The grid has four vertices a row, so a + 4 lies below a: the centre cell has a = 5
            // and uses 5, 6, 10 and 5, 10, 9.
            for (int k : {a, a + 1, a + 5, a, a + 5, a + 4}) idx[n++] = k;
        }
    Triangles(v, 16, idx, n, sprite.texture.get());
}

void Draw2D::SetClip(std::optional<Rect> r) {
    SDL_Renderer* sr = Current();
    if (!sr) return;
    if (!r) {
        SDL_RenderSetClipRect(sr, nullptr);
        return;
    }
    // Edges round outwards so that partly covered pixels stay inside the clip: x = 10.4 with width
    // 5.2 runs from 10 to 16, a width of 6. A negative size becomes 0.
    const SDL_Rect c{static_cast<int>(std::floor(r->x)), static_cast<int>(std::floor(r->y)),
                     std::max(0, static_cast<int>(std::ceil(r->x + r->width) - std::floor(r->x))),
                     std::max(0, static_cast<int>(std::ceil(r->y + r->height) - std::floor(r->y)))};
    SDL_RenderSetClipRect(sr, &c);
}

}  // namespace engine
