#include "engine/render/SoftRaster.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/render/WorkerPool.h"

namespace engine {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

SDL_Surface* SoftRaster::DirectTarget(SDL_Renderer* r, SDL_Surface* offscreen) {
    if (!r || !offscreen || !offscreen->pixels || SDL_MUSTLOCK(offscreen)) return nullptr;
    if (offscreen->format->BytesPerPixel != 4) return nullptr;
    if (SDL_GetRenderTarget(r) != nullptr) return nullptr;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(r, &sx, &sy);
    if (sx != 1.0f || sy != 1.0f) return nullptr;
    SDL_Rect vp{};
    SDL_RenderGetViewport(r, &vp);
    if (vp.x != 0 || vp.y != 0 || vp.w != offscreen->w || vp.h != offscreen->h) return nullptr;
    return offscreen;
}

SoftRaster::SoftRaster(SDL_Surface* target, SDL_Renderer* r)
    : SoftRaster(target, 0, 0, target->w, target->h) {
    if (r && SDL_RenderIsClipEnabled(r)) {
        SDL_Rect c{};
        SDL_RenderGetClipRect(r, &c);
        x0_ = std::max(x0_, c.x), y0_ = std::max(y0_, c.y);
        x1_ = std::min(x1_, c.x + c.w), y1_ = std::min(y1_, c.y + c.h);
    }
}

SoftRaster::SoftRaster(SDL_Surface* target, int clipX, int clipY, int clipW, int clipH)
    : pixels_(static_cast<uint8_t*>(target->pixels)), pitch_(target->pitch), format_(target->format) {
    x0_ = std::max(0, clipX), y0_ = std::max(0, clipY);
    x1_ = std::min(target->w, clipX + clipW), y1_ = std::min(target->h, clipY + clipH);
}

void SoftRaster::FillTriangle(const float* x, const float* y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x0_ >= x1_ || y0_ >= y1_) return;
    // Doubled integer coordinates: vertices on even values, pixel centres on odd ones.
    int64_t vx[3], vy[3];
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(x[k]) < 1e6f && std::fabs(y[k]) < 1e6f)) return;  // also NaN
        vx[k] = 2 * static_cast<int64_t>(static_cast<int>(x[k]));
        vy[k] = 2 * static_cast<int64_t>(static_cast<int>(y[k]));
    }
    const int64_t area = (vx[1] - vx[0]) * (vy[2] - vy[0]) - (vy[1] - vy[0]) * (vx[2] - vx[0]);
    if (area == 0) return;
    if (area < 0) std::swap(vx[1], vx[2]), std::swap(vy[1], vy[2]);

    const int64_t minY = std::min({vy[0], vy[1], vy[2]}), maxY = std::max({vy[0], vy[1], vy[2]});
    const int64_t minX = std::min({vx[0], vx[1], vx[2]}), maxX = std::max({vx[0], vx[1], vx[2]});
    const int rowLo = static_cast<int>(std::max<int64_t>(y0_, FloorDiv(minY, 2)));
    const int rowHi = static_cast<int>(std::min<int64_t>(y1_ - 1, FloorDiv(maxY, 2)));
    const int colLo = static_cast<int>(std::max<int64_t>(x0_, FloorDiv(minX, 2)));
    const int colHi = static_cast<int>(std::min<int64_t>(x1_ - 1, FloorDiv(maxX, 2)));
    if (rowLo > rowHi || colLo > colHi) return;

    const uint32_t rgba = (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | a;
    if (!haveLast_ || rgba != lastRgba_) {
        lastPixel_ = SDL_MapRGBA(static_cast<const SDL_PixelFormat*>(format_), r, g, b, a);
        lastRgba_ = rgba;
        haveLast_ = true;
    }
    const uint32_t pixel = lastPixel_;

    // Inside where every edge function dx * (sy - ay) - dy * (sx - ax) is >= 0 at the pixel
    // centre (sx, sy) = (2 px + 1, 2 py + 1); an edge that is not top-left must be > 0, so a
    // pixel on an edge shared by two triangles is drawn once. Per row that bounds px on one
    // side by floor(k / dy) with k = dx * (sy - ay) + dy * ax + bias, stepped without division.
    struct EdgeStep {
        int64_t q, rem, qStep, remStep, div;
        void Advance() {
            rem += remStep;
            const int64_t carry = rem >= div;
            q += qStep + carry;
            rem -= carry * div;
        }
    };
    // Edges bounding px from above (dy > 0) and from below (dy < 0): one or two of each; a
    // single one is doubled so that the row loop has no branches on the edge count.
    EdgeStep upper[2], lower[2];
    int nUpper = 0, nLower = 0;
    int64_t gateK = 0, gateStep = 0;
    const int64_t sy0 = 2 * static_cast<int64_t>(rowLo) + 1;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const int64_t dx = vx[j] - vx[i], dy = vy[j] - vy[i];
        const int64_t bias = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : -1;
        const int64_t k = dx * (sy0 - vy[i]) + dy * vx[i] + bias;
        if (dy == 0) {
            // A horizontal edge only admits the rows on its inner side (k >= 0).
            gateK = k, gateStep = 2 * dx;
            continue;
        }
        EdgeStep& e = dy > 0 ? upper[nUpper++] : lower[nLower++];
        e.div = dy > 0 ? dy : -dy;
        e.q = FloorDiv(k, e.div);
        e.rem = k - e.q * e.div;
        e.qStep = FloorDiv(2 * dx, e.div);
        e.remStep = 2 * dx - e.qStep * e.div;
    }
    if (nUpper == 0 || nLower == 0) return;
    if (nUpper == 1) upper[1] = upper[0];
    if (nLower == 1) lower[1] = lower[0];

    auto* row = pixels_ + static_cast<ptrdiff_t>(rowLo) * pitch_;
    for (int py = rowLo; py <= rowHi; ++py, row += pitch_, gateK += gateStep) {
        // 2 px + 1 <= q for upper bounds, 2 px + 1 >= -q for lower ones.
        const int64_t hi = std::min<int64_t>({colHi, (upper[0].q - 1) >> 1, (upper[1].q - 1) >> 1});
        const int64_t lo = std::max<int64_t>({colLo, -((1 + lower[0].q) >> 1), -((1 + lower[1].q) >> 1)});
        upper[0].Advance(), upper[1].Advance(), lower[0].Advance(), lower[1].Advance();
        if (lo > hi || gateK < 0) continue;
        auto* px = reinterpret_cast<uint32_t*>(row);
        std::fill(px + lo, px + hi + 1, pixel);
    }
}

SoftRaster::Triangle SoftRaster::MakeTriangle(float x0, float y0, float x1, float y1, float x2, float y2,
                                              uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Triangle t{{x0, x1, x2}, {y0, y1, y2}, 0, -1, r, g, b, a};
    // Rows come from the truncated vertices; anything out of range is left to FillTriangle.
    if (std::fabs(y0) < 1e6f && std::fabs(y1) < 1e6f && std::fabs(y2) < 1e6f) {
        const int a0 = static_cast<int>(y0), a1 = static_cast<int>(y1), a2 = static_cast<int>(y2);
        t.rowMin = std::min({a0, a1, a2});
        t.rowMax = std::max({a0, a1, a2});
    } else {
        t.rowMin = -(1 << 30);
        t.rowMax = 1 << 30;
    }
    return t;
}

void SoftRaster::FillTriangles(const Triangle* tris, size_t count, WorkerPool* pool) {
    if (count == 0 || x0_ >= x1_ || y0_ >= y1_) return;
    const int rows = y1_ - y0_;
    const int threads = pool ? pool->Workers() + 1 : 1;
    // Small runs are not worth waking the workers for.
    const int bands = !pool || count < 64 ? 1 : std::clamp(rows / 24, 1, 2 * threads);
    if (bands == 1) {
        for (size_t i = 0; i < count; ++i)
            FillTriangle(tris[i].x, tris[i].y, tris[i].r, tris[i].g, tris[i].b, tris[i].a);
        return;
    }
    struct Job {
        const SoftRaster* self;
        const Triangle* tris;
        size_t count;
        int bands, rows;
    } job{this, tris, count, bands, rows};
    pool->Run(
        bands,
        [](void* ctx, int band) {
            const Job& j = *static_cast<const Job*>(ctx);
            SoftRaster part = *j.self;
            part.y0_ = j.self->y0_ + static_cast<int>(static_cast<int64_t>(j.rows) * band / j.bands);
            part.y1_ = j.self->y0_ + static_cast<int>(static_cast<int64_t>(j.rows) * (band + 1) / j.bands);
            for (size_t i = 0; i < j.count; ++i) {
                const Triangle& t = j.tris[i];
                if (t.rowMax < part.y0_ || t.rowMin >= part.y1_) continue;
                part.FillTriangle(t.x, t.y, t.r, t.g, t.b, t.a);
            }
        },
        &job);
}

}  // namespace engine
