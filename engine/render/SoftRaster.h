#pragma once

#include <cstdint>

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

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
