#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"

namespace engine {

class RectTransform;
class Sprite;
class Texture;

struct UIVertex {
    Vector2 position;  // local to the graphic's rect transform
    Color color;
    Vector2 uv;  // 0..1 of the texture, v down as SDL
};

// Geometry of one graphic for one texture.
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<int> indices;
    const Texture* texture = nullptr;
    void Clear() {
        vertices.clear();
        indices.clear();
        texture = nullptr;
    }
    void AddQuad(const Vector2& min, const Vector2& max, const Vector2& uvMin, const Vector2& uvMax,
                 const Color& c);
};

// Something drawn on a canvas; a raycast target receives pointer events.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    // Colour multiplied in by a selectable's transition.
    void SetTint(const Color& c) { tint_ = c; }
    const Color& Tint() const { return tint_; }
    // Appends this graphic's geometry (local space, colour already multiplied by `vertexColor`).
    virtual void BuildMesh(UIMesh& mesh, const Color& vertexColor) const = 0;
    // Text draws itself line by line; others return false and use BuildMesh.
    virtual bool DrawsItself() const { return false; }
    void Awake() override;

private:
    Color tint_ = Color::White();
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
// Horizontal: Left 0, Right 1. Vertical: Bottom 0, Top 1. Radial90: BottomLeft 0, TopLeft 1,
// TopRight 2, BottomRight 3. Radial180 and Radial360: Bottom 0, Left 1, Top 2, Right 3.

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;  // none: a plain colour
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.f;
    bool fillClockwise = true;
    bool fillCenter = true;
    bool preserveAspect = false;

    void BuildMesh(UIMesh& mesh, const Color& vertexColor) const override;
    // Sets the size to the sprite's pixel size.
    void SetNativeSize();
};

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Rect uvRect{0.f, 0.f, 1.f, 1.f};

    void BuildMesh(UIMesh& mesh, const Color& vertexColor) const override;
};

}  // namespace engine
