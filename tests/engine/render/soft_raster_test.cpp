#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/SoftRaster.h"
#include "engine/render/WorkerPool.h"

using namespace engine;

namespace {

constexpr int kW = 64, kH = 48;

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

SDL_Surface* NewSurface() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xff000000u);
    return s;
}

void DrawSdl(SDL_Surface* s, const std::vector<Tri>& tris, const SDL_Rect* clip) {
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    ASSERT_NE(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    if (clip) SDL_RenderSetClipRect(r, clip);
    for (const Tri& t : tris) {
        SDL_Vertex v[3];
        for (int k = 0; k < 3; ++k) v[k] = {{t.x[k], t.y[k]}, {200, 100, 50, 255}, {0, 0}};
        SDL_RenderGeometry(r, nullptr, v, 3, nullptr, 0);
    }
    SDL_RenderFlush(r);
    SDL_DestroyRenderer(r);
}

int DifferentPixels(const SDL_Surface* a, const SDL_Surface* b) {
    int n = 0;
    for (int y = 0; y < kH; ++y)
        n += std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                         static_cast<const Uint8*>(b->pixels) + y * b->pitch, kW * 4) != 0;
    return n;
}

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
    const Tri big{"big", {-10, 80, -10}, {-10, -10, 80}};
    const SDL_Rect clip{10, 5, 30, 20};
    SDL_Surface* want = NewSurface();
    SDL_Surface* got = NewSurface();
    DrawSdl(want, {big}, &clip);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(got);
    SDL_RenderSetClipRect(r, &clip);
    SoftRaster(got, r).FillTriangle(big.x, big.y, 200, 100, 50, 255);
    SDL_DestroyRenderer(r);
    EXPECT_EQ(DifferentPixels(want, got), 0);
    SDL_FreeSurface(want);
    SDL_FreeSurface(got);
}

int Covered(const SDL_Surface* s) {
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            n += static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x] != 0xff000000u;
    return n;
}

// Two triangles sharing an edge draw no pixel twice.
TEST(SoftRaster, SharedEdgePixelsAreDrawnOnce) {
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
    EXPECT_GT(Covered(a), 0);
    EXPECT_EQ(Covered(both), Covered(a) + Covered(b));
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    SDL_FreeSurface(both);
}

// Filling in bands on several threads gives the very pixels of filling one triangle after another.
TEST(SoftRaster, BandsOnWorkersMatchOneByOne) {
    constexpr int w = 96, h = 400;
    std::vector<SoftRaster::Triangle> tris;
    uint32_t seed = 12345;
    auto next = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 600; ++i) {
        // Mostly small overlapping triangles, some tall or reaching past the target.
        const float cx = next(-20, w + 20), cy = next(-20, h + 20), size = i % 10 == 0 ? 300.0f : 25.0f;
        const auto c = static_cast<uint8_t>(i * 37);
        tris.push_back(SoftRaster::MakeTriangle(
            cx + next(-size, size), cy + next(-size, size), cx + next(-size, size), cy + next(-size, size),
            cx + next(-size, size), cy + next(-size, size), c, static_cast<uint8_t>(255 - c), 90, 255));
    }
    WorkerPool pool(3);
    const SDL_Rect clips[] = {{0, 0, w, h}, {7, 13, 70, 301}};
    for (const SDL_Rect& clip : clips) {
        SCOPED_TRACE(clip.y);
        SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* got = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(want, nullptr, 0xff000000u);
        SDL_FillRect(got, nullptr, 0xff000000u);
        SoftRaster one(want, clip.x, clip.y, clip.w, clip.h);
        for (const auto& t : tris) one.FillTriangle(t.x, t.y, t.r, t.g, t.b, t.a);
        SoftRaster(got, clip.x, clip.y, clip.w, clip.h).FillTriangles(tris.data(), tris.size(), &pool);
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
