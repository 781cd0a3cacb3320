#include "engine/render/SoftRaster.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "engine/render/WorkerPool.h"

namespace engine {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The 256-bit paths, chosen at run time: x86-64 promises only SSE2.
#if defined(__x86_64__) && defined(__GNUC__)
#define KORVANE_WIDE_LANES 1
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

std::atomic<bool> g_wideLanes{true};

}  // namespace

SDL_Surface* SoftRaster::DirectTarget(SDL_Renderer* r, SDL_Surface* offscreen) {
    if (!r || !offscreen || !offscreen->pixels || SDL_MUSTLOCK(offscreen)) return nullptr;
    if (offscreen->format->format != SDL_PIXELFORMAT_ARGB8888) return nullptr;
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

namespace {

// Doubled integer coordinates of the truncated vertices (vertices on even values, pixel centres
// on odd ones), turned counter-clockwise (positive area). False when nothing can be drawn.
bool Setup(const float* x, const float* y, int64_t* vx, int64_t* vy, bool& swapped, int64_t& area) {
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(x[k]) < 1e6f && std::fabs(y[k]) < 1e6f)) return false;  // also NaN
        vx[k] = 2 * static_cast<int64_t>(static_cast<int>(x[k]));
        vy[k] = 2 * static_cast<int64_t>(static_cast<int>(y[k]));
    }
    area = (vx[1] - vx[0]) * (vy[2] - vy[0]) - (vy[1] - vy[0]) * (vx[2] - vx[0]);
    if (area == 0) return false;
    swapped = area < 0;
    if (swapped) std::swap(vx[1], vx[2]), std::swap(vy[1], vy[2]), area = -area;
    return true;
}

inline uint32_t Div255(uint32_t v) {  // v / 255 for v <= 255 * 255, as integer division
    return (v + 1 + (v >> 8)) >> 8;
}

// Div255 of two 16-bit lanes (bits 0-15 and 16-31, each <= 255 * 255) at once.
inline uint32_t Div255x2(uint32_t v) {
    return ((v + 0x00010001u + ((v >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

#if defined(__SSE2__)
// Div255 of eight 16-bit lanes (each <= 255 * 255) at once.
inline __m128i Div255x8(__m128i v) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_srli_epi16(v, 8)), 8);
}
#endif

// What is left of ARGB8888 `d` under a source of alpha 255 - k: every channel times k / 255.
inline uint32_t Under(uint32_t d, uint32_t k) {
    return Div255x2((d & 0x00ff00ffu) * k) | (Div255x2(((d >> 8) & 0x00ff00ffu) * k) << 8);
}

// The source colour (already times the vertex colour) premultiplied, as ARGB8888 with alpha a.
inline uint32_t Premultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return (a << 24) | Div255x2(((r << 16) | b) * a) | (Div255(g * a) << 8);
}

// One pixel of ARGB8888 `d` under the source colour, the way SDL's generic blitter blends: the
// colour premultiplied (truncated), then added to the rest of the destination.
inline uint32_t BlendOver(uint32_t d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if (a == 255) return 0xff000000u | (r << 16) | (g << 8) | b;
    if (a == 0) return d;
    return Premultiplied(r, g, b, a) + Under(d, 255 - a);
}

// n pixels of one value from `row` on, eight at a time.
inline void Fill(uint32_t* row, int n, uint32_t pixel) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(pixel));
    for (; k + 8 <= n; k += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + k), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + k + 4), v);
    }
    if (k + 4 <= n) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + k), v), k += 4;
#endif
    for (; k < n; ++k) row[k] = pixel;
}

// n pixels of ARGB8888 from `row` on under a source already premultiplied (`src`), of alpha
// 255 - k: src + Under(d, k), four at a time.
inline void FillOver(uint32_t* row, int n, uint32_t src, uint32_t k) {
    int i = 0;
#if defined(__SSE2__)
    // Under in 16-bit lanes: every channel times k, then Div255 (the sums fit 16 bits); the
    // premultiplied source and what is left never carry into the next channel.
    const __m128i kv = _mm_set1_epi16(static_cast<short>(k)), zero = _mm_setzero_si128(),
                  sv = _mm_set1_epi32(static_cast<int>(src));
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), kv);
        const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), kv);
        const __m128i dl = Div255x8(lo);
        const __m128i dh = Div255x8(hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi32(sv, _mm_packus_epi16(dl, dh)));
    }
#endif
    for (; i < n; ++i) row[i] = src + Under(row[i], k);
}

// Runs rows(from, to) over [lo, hi): in bands on the pool when there are many pixels, so the
// calling thread does not blend a large rectangle alone.
template <typename Rows>
void InBands(int lo, int hi, int64_t pixels, WorkerPool* pool, Rows& rows) {
    constexpr int64_t kBandPixels = 32768;
    const int n = hi - lo;
    const int bands = pool && pixels >= kBandPixels ? std::clamp(n / 16, 1, 2 * (pool->Workers() + 1)) : 1;
    if (bands == 1) {
        rows(lo, hi);
        return;
    }
    struct Job {
        Rows* rows;
        int lo, n, bands;
    } job{&rows, lo, n, bands};
    pool->Run(
        bands,
        [](void* ctx, int band) {
            const Job& j = *static_cast<const Job*>(ctx);
            (*j.rows)(j.lo + j.n * band / j.bands, j.lo + j.n * (band + 1) / j.bands);
        },
        &job);
}

#if defined(KORVANE_WIDE_LANES)
// PlainRow's pixels eight at a time while the eight texels from the first column on lie inside
// the row (`rowBytes`); returns how many it did.
__attribute__((target("avx2"))) int WidePlainRow(uint32_t* row, const uint8_t* src, const uint32_t* cols,
                                                 int width, uint32_t rowBytes) {
    const __m256i toArgb = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3,
                                            6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    int k = 0;
    for (; k + 8 <= width && cols[k] + 32 <= rowBytes; k += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + k));
        const __m256i at =
            _mm256_srli_epi32(_mm256_sub_epi32(c, _mm256_set1_epi32(static_cast<int>(cols[k]))), 2);
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + cols[k]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + k),
                            _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(t, at), toArgb));
    }
    return k;
}
#endif

// `width` pixels of RGBA bytes at `src` + cols[k] to ARGB8888 from `row` on. `rowBytes`, when
// not 0, is the length of the source row, for columns that step by at most one texel.
inline void PlainRow(uint32_t* row, const uint8_t* src, const uint32_t* cols, int width, uint32_t rowBytes) {
    int k = 0;
#if defined(KORVANE_WIDE_LANES)
    if (rowBytes != 0 && g_wideLanes.load(std::memory_order_relaxed) && HasAvx2())
        k = WidePlainRow(row, src, cols, width, rowBytes);
#endif
#if defined(__SSE2__)
    const __m128i ag = _mm_set1_epi32(static_cast<int>(0xff00ff00u)), lo = _mm_set1_epi32(0xff);
    for (; k + 4 <= width; k += 4) {
        uint32_t q[4];
        for (int i = 0; i < 4; ++i) std::memcpy(&q[i], src + cols[k + i], 4);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i o = _mm_or_si128(
            _mm_and_si128(v, ag),
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, lo), 16), _mm_and_si128(_mm_srli_epi32(v, 16), lo)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + k), o);
    }
#endif
    for (; k < width; ++k) {
        uint32_t v;
        std::memcpy(&v, src + cols[k], 4);
        row[k] = (v & 0xff00ff00u) | ((v & 0xffu) << 16) | ((v >> 16) & 0xffu);
    }
}

// `width` pixels of ARGB8888 from `row` on under the source texels at `src` + cols[k] (RGBA
// bytes), times `mod` when `modulate`, each as BlendOver: two at a time in 16-bit lanes, where
// an alpha of 255 and of 0 need no case of their own (the source takes all, or nothing).
inline void BlendRow(uint32_t* row, const uint8_t* src, const uint32_t* cols, int width, const uint8_t* mod,
                     bool modulate) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i m = _mm_set_epi16(mod[3], mod[2], mod[1], mod[0], mod[3], mod[2], mod[1], mod[0]);
    for (; k + 2 <= width; k += 2) {
        int t0, t1;
        std::memcpy(&t0, src + cols[k], 4);
        std::memcpy(&t1, src + cols[k + 1], 4);
        __m128i t = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(t0), _mm_cvtsi32_si128(t1)), zero);
        if (modulate) t = Div255x8(_mm_mullo_epi16(t, m));
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, 0xff), 0xff);
        // r, g, b, a to b, g, r and an alpha of 255 (the source's alpha times its alpha).
        const __m128i bgr = _mm_or_si128(
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2)),
            alphaLanes);
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + k)), zero);
        const __m128i o = _mm_add_epi16(Div255x8(_mm_mullo_epi16(bgr, a)),
                                        Div255x8(_mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + k), _mm_packus_epi16(o, zero));
    }
#endif
    for (; k < width; ++k) {
        const uint8_t* t = src + cols[k];
        uint32_t r = t[0], g = t[1], b = t[2], a = t[3];
        if (modulate)
            a = Div255(a * mod[3]), r = Div255(r * mod[0]), g = Div255(g * mod[1]), b = Div255(b * mod[2]);
        row[k] = BlendOver(row[k], r, g, b, a);
    }
}

// The blend of a plain copy (no colour or alpha change): the destination moved toward the
// source by alpha / 256, as SDL's per-pixel-alpha copy does.
inline uint32_t CopyOver(uint32_t d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if (a == 255) return 0xff000000u | (r << 16) | (g << 8) | b;
    if (a == 0) return d;
    const int32_t ia = static_cast<int32_t>(a);
    auto mix = [ia](uint32_t dv, uint32_t sv) {
        const int32_t dd = static_cast<int32_t>(dv);
        return static_cast<uint32_t>(dd + ((static_cast<int32_t>(sv) - dd) * ia >> 8));
    };
    const uint32_t da = d >> 24;
    return ((a + (da * (255 - a) >> 8)) << 24) | (mix((d >> 16) & 0xff, r) << 16) |
           (mix((d >> 8) & 0xff, g) << 8) | mix(d & 0xff, b);
}

// The blend of SDL's mirrored copies (both sides shifted by 8, the destination's alpha kept
// for an opaque source pixel).
inline uint32_t MirroredOver(uint32_t d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if (a == 255) return (d & 0xff000000u) | (r << 16) | (g << 8) | b;
    if (a == 0) return d;
    const uint32_t k = 255 - a;
    const uint32_t dr = (d >> 16) & 0xff, dg = (d >> 8) & 0xff, db = d & 0xff, da = d >> 24;
    return (((a * 255 >> 8) + (da * k >> 8)) << 24) | (((r * a >> 8) + (dr * k >> 8)) << 16) |
           (((g * a >> 8) + (dg * k >> 8)) << 8) | ((b * a >> 8) + (db * k >> 8));
}

}  // namespace

SoftRaster::Image SoftRaster::Image::Of(const uint8_t* pixels, int w, int h, int pitch) {
    Image img;
    if (!pixels || w <= 0 || h <= 0) return img;
    img.pixels = pixels, img.w = w, img.h = h, img.pitch = pitch;
    img.opaque = img.uniform = true;
    std::memcpy(img.colour, pixels, 4);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < w; ++x) {
            img.opaque = img.opaque && row[x * 4 + 3] == 255;
            img.uniform = img.uniform && std::memcmp(row + x * 4, img.colour, 4) == 0;
        }
    }
    return img;
}

template <typename Span>
void SoftRaster::Rows(int64_t* vx, int64_t* vy, Span&& span) const {
    const int64_t minY = std::min({vy[0], vy[1], vy[2]}), maxY = std::max({vy[0], vy[1], vy[2]});
    const int64_t minX = std::min({vx[0], vx[1], vx[2]}), maxX = std::max({vx[0], vx[1], vx[2]});
    const int rowLo = static_cast<int>(std::max<int64_t>(y0_, FloorDiv(minY, 2)));
    const int rowHi = static_cast<int>(std::min<int64_t>(y1_ - 1, FloorDiv(maxY, 2)));
    const int colLo = static_cast<int>(std::max<int64_t>(x0_, FloorDiv(minX, 2)));
    const int colHi = static_cast<int>(std::min<int64_t>(x1_ - 1, FloorDiv(maxX, 2)));
    if (rowLo > rowHi || colLo > colHi) return;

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

    for (int py = rowLo; py <= rowHi; ++py, gateK += gateStep) {
        // 2 px + 1 <= q for upper bounds, 2 px + 1 >= -q for lower ones.
        const int64_t hi = std::min<int64_t>({colHi, (upper[0].q - 1) >> 1, (upper[1].q - 1) >> 1});
        const int64_t lo = std::max<int64_t>({colLo, -((1 + lower[0].q) >> 1), -((1 + lower[1].q) >> 1)});
        upper[0].Advance(), upper[1].Advance(), lower[0].Advance(), lower[1].Advance();
        if (lo > hi || gateK < 0) continue;
        span(py, static_cast<int>(lo), static_cast<int>(hi));
    }
}

void SoftRaster::FillTriangle(const float* x, const float* y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x0_ >= x1_ || y0_ >= y1_) return;
    int64_t vx[3], vy[3], area = 0;
    bool swapped = false;
    if (!Setup(x, y, vx, vy, swapped, area)) return;
    const uint32_t rgba = (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | a;
    if (!haveLast_ || rgba != lastRgba_) {
        lastPixel_ = SDL_MapRGBA(static_cast<const SDL_PixelFormat*>(format_), r, g, b, a);
        lastRgba_ = rgba;
        haveLast_ = true;
    }
    const uint32_t pixel = lastPixel_;
    uint8_t* pixels = pixels_;
    const int pitch = pitch_;
    Rows(vx, vy, [&](int py, int lo, int hi) {
        auto* px = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(py) * pitch);
        Fill(px + lo, hi + 1 - lo, pixel);
    });
}

namespace {

// What every span of a triangle for DrawTriangle needs.
struct TriangleSetup {
    int64_t ex[3], ey[3], ec[3];  // vertex k's weight e_k(X, Y) = ex X + ey Y + ec
    int64_t area;
    int64_t colour[3][4];  // per vertex: r, g, b, a
    double tu[3], tv[3], inv;
    const uint8_t* texels;
    int texW, texH, texPitch;
    uint32_t rgba[4];  // the colour of a triangle of one colour
};

// floor(x) clamped to [0, n - 1], for x already clamped to [-1, n].
inline int TexelIndex(double x, int n) {
    int t = static_cast<int>(x);
    t -= x < static_cast<double>(t);
    return std::clamp(t, 0, n - 1);
}

#if defined(KORVANE_WIDE_LANES)
// Pixels of a textured triangle of one colour, drawn without blending, four at a time with the
// 256-bit double lanes (the same multiplications and additions, in the same order, as one at a
// time): pixels [lo, lo + n) of the row from weights `w` at `lo`; `colour` is the texel
// factor in 16-bit lanes (r, g, b, a), unused without `Modulate`.
template <bool Modulate>
__attribute__((target("avx2"))) void WideTexturedSpan(const TriangleSetup& s, uint32_t* row, int lo, int n,
                                                      const int64_t* w, __m128i colour) {
    __m256d fw[3], step[3], tu[3], tv[3];
    for (int k = 0; k < 3; ++k) {
        const double f = static_cast<double>(w[k]), d = static_cast<double>(2 * s.ex[k]);
        // Whole numbers far below 2^53: every sum is exact, as stepping one pixel at a time.
        fw[k] = _mm256_set_pd(f + 3 * d, f + 2 * d, f + d, f);
        step[k] = _mm256_set1_pd(4 * d);
        tu[k] = _mm256_set1_pd(s.tu[k]), tv[k] = _mm256_set1_pd(s.tv[k]);
    }
    const __m256d inv = _mm256_set1_pd(s.inv), low = _mm256_set1_pd(-1.0);
    const __m256d uMax = _mm256_set1_pd(s.texW), vMax = _mm256_set1_pd(s.texH);
    const __m128i zero = _mm_setzero_si128(), xMax = _mm_set1_epi32(s.texW - 1),
                  yMax = _mm_set1_epi32(s.texH - 1), pitch = _mm_set1_epi32(s.texPitch);
    // RGBA bytes to ARGB8888 (bytes b, g, r, a).
    const __m128i toArgb = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m128i colours = _mm_unpacklo_epi64(colour, colour);
    uint32_t* out = row + lo;
    for (int left = n; left > 0; left -= 4, out += 4) {
        const __m256d u = _mm256_mul_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(fw[0], tu[0]), _mm256_mul_pd(fw[1], tu[1])),
                          _mm256_mul_pd(fw[2], tu[2])),
            inv);
        const __m256d v = _mm256_mul_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(fw[0], tv[0]), _mm256_mul_pd(fw[1], tv[1])),
                          _mm256_mul_pd(fw[2], tv[2])),
            inv);
        fw[0] = _mm256_add_pd(fw[0], step[0]), fw[1] = _mm256_add_pd(fw[1], step[1]),
        fw[2] = _mm256_add_pd(fw[2], step[2]);
        // floor of the coordinate clamped to [-1, size], then clamped to the texels.
        const __m128i tx = _mm_min_epi32(
            _mm_max_epi32(_mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_min_pd(_mm256_max_pd(u, low), uMax))),
                          zero),
            xMax);
        const __m128i ty = _mm_min_epi32(
            _mm_max_epi32(_mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_min_pd(_mm256_max_pd(v, low), vMax))),
                          zero),
            yMax);
        const __m128i at = _mm_add_epi32(_mm_mullo_epi32(ty, pitch), _mm_slli_epi32(tx, 2));
        // Four loads: faster than a gather on some processors.
        const uint8_t* texels = s.texels;
        auto texel = [texels](int offset) {
            int v;
            std::memcpy(&v, texels + offset, 4);
            return v;
        };
        __m128i t = _mm_setr_epi32(texel(_mm_cvtsi128_si32(at)), texel(_mm_extract_epi32(at, 1)),
                                   texel(_mm_extract_epi32(at, 2)), texel(_mm_extract_epi32(at, 3)));
        if constexpr (Modulate) {
            // texel x colour / 255 in 16-bit lanes (Div255 fits them), two pixels a half.
            const __m128i m0 = _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), colours);
            const __m128i m1 = _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), colours);
            const __m128i d0 = Div255x8(m0);
            const __m128i d1 = Div255x8(m1);
            t = _mm_packus_epi16(d0, d1);
        }
        const __m128i pixels = _mm_shuffle_epi8(t, toArgb);
        if (left >= 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
        } else {
            // The last one to three: the lanes past the span computed texels inside the texture
            // (clamped) but are not stored.
            const __m128i keep = _mm_cmpgt_epi32(_mm_set1_epi32(left), _mm_setr_epi32(0, 1, 2, 3));
            _mm_maskstore_epi32(reinterpret_cast<int*>(out), keep, pixels);
        }
    }
}

#endif

// Pixels [lo, hi] of row `py` (at `row`). A colour that varies is the weighted sum of the
// vertex colours divided by the area, stepped as a quotient and remainder (the weights are never
// negative inside, so this is the integer division); texel coordinates are the weighted sums in
// doubles, the same operations in the same order at every pixel.
template <bool Uniform, bool Textured, bool Modulate, bool Blend>
void TriangleSpan(const TriangleSetup& s, uint32_t* row, int py, int lo, int hi) {
    const int64_t Y = 2 * static_cast<int64_t>(py) + 1;
    int64_t w[3];
    uint32_t r = s.rgba[0], g = s.rgba[1], b = s.rgba[2], a = s.rgba[3];
#if defined(KORVANE_WIDE_LANES)
    if constexpr (Uniform && Textured && !Blend) {
        if (g_wideLanes.load(std::memory_order_relaxed) && HasAvx2()) {
            const int64_t X = 2 * static_cast<int64_t>(lo) + 1;
            for (int k = 0; k < 3; ++k) w[k] = s.ex[k] * X + s.ey[k] * Y + s.ec[k];
            WideTexturedSpan<Modulate>(s, row, lo, hi - lo + 1, w,
                                       _mm_set_epi16(0, 0, 0, 0, static_cast<short>(a), static_cast<short>(b),
                                                     static_cast<short>(g), static_cast<short>(r)));
            return;
        }
    }
#endif
    const int64_t X = 2 * static_cast<int64_t>(lo) + 1;
    for (int k = 0; k < 3; ++k) w[k] = s.ex[k] * X + s.ey[k] * Y + s.ec[k];
    int64_t q[4] = {}, rem[4] = {}, qStep[4] = {}, remStep[4] = {};
    if constexpr (!Uniform) {
        for (int c = 0; c < 4; ++c) {
            const int64_t n = w[0] * s.colour[0][c] + w[1] * s.colour[1][c] + w[2] * s.colour[2][c];
            const int64_t step =
                2 * (s.ex[0] * s.colour[0][c] + s.ex[1] * s.colour[1][c] + s.ex[2] * s.colour[2][c]);
            q[c] = n / s.area, rem[c] = n - q[c] * s.area;
            qStep[c] = FloorDiv(step, s.area), remStep[c] = step - qStep[c] * s.area;
        }
    }
    double fw[3] = {static_cast<double>(w[0]), static_cast<double>(w[1]), static_cast<double>(w[2])};
    const double fstep[3] = {static_cast<double>(2 * s.ex[0]), static_cast<double>(2 * s.ex[1]),
                             static_cast<double>(2 * s.ex[2])};
    const double uMax = s.texW, vMax = s.texH;
#if defined(__SSE2__)
    __m128d fwv[3], fstepv[3], tuv[3];
    for (int k = 0; k < 3; ++k)
        fwv[k] = _mm_set1_pd(fw[k]), fstepv[k] = _mm_set1_pd(fstep[k]), tuv[k] = _mm_set_pd(s.tv[k], s.tu[k]);
    const __m128d invv = _mm_set1_pd(s.inv), lowv = _mm_set1_pd(-1.0), highv = _mm_set_pd(vMax, uMax);
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourv = _mm_set_epi16(0, 0, 0, 0, static_cast<short>(a), static_cast<short>(b),
                                          static_cast<short>(g), static_cast<short>(r));
#endif
    for (int px = lo; px <= hi; ++px) {
        if constexpr (!Uniform) {
            r = static_cast<uint32_t>(q[0]), g = static_cast<uint32_t>(q[1]), b = static_cast<uint32_t>(q[2]),
            a = static_cast<uint32_t>(q[3]);
            for (int c = 0; c < 4; ++c) {
                q[c] += qStep[c], rem[c] += remStep[c];
                if (rem[c] >= s.area) rem[c] -= s.area, ++q[c];
            }
        }
        uint32_t pixel;
        if constexpr (Textured) {
            int tx, ty;
#if defined(__SSE2__)
            // u and v side by side: the same multiplications and additions in the same order.
            const __m128d uv =
                _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(fwv[0], tuv[0]), _mm_mul_pd(fwv[1], tuv[1])),
                                      _mm_mul_pd(fwv[2], tuv[2])),
                           invv);
            fwv[0] = _mm_add_pd(fwv[0], fstepv[0]), fwv[1] = _mm_add_pd(fwv[1], fstepv[1]),
            fwv[2] = _mm_add_pd(fwv[2], fstepv[2]);
            const __m128d c = _mm_min_pd(_mm_max_pd(uv, lowv), highv);
            const __m128i t32 = _mm_cvttpd_epi32(c);
            const int below = _mm_movemask_pd(_mm_cmplt_pd(c, _mm_cvtepi32_pd(t32)));
            tx = std::clamp(_mm_cvtsi128_si32(t32) - (below & 1), 0, s.texW - 1);
            ty = std::clamp(_mm_cvtsi128_si32(_mm_srli_si128(t32, 4)) - (below >> 1), 0, s.texH - 1);
#else
            const double u = (fw[0] * s.tu[0] + fw[1] * s.tu[1] + fw[2] * s.tu[2]) * s.inv;
            const double v = (fw[0] * s.tv[0] + fw[1] * s.tv[1] + fw[2] * s.tv[2]) * s.inv;
            fw[0] += fstep[0], fw[1] += fstep[1], fw[2] += fstep[2];
            tx = TexelIndex(std::clamp(u, -1.0, uMax), s.texW);
            ty = TexelIndex(std::clamp(v, -1.0, vMax), s.texH);
#endif
            uint32_t t;
            std::memcpy(&t, s.texels + static_cast<ptrdiff_t>(ty) * s.texPitch + tx * 4, 4);
            if constexpr (!Modulate && !Blend) {
                row[px] = (t & 0xff00ff00u) | ((t & 0xffu) << 16) | ((t >> 16) & 0xffu);
                continue;
            }
#if defined(__SSE2__)
            if constexpr (Modulate && !Blend) {
                if constexpr (Uniform) {
                    // texel x colour / 255 in four 16-bit lanes (Div255 fits them).
                    const __m128i m = _mm_mullo_epi16(
                        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(t)), zero), colourv);
                    const __m128i d = Div255x8(m);
                    const uint32_t o = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(d, zero)));
                    row[px] = (o & 0xff00ff00u) | ((o & 0xffu) << 16) | ((o >> 16) & 0xffu);
                    continue;
                }
            }
#endif
            uint32_t tr = t & 0xffu, tg = (t >> 8) & 0xffu, tb = (t >> 16) & 0xffu, ta = t >> 24;
            if constexpr (Modulate)
                tr = Div255(tr * r), tg = Div255(tg * g), tb = Div255(tb * b), ta = Div255(ta * a);
            if constexpr (Blend)
                pixel = BlendOver(row[px], tr, tg, tb, ta);
            else
                pixel = (ta << 24) | (tr << 16) | (tg << 8) | tb;
        } else {
            pixel = Blend ? BlendOver(row[px], r, g, b, a) : (a << 24) | (r << 16) | (g << 8) | b;
        }
        row[px] = pixel;
    }
}

}  // namespace

void SoftRaster::UseWideLanes(bool on) noexcept {
    g_wideLanes.store(on, std::memory_order_relaxed);
}

void SoftRaster::DrawTriangle(const Vertex* v, const Image* tex, bool blend) {
    if (x0_ >= x1_ || y0_ >= y1_) return;
    if (tex && !tex->pixels) return;
    const float x[3] = {v[0].x, v[1].x, v[2].x}, y[3] = {v[0].y, v[1].y, v[2].y};
    int64_t vx[3], vy[3], area = 0;
    bool swapped = false;
    if (!Setup(x, y, vx, vy, swapped, area)) return;
    const Vertex* p[3] = {&v[0], swapped ? &v[2] : &v[1], swapped ? &v[1] : &v[2]};
    const bool uniform = std::memcmp(&p[0]->r, &p[1]->r, 4) == 0 && std::memcmp(&p[0]->r, &p[2]->r, 4) == 0;
    TriangleSetup s{};
    s.area = area;
    // Vertex k's weight at a pixel centre is the edge function of the edge facing it; the three
    // add up to the area.
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3, j = (k + 2) % 3;
        const int64_t dx = vx[j] - vx[i], dy = vy[j] - vy[i];
        s.ex[k] = -dy, s.ey[k] = dx, s.ec[k] = dy * vx[i] - dx * vy[i];
        s.colour[k][0] = p[k]->r, s.colour[k][1] = p[k]->g, s.colour[k][2] = p[k]->b,
        s.colour[k][3] = p[k]->a;
    }
    s.rgba[0] = p[0]->r, s.rgba[1] = p[0]->g, s.rgba[2] = p[0]->b, s.rgba[3] = p[0]->a;
    // Texel coordinates as planes in the weights: u = sum w_k U_k / area.
    if (tex) {
        for (int k = 0; k < 3; ++k) s.tu[k] = p[k]->u * tex->w, s.tv[k] = p[k]->v * tex->h;
        s.texels = tex->pixels, s.texW = tex->w, s.texH = tex->h, s.texPitch = tex->pitch;
    }
    s.inv = 1.0 / static_cast<double>(area);
    const bool modulate =
        !uniform || s.rgba[0] != 255 || s.rgba[1] != 255 || s.rgba[2] != 255 || s.rgba[3] != 255;
    uint8_t* pixels = pixels_;
    const int pitch = pitch_;
    auto draw = [&](auto span) {
        Rows(vx, vy, [&](int py, int lo, int hi) {
            span(s, reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(py) * pitch), py, lo, hi);
        });
    };
    if (tex) {
        if (uniform) {
            if (!modulate)
                blend ? draw(TriangleSpan<true, true, false, true>)
                      : draw(TriangleSpan<true, true, false, false>);
            else
                blend ? draw(TriangleSpan<true, true, true, true>)
                      : draw(TriangleSpan<true, true, true, false>);
        } else {
            blend ? draw(TriangleSpan<false, true, true, true>)
                  : draw(TriangleSpan<false, true, true, false>);
        }
    } else {
        if (uniform)
            blend ? draw(TriangleSpan<true, false, false, true>)
                  : draw(TriangleSpan<true, false, false, false>);
        else
            blend ? draw(TriangleSpan<false, false, false, true>)
                  : draw(TriangleSpan<false, false, false, false>);
    }
}

void SoftRaster::Copy(const Image& tex, int sx, int sy, int sw, int sh, float dx, float dy, float dw,
                      float dh, bool flipX, bool flipY, const uint8_t* mod, bool blend, WorkerPool* pool) {
    if (!tex.pixels || x0_ >= x1_ || y0_ >= y1_) return;
    if (!(std::fabs(dx) < 1e6f && std::fabs(dy) < 1e6f && std::fabs(dw) < 1e6f && std::fabs(dh) < 1e6f))
        return;
    // The source rectangle inside the image.
    const int cx0 = std::max(sx, 0), cy0 = std::max(sy, 0);
    const int cx1 = std::min(sx + sw, tex.w), cy1 = std::min(sy + sh, tex.h);
    if (cx1 <= cx0 || cy1 <= cy0) return;
    sx = cx0, sy = cy0, sw = cx1 - cx0, sh = cy1 - cy0;
    const int ox = static_cast<int>(dx), oy = static_cast<int>(dy);
    const int ow = static_cast<int>(dw), oh = static_cast<int>(dh);
    if (ow <= 0 || oh <= 0) return;
    const uint32_t incx = (static_cast<uint32_t>(sw) << 16) / static_cast<uint32_t>(ow);
    const uint32_t incy = (static_cast<uint32_t>(sh) << 16) / static_cast<uint32_t>(oh);
    const int colLo = std::max(ox, x0_), colHi = std::min(ox + ow, x1_);
    const int rowLo = std::max(oy, y0_), rowHi = std::min(oy + oh, y1_);
    if (colLo >= colHi || rowLo >= rowHi) return;
    const bool modulate = mod[0] != 255 || mod[1] != 255 || mod[2] != 255 || mod[3] != 255;
    const bool plain = !blend || (tex.opaque && mod[3] == 255);
    // Plain copies: SDL blends those at their own size with its per-pixel-alpha blit and
    // mirrored ones with another; the rest (and every copy with a colour) with its generic one.
    const bool ownSize = ow == sw && oh == sh && !modulate && !flipX && !flipY;
    const bool mirrored = !modulate && (flipX || flipY);
    // A stretched region of one colour (the middle of a card) is a fill of colour x texel.
    if (static_cast<int64_t>(sw) * sh * 4 <= static_cast<int64_t>(ow) * oh) {
        const uint8_t* first = tex.pixels + static_cast<ptrdiff_t>(sy) * tex.pitch + sx * 4;
        bool same = true;
        for (int y = sy; y < sy + sh && same; ++y) {
            const uint8_t* row = tex.pixels + static_cast<ptrdiff_t>(y) * tex.pitch + sx * 4;
            for (int x = 0; x < sw && same; ++x) same = std::memcmp(row + x * 4, first, 4) == 0;
        }
        const uint8_t c[4] = {static_cast<uint8_t>(Div255(first[0] * uint32_t{mod[0]})),
                              static_cast<uint8_t>(Div255(first[1] * uint32_t{mod[1]})),
                              static_cast<uint8_t>(Div255(first[2] * uint32_t{mod[2]})),
                              static_cast<uint8_t>(Div255(first[3] * uint32_t{mod[3]}))};
        // The fill blends as BlendOver does: right for every copy with a colour, and for plain ones
        // but those blended their own way, unless the region is opaque.
        if (same && (plain || modulate || (!ownSize && !mirrored) || (c[3] == 255 && !mirrored))) {
            FillPixels(colLo, colHi, rowLo, rowHi, c, !plain, pool);
            return;
        }
    }
    uint8_t* pixels = pixels_;
    const int pitch = pitch_;
    // Where each destination column reads in a source row (bytes), worked out once per copy.
    thread_local std::vector<uint32_t> columns;
    columns.resize(static_cast<size_t>(colHi - colLo));
    for (int px = colLo; px < colHi; ++px) {
        const int i = flipX ? ow - 1 - (px - ox) : px - ox;
        columns[static_cast<size_t>(px - colLo)] =
            static_cast<uint32_t>(sx + static_cast<int>((incx / 2 + static_cast<uint32_t>(i) * incx) >> 16)) *
            4;
    }
    const uint32_t* cols = columns.data();
    const int width = colHi - colLo;
    // Columns that step by at most one texel to the right (a picture stretched or at its own
    // size): eight of them read within eight neighbouring texels.
    const bool widening = !flipX && incx <= 0x10000u;
    auto rows = [&](int from, int to) {
        int lastY = -1;
        for (int py = from; py < to; ++py) {
            const int j = flipY ? oh - 1 - (py - oy) : py - oy;
            const int srcY = sy + static_cast<int>((incy / 2 + static_cast<uint32_t>(j) * incy) >> 16);
            const uint8_t* src = tex.pixels + static_cast<ptrdiff_t>(srcY) * tex.pitch;
            uint32_t* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(py) * pitch) + colLo;
            // A copy that writes every pixel gives the row above again where it reads the same
            // source row (a picture stretched upwards).
            if (plain && srcY == lastY) {
                std::memcpy(row, reinterpret_cast<const uint8_t*>(row) - pitch,
                            static_cast<size_t>(width) * 4);
                continue;
            }
            lastY = srcY;
            if (plain && !modulate) {
                PlainRow(row, src, cols, width, widening ? static_cast<uint32_t>(tex.w) * 4 : 0);
                continue;
            }
            if (!plain && (modulate || (!ownSize && !mirrored))) {
                BlendRow(row, src, cols, width, mod, modulate);
                continue;
            }
            for (int k = 0; k < width; ++k) {
                const uint8_t* t = src + cols[k];
                uint32_t r = t[0], g = t[1], b = t[2], a = t[3];
                if (modulate) {
                    a = Div255(a * mod[3]);
                    if (a == 0 && !plain) continue;
                    r = Div255(r * mod[0]), g = Div255(g * mod[1]), b = Div255(b * mod[2]);
                }
                if (plain)
                    row[k] = (a << 24) | (r << 16) | (g << 8) | b;
                else
                    row[k] = ownSize    ? CopyOver(row[k], r, g, b, a)
                             : mirrored ? MirroredOver(row[k], r, g, b, a)
                                        : BlendOver(row[k], r, g, b, a);
            }
        }
    };
    InBands(rowLo, rowHi, static_cast<int64_t>(rowHi - rowLo) * (colHi - colLo), pool, rows);
}

void SoftRaster::FillRect(float x, float y, float w, float h, const uint8_t* rgba, bool blend,
                          WorkerPool* pool) {
    if (x0_ >= x1_ || y0_ >= y1_) return;
    if (!(std::fabs(x) < 1e6f && std::fabs(y) < 1e6f && std::fabs(w) < 1e6f && std::fabs(h) < 1e6f)) return;
    const int ox = static_cast<int>(x), oy = static_cast<int>(y);
    const int ow = std::max(static_cast<int>(w), 1), oh = std::max(static_cast<int>(h), 1);
    FillPixels(std::max(ox, x0_), std::min(ox + ow, x1_), std::max(oy, y0_), std::min(oy + oh, y1_), rgba,
               blend, pool);
}

void SoftRaster::FillPixels(int colLo, int colHi, int rowLo, int rowHi, const uint8_t* rgba, bool blend,
                            WorkerPool* pool) {
    if (colLo >= colHi || rowLo >= rowHi) return;
    const uint32_t r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
    if (blend && a == 0) return;
    const bool plain = !blend || a == 255;
    const uint32_t pixel = (a << 24) | (r << 16) | (g << 8) | b;
    const uint32_t src = Premultiplied(r, g, b, a), k = 255 - a;
    uint8_t* pixels = pixels_;
    const int pitch = pitch_;
    auto rows = [&](int from, int to) {
        for (int py = from; py < to; ++py) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(py) * pitch);
            if (plain)
                Fill(row + colLo, colHi - colLo, pixel);
            else
                FillOver(row + colLo, colHi - colLo, src, k);
        }
    };
    InBands(rowLo, rowHi, static_cast<int64_t>(rowHi - rowLo) * (colHi - colLo), pool, rows);
}

bool SoftRaster::AsQuad(const Vertex* first, const Vertex* second, const Image* tex, CopyOp& op) {
    const Vertex &a = first[0], &b = first[1], &c = first[2];
    if (std::memcmp(&second[0], &a, sizeof a) != 0 || std::memcmp(&second[1], &c, sizeof a) != 0)
        return false;
    const Vertex& d = second[2];
    for (const Vertex* q : {&b, &c, &d})
        if (std::memcmp(&q->r, &a.r, 4) != 0) return false;
    // a-b and c-d share one axis, b-c and d-a the other.
    const bool horizontalFirst = a.y == b.y && c.y == d.y && b.x == c.x && d.x == a.x;
    const bool verticalFirst = a.x == b.x && c.x == d.x && b.y == c.y && d.y == a.y;
    if (!horizontalFirst && !verticalFirst) return false;
    const float x0 = std::min(a.x, c.x), x1 = std::max(a.x, c.x);
    const float y0 = std::min(a.y, c.y), y1 = std::max(a.y, c.y);
    if (!(x1 > x0) || !(y1 > y0)) return false;
    op = CopyOp{};
    op.tex = tex;
    op.dx = x0, op.dy = y0, op.dw = x1 - x0, op.dh = y1 - y0;
    std::memcpy(op.rgba, &a.r, 4);
    if (!tex) return true;
    // Texture coordinates follow the corners: u changes with x only, v with y only.
    auto uvAt = [&](float x, float y, float& u, float& v) {
        for (const Vertex* q : {&a, &b, &c, &d})
            if (q->x == x && q->y == y) {
                u = q->u, v = q->v;
                return true;
            }
        return false;
    };
    float u00, v00, u10, v10, u01, v01, u11, v11;
    if (!uvAt(x0, y0, u00, v00) || !uvAt(x1, y0, u10, v10) || !uvAt(x0, y1, u01, v01) ||
        !uvAt(x1, y1, u11, v11))
        return false;
    if (u00 != u01 || u10 != u11 || v00 != v10 || v01 != v11 || u00 == u10 || v00 == v01) return false;
    const int s0 = static_cast<int>(std::lround(std::min(u00, u10) * tex->w));
    const int s1 = static_cast<int>(std::lround(std::max(u00, u10) * tex->w));
    const int t0 = static_cast<int>(std::lround(std::min(v00, v01) * tex->h));
    const int t1 = static_cast<int>(std::lround(std::max(v00, v01) * tex->h));
    if (s1 <= s0 || t1 <= t0) return false;
    op.sx = s0, op.sy = t0, op.sw = s1 - s0, op.sh = t1 - t0;
    op.flipX = u00 > u10, op.flipY = v00 > v01;
    return true;
}

void SoftRaster::Draw(const CopyOp& op, WorkerPool* pool) {
    if (op.tex)
        Copy(*op.tex, op.sx, op.sy, op.sw, op.sh, op.dx, op.dy, op.dw, op.dh, op.flipX, op.flipY, op.rgba,
             op.blend, pool);
    else
        FillRect(op.dx, op.dy, op.dw, op.dh, op.rgba, op.blend, pool);
}

}  // namespace engine
