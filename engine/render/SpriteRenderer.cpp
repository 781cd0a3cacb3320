/*
 * Puts a sprite into the render queue as two textured triangles that share a diagonal. The quad is
 * laid out around the pivot in local space, then its corners go through the transform to world
 * space. Nothing is queued without a sprite whose texture has a positive size.
 */
#include "engine/render/SpriteRenderer.h"

#include <utility>

#include "engine/core/Transform.h"

namespace engine {

Vector2 SpriteRenderer::DrawSize() const {
    // One non-zero axis is enough for size to be taken as it is: {2, 0} gives a flat quad, not a
    // height worked out from the sprite.
    if (size.x != 0.0f || size.y != 0.0f) return size;
    if (!sprite || sprite->pixelsPerUnit <= 0.0f) return {};
    return {sprite->rect.width / sprite->pixelsPerUnit, sprite->rect.height / sprite->pixelsPerUnit};
}

void SpriteRenderer::Render(RenderQueue& queue) {
    if (!sprite || !sprite->texture) return;
    const Texture& tex = *sprite->texture;
    if (tex.Width() <= 0 || tex.Height() <= 0) return;
    const Vector2 s = DrawSize();
    // The pivot is a fraction of the drawn size: (0.5, 0.5) with a size of 2 x 1 gives corners at
    // (-1, -0.5) and (1, 0.5).
    const float x0 = -sprite->pivot.x * s.x, y0 = -sprite->pivot.y * s.y;
    const float x1 = x0 + s.x, y1 = y0 + s.y;
    const Rect& r = sprite->rect;
    float u0 = r.x / tex.Width(), u1 = (r.x + r.width) / tex.Width();
    float vTop = r.y / tex.Height(), vBottom = (r.y + r.height) / tex.Height();
    // Flipping swaps texture coordinates only, so the quad stays in place even when the pivot is
    // off centre.
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(vTop, vBottom);
    const Color c = color * ActiveMaterial().color;
    const Matrix4x4 m = transform()->LocalToWorldMatrix();
    const RenderQueue::Vert a{m.MultiplyPoint3x4({x0, y0, 0}), c, {u0, vBottom}};
    const RenderQueue::Vert b{m.MultiplyPoint3x4({x0, y1, 0}), c, {u0, vTop}};
    const RenderQueue::Vert d{m.MultiplyPoint3x4({x1, y1, 0}), c, {u1, vTop}};
    const RenderQueue::Vert e{m.MultiplyPoint3x4({x1, y0, 0}), c, {u1, vBottom}};
    queue.Triangle(a, b, d, &tex, sortingOrder);
    queue.Triangle(a, d, e, &tex, sortingOrder);
}

}  // namespace engine
