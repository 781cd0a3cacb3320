#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

class WorkerPool;

// Fills flat-coloured opaque triangles straight into a 32-bit surface with the coverage of
// SDL's software renderer (vertices truncated to whole pixels, pixel centres sampled, top-left
// fill rule), without its per-triangle and per-bounding-box-pixel cost.
class SoftRaster {
public:
    // The surface the renderer draws into when triangles may be written there directly: the
    // offscreen target with no render target, scale or viewport offset in effect. Else null.
    static SDL_Surface* DirectTarget(SDL_Renderer* r, SDL_Surface* offscreen);

    // Draws inside the renderer's clip rectangle (the whole surface if clipping is off).
    SoftRaster(SDL_Surface* target, SDL_Renderer* r);
    SoftRaster(SDL_Surface* target, int clipX, int clipY, int clipW, int clipH);

    // `x`, `y`: three vertices in target pixels.
    void FillTriangle(const float* x, const float* y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // A queued triangle with the rows it may touch.
    struct Triangle {
        float x[3], y[3];
        int rowMin, rowMax;
        uint8_t r, g, b, a;
    };
    static Triangle MakeTriangle(float x0, float y0, float x1, float y1, float x2, float y2, uint8_t r,
                                 uint8_t g, uint8_t b, uint8_t a);
    // Fills the triangles in order. With a pool the target is cut into bands of rows, each filled
    // by one thread walking every triangle that reaches it, so the pixels are the same as filling
    // them one after another.
    void FillTriangles(const Triangle* tris, size_t count, WorkerPool* pool);

private:
    uint8_t* pixels_ = nullptr;
    int pitch_ = 0;
    const void* format_ = nullptr;
    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;  // clip, end exclusive
    uint32_t lastRgba_ = 0;
    uint32_t lastPixel_ = 0;
    bool haveLast_ = false;
};

}  // namespace engine
