#pragma once

// Gives a box piece of level geometry (a unit cube scaled into a wall, floor, ledge or block) a
// mesh whose face toward the camera is cut into squares of `tileSize` world units, each mapped
// to the whole material texture, so a surface texture repeats at one size on every piece
// instead of stretching with the scale. The squares are laid on a world grid, so neighbouring
// pieces continue one pattern. Only the drawing changes: the collider and the scale stay.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/math/Vector2.h"

namespace engine {
class Mesh;
}

namespace Korvane::Components {

class TiledSurface : public engine::Component {
public:
    float tileSize = 1.0f;

    // The cube mesh for a front face `size` units wide and high whose lower-left corner lies at
    // `corner` (world units; the grid's origin is at 0). Shared between pieces of one layout.
    static std::shared_ptr<engine::Mesh> TiledCube(engine::Vector2 size, engine::Vector2 corner,
                                                   float tileSize);

protected:
    void Awake() override;
};

}  // namespace Korvane::Components
