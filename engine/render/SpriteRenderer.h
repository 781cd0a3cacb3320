#pragma once

#include <memory>

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

// A sprite on the object's local XY plane, facing -Z.
class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;
    // World size; zero means the sprite's own (pixels / pixelsPerUnit).
    Vector2 size;

    Vector2 DrawSize() const;
    void Render(RenderQueue& queue) override;
};

}  // namespace engine
