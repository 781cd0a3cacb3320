#pragma once

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"
#include "engine/render/Draw2D.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Canvas;
class Camera;

// Lays out the canvases, keeps the frame's list of graphics in draw order (root canvases by
// sortingOrder, then hierarchy order) and draws it after the scene (OnRender, order 100).
class UISystem : public EngineModule {
public:
    struct Entry {
        Ref<Graphic> graphic;  // empty if it was destroyed since the rebuild
        const Canvas* canvas = nullptr;
        const Camera* camera = nullptr;  // world-space canvases
        Vector2 corners[4];              // screen pixels: bottom-left, top-left, top-right, bottom-right
        Rect clip;
        bool clipped = false;
        bool blocksRaycasts = true;
        bool visible = true;  // false for a hidden mask graphic
        float alpha = 1.f;
    };

    int Order() const override { return 100; }
    void OnRender() override;

    static UISystem* Current();

    // Recomputes layout and the graphics list for the current screen.
    void Rebuild();
    const std::vector<Entry>& Entries() const { return entries_; }
    // The top-most raycast target under the point (after the last Rebuild), or null.
    GameObject* Raycast(const Vector2& screenPoint) const;
    // Every raycast target under the point, top-most first.
    std::vector<GameObject*> RaycastAll(const Vector2& screenPoint) const;
    // Draws the entries into the current render target.
    void Draw();

    static int TargetWidth();
    static int TargetHeight();

private:
    void Visit(Transform* t, const Canvas* canvas, const Camera* cam, float alpha, bool blocks, bool hasClip,
               const Rect& clip);
    bool Hit(const Entry& e, const Vector2& p) const;
    bool DrawAxisAlignedQuads();
    std::vector<Entry> entries_;
    std::vector<Canvas*> roots_;
    UIMesh mesh_;
    std::vector<Vertex2D> verts_;
};

}  // namespace engine
