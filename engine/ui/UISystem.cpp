#include "engine/ui/UISystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/SameBits.h"
#include "engine/core/Watch.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Draw2D.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SoftRaster.h"
#include "engine/render/Texture.h"
#include "engine/render/WorkerPool.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/KindCache.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

UISystem* UISystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->FindModule<UISystem>() : nullptr;
}

int UISystem::TargetWidth() {
    RenderSystem* r = RenderSystem::Current();
    return r && r->Renderer() ? r->Width() : Screen::Width();
}

int UISystem::TargetHeight() {
    RenderSystem* r = RenderSystem::Current();
    return r && r->Renderer() ? r->Height() : Screen::Height();
}

// The scene's root canvases in hierarchy order (sibling indices from the root, then the
// component's index), inactive ones too: activation is checked at every rebuild.
void UISystem::FindCanvases(Scene& scene) {
    found_.clear();
    uint32_t n = 0;
    for (Canvas* c : Canvas::All()) {
        GameObject* g = c->gameObject();
        if (!g || g->GetScene() != &scene || !c->IsRootCanvas()) continue;
        if (paths_.size() <= n) paths_.emplace_back();
        auto& [path, index] = paths_[n];
        path.clear();
        for (const Transform* t = g->transform(); t; t = t->Parent()) path.push_back(t->GetSiblingIndex());
        std::reverse(path.begin(), path.end());
        const auto& comps = g->Components();
        index = 0;
        while (index < static_cast<int>(comps.size()) && comps[static_cast<size_t>(index)].get() != c)
            ++index;
        found_.push_back({c, c->GetInstanceID(), n++});  // `root` holds the index in paths_ here
    }
    std::sort(found_.begin(), found_.end(),
              [this](const CanvasPlan& a, const CanvasPlan& b) { return paths_[a.root] < paths_[b.root]; });
}

UISystem::~UISystem() {
    if (watchKey_) Transform::ReleaseWatchKey(watchKey_);
}

// The objects above each root canvas are watched too: their poses and rects place the root.
void UISystem::WatchAncestors() {
    for (const CanvasPlan& p : canvases_)
        for (Transform* t = p.canvas->transform()->Parent(); t; t = t->Parent())
            t->Watch(watchKey_, kAncestor);
}

void UISystem::BuildPlan(Scene& scene) {
    // A new key: transforms tagged for the old plan are no longer reported.
    if (watchKey_) Transform::ReleaseWatchKey(watchKey_);
    watchKey_ = Transform::NewWatchKey();
    planScene_ = &scene;
    planVersion_ = scene.HierarchyVersion();
    nodes_.clear();
    groups_.clear();
    ids_.clear();
    FindCanvases(scene);
    canvases_ = found_;
    for (CanvasPlan& p : canvases_) {
        p.root = static_cast<uint32_t>(nodes_.size());
        AddNodes(p.canvas->transform(), p.root, false, true);
    }
    WatchAncestors();
    structureSeen_ = watch::StructureVersion();
    rects_.resize(nodes_.size());
    memo_.assign(nodes_.size(), Memo{});
    activeSeen_.assign(nodes_.size(), 0);
    seen_.assign(nodes_.size(), NodeSeen{});
    visitIn_.assign(nodes_.size(), VisitIn{});
    groupsSeen_.assign(groups_.size(), GroupSeen{});
    // Room for what a layout and a pointer's hits can hold with this plan (a canvas or a
    // graphic shown for the first time during play takes nothing).
    order_.reserve(canvases_.size());
    layoutOrder_.reserve(canvases_.size());
    hits_.under.reserve(nodes_.size());
    entries_.reserve(nodes_.size());
    camerasSeen_.assign(canvases_.size(), CameraSeen{});
    layoutValid_ = false;
}

// True when the scene's hierarchy changed outside the plan only: the same root canvases in the
// same order over the same objects (by instance id, so a new object at a freed address is not
// taken for the old one) with the same components. The plan then stays; a changed activation
// under a canvas still lays out anew. Only live objects are looked at: the plan's pointers are
// compared, never followed, until they are known to be current. The trees are walked only when a
// structure change touched a watched transform since the plan was last known to hold.
bool UISystem::PlanHolds(Scene& scene) {
    FindCanvases(scene);
    if (found_.size() != canvases_.size()) return false;
    for (size_t i = 0; i < found_.size(); ++i)
        if (found_[i].canvas != canvases_[i].canvas || found_[i].id != canvases_[i].id) return false;
    if (watch::StructureVersion() == structureSeen_) {
        planVersion_ = scene.HierarchyVersion();
        return true;
    }
    uint32_t node = 0;
    bool activation = false;
    for (const CanvasPlan& p : canvases_)
        if (node != p.root || !SameNodes(p.canvas->transform(), node, activation)) return false;
    if (node != nodes_.size()) return false;
    if (activation) layoutValid_ = false;
    planVersion_ = scene.HierarchyVersion();
    WatchAncestors();
    structureSeen_ = watch::StructureVersion();
    return true;
}

bool UISystem::SameNodes(Transform* t, uint32_t& node, bool& activation) {
    if (node >= nodes_.size()) return false;
    const uint32_t i = node++;
    const Node& n = nodes_[i];
    if (n.transform != t) return false;
    const GameObject* g = t->gameObject();
    const auto& comps = g->Components();
    if (comps.size() != n.idsEnd - n.idsBegin) return false;
    for (size_t k = 0; k < comps.size(); ++k)
        if (comps[k]->GetInstanceID() != ids_[n.idsBegin + k]) return false;
    if (g->ActiveInHierarchy() != (activeSeen_[i] != 0)) activation = true;
    for (Transform* c : t->Children())
        if (!SameNodes(c, node, activation)) return false;
    return node == nodes_[i].end;
}

// The kind depends only on the dynamic type.
uint8_t UISystem::KindOf(Component* c) {
    using ui_detail::IsA;
    return static_cast<uint8_t>((IsA<RectTransform>(c) ? kRect : 0) | (IsA<CanvasGroup>(c) ? kGroup : 0) |
                                (IsA<Graphic>(c) ? kGraphic : 0) | (IsA<Mask>(c) ? kMask : 0) |
                                (IsA<RectMask2D>(c) ? kRectMask : 0));
}

void UISystem::AddNodes(Transform* t, uint32_t parent, bool synced, bool childrenSynced) {
    const auto i = static_cast<uint32_t>(nodes_.size());
    GameObject* g = t->gameObject();
    Node n;
    n.transform = t;
    t->Watch(watchKey_, i);
    n.parent = parent;
    n.rect = (KindOf(t) & kRect) ? static_cast<RectTransform*>(t) : nullptr;
    n.synced = synced && n.rect;
    n.groupsBegin = static_cast<uint32_t>(groups_.size());
    for (auto& c : g->Components()) {
        Component* comp = c.get();
        const uint8_t k = KindOf(comp);
        if (k & kGroup) groups_.push_back(static_cast<CanvasGroup*>(comp));
        if (!n.graphic && (k & kGraphic)) n.graphic = static_cast<Graphic*>(comp);
        if (!n.mask && (k & kMask)) n.mask = static_cast<Mask*>(comp);
        if (!n.rectMask && (k & kRectMask)) n.rectMask = static_cast<RectMask2D*>(comp);
    }
    n.groupsEnd = static_cast<uint32_t>(groups_.size());
    n.idsBegin = static_cast<uint32_t>(ids_.size());
    for (auto& c : g->Components()) ids_.push_back(c->GetInstanceID());
    n.idsEnd = static_cast<uint32_t>(ids_.size());
    nodes_.push_back(n);
    const bool sync = childrenSynced || n.synced;
    for (Transform* c : t->Children()) AddNodes(c, i, sync, false);
    nodes_[i].end = static_cast<uint32_t>(nodes_.size());
}

void UISystem::Rebuild() {
    Scene* scene = Scene::Active();
    if (!scene) {
        entries_.clear();
        ++entriesVersion_;
        order_.clear();
        layoutValid_ = false;
        return;
    }
    if (scene != planScene_ || (scene->HierarchyVersion() != planVersion_ && !PlanHolds(*scene)))
        BuildPlan(*scene);
    order_.clear();
    for (uint32_t i = 0; i < canvases_.size(); ++i)
        if (canvases_[i].canvas->IsActiveAndEnabled()) order_.push_back(i);
    // Stable by sortingOrder; there are few canvases.
    for (size_t i = 1; i < order_.size(); ++i) {
        const uint32_t v = order_[i];
        const int key = canvases_[v].canvas->sortingOrder;
        size_t j = i;
        for (; j > 0 && key < canvases_[order_[j - 1]].canvas->sortingOrder; --j) order_[j] = order_[j - 1];
        order_[j] = v;
    }
    const int w = TargetWidth(), h = TargetHeight();
    // Each canvas's root is fitted first: a screen change then shows as a change of the root.
    for (uint32_t ci : order_) canvases_[ci].canvas->UpdateLayout(w, h);
    if (layoutValid_ && w == layoutWidth_ && h == layoutHeight_ && order_ == layoutOrder_) {
        const Change c = Changes();
        if (c == Change::None) return;
        if (c == Change::Subtrees) {
            blockingChanged_ = false;
            // Within a canvas the dirty nodes come in tree order: a node inside the subtree
            // laid out just before is covered by it.
            uint32_t begin = 0, end = 0;
            for (const Dirty& d : dirty_) {
                if (d.node >= begin && d.node < end) continue;
                Relayout(d);
                begin = d.node;
                end = nodes_[d.node].end;
            }
            // Hits depend only on the entries that block raycasts.
            if (blockingChanged_) ++entriesVersion_;
            DropOwnNotes();
            return;
        }
    }
    Layout();
    RememberLayout(w, h);
    DropOwnNotes();
}

// What the layout itself wrote (local positions following anchors) is laid out already; changes
// from before the layout are covered by it too.
void UISystem::DropOwnNotes() {
    Transform::TakeNoted(watchKey_, [](Transform*) {});
}

void UISystem::Layout() {
    entries_.clear();
    ++entriesVersion_;
    for (uint32_t ci : order_) {
        Canvas* c = canvases_[ci].canvas;
        const uint32_t root = canvases_[ci].root;
        const Node& rn = nodes_[root];
        if (!rn.rect) continue;
        // Rectangles do not depend on positions: computed once, parents first.
        rects_[root] = rn.rect->GetRect();
        for (uint32_t i = root + 1; i < rn.end; ++i) {
            const Node& n = nodes_[i];
            if (!n.rect) continue;
            rects_[i] = n.rect->GetRectIn(nodes_[n.parent].rect ? rects_[n.parent].Size() : Vector2());
        }
        // Parents before children, through rect transforms only, inactive ones included.
        for (uint32_t i = root + 1; i < rn.end; ++i)
            if (nodes_[i].synced) nodes_[i].rect->SyncLocalPosition(rects_[nodes_[i].parent]);
        ForgetProjection();
        const Camera* cam = c->EventCamera();
        Visit(root, false, c, cam, 1.f, true, false, Rect());
        RememberCamera(ci, cam);
    }
}

// The mapping the last visit used (taken at its first point), else the camera's now: nothing
// moves cameras during a layout.
void UISystem::RememberCamera(uint32_t canvas, const Camera* cam) {
    CameraSeen& seen = camerasSeen_[canvas];
    seen.camera = cam;
    if (cam) seen.projection = projectionOf_ == cam ? projection_ : cam->CurrentScreenProjection();
}

bool UISystem::SameCamera(uint32_t canvas, const Camera* cam) {
    const CameraSeen& seen = camerasSeen_[canvas];
    if (!cam || seen.camera != cam) return false;
    if (projectionOf_ != cam) {
        projection_ = cam->CurrentScreenProjection();
        projectionOf_ = cam;
    }
    const Camera::ScreenProjection& a = projection_;
    const Camera::ScreenProjection& b = seen.projection;
    return SameBits(a.worldToCamera, b.worldToCamera) && a.orthographic == b.orthographic &&
           SameBits(a.orthographicSize, b.orthographicSize) && SameBits(a.tanHalfFov, b.tanHalfFov) &&
           SameBits(a.aspect, b.aspect) && SameBits(a.pixelRect, b.pixelRect);
}

inline uint8_t UISystem::StatesOf(const CanvasGroup* g) {
    return static_cast<uint8_t>((g->IsActiveAndEnabled() ? 1 : 0) | (g->IgnoreParentGroups() ? 2 : 0) |
                                (g->BlocksRaycasts() ? 4 : 0));
}

inline uint8_t UISystem::EnabledOf(const Node& n) {
    return static_cast<uint8_t>((n.graphic && n.graphic->IsActiveAndEnabled() ? 1 : 0) |
                                (n.mask && n.mask->IsActiveAndEnabled() ? 2 : 0) |
                                (n.rectMask && n.rectMask->IsActiveAndEnabled() ? 4 : 0));
}

// Laying a subtree out again writes what a whole layout would write there when the rest is as
// the last layout left it: the same entries (activation and enabled states are unchanged, so the
// same nodes make them, in the same places), rectangles and positions. Anything that adds or
// removes entries or clips needs the whole layout. Activation and the plan's objects are not
// looked at here: they change the hierarchy version, and PlanHolds looks at them then.
UISystem::Change UISystem::Changes() {
    dirty_.clear();
    ForgetProjection();  // the cameras are compared as they stand now
    // Only the watched transforms that changed (pose, rect fields, enabled states, groups, masks)
    // can have; the rest is as the last layout saw it.
    noted_.clear();
    bool ancestors = false;
    Transform::TakeNoted(watchKey_, [this, &ancestors](Transform* t) {
        const uint32_t i = t->WatchIndex();
        if (i == kAncestor)
            ancestors = true;
        else if (i < nodes_.size() && nodes_[i].transform == t)
            noted_.push_back(i);
    });
    std::sort(noted_.begin(), noted_.end());
    for (uint32_t ci : order_) {
        const uint32_t root = canvases_[ci].root;
        const Node& rn = nodes_[root];
        if (!rn.rect) continue;
        const auto first = std::lower_bound(noted_.begin(), noted_.end(), root);
        const auto last = std::lower_bound(first, noted_.end(), rn.end);
        // The root's rect changes with its fields (which report the root) or a parent rect
        // outside the plan.
        if ((ancestors || (first != last && *first == root) || rn.rect->ParentRect()) &&
            !SameBits(rn.rect->GetRect(), rects_[root]))
            return Change::All;
        // A world-space canvas is seen through a camera, compared here with what its last layout
        // saw; moves above the root show in its chain stamp.
        if (canvases_[ci].canvas->renderMode != RenderMode::ScreenSpaceOverlay) {
            for (auto it = first; it != last; ++it)
                if (EnabledOf(nodes_[*it]) != seen_[*it].enabled) return Change::All;
            if (first == last && rn.transform->ChainStamp() == seen_[root].stamp &&
                SameCamera(ci, canvases_[ci].canvas->EventCamera()))
                continue;
            dirty_.push_back({ci, root});
            continue;
        }
        // Moves above the root show in its chain stamp.
        if (ancestors && (first == last || *first != root)) {
            const Change c = NodeChange(ci, root, true);
            if (c == Change::All) return c;
        }
        for (auto it = first; it != last; ++it)
            if (NodeChange(ci, *it, *it == root) == Change::All) return Change::All;
    }
    return dirty_.empty() ? Change::None : Change::Subtrees;
}

// Compares one noted node with what the last layout saw; a changed subtree goes on `dirty_`.
UISystem::Change UISystem::NodeChange(uint32_t ci, uint32_t i, bool root) {
    const Node& n = nodes_[i];
    const NodeSeen& s = seen_[i];
    if (EnabledOf(n) != s.enabled) return Change::All;
    bool dirty = (root ? n.transform->ChainStamp() : n.transform->ChangeStamp()) != s.stamp;
    if (const RectTransform* rt = n.rect; !dirty && rt)
        dirty = !SameBits(rt->AnchoredPosition(), s.anchoredPosition) ||
                !SameBits(rt->SizeDelta(), s.sizeDelta) || !SameBits(rt->AnchorMin(), s.anchorMin) ||
                !SameBits(rt->AnchorMax(), s.anchorMax) || !SameBits(rt->Pivot(), s.pivot);
    if (!dirty && n.mask) dirty = n.mask->ShowMaskGraphic() != s.showMaskGraphic;
    for (uint32_t k = n.groupsBegin; !dirty && k < n.groupsEnd; ++k)
        dirty = !SameBits(groups_[k]->Alpha(), groupsSeen_[k].alpha) ||
                StatesOf(groups_[k]) != groupsSeen_[k].states;
    if (dirty) dirty_.push_back({ci, i});
    return Change::Subtrees;
}

// The steps of Layout for one subtree, then what it was made from.
void UISystem::Relayout(const Dirty& d) {
    Canvas* c = canvases_[d.canvas].canvas;
    const uint32_t root = canvases_[d.canvas].root;
    const Node& top = nodes_[d.node];
    for (uint32_t i = d.node; i < top.end; ++i) {
        const Node& n = nodes_[i];
        if (i == root)
            rects_[i] = n.rect->GetRect();
        else if (n.rect)
            rects_[i] = n.rect->GetRectIn(nodes_[n.parent].rect ? rects_[n.parent].Size() : Vector2());
    }
    for (uint32_t i = std::max(d.node, root + 1); i < top.end; ++i)
        if (nodes_[i].synced) nodes_[i].rect->SyncLocalPosition(rects_[nodes_[i].parent]);
    if (top.transform->gameObject()->ActiveInHierarchy()) {
        const VisitIn in = visitIn_[d.node];
        patching_ = true;
        cursor_ = in.entry;
        ForgetProjection();
        const Camera* cam = c->EventCamera();
        Visit(d.node, d.node != root, c, cam, in.alpha, in.blocks, in.hasClip, in.clip);
        patching_ = false;
        if (d.node == root) RememberCamera(d.canvas, cam);
    }
    for (uint32_t i = d.node; i < top.end; ++i) RememberNode(i, i == root);
}

void UISystem::RememberNode(uint32_t i, bool root) {
    const Node& n = nodes_[i];
    NodeSeen& s = seen_[i];
    s.stamp = root ? n.transform->ChainStamp() : n.transform->ChangeStamp();
    if (const RectTransform* rt = n.rect) {
        s.anchorMin = rt->AnchorMin();
        s.anchorMax = rt->AnchorMax();
        s.anchoredPosition = rt->AnchoredPosition();
        s.sizeDelta = rt->SizeDelta();
        s.pivot = rt->Pivot();
    }
    s.enabled = EnabledOf(n);
    s.showMaskGraphic = n.mask && n.mask->ShowMaskGraphic();
    for (uint32_t k = n.groupsBegin; k < n.groupsEnd; ++k)
        groupsSeen_[k] = {groups_[k]->Alpha(), StatesOf(groups_[k])};
}

void UISystem::RememberLayout(int width, int height) {
    for (uint32_t ci : order_) {
        const uint32_t root = canvases_[ci].root;
        if (!nodes_[root].rect) continue;
        for (uint32_t i = root; i < nodes_[root].end; ++i) RememberNode(i, i == root);
    }
    for (size_t i = 0; i < nodes_.size(); ++i)
        activeSeen_[i] = nodes_[i].transform->gameObject()->ActiveInHierarchy() ? 1 : 0;
    layoutOrder_ = order_;
    layoutWidth_ = width;
    layoutHeight_ = height;
    layoutValid_ = true;
}

// Composed down the tree as LocalToWorldMatrix composes up it, and kept while the local pose and
// the parent's matrix are bit for bit the same (so the result is too).
const Matrix4x4& UISystem::WorldOf(uint32_t node, bool hasParent) {
    Memo& m = memo_[node];
    const Transform* t = nodes_[node].transform;
    if (!hasParent) {
        const Matrix4x4 w = t->LocalToWorldMatrix();
        if (!m.valid || !SameBits(w, m.world)) {
            m.world = w;
            m.stamp = ++stamp_;
            m.valid = true;
        }
        return m.world;
    }
    const Memo& pm = memo_[nodes_[node].parent];
    if (m.valid && m.parentStamp == pm.stamp && SameBits(m.position, t->LocalPosition()) &&
        SameBits(m.rotation, t->LocalRotation()) && SameBits(m.scale, t->LocalScale()))
        return m.world;
    m.position = t->LocalPosition();
    m.rotation = t->LocalRotation();
    m.scale = t->LocalScale();
    m.parentStamp = pm.stamp;
    m.world = pm.world * Matrix4x4::TRS(m.position, m.rotation, m.scale);
    m.stamp = ++stamp_;
    m.valid = true;
    return m.world;
}

void UISystem::Visit(uint32_t node, bool hasParent, const Canvas* canvas, const Camera* cam, float alpha,
                     bool blocks, bool hasClip, const Rect& clip) {
    const Node& n = nodes_[node];
    const Transform* t = n.transform;
    if (!t->gameObject()->ActiveInHierarchy()) return;
    visitIn_[node] = {patching_ ? cursor_ : static_cast<uint32_t>(entries_.size()), alpha, blocks, hasClip,
                      clip};
    const Matrix4x4& world = WorldOf(node, hasParent);
    for (uint32_t k = n.groupsBegin; k < n.groupsEnd; ++k) {
        const CanvasGroup* cg = groups_[k];
        if (!cg->IsActiveAndEnabled()) continue;
        if (cg->IgnoreParentGroups()) {
            alpha = cg->Alpha();
            blocks = cg->BlocksRaycasts();
        } else {
            alpha *= cg->Alpha();
            blocks = blocks && cg->BlocksRaycasts();
        }
    }
    RectTransform* rt = n.rect;
    Vector2 corners[4];
    if (rt) {
        Memo& m = memo_[node];
        const Rect& r = rects_[node];
        // Overlay corners are the world corners: kept while the matrix and the rectangle are.
        if (cam || !m.cornersValid || m.cornersStamp != m.stamp || !SameBits(m.cornersRect, r)) {
            const Vector3 wc[4] = {Vector3(r.x, r.y, 0.f), Vector3(r.x, r.y + r.height, 0.f),
                                   Vector3(r.x + r.width, r.y + r.height, 0.f),
                                   Vector3(r.x + r.width, r.y, 0.f)};
            for (int i = 0; i < 4; ++i) m.corners[i] = ToScreen(cam, world.MultiplyPoint3x4(wc[i]));
            m.cornersValid = cam == nullptr;
            m.cornersStamp = m.stamp;
            m.cornersRect = r;
        }
        std::copy(m.corners, m.corners + 4, corners);
    }
    const Mask* mask = n.mask && n.mask->IsActiveAndEnabled() ? n.mask : nullptr;
    if (Graphic* gr = n.graphic; gr && gr->IsActiveAndEnabled() && rt) {
        const bool visible = !(mask && !mask->ShowMaskGraphic());
        if (patching_) {
            // The same graphic's entry as in the last layout.
            Entry& e = entries_[cursor_++];
            const bool same = e.camera == cam && SameBits(e.corners, corners) && e.clipped == hasClip &&
                              (!hasClip || SameBits(e.clip, clip)) && e.blocksRaycasts == blocks &&
                              SameBits(e.alpha, alpha) && e.visible == visible;
            if (!same && (e.blocksRaycasts || blocks)) blockingChanged_ = true;
            std::copy(corners, corners + 4, e.corners);
            e.camera = cam;
            e.clip = clip;
            e.clipped = hasClip;
            e.blocksRaycasts = blocks;
            e.alpha = alpha;
            e.visible = visible;
        } else {
            Entry& e = entries_.emplace_back();
            e.graphic = gr;
            e.canvas = canvas;
            e.camera = cam;
            std::copy(corners, corners + 4, e.corners);
            e.clip = clip;
            e.clipped = hasClip;
            e.blocksRaycasts = blocks;
            e.alpha = alpha;
            e.visible = visible;
        }
    }
    if (rt && ((n.rectMask && n.rectMask->IsActiveAndEnabled()) || mask)) {
        Vector2 mn = corners[0], mx = corners[0];
        for (auto& c : corners) {
            mn = Vector2::Min(mn, c);
            mx = Vector2::Max(mx, c);
        }
        Rect r = Rect::MinMaxRect(mn, mx);
        if (hasClip) {
            r = Rect::MinMaxRect(std::max(r.XMin(), clip.XMin()), std::max(r.YMin(), clip.YMin()),
                                 std::max(std::max(r.XMin(), clip.XMin()), std::min(r.XMax(), clip.XMax())),
                                 std::max(std::max(r.YMin(), clip.YMin()), std::min(r.YMax(), clip.YMax())));
        }
        for (uint32_t c = node + 1; c < n.end; c = nodes_[c].end)
            Visit(c, true, canvas, cam, alpha, blocks, true, r);
        return;
    }
    for (uint32_t c = node + 1; c < n.end; c = nodes_[c].end)
        Visit(c, true, canvas, cam, alpha, blocks, hasClip, clip);
}

bool UISystem::Hit(const Entry& e, const Vector2& p) const {
    if (e.clipped &&
        !(p.x >= e.clip.XMin() && p.x <= e.clip.XMax() && p.y >= e.clip.YMin() && p.y <= e.clip.YMax()))
        return false;
    // Inside the convex quad: same side of every edge.
    float sign = 0.f;
    for (int i = 0; i < 4; ++i) {
        const Vector2 a = e.corners[i], b = e.corners[(i + 1) % 4];
        const float c = Vector2::Cross(b - a, p - a);
        if (c == 0.f) continue;
        if (sign == 0.f)
            sign = c;
        else if ((c > 0.f) != (sign > 0.f))
            return false;
    }
    return true;
}

const std::vector<uint32_t>* UISystem::KeptHits(const Vector2& p) const {
    HitMemo& m = hits_;
    if (m.asked && m.version == entriesVersion_ && SameBits(m.point, p)) {
        if (!m.valid) {
            m.under.clear();
            for (size_t i = entries_.size(); i-- > 0;)
                if (entries_[i].blocksRaycasts && Hit(entries_[i], p))
                    m.under.push_back(static_cast<uint32_t>(i));
            m.valid = true;
        }
        return &m.under;
    }
    m.asked = true;
    m.valid = false;
    m.point = p;
    m.version = entriesVersion_;
    return nullptr;
}

GameObject* UISystem::Raycast(const Vector2& p) const {
    if (const std::vector<uint32_t>* under = KeptHits(p)) {
        for (uint32_t i : *under) {
            const Graphic* g = entries_[i].graphic.Get();
            if (g && g->raycastTarget) return g->gameObject();
        }
        return nullptr;
    }
    for (size_t i = entries_.size(); i-- > 0;) {
        const Entry& e = entries_[i];
        const Graphic* g = e.graphic.Get();
        if (!g || !g->raycastTarget || !e.blocksRaycasts) continue;
        if (Hit(e, p)) return g->gameObject();
    }
    return nullptr;
}

std::vector<GameObject*> UISystem::RaycastAll(const Vector2& p) const {
    std::vector<GameObject*> out;
    for (size_t i = entries_.size(); i-- > 0;) {
        const Entry& e = entries_[i];
        const Graphic* g = e.graphic.Get();
        if (g && g->raycastTarget && e.blocksRaycasts && Hit(e, p)) out.push_back(g->gameObject());
    }
    return out;
}

void UISystem::OnRender() {
    RenderSystem* r = RenderSystem::Current();
    if (!r || !r->Renderer()) return;
    Rebuild();
    Draw();
}

namespace {
// True when every pixel of `src` in the texture's kept pixels is fully opaque: blending such a
// copy gives the same pixels as a plain copy. Only small regions are looked at.
bool OpaqueRegion(const Texture& t, const SDL_Rect& src) {
    const SDL_Surface* s = t.Surface();
    if (!s || s->format->format != SDL_PIXELFORMAT_RGBA32 || src.x < 0 || src.y < 0 || src.w <= 0 ||
        src.h <= 0 || src.x + src.w > s->w || src.y + src.h > s->h || src.w * src.h > 4096)
        return false;
    for (int y = src.y; y < src.y + src.h; ++y) {
        const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
        for (int x = src.x; x < src.x + src.w; ++x)
            if (row[x * 4 + 3] != 255) return false;
    }
    return true;
}
}  // namespace

namespace {
// A quad's edges on whole pixels. Rectangles are drawn from a truncated origin and a truncated
// size, so two quads sharing an edge at a fractional position would leave a pixel between them
// (the seam of a small sliced image); snapping both edges first makes them meet.
struct PixelEdges {
    float x0, x1, y0, y1;
};
PixelEdges SnapEdges(const Vector2& a, const Vector2& b) {
    return {std::floor(std::min(a.x, b.x)), std::floor(std::max(a.x, b.x)), std::floor(std::min(a.y, b.y)),
            std::floor(std::max(a.y, b.y))};
}
}  // namespace

// Meshes made only of upright quads are drawn as rectangle copies and fills, which the
// software renderer does much faster than general triangles.
bool UISystem::DrawAxisAlignedQuads() {
    SDL_Renderer* r = RenderSystem::Current() ? RenderSystem::Current()->Renderer() : nullptr;
    if (!r || verts_.size() != mesh_.indices.size() / 6 * 4 || mesh_.indices.size() % 6 != 0) return false;
    for (size_t q = 0; q < verts_.size(); q += 4) {
        const int* idx = &mesh_.indices[q / 4 * 6];
        const int b = static_cast<int>(q);
        if (idx[0] != b || idx[1] != b + 1 || idx[2] != b + 2 || idx[3] != b || idx[4] != b + 2 ||
            idx[5] != b + 3)
            return false;
        const Vertex2D* v = &verts_[q];
        if (v[0].position.x != v[1].position.x || v[2].position.x != v[3].position.x ||
            v[1].position.y != v[2].position.y || v[0].position.y != v[3].position.y)
            return false;
    }
    const Color c = verts_.empty() ? Color() : verts_[0].color;
    const Color32 c32(c);
    for (const Vertex2D& v : verts_)
        if (!(v.color == c)) return false;
    // On the offscreen target the engine's rasteriser copies and fills, unless the texture has no
    // kept pixels (a render texture).
    SDL_Surface* direct = SoftRaster::DirectTarget(r, RenderSystem::Current()->OffscreenSurface());
    const SoftRaster::Image* img = mesh_.texture ? mesh_.texture->Pixels() : nullptr;
    if (direct && (!mesh_.texture || img)) {
        DirectDraw raster(direct, r);
        WorkerPool* pool = RenderSystem::Current()->Workers();
        const uint8_t rgba[4] = {c32.r, c32.g, c32.b, c32.a};
        for (size_t q = 0; q < verts_.size(); q += 4) {
            const Vertex2D* v = &verts_[q];
            const PixelEdges e = SnapEdges(v[0].position, v[2].position);
            const float x0 = e.x0, x1 = e.x1, y0 = e.y0, y1 = e.y1;
            if (!img) {
                raster.FillRect(x0, y0, x1 - x0, y1 - y0, rgba, true, pool);
                continue;
            }
            if (x1 <= x0 || y1 <= y0) continue;
            const float u0 = std::min(v[0].uv.x, v[2].uv.x) * img->w,
                        u1 = std::max(v[0].uv.x, v[2].uv.x) * img->w;
            const float t0 = std::min(v[0].uv.y, v[2].uv.y) * img->h,
                        t1 = std::max(v[0].uv.y, v[2].uv.y) * img->h;
            const int sx = static_cast<int>(std::lround(u0)), sy = static_cast<int>(std::lround(t0));
            raster.Copy(*img, sx, sy, std::max(1, static_cast<int>(std::lround(u1 - u0))),
                        std::max(1, static_cast<int>(std::lround(t1 - t0))), x0, y0, x1 - x0, y1 - y0,
                        v[0].uv.x > v[2].uv.x, !(v[0].uv.y > v[2].uv.y), rgba, true, pool);
        }
        return true;
    }
    SDL_Texture* tex = mesh_.texture ? mesh_.texture->Handle() : nullptr;
    if (mesh_.texture && !tex) return false;
    if (tex) {
        Uint8 r0, g0, b0, a0;
        SDL_GetTextureColorMod(tex, &r0, &g0, &b0);
        SDL_GetTextureAlphaMod(tex, &a0);
        SDL_SetTextureColorMod(tex, c32.r, c32.g, c32.b);
        SDL_SetTextureAlphaMod(tex, c32.a);
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(tex, &blend);
        const float tw = static_cast<float>(mesh_.texture->Width()),
                    th = static_cast<float>(mesh_.texture->Height());
        for (size_t q = 0; q < verts_.size(); q += 4) {
            const Vertex2D* v = &verts_[q];
            const PixelEdges e = SnapEdges(v[0].position, v[2].position);
            const float x0 = e.x0, x1 = e.x1, y0 = e.y0, y1 = e.y1;
            if (x1 <= x0 || y1 <= y0) continue;
            const float u0 = std::min(v[0].uv.x, v[2].uv.x) * tw, u1 = std::max(v[0].uv.x, v[2].uv.x) * tw;
            const float t0 = std::min(v[0].uv.y, v[2].uv.y) * th, t1 = std::max(v[0].uv.y, v[2].uv.y) * th;
            const SDL_Rect src{static_cast<int>(std::lround(u0)), static_cast<int>(std::lround(t0)),
                               std::max(1, static_cast<int>(std::lround(u1 - u0))),
                               std::max(1, static_cast<int>(std::lround(t1 - t0)))};
            const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
            const SDL_RendererFlip flip =
                static_cast<SDL_RendererFlip>((v[0].uv.x > v[2].uv.x ? SDL_FLIP_HORIZONTAL : 0) |
                                              (v[0].uv.y > v[2].uv.y ? 0 : SDL_FLIP_VERTICAL));
            // Blending an opaque region changes nothing, and the plain copy is much faster.
            const bool solid =
                blend == SDL_BLENDMODE_BLEND && c32.a == 255 && OpaqueRegion(*mesh_.texture, src);
            if (solid) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
            SDL_RenderCopyExF(r, tex, &src, &dst, 0.0, nullptr, flip);
            if (solid) SDL_SetTextureBlendMode(tex, blend);
        }
        SDL_SetTextureColorMod(tex, r0, g0, b0);
        SDL_SetTextureAlphaMod(tex, a0);
        return true;
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, c32.r, c32.g, c32.b, c32.a);
    for (size_t q = 0; q < verts_.size(); q += 4) {
        const Vertex2D* v = &verts_[q];
        const PixelEdges e = SnapEdges(v[0].position, v[2].position);
        const float x0 = e.x0, x1 = e.x1, y0 = e.y0, y1 = e.y1;
        const SDL_FRect rect{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderFillRectF(r, &rect);
    }
    return true;
}

Vector2 UISystem::ToScreen(const Camera* cam, const Vector3& world) {
    if (!cam) return Vector2(world.x, world.y);
    if (cam != projectionOf_) {
        projection_ = cam->CurrentScreenProjection();
        projectionOf_ = cam;
    }
    const Vector3 s = projection_.ToScreen(world);
    return Vector2(s.x, s.y);
}

void UISystem::Draw() {
    ForgetProjection();
    const int h = TargetHeight();
    bool clipOn = false;
    Rect clipNow;
    for (const Entry& e : entries_) {
        Graphic* g = e.graphic.Get();
        if (!e.visible || !g) continue;
        Color col = g->color * g->Tint();
        col.a *= e.alpha;
        if (col.a <= 0.f) continue;
        if (e.clipped != clipOn || (e.clipped && !(e.clip == clipNow))) {
            if (e.clipped)
                Draw2D::SetClip(
                    Rect(e.clip.x, static_cast<float>(h) - e.clip.YMax(), e.clip.width, e.clip.height));
            else
                Draw2D::SetClip(std::nullopt);
            clipOn = e.clipped;
            clipNow = e.clip;
        }
        RectTransform* rt = g->rectTransform();
        if (g->DrawsItself()) {
            Vector2 mn = e.corners[0], mx = e.corners[0];
            for (auto& c : e.corners) {
                mn = Vector2::Min(mn, c);
                mx = Vector2::Max(mx, c);
            }
            const Rect lr = rt->GetRect();
            const float ppu = lr.width != 0.f ? (mx.x - mn.x) / lr.width : 1.f;
            static_cast<Text*>(g)->Draw(Rect::MinMaxRect(mn, mx), ppu, col, h);
            continue;
        }
        mesh_.Clear();
        g->BuildMesh(mesh_, col);
        if (mesh_.indices.empty()) continue;
        const Matrix4x4 m = rt->LocalToWorldMatrix();
        verts_.resize(mesh_.vertices.size());
        for (size_t i = 0; i < mesh_.vertices.size(); ++i) {
            const UIVertex& v = mesh_.vertices[i];
            const Vector2 s =
                ToScreen(e.camera, m.MultiplyPoint3x4(Vector3(v.position.x, v.position.y, 0.f)));
            verts_[i].position = Vector2(s.x, static_cast<float>(h) - s.y);
            verts_[i].color = v.color;
            verts_[i].uv = v.uv;
        }
        if (!DrawAxisAlignedQuads()) {
            Draw2D::Triangles(verts_.data(), static_cast<int>(verts_.size()), mesh_.indices.data(),
                              static_cast<int>(mesh_.indices.size()), mesh_.texture);
        }
    }
    if (clipOn) Draw2D::SetClip(std::nullopt);
}

}  // namespace engine
