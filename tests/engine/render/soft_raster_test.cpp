/*
 * Checks pixel for pixel that software-drawn triangles, fills and image copies come out right,
 * against two references: SDL's software renderer and the same commands drawn directly, one after
 * another. The SDL tests draw each shape on two surfaces that start alike, flush SDL's queue, then
 * compare. The band tests send each command both to a SoftRaster, which paints one surface, and to
 * a DrawList, whose Replay on a WorkerPool paints the other. Random shapes come from seeded
 * generators, so a run repeats exactly as long as the order of draws from the generator is kept.
 * The switch for wide lanes is shared by all rasters, so the test that turns it off turns it on
 * again.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/SoftRaster.h"
#include "engine/render/WorkerPool.h"

using namespace engine;

namespace {

// The helpers that compare, count and shade pixels loop over exactly this size, so the surfaces
// given to them must have it. Tests with other sizes compare with their own loops.
constexpr int kW = 64, kH = 48;

// One vertex is x[k], y[k]. Keeping the coordinates in two arrays lets them go straight to
// FillTriangle, while DrawSdl pairs them up again.
struct Tri {
    const char* name;
    float x[3], y[3];
};

// Cases of the shapes the camera pass submits: whole and fractional vertices, both windings,
// slivers, shared edges, and triangles reaching past the target.
const Tri kCases[] = {
    {"whole pixels", {4, 40, 10}, {3, 8, 30}},
    {"fractional", {4.7f, 40.2f, 10.5f}, {3.3f, 8.9f, 30.5f}},
    {"other winding", {4, 10, 40}, {3, 30, 8}},
    {"thin sliver", {2, 60, 61}, {5, 7, 8}},
    {"flat top", {5, 50, 20}, {10, 10, 40}},
    {"flat bottom", {20, 5, 50}, {4, 40, 40}},
    {"past the edges", {-30, 90, 20}, {-10, 20, 70}},
    {"negative fractions", {-0.6f, 30.4f, -0.2f}, {-0.7f, 10.1f, 25.8f}},
    {"degenerate", {5, 20, 35}, {5, 20, 35}},
};

// The fill is opaque black, which Covered later takes to mean "not drawn". The caller owns the
// surface and frees it.
SDL_Surface* NewSurface() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xff000000u);
    return s;
}

// Paints the reference picture for flat triangles. It returns void because ASSERT_NE can only be
// used in a function that does. A null clip leaves the whole surface open to drawing.
void DrawSdl(SDL_Surface* s, const std::vector<Tri>& tris, const SDL_Rect* clip) {
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    ASSERT_NE(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    if (clip) SDL_RenderSetClipRect(r, clip);
    for (const Tri& t : tris) {
        SDL_Vertex v[3];
        // All three vertices get one colour, so the triangle is flat. The FillTriangle calls
        // compared with this must pass the same 200, 100, 50, 255.
        for (int k = 0; k < 3; ++k) v[k] = {{t.x[k], t.y[k]}, {200, 100, 50, 255}, {0, 0}};
        SDL_RenderGeometry(r, nullptr, v, 3, nullptr, 0);
    }
    // SDL may hold render commands back in a queue; the flush makes sure they have reached the
    // surface before the caller reads its pixels. Destroying the renderer leaves the surface
    // itself to the caller.
    SDL_RenderFlush(r);
    SDL_DestroyRenderer(r);
}

// Counts rows, not single pixels: a row adds 1 however many of its pixels differ, so two wrong
// pixels in one row give 1. Zero still means the pictures are equal. Going row by row with each
// surface's own pitch keeps any padding out of the comparison.
int DifferentPixels(const SDL_Surface* a, const SDL_Surface* b) {
    int n = 0;
    for (int y = 0; y < kH; ++y)
        n += std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                         static_cast<const Uint8*>(b->pixels) + y * b->pitch, kW * 4) != 0;
    return n;
}

// Each case gets fresh surfaces, so a difference in one can't carry over into the next. The
// degenerate case has its vertices at (5,5), (20,20) and (35,35), on one line with no area, and
// there too SDL's result is what counts.
TEST(SoftRaster, CoversTheSamePixelsAsSdlSoftwareRenderer) {
    for (const Tri& t : kCases) {
        SCOPED_TRACE(t.name);
        SDL_Surface* want = NewSurface();
        SDL_Surface* got = NewSurface();
        DrawSdl(want, {t}, nullptr);
        SoftRaster(got, 0, 0, kW, kH).FillTriangle(t.x, t.y, 200, 100, 50, 255);
        EXPECT_EQ(DifferentPixels(want, got), 0);
        SDL_FreeSurface(want);
        SDL_FreeSurface(got);
    }
}

TEST(SoftRaster, HonoursTheClipRectangle) {
    // The long side runs along x + y = 70, and the far corner of the clip rectangle is at 40 + 25
    // = 65. The triangle therefore covers the clip rectangle completely, and the clip alone
    // decides the outline of what is drawn.
    const Tri big{"big", {-10, 80, -10}, {-10, -10, 80}};
    const SDL_Rect clip{10, 5, 30, 20};
    SDL_Surface* want = NewSurface();
    SDL_Surface* got = NewSurface();
    DrawSdl(want, {big}, &clip);
    // Nothing is drawn through this renderer. It carries the clip rectangle to the SoftRaster
    // constructor that takes a renderer, and it has to live until the fill is done.
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(got);
    SDL_RenderSetClipRect(r, &clip);
    SoftRaster(got, r).FillTriangle(big.x, big.y, 200, 100, 50, 255);
    SDL_DestroyRenderer(r);
    EXPECT_EQ(DifferentPixels(want, got), 0);
    SDL_FreeSurface(want);
    SDL_FreeSurface(got);
}

// Any pixel that differs from NewSurface's black counts as drawn, so triangles to be counted need
// another colour. The pitch is in bytes, hence the division by 4 to step in 32-bit pixels.
int Covered(const SDL_Surface* s) {
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            n += static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x] != 0xff000000u;
    return n;
}

// Two triangles sharing an edge draw no pixel twice.
TEST(SoftRaster, SharedEdgePixelsAreDrawnOnce) {
    // The common edge joins (3.4, 2.2) and (20.7, 45.3). The first triangle walks it from its last
    // vertex to its first, the second from its first to its second, so the edge is met in both
    // directions.
    const float ax[3] = {3.4f, 60.1f, 20.7f}, ay[3] = {2.2f, 9.8f, 45.3f};
    const float bx[3] = {3.4f, 20.7f, 1.0f}, by[3] = {2.2f, 45.3f, 40.0f};
    SDL_Surface* a = NewSurface();
    SDL_Surface* b = NewSurface();
    SDL_Surface* both = NewSurface();
    SoftRaster(a, 0, 0, kW, kH).FillTriangle(ax, ay, 255, 0, 0, 255);
    SoftRaster(b, 0, 0, kW, kH).FillTriangle(bx, by, 255, 0, 0, 255);
    SoftRaster r(both, 0, 0, kW, kH);
    r.FillTriangle(ax, ay, 255, 0, 0, 255);
    r.FillTriangle(bx, by, 255, 0, 0, 255);
    // Without this, a raster that draws nothing would pass the next check with 0 = 0 + 0.
    EXPECT_GT(Covered(a), 0);
    // A pixel claimed by both triangles counts once on the joint surface but twice in the sum:
    // areas of 100 and 20 with one common pixel would give 119 against 120.
    EXPECT_EQ(Covered(both), Covered(a) + Covered(b));
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    SDL_FreeSurface(both);
}

// Filling in bands on several threads gives the very pixels of filling one triangle after another.
TEST(SoftRaster, BandsOnWorkersMatchOneByOne) {
    constexpr int w = 96, h = 400;
    struct Flat {
        float x[3], y[3];
        uint8_t rgba[4];
    };
    std::vector<Flat> tris;
    uint32_t seed = 12345;
    // A linear congruential generator: unsigned arithmetic wraps modulo 2^32, and the top 24 bits,
    // which a float holds exactly, become a fraction from 0 up to but not including 1. From 12345
    // the first seed is 87628868, its top bits are 342300, the fraction is about 0.0204, and so
    // the first cx is about -17.2.
    auto next = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 600; ++i) {
        // Mostly small overlapping triangles, some tall or reaching past the target.
        const float cx = next(-20, w + 20), cy = next(-20, h + 20), size = i % 10 == 0 ? 300.0f : 25.0f;
        // Overlapping triangles need different colours, or a wrong drawing order would not show.
        // The cast keeps the low eight bits, so i = 7 gives 259 and thus 3; as 37 is odd, a value
        // comes back only after 256 triangles.
        const auto c = static_cast<uint8_t>(i * 37);
        Flat t{};
        for (int k = 0; k < 3; ++k) t.x[k] = cx + next(-size, size), t.y[k] = cy + next(-size, size);
        t.rgba[0] = c, t.rgba[1] = static_cast<uint8_t>(255 - c), t.rgba[2] = 90, t.rgba[3] = 255;
        tris.push_back(t);
    }
    WorkerPool pool(3);
    // The first clip is the whole target; the second lies inside it on all four sides, covering
    // columns 7 to 76 and rows 13 to 313.
    const SDL_Rect clips[] = {{0, 0, w, h}, {7, 13, 70, 301}};
    for (const SDL_Rect& clip : clips) {
        SCOPED_TRACE(clip.y);
        SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* got = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(want, nullptr, 0xff000000u);
        SDL_FillRect(got, nullptr, 0xff000000u);
        SoftRaster one(want, clip.x, clip.y, clip.w, clip.h);
        DrawList list;
        list.SetTarget(got);
        for (const auto& t : tris) {
            one.FillTriangle(t.x, t.y, t.rgba[0], t.rgba[1], t.rgba[2], t.rgba[3]);
            // The list takes a clip as two corners, the second one exclusive, where SoftRaster
            // takes a corner and a size. So {7, 13, 70, 301} becomes {7, 13, 77, 314} here.
            list.FlatTriangle({clip.x, clip.y, clip.x + clip.w, clip.y + clip.h}, t.x, t.y, t.rgba);
        }
        // Has to come before the surfaces are compared, as the recorded triangles reach the target
        // in this call.
        list.Replay(&pool);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            differing += std::memcmp(static_cast<const Uint8*>(want->pixels) + y * want->pitch,
                                     static_cast<const Uint8*>(got->pixels) + y * got->pitch, w * 4) != 0;
        EXPECT_EQ(differing, 0);
        SDL_FreeSurface(want);
        SDL_FreeSurface(got);
    }
}

}  // namespace

namespace {

// An RGBA32 image whose texels tell where they are: r = x * 13, g = y * 17, b = x * y, alpha
// from both (or 255).
SDL_Surface* CodedImage(int w, int h, bool alpha) {
    // RGBA32 names the byte order in memory, r first and a last on any machine, which is why the
    // channels can be written as p[0] to p[3]. The caller frees the surface.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = static_cast<Uint8>(x * 13), p[1] = static_cast<Uint8>(y * 17),
            p[2] = static_cast<Uint8>(x * y);
            // The sum is cut to eight bits, so alpha jumps about between neighbours: texel (0, 0)
            // is fully transparent, and (5, 3) gets 205 + 69 = 274, kept as 18.
            p[3] = alpha ? static_cast<Uint8>((x * 41 + y * 23) & 255) : 255;
        }
    return s;
}

// A background that is not one colour, so blending shows.
SDL_Surface* Gradient() {
    // The factors keep red and green within their bytes: x * 4 reaches 252 at most, and 255 - y *
    // 5 goes no lower than 20. The product x * y can reach 2961, so it is masked to stay out of
    // the green byte.
    SDL_Surface* s = NewSurface();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] =
                0xff000000u | static_cast<Uint32>(x * 4) << 16 | static_cast<Uint32>(255 - y * 5) << 8 |
                static_cast<Uint32>((x * y) & 255);
    return s;
}

// Gives the largest gap in any one channel of any pixel, alpha included, not a sum: 0xff102030
// against 0xff122030 gives 2.
int MaxChannelDifference(const SDL_Surface* a, const SDL_Surface* b) {
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Uint32 p = static_cast<const Uint32*>(a->pixels)[y * a->pitch / 4 + x];
            const Uint32 q = static_cast<const Uint32*>(b->pixels)[y * b->pitch / 4 + x];
            // Shifts of 0, 8, 16 and 24 pick out the four channels. They are turned into int
            // before subtracting, as an unsigned difference would wrap round when the second is
            // larger.
            for (int s = 0; s < 32; s += 8)
                worst = std::max(
                    worst, std::abs(static_cast<int>((p >> s) & 255) - static_cast<int>((q >> s) & 255)));
        }
    return worst;
}

// Every surface passed in comes from CodedImage, with bytes in r, g, b, a order, and every test
// keeps it until the last drawing from it is done.
SoftRaster::Image ImageOf(const SDL_Surface* s) {
    return SoftRaster::Image::Of(static_cast<const uint8_t*>(s->pixels), s->w, s->h, s->pitch);
}

// The seed is the whole state, so two generators with equal seeds give equal sequences. One more
// or one fewer call shifts every value after it, and with them the shapes a test draws.
struct Lcg {
    uint32_t seed;
    float Next(float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    }
    // The fraction stays below 1, so the product is at most about 255.99998 and cutting off the
    // decimals gives 0 to 255, without ever reaching 256.
    Uint8 Byte() { return static_cast<Uint8>(Next(0, 256)); }
};

}  // namespace

// Colours across the triangle, opaque: the same pixels as SDL; blended: a few steps apart after
// forty layers (SDL blends these through a temporary surface, shifting by 8 for / 255).
TEST(SoftRaster, VertexColoursMatchSdl) {
    for (const bool blend : {false, true}) {
        SCOPED_TRACE(blend ? "blended" : "opaque");
        SDL_Surface* want = Gradient();
        SDL_Surface* got = Gradient();
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(want);
        SDL_SetRenderDrawBlendMode(r, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        Lcg rng{7};
        SoftRaster raster(got, 0, 0, kW, kH);
        for (int i = 0; i < 40; ++i) {
            SDL_Vertex v[3];
            SoftRaster::Vertex sv[3];
            for (int k = 0; k < 3; ++k) {
                // A braced list is evaluated from left to right, so position and colour take their
                // random numbers in a fixed order. The opaque round draws no alpha byte, so its
                // triangles differ from those of the blended round in spite of the same seed.
                v[k] = {{rng.Next(-10, kW + 10), rng.Next(-10, kH + 10)},
                        {rng.Byte(), rng.Byte(), rng.Byte(), blend ? rng.Byte() : Uint8{255}},
                        {0, 0}};
                // Copied from the SDL vertex rather than drawn anew, so both sides get the very
                // same floats and bytes. The texture coordinates are zero because no texture is
                // passed.
                sv[k] = {v[k].position.x,
                         v[k].position.y,
                         v[k].color.r,
                         v[k].color.g,
                         v[k].color.b,
                         v[k].color.a,
                         0,
                         0};
            }
            SDL_RenderGeometry(r, nullptr, v, 3, nullptr, 0);
            raster.DrawTriangle(sv, nullptr, blend);
        }
        SDL_RenderFlush(r);
        SDL_DestroyRenderer(r);
        // The bound of 8 holds for each channel of each pixel on its own, out of 255.
        if (blend)
            EXPECT_LE(MaxChannelDifference(want, got), 8);
        else
            EXPECT_EQ(DifferentPixels(want, got), 0);
        SDL_FreeSurface(want);
        SDL_FreeSurface(got);
    }
}

// Copies inside the target, with a colour or alpha change or plain, scaled, mirrored or at their
// own size, give SDL's very pixels (SDL blends each kind in its own way).
TEST(SoftRaster, CopiesMatchSdl) {
    // Each flag switches one thing: a free destination size instead of the source's, random colour
    // and alpha factors, mirroring top to bottom, and blending instead of overwriting.
    struct Case {
        const char* name;
        bool scaled, modulated, flip, blend;
    };
    const Case cases[] = {
        {"plain", false, false, false, true},          {"modulated", false, true, false, true},
        {"scaled modulated", true, true, false, true}, {"scaled opaque", true, false, false, false},
        {"scaled plain", true, false, false, true},    {"mirrored", false, false, true, true},
    };
    SDL_Surface* image = CodedImage(20, 14, true);
    const SoftRaster::Image img = ImageOf(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* want = Gradient();
        SDL_Surface* got = Gradient();
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(want);
        SDL_Texture* tex = SDL_CreateTextureFromSurface(r, image);
        SDL_SetTextureBlendMode(tex, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SoftRaster raster(got, 0, 0, kW, kH);
        Lcg rng{11};
        for (int i = 0; i < 30; ++i) {
            SDL_Rect s{static_cast<int>(rng.Next(0, 8)), static_cast<int>(rng.Next(0, 6)), 0, 0};
            // Keeps the source inside the 20 by 14 image and at least one texel in size. With s.x
            // = 7 the width runs from 1 to 12, so the right edge is at 19 at most.
            s.w = 1 + static_cast<int>(rng.Next(0, static_cast<float>(20 - s.x - 1)));
            s.h = 1 + static_cast<int>(rng.Next(0, static_cast<float>(14 - s.y - 1)));
            // The ranges keep the copy inside the target: x stays below 34 and the width below 28,
            // so the right edge stays below 62 of 64, and the bottom edge below 28 + 18 = 46 of
            // 48.
            SDL_FRect d{rng.Next(0, kW - 30), rng.Next(0, kH - 20), 0, 0};
            // Unscaled copies still get a fraction of less than one pixel on top, so a source 7
            // wide gives a destination from 7 up to 7.9, whose whole part is the source size.
            d.w = c.scaled ? rng.Next(1, 28) : static_cast<float>(s.w) + rng.Next(0, 0.9f);
            d.h = c.scaled ? rng.Next(1, 18) : static_cast<float>(s.h) + rng.Next(0, 0.9f);
            // Factors of 255 leave the image's colour and alpha as they are. They are set on the
            // texture for every copy, so both sides work with the same four values.
            Uint8 mod[4] = {255, 255, 255, 255};
            if (c.modulated)
                mod[0] = rng.Byte(), mod[1] = rng.Byte(), mod[2] = rng.Byte(), mod[3] = rng.Byte();
            SDL_SetTextureColorMod(tex, mod[0], mod[1], mod[2]);
            SDL_SetTextureAlphaMod(tex, mod[3]);
            if (c.flip)
                SDL_RenderCopyExF(r, tex, &s, &d, 0, nullptr, SDL_FLIP_VERTICAL);
            else
                SDL_RenderCopyF(r, tex, &s, &d);
            // Run after every copy, so the two surfaces hold the same layers before the next one
            // is blended on top.
            SDL_RenderFlush(r);
            // Of the two mirror flags the second is top to bottom, the partner of
            // SDL_FLIP_VERTICAL above; the first stays off.
            raster.Copy(img, s.x, s.y, s.w, s.h, d.x, d.y, d.w, d.h, false, c.flip, mod, c.blend);
        }
        // SDL destroys a renderer's textures along with it, so tex needs no call of its own.
        SDL_DestroyRenderer(r);
        EXPECT_EQ(DifferentPixels(want, got), 0);
        SDL_FreeSurface(want);
        SDL_FreeSurface(got);
    }
    SDL_FreeSurface(image);
}

// A texture stretched over two triangles: every texel covers the same block of pixels, and the
// colour scales it.
TEST(SoftRaster, TexturedTrianglesSampleTheNearestTexel) {
    SDL_Surface* image = CodedImage(8, 6, false);
    const SoftRaster::Image img = ImageOf(image);
    SDL_Surface* got = NewSurface();
    SoftRaster raster(got, 0, 0, kW, kH);
    const Uint8 k = 128;  // half the colour
    // The factor k goes into green alone and the other channels keep 255, so a mix-up of channels
    // would show as well as a wrong scale.
    auto vert = [&](float x, float y, float u, float v) {
        return SoftRaster::Vertex{x, y, 255, k, 255, 255, u, v};
    };
    // The corners span 32 by 24 pixels for an image of 8 by 6 texels, which makes each texel a
    // block of 4 by 4. Both triangles use the diagonal from a to c.
    const SoftRaster::Vertex a = vert(4, 2, 0, 0), b = vert(36, 2, 1, 0), c = vert(36, 26, 1, 1),
                             d = vert(4, 26, 0, 1);
    const SoftRaster::Vertex t0[3] = {a, b, c}, t1[3] = {a, c, d};
    raster.DrawTriangle(t0, &img, false);
    raster.DrawTriangle(t1, &img, false);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Uint32 p = static_cast<const Uint32*>(got->pixels)[y * got->pitch / 4 + x];
            // The right and bottom edges are exclusive: column 35 and row 25 are still drawn,
            // column 36 and row 26 must stay black. ASSERT stops at the first wrong pixel instead
            // of reporting up to 3072 of them.
            if (x < 4 || x >= 36 || y < 2 || y >= 26) {
                ASSERT_EQ(p, 0xff000000u) << x << "," << y;
                continue;
            }
            const int tx = (x - 4) / 4, ty = (y - 2) / 4;
            const auto* t = static_cast<const Uint8*>(image->pixels) + ty * image->pitch + tx * 4;
            // Pixel (13, 9) falls on texel (2, 1), whose bytes are 26, 17 and 2. Green becomes 17
            // * 128 / 255 = 8 with the fraction dropped, so 0xff1a0802 is expected. Dividing by
            // 255u makes the value unsigned, which the braces need, as they refuse a narrowing
            // from int.
            const Uint32 want = 0xff000000u | Uint32{t[0]} << 16 | Uint32{t[1] * k / 255u} << 8 | t[2];
            ASSERT_EQ(p, want) << x << "," << y;
        }
    SDL_FreeSurface(got);
    SDL_FreeSurface(image);
}

// The wider vector paths give the pixels of one pixel at a time: textured triangles of one
// colour, white or not, large and small, stretched and shrunk, at fractional positions, under a
// clip rectangle, with texture coordinates past the edges (clamped), and plain copies.
TEST(SoftRaster, WideLanesMatchOnePixelAtATime) {
    constexpr int w = 200, h = 160;
    SDL_Surface* image = CodedImage(23, 17, true);
    const SoftRaster::Image img = ImageOf(image);
    for (const bool white : {true, false}) {
        SCOPED_TRACE(white ? "white" : "coloured");
        SDL_Surface* out[2];
        for (int pass = 0; pass < 2; ++pass) {
            // The switch is static and so holds for all rasters. The first pass draws with wide
            // lanes, the second without, and it is set before the pass makes its raster.
            SoftRaster::UseWideLanes(pass == 0);
            out[pass] = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            SDL_FillRect(out[pass], nullptr, 0xff000000u);
            SoftRaster raster(out[pass], 3, 5, w - 9, h - 12);
            // Started again from the same seed in each pass, so both draw the same 300 triangles
            // and copies. White and coloured rounds use different seeds and so different shapes.
            Lcg rng{white ? 5u : 6u};
            for (int i = 0; i < 300; ++i) {
                const float cx = rng.Next(-20, w + 20), cy = rng.Next(-20, h + 20),
                            size = i % 5 == 0 ? 150.0f : 12.0f;
                const Uint8 r = white ? 255 : rng.Byte(), g = white ? 255 : rng.Byte(),
                            b = white ? 255 : rng.Byte(), a = white ? 255 : rng.Byte();
                SoftRaster::Vertex v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = {cx + rng.Next(-size, size), cy + rng.Next(-size, size), r, g, b, a,
                            rng.Next(-0.2f, 1.2f),      rng.Next(-0.2f, 1.2f)};
                raster.DrawTriangle(v, &img, false);
                // Copies that write every pixel, stretched, at their own size or shrunk, reading
                // up to the source's right edge.
                const int sx = static_cast<int>(rng.Next(0, 20)), sy = static_cast<int>(rng.Next(0, 14));
                const int sw = 1 + static_cast<int>(rng.Next(0, static_cast<float>(23 - sx - 1))),
                          sh = 1 + static_cast<int>(rng.Next(0, static_cast<float>(17 - sy - 1)));
                // Every third copy keeps the source's size but for a fraction below one pixel; the
                // others range from half to four times the size.
                const float scale = i % 3 == 0 ? 1.0f : rng.Next(0.5f, 4.0f);
                const uint8_t mod[4] = {255, 255, 255, 255};
                // The corner lies 30 pixels up and left of the triangle's centre, so some copies
                // begin outside the clip rectangle and are cut. The intervals of 7 and 4 give both
                // mirrorings, each alone and, at multiples of 28, together.
                raster.Copy(img, sx, sy, sw, sh, cx - 30, cy - 30, sw * scale + rng.Next(0, 0.9f),
                            sh * scale + rng.Next(0, 0.9f), i % 7 == 0, i % 4 == 0, mod, false);
            }
        }
        // Puts the shared switch back on for whatever draws next in the same process.
        SoftRaster::UseWideLanes(true);
        // Rows of 32-bit pixels already meet SDL's four-byte row alignment, so there is no padding
        // and the whole buffers can be compared at once.
        EXPECT_EQ(std::memcmp(out[0]->pixels, out[1]->pixels, static_cast<size_t>(out[0]->pitch) * h), 0);
        SDL_FreeSurface(out[0]);
        SDL_FreeSurface(out[1]);
    }
    SDL_FreeSurface(image);
}

// Bands on workers give the pixels of drawing one after another, for triangles of every kind.
TEST(SoftRaster, BandsOfMixedTrianglesMatchOneByOne) {
    constexpr int w = 96, h = 300;
    SDL_Surface* image = CodedImage(16, 16, true);
    const SoftRaster::Image img = ImageOf(image);
    Lcg rng{99};
    // Sized once, three vertices for each triangle, and never grown, so the pointers handed to the
    // list stay good until Replay.
    std::vector<SoftRaster::Vertex> verts(3 * 400);
    WorkerPool pool(3);
    SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* got = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(want, nullptr, 0xff000000u);
    SDL_FillRect(got, nullptr, 0xff000000u);
    SoftRaster one(want, 0, 0, w, h);
    DrawList list;
    list.SetTarget(got);
    const DrawList::Clip all{0, 0, w, h};
    for (int i = 0; i < 400; ++i) {
        const float cx = rng.Next(-20, w + 20), cy = rng.Next(-20, h + 20),
                    size = i % 10 == 0 ? 200.0f : 25.0f;
        SoftRaster::Vertex* v = &verts[static_cast<size_t>(i) * 3];
        for (int k = 0; k < 3; ++k)
            v[k] = {cx + rng.Next(-size, size),
                    cy + rng.Next(-size, size),
                    rng.Byte(),
                    rng.Byte(),
                    rng.Byte(),
                    rng.Byte(),
                    rng.Next(0, 1),
                    rng.Next(0, 1)};
        // The remainder by 3 picks the kind: 0 flat, 1 textured, 2 vertex colours only. Blending
        // goes by even i, so within six turns the last two kinds come both blended and opaque: i =
        // 1 is textured and opaque, i = 4 textured and blended.
        if (i % 3 == 0) {
            const float x[3] = {v[0].x, v[1].x, v[2].x}, y[3] = {v[0].y, v[1].y, v[2].y};
            const uint8_t rgba[4] = {v[0].r, 0, 0, 255};
            one.FillTriangle(x, y, rgba[0], rgba[1], rgba[2], rgba[3]);
            list.FlatTriangle(all, x, y, rgba);
        } else {
            one.DrawTriangle(v, i % 3 == 1 ? &img : nullptr, i % 2 == 0);
            list.Triangle(all, v, i % 3 == 1 ? &img : nullptr, i % 2 == 0);
        }
    }
    list.Replay(&pool);
    EXPECT_EQ(std::memcmp(want->pixels, got->pixels, static_cast<size_t>(want->pitch) * h), 0);
    SDL_FreeSurface(want);
    SDL_FreeSurface(got);
    SDL_FreeSurface(image);
}

// A frame's drawing replayed in bands on workers gives the pixels of drawing every command one
// after another: fills (some opaque across the target, which bands start from, some nearly so),
// copies of every kind, triangles, each under its own clip rectangle.
TEST(DrawList, BandsOnWorkersMatchOneByOne) {
    constexpr int w = 90, h = 320;
    SDL_Surface* image = CodedImage(16, 12, true);
    SDL_Surface* opaqueImage = CodedImage(16, 12, false);
    const SoftRaster::Image img = ImageOf(image), opaque = ImageOf(opaqueImage);
    // Holds one command's input so that both sides can be fed from it. Kinds 0 and 1 read v, kind
    // 1 also tex and blend, and kind 2 reads op alone. The images that tex points to must outlive
    // the list.
    struct Recorded {
        int kind;  // 0 flat triangle, 1 triangle, 2 copy or fill
        DrawList::Clip clip;
        SoftRaster::Vertex v[3];
        const SoftRaster::Image* tex;
        bool blend;
        SoftRaster::CopyOp op;
    };
    Lcg rng{7};
    std::vector<Recorded> cmds;
    for (int i = 0; i < 500; ++i) {
        Recorded c{};
        c.clip = {0, 0, w, h};
        // One command in seven gets a smaller clip, at least one pixel wide and high and inside
        // the target: with x0 = 29, x1 runs from 30 to 89.
        if (i % 7 == 3) {
            c.clip.x0 = static_cast<int>(rng.Next(0, 30)), c.clip.y0 = static_cast<int>(rng.Next(0, 200));
            c.clip.x1 = c.clip.x0 + 1 + static_cast<int>(rng.Next(0, w - c.clip.x0 - 1));
            c.clip.y1 = c.clip.y0 + 1 + static_cast<int>(rng.Next(0, h - c.clip.y0 - 1));
        }
        // Eleven shares no factor with the 7 of the clips or the 10 of the large triangles, so
        // over the 500 commands each kind meets small and full clips alike.
        const int pick = i % 11;
        if (pick < 4) {
            c.kind = pick < 2 ? 0 : 1;
            const float cx = rng.Next(-20, w + 20), cy = rng.Next(-20, h + 20),
                        size = i % 10 == 0 ? 200.0f : 25.0f;
            for (auto& v : c.v)
                v = {cx + rng.Next(-size, size),
                     cy + rng.Next(-size, size),
                     rng.Byte(),
                     rng.Byte(),
                     rng.Byte(),
                     pick == 0 ? Uint8{255} : rng.Byte(),
                     rng.Next(0, 1),
                     rng.Next(0, 1)};
            c.tex = pick == 3 ? &img : nullptr;
            c.blend = pick != 2;
        } else {
            c.kind = 2;
            SoftRaster::CopyOp& op = c.op;
            op.rgba[0] = rng.Byte(), op.rgba[1] = rng.Byte(), op.rgba[2] = rng.Byte();
            // Picks 5, 7, 9 and 10 get full alpha; 4, 6 and 8 get a random one.
            op.rgba[3] = pick % 2 || pick == 10 ? Uint8{255} : rng.Byte();
            op.blend = pick != 4;
            if (pick >= 9) {
                // Bands of rows across the target (or one pixel short of it).
                op.dx = pick == 9 ? 0.0f : 1.0f, op.dw = static_cast<float>(w);
                // A band may start above the target or run past its bottom. One in three is the
                // whole opaque image stretched over the band, the rest are plain fills.
                op.dy = rng.Next(-10, h), op.dh = rng.Next(1, 80);
                op.tex = i % 3 == 0 ? &opaque : nullptr;
                op.sw = 16, op.sh = 12;
            } else {
                op.dx = rng.Next(-10, w), op.dy = rng.Next(-10, h), op.dw = rng.Next(0.5f, 60),
                op.dh = rng.Next(0.5f, 90);
                op.tex = pick == 5 ? nullptr : pick == 6 ? &opaque : &img;
                // The source stays inside the 16 by 12 image: at most 7 + 7 = 14 across and 5 + 5
                // = 10 down.
                op.sx = static_cast<int>(rng.Next(0, 8)), op.sy = static_cast<int>(rng.Next(0, 6));
                op.sw = 1 + static_cast<int>(rng.Next(0, 7)), op.sh = 1 + static_cast<int>(rng.Next(0, 5));
                op.flipX = i % 4 == 1, op.flipY = i % 5 == 2;
            }
        }
        cmds.push_back(c);
    }
    WorkerPool pool(3);
    SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* got = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    // Both surfaces start from the same shaded background, so a blend over the wrong pixels, or a
    // band started too late in the list, can show up as a difference.
    for (SDL_Surface* s : {want, got})
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] =
                    0xff000000u | static_cast<Uint32>(x * 2) << 16 | static_cast<Uint32>(y & 255);
    DrawList list;
    list.SetTarget(got);
    for (const Recorded& c : cmds) {
        // A raster is made for each command because its clip is given at construction, here turned
        // from corners back into a corner and a size.
        SoftRaster one(want, c.clip.x0, c.clip.y0, c.clip.x1 - c.clip.x0, c.clip.y1 - c.clip.y0);
        if (c.kind == 0) {
            const float x[3] = {c.v[0].x, c.v[1].x, c.v[2].x}, y[3] = {c.v[0].y, c.v[1].y, c.v[2].y};
            one.FillTriangle(x, y, c.v[0].r, c.v[0].g, c.v[0].b, 255);
            const uint8_t rgba[4] = {c.v[0].r, c.v[0].g, c.v[0].b, 255};
            list.FlatTriangle(c.clip, x, y, rgba);
        } else if (c.kind == 1) {
            one.DrawTriangle(c.v, c.tex, c.blend);
            list.Triangle(c.clip, c.v, c.tex, c.blend);
        } else {
            one.Draw(c.op);
            list.Copy(c.clip, c.op);
        }
    }
    list.Replay(&pool);
    // Replay has to leave the list empty, or the next frame recorded into it would draw these
    // commands again.
    EXPECT_TRUE(list.Empty());
    int rows = 0;
    for (int y = 0; y < h; ++y)
        rows += std::memcmp(static_cast<const Uint8*>(want->pixels) + y * want->pitch,
                            static_cast<const Uint8*>(got->pixels) + y * got->pitch, w * 4) != 0;
    EXPECT_EQ(rows, 0);
    SDL_FreeSurface(want);
    SDL_FreeSurface(got);
    SDL_FreeSurface(image);
    SDL_FreeSurface(opaqueImage);
}
