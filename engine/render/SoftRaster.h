#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

class WorkerPool;

// Draws straight into a 32-bit surface with the coverage of SDL's software renderer (vertices
// truncated to whole pixels, pixel centres sampled, top-left fill rule), without its
// per-triangle and per-bounding-box-pixel cost: flat opaque triangles, triangles with vertex
// colours, textures and blending, and rectangle copies of textures.
class SoftRaster {
public:
    // Pixels a triangle or a copy reads: RGBA32 (bytes r, g, b, a), with what is known of them.
    struct Image {
        const uint8_t* pixels = nullptr;
        int w = 0, h = 0, pitch = 0;
        bool opaque = false;   // every alpha is 255
        bool uniform = false;  // every pixel is `colour`
        uint8_t colour[4] = {0, 0, 0, 0};
        // Null pixels give an empty image.
        static Image Of(const uint8_t* pixels, int w, int h, int pitch);
    };
    // Laid out as SDL_Vertex: target pixels, colour, texture coordinates (0..1).
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };

    // The surface the renderer draws into when triangles may be written there directly: the
    // offscreen target with no render target, scale or viewport offset in effect. Else null.
    static SDL_Surface* DirectTarget(SDL_Renderer* r, SDL_Surface* offscreen);

    // Draws inside the renderer's clip rectangle (the whole surface if clipping is off).
    SoftRaster(SDL_Surface* target, SDL_Renderer* r);
    SoftRaster(SDL_Surface* target, int clipX, int clipY, int clipW, int clipH);
    // Draws inside [x0, x1) x [y0, y1) from now on, which must lie inside the target.
    void SetClip(int x0, int y0, int x1, int y1) noexcept { x0_ = x0, y0_ = y0, x1_ = x1, y1_ = y1; }
    void GetClip(int& x0, int& y0, int& x1, int& y1) const noexcept {
        x0 = x0_, y0 = y0_, x1 = x1_, y1 = y1_;
    }

    // `x`, `y`: three vertices in target pixels.
    void FillTriangle(const float* x, const float* y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Three vertices with their colours, textured when `tex` is set (the nearest texel at each
    // pixel centre, times the colour) and blended over the target when `blend`.
    void DrawTriangle(const Vertex* v, const Image* tex, bool blend);
    // Whether the wider vector paths run where the processor has them (on by default); the
    // pixels are the same either way (for comparing the paths).
    static void UseWideLanes(bool on) noexcept;
    // A rectangle of `tex` (source pixels sx, sy, sw, sh) copied to the destination rectangle as
    // the SDL software renderer copies: destination truncated to whole pixels, the nearest source
    // pixel stepped in 16.16 from half a step in, mirrored by the flips, times `mod`, blended
    // when `blend`. Large ones are done in bands of rows on `pool`.
    void Copy(const Image& tex, int sx, int sy, int sw, int sh, float dx, float dy, float dw, float dh,
              bool flipX, bool flipY, const uint8_t* mod, bool blend, WorkerPool* pool = nullptr);

    // A rectangle of one colour as the SDL software renderer fills it: position and size
    // truncated to whole pixels (at least one), blended when `blend` and alpha is below 255.
    void FillRect(float x, float y, float w, float h, const uint8_t* rgba, bool blend,
                  WorkerPool* pool = nullptr);

    // A copy of a rectangle of `tex` (or, without one, a fill) with everything Copy takes.
    struct CopyOp {
        const Image* tex = nullptr;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        float dx = 0, dy = 0, dw = 0, dh = 0;
        bool flipX = false, flipY = false, blend = true;
        uint8_t rgba[4] = {255, 255, 255, 255};
    };
    // Triangles (a, b, c) and (a, c, d) that make an upright rectangle of one colour with the
    // texture coordinates along its sides: the copy (the fill, without a texture) that draws
    // them, as the SDL software renderer draws such pairs. False for any other pair.
    static bool AsQuad(const Vertex* first, const Vertex* second, const Image* tex, CopyOp& op);
    void Draw(const CopyOp& op, WorkerPool* pool = nullptr);

private:
    // Pixels [colLo, colHi) x [rowLo, rowHi), already inside the clip.
    void FillPixels(int colLo, int colHi, int rowLo, int rowHi, const uint8_t* rgba, bool blend,
                    WorkerPool* pool);
    // The rows of a triangle: calls span(py, lo, hi) for every row with pixels inside.
    template <typename Span>
    void Rows(int64_t* vx, int64_t* vy, Span&& span) const;

    uint8_t* pixels_ = nullptr;
    int pitch_ = 0;
    const void* format_ = nullptr;
    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;  // clip, end exclusive
    uint32_t lastRgba_ = 0;
    uint32_t lastPixel_ = 0;
    bool haveLast_ = false;
};

}  // namespace engine
