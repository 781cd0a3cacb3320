#pragma once

#include <optional>

#include "engine/core/math/Color.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"

namespace engine {

class Texture;
class Sprite;

struct Vertex2D {
    Vector2 position;  // pixels, origin top-left as SDL
    Color color;
    Vector2 uv;
};

// Immediate drawing into the current render target (nothing happens without a renderer).
// Rectangles are in pixels with the origin at the top-left.
class Draw2D {
public:
    static void Triangles(const Vertex2D* v, int count, const int* indices, int indexCount,
                          const Texture* tex);
    static void FillRect(Rect r, Color c);
    // A textured (or, with a null texture, plain) rectangle; uv in 0..1 of the texture.
    static void Quad(Rect r, Color c, const Texture* tex = nullptr, Rect uv = Rect(0, 0, 1, 1));
    // A sprite stretched over r, its border kept at `borderScale` times its pixel size (9-slice).
    static void NineSlice(Rect r, const Sprite& sprite, Color c, float borderScale = 1.0f);
    // Restricts drawing to r until SetClip(nullopt).
    static void SetClip(std::optional<Rect> r);
};

}  // namespace engine
