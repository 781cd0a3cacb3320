#include "engine/render/Draw2D.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

SDL_Renderer* Current() {
    RenderSystem* rs = RenderSystem::Current();
    return rs ? rs->Renderer() : nullptr;
}

SDL_Vertex ToSdl(const Vertex2D& v) {
    auto b = [](float x) { return static_cast<Uint8>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f)); };
    return {{v.position.x, v.position.y},
            {b(v.color.r), b(v.color.g), b(v.color.b), b(v.color.a)},
            {v.uv.x, v.uv.y}};
}

}  // namespace

void Draw2D::Triangles(const Vertex2D* v, int count, const int* indices, int indexCount, const Texture* tex) {
    SDL_Renderer* r = Current();
    if (!r || !v || count <= 0) return;
    thread_local std::vector<SDL_Vertex> verts;
    verts.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) verts[static_cast<size_t>(i)] = ToSdl(v[i]);
    SDL_RenderGeometry(r, tex ? tex->Handle() : nullptr, verts.data(), count, indices,
                       indices ? indexCount : 0);
}

void Draw2D::Quad(Rect q, Color c, const Texture* tex, Rect uv) {
    const float x0 = q.x, y0 = q.y, x1 = q.x + q.width, y1 = q.y + q.height;
    const float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.width, v1 = uv.y + uv.height;
    const Vertex2D v[4] = {
        {{x0, y0}, c, {u0, v0}}, {{x1, y0}, c, {u1, v0}}, {{x1, y1}, c, {u1, v1}}, {{x0, y1}, c, {u0, v1}}};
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
    float l = sprite.border.x * borderScale, b = sprite.border.y * borderScale;
    float rt = sprite.border.z * borderScale, t = sprite.border.w * borderScale;
    // Borders wider than the rectangle shrink together.
    const float fx = (l + rt) > r.width && (l + rt) > 0 ? r.width / (l + rt) : 1.0f;
    const float fy = (t + b) > r.height && (t + b) > 0 ? r.height / (t + b) : 1.0f;
    l *= fx, rt *= fx, t *= fy, b *= fy;
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
    const float ys[4] = {r.y, r.y + t, r.y + r.height - b, r.y + r.height};
    const float us[4] = {sr.x / tw, (sr.x + sprite.border.x) / tw, (sr.x + sr.width - sprite.border.z) / tw,
                         (sr.x + sr.width) / tw};
    const float vs[4] = {sr.y / th, (sr.y + sprite.border.w) / th, (sr.y + sr.height - sprite.border.y) / th,
                         (sr.y + sr.height) / th};
    Vertex2D v[16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) v[y * 4 + x] = {{xs[x], ys[y]}, c, {us[x], vs[y]}};
    int idx[54];
    int n = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const int a = y * 4 + x;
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
    const SDL_Rect c{static_cast<int>(std::floor(r->x)), static_cast<int>(std::floor(r->y)),
                     std::max(0, static_cast<int>(std::ceil(r->x + r->width) - std::floor(r->x))),
                     std::max(0, static_cast<int>(std::ceil(r->y + r->height) - std::floor(r->y)))};
    SDL_RenderSetClipRect(sr, &c);
}

}  // namespace engine
