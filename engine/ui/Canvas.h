#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/math/Vector2.h"

namespace engine {

class Camera;
class CanvasScaler;
class RectTransform;
class Scene;

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// The root of a UI tree. An overlay canvas covers the screen (its units are pixels divided by
// the scale factor); a world-space canvas is placed like any object and seen through a camera.
// Root canvases draw in ascending sortingOrder; inside a canvas, sibling order is draw order.
class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    Ref<Camera> worldCamera;  // world space: the camera that sees it (Camera::Main() when empty)

    Canvas();
    ~Canvas() override;
    // Every canvas component that exists, in no particular order.
    static const std::vector<Canvas*>& All();

    RectTransform* rectTransform() const;
    bool IsRootCanvas() const;
    Canvas* RootCanvas();
    // Pixels per canvas unit (from a CanvasScaler on the object, else 1).
    float ScaleFactor() const;
    // The camera used for conversions, or null for overlay canvases.
    const Camera* EventCamera() const;
    // Overlay: fits the rect transform to the screen at the current scale factor.
    void UpdateLayout(int screenWidth, int screenHeight);

    void Awake() override;
    void OnEnable() override;

private:
    // Lookups that only change with the hierarchy, kept for the scene's hierarchy version (or,
    // when the object and all above it are watched, while no watched structure changed).
    struct Lookups {
        const Scene* scene = nullptr;
        uint64_t version = 0;
        uint64_t structure = 0;  // watch::StructureVersion() when looked up
        bool watched = false;    // the object and every one above it were watched then
        bool root = true;
        RectTransform* rect = nullptr;
        const CanvasScaler* scaler = nullptr;
    };
    const Lookups& Cached() const;
    float ScaleFactorOf(const CanvasScaler* scaler) const;
    mutable Lookups cached_;
    // The scale factor with what it was computed from.
    struct ScaleMemo {
        bool valid = false;
        ScaleMode mode{};
        float factor = 0.f;
        Vector2 reference;
        float match = 0.f;
        int width = 0, height = 0;
        float result = 1.f;
    };
    mutable ScaleMemo scaleMemo_;
    // What the root was last fitted to: fitting again changes nothing while the root's stamp,
    // the screen and the scale factor stay the same (and no parent rect places it).
    struct FitMemo {
        const RectTransform* rect = nullptr;
        uint64_t stamp = 0;
        int width = 0, height = 0;
        float scale = 0.f;
    };
    FitMemo fit_;
};

// The scale factor of an overlay canvas: constant, or from a reference resolution matched by
// width (0) or height (1), interpolated logarithmically in between.
class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1.f;
    Vector2 referenceResolution{1080.f, 1920.f};
    float matchWidthOrHeight = 0.f;

    float ComputeScaleFactor(int screenWidth, int screenHeight) const;
};

// Alpha, interactable and raycast blocking for a subtree; groups multiply down the tree
// unless one ignores its parents.
class CanvasGroup : public Component {
public:
    bool Interactable() const noexcept { return interactable_; }
    void SetInteractable(bool b) noexcept;

    // What the UI's layout reads; a write that changes the value makes it lay the subtree out again.
    float Alpha() const noexcept { return alpha_; }
    void SetAlpha(float a) noexcept;
    bool BlocksRaycasts() const noexcept { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool b) noexcept;
    bool IgnoreParentGroups() const noexcept { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool b) noexcept;

    // The combined values of the groups above `go` (itself included).
    static float EffectiveAlpha(const GameObject* go);
    static bool EffectiveInteractable(const GameObject* go);
    static bool EffectiveBlocksRaycasts(const GameObject* go);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct UiFieldAccess;  // the type registry: templates write the fields of new objects
    bool interactable_ = true;
    float alpha_ = 1.f;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

namespace ui_detail {
// One object's canvas-group chain, looked up once and kept while it is current.
struct GroupChainMemo {
    const void* chain = nullptr;  // the kept chain's entry
    uint64_t generation = 0;      // of the kept chains when `chain` was taken
    // The last answer, kept while the entry is not refilled and no group changed what it reads;
    // while the scene's hierarchy version stays that of the answer, the entry is not looked at.
    uint64_t entryEpoch = 0;
    uint64_t states = 0;
    const void* scene = nullptr;
    uint64_t version = 0;
    bool value = true;
};
// True when the transform and all above it are watched: structure changes there then show in
// watch::StructureVersion().
bool ChainWatched(const Transform* t);
// CanvasGroup::EffectiveInteractable(go); `memo` must always be used with the same object.
bool EffectiveInteractable(const GameObject* go, GroupChainMemo& memo);
}  // namespace ui_detail

// Clips its children to its own rectangle (drawing and pointer hits).
class RectMask2D : public Component {};

// Clips its children to its rectangle; its own graphic is drawn unless showMaskGraphic is off.
class Mask : public Component {
public:
    bool ShowMaskGraphic() const noexcept { return showMaskGraphic_; }
    // A change makes the UI's layout lay the mask out again.
    void SetShowMaskGraphic(bool show) noexcept;

private:
    friend struct UiFieldAccess;
    bool showMaskGraphic_ = true;
};

}  // namespace engine
