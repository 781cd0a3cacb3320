#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/Draw2D.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Canvas;
class CanvasGroup;
class Camera;
class Mask;
class RectMask2D;
class RectTransform;
class Scene;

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

    ~UISystem() override;
    int Order() const override { return 100; }
    void OnRender() override;

    static UISystem* Current();

    // Brings layout and the graphics list up to date for the current screen; when nothing they
    // are made from changed since the last call, both are kept as they are, and when only poses,
    // rect fields, canvas groups or mask graphics changed, only the subtrees under them are
    // laid out again (a world-space canvas also when its camera's mapping changed). What
    // changed is learnt from the transforms the plan watches (Transform::Watch), not by
    // comparing every node.
    void Rebuild();
    // The next Rebuild lays everything out again.
    void ForgetLayout() { layoutValid_ = false; }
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
    // One object of a root canvas's tree with its UI components, looked up when the scene's
    // hierarchy changes; active and enabled states are read every rebuild.
    struct Node {
        Transform* transform = nullptr;
        RectTransform* rect = nullptr;
        Graphic* graphic = nullptr;  // the first graphic
        Mask* mask = nullptr;
        RectMask2D* rectMask = nullptr;
        uint32_t groupsBegin = 0, groupsEnd = 0;  // range in groups_
        uint32_t parent = 0;                      // node of the parent (the root: itself)
        uint32_t end = 0;                         // one past the subtree's last node
        uint32_t idsBegin = 0, idsEnd = 0;        // range in ids_: the transform's, then the components'
        bool synced = false;                      // its local position follows its anchors
    };
    struct CanvasPlan {
        Canvas* canvas = nullptr;
        uint64_t id = 0;    // the canvas's instance id
        uint32_t root = 0;  // node of the canvas's own transform
    };
    // Per node: the last world matrix with what it was made from, and the overlay corners.
    struct Memo {
        bool valid = false;
        bool cornersValid = false;
        uint64_t stamp = 0;        // changes whenever `world` does
        uint64_t parentStamp = 0;  // the parent's stamp `world` was made with
        uint64_t cornersStamp = 0;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
        Matrix4x4 world;
        Rect cornersRect;
        Vector2 corners[4];
    };
    // What the last layout was made from, by node of the active canvases (activation and the
    // plan's objects change the hierarchy version, which makes a new plan).
    struct NodeSeen {
        uint64_t stamp = 0;  // a canvas's root: the newest stamp up its parent chain
        Vector2 anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
        uint8_t enabled = 0;  // EnabledOf
        bool showMaskGraphic = false;
    };
    struct GroupSeen {
        float alpha = 1.f;
        uint8_t states = 0;
    };
    // What a node's visit started from (its parents' groups and clip) and where its entries begin.
    struct VisitIn {
        uint32_t entry = 0;
        float alpha = 1.f;
        bool blocks = true;
        bool hasClip = false;
        Rect clip;
    };
    // A subtree to lay out again: its canvas (index in canvases_) and its top node.
    struct Dirty {
        uint32_t canvas;
        uint32_t node;
    };
    enum class Change { None, Subtrees, All };
    enum Kind : uint8_t { kRect = 1, kGroup = 2, kGraphic = 4, kMask = 8, kRectMask = 16 };
    uint8_t KindOf(Component* c);
    void FindCanvases(Scene& scene);
    void BuildPlan(Scene& scene);
    bool PlanHolds(Scene& scene);
    bool SameNodes(Transform* t, uint32_t& node, bool& activation);
    const Matrix4x4& WorldOf(uint32_t node, bool hasParent);
    void AddNodes(Transform* t, uint32_t parent, bool synced, bool childrenSynced);
    void Visit(uint32_t node, bool hasParent, const Canvas* canvas, const Camera* cam, float alpha,
               bool blocks, bool hasClip, const Rect& clip);
    // A world point on the screen of a world-space canvas's camera (an overlay's points are
    // their own), the camera's mapping taken once per pass: ForgetProjection starts a pass.
    Vector2 ToScreen(const Camera* cam, const Vector3& world);
    void ForgetProjection() { projectionOf_ = nullptr; }
    void Layout();
    static uint8_t StatesOf(const CanvasGroup* g);
    static uint8_t EnabledOf(const Node& n);
    // Compares the active canvases with the last layout. Subtrees: only what `dirty_` lists changed
    // (poses, rect fields, canvas groups, mask graphics; world-space canvases also when their
    // camera's mapping changed).
    Change Changes();
    Change NodeChange(uint32_t canvas, uint32_t node, bool root);
    void WatchAncestors();
    void DropOwnNotes();
    void Relayout(const Dirty& d);
    void RememberNode(uint32_t node, bool root);
    void RememberLayout(int width, int height);
    bool Hit(const Entry& e, const Vector2& p) const;
    // The entries whose quad (and clip) hold a point asked for twice running, top-most first;
    // kept while the entries are. Hits depend only on the entries; targets are checked per call.
    struct HitMemo {
        bool asked = false;  // `point` was asked for with `version`
        bool valid = false;  // `under` is filled
        Vector2 point;
        uint64_t version = 0;
        std::vector<uint32_t> under;
    };
    const std::vector<uint32_t>* KeptHits(const Vector2& p) const;
    uint64_t entriesVersion_ = 0;  // grows whenever entries_ is remade
    mutable HitMemo hits_;
    bool DrawAxisAlignedQuads();
    std::vector<Entry> entries_;
    const Scene* planScene_ = nullptr;
    uint64_t planVersion_ = 0;
    std::vector<Node> nodes_;
    std::vector<CanvasGroup*> groups_;
    std::vector<uint64_t> ids_;         // instance ids of each node's transform and components
    std::vector<CanvasPlan> canvases_;  // root canvases in hierarchy order
    std::vector<CanvasPlan> found_;     // scratch: the scene's root canvases now
    std::vector<std::pair<std::vector<int>, int>> paths_;  // scratch: where each one is
    std::vector<uint32_t> order_;  // this rebuild's active root canvases in draw order
    std::vector<Rect> rects_;      // this rebuild's local rectangles, by node
    std::vector<Memo> memo_;       // by node
    // A world-space canvas's camera as its last layout saw it, by index in canvases_: laid out
    // again only when the camera's mapping, its own pose or a node of it changed.
    struct CameraSeen {
        const Camera* camera = nullptr;
        Camera::ScreenProjection projection;
    };
    std::vector<CameraSeen> camerasSeen_;
    void RememberCamera(uint32_t canvas, const Camera* cam);
    bool SameCamera(uint32_t canvas, const Camera* cam);
    Camera::ScreenProjection projection_;
    const Camera* projectionOf_ = nullptr;
    // What the last layout was made from; `layoutValid_` is cleared with every new plan.
    bool layoutValid_ = false;
    int layoutWidth_ = 0, layoutHeight_ = 0;
    std::vector<uint32_t> layoutOrder_;
    static constexpr uint32_t kAncestor = 0xffffffffu;  // watch index of the objects above a root canvas
    uint32_t watchKey_ = 0;                             // the plan's key for Transform::Watch
    std::vector<uint32_t> noted_;                       // scratch: nodes reported changed
    uint64_t structureSeen_ = 0;         // watch::StructureVersion() when the plan was last known to hold
    std::vector<NodeSeen> seen_;         // by node
    std::vector<GroupSeen> groupsSeen_;  // by index in groups_
    std::vector<uint8_t> activeSeen_;    // by node, for every canvas of the plan
    std::vector<VisitIn> visitIn_;       // by node, for the active nodes of the last layout
    std::vector<Dirty> dirty_;           // scratch: what Changes found
    bool patching_ = false;              // Visit rewrites the entries from `cursor_` on
    uint32_t cursor_ = 0;
    bool blockingChanged_ = false;  // a patch changed an entry that blocks raycasts
    uint64_t stamp_ = 0;
    UIMesh mesh_;
    std::vector<Vertex2D> verts_;
};

}  // namespace engine
