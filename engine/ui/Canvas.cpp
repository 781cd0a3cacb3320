#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/SameBits.h"
#include "engine/core/Watch.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/KindCache.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {
std::vector<Canvas*>& LiveCanvases() {
    static std::vector<Canvas*> all;
    return all;
}
}  // namespace

Canvas::Canvas() {
    LiveCanvases().push_back(this);
}

Canvas::~Canvas() {
    auto& all = LiveCanvases();
    auto it = std::find(all.begin(), all.end(), this);
    if (it != all.end()) {
        *it = all.back();
        all.pop_back();
    }
}

const std::vector<Canvas*>& Canvas::All() {
    return LiveCanvases();
}

bool ui_detail::ChainWatched(const Transform* t) {
    for (; t; t = t->Parent())
        if (!watch::Watched(t)) return false;
    return true;
}

const Canvas::Lookups& Canvas::Cached() const {
    const Scene* scene = gameObject() ? gameObject()->GetScene() : nullptr;
    if (scene && scene == cached_.scene &&
        (scene->HierarchyVersion() == cached_.version ||
         (cached_.watched && cached_.structure == watch::StructureVersion())))
        return cached_;
    using ui_detail::IsA;
    Transform* p = transform() ? transform()->Parent() : nullptr;
    // A canvas on any object above, inactive ones included.
    cached_.root = true;
    for (const GameObject* g = p ? p->gameObject() : nullptr; g && cached_.root; g = g->ParentObject())
        for (auto& c : g->Components())
            if (IsA<Canvas>(c.get())) {
                cached_.root = false;
                break;
            }
    Transform* t = transform();
    cached_.rect = t && IsA<RectTransform>(t) ? static_cast<RectTransform*>(t) : nullptr;
    cached_.scaler = nullptr;
    if (gameObject())
        for (auto& c : gameObject()->Components())
            if (IsA<CanvasScaler>(c.get())) {
                cached_.scaler = static_cast<const CanvasScaler*>(c.get());
                break;
            }
    // Without a scene nothing tells of changes: looked up again next time.
    cached_.scene = scene;
    cached_.version = scene ? scene->HierarchyVersion() : 0;
    cached_.structure = watch::StructureVersion();
    cached_.watched = ui_detail::ChainWatched(transform());
    return cached_;
}

RectTransform* Canvas::rectTransform() const {
    return Cached().rect;
}

bool Canvas::IsRootCanvas() const {
    return Cached().root;
}

Canvas* Canvas::RootCanvas() {
    Canvas* c = this;
    for (;;) {
        Transform* p = c->transform()->Parent();
        Canvas* up = p ? p->gameObject()->GetComponentInParent<Canvas>(true) : nullptr;
        if (!up) return c;
        c = up;
    }
}

float Canvas::ScaleFactor() const {
    return ScaleFactorOf(Cached().scaler);
}

float Canvas::ScaleFactorOf(const CanvasScaler* s) const {
    if (!s) return 1.f;
    // The logarithms are redone only when the scaler's settings or the screen size change.
    ScaleMemo now{true,
                  s->uiScaleMode,
                  s->scaleFactor,
                  s->referenceResolution,
                  s->matchWidthOrHeight,
                  Screen::Width(),
                  Screen::Height(),
                  0.f};
    if (scaleMemo_.valid && now.mode == scaleMemo_.mode && SameBits(now.factor, scaleMemo_.factor) &&
        SameBits(now.reference, scaleMemo_.reference) && SameBits(now.match, scaleMemo_.match) &&
        now.width == scaleMemo_.width && now.height == scaleMemo_.height)
        return scaleMemo_.result;
    now.result = s->ComputeScaleFactor(now.width, now.height);
    scaleMemo_ = now;
    return now.result;
}

const Camera* Canvas::EventCamera() const {
    if (renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    if (worldCamera) return worldCamera.Get();
    return Camera::Main();
}

void Canvas::UpdateLayout(int screenWidth, int screenHeight) {
    if (renderMode != RenderMode::ScreenSpaceOverlay) return;
    const Lookups& l = Cached();
    RectTransform* rt = l.rect;
    if (!l.root || !rt) return;
    const float s = std::max(1e-4f, ScaleFactorOf(l.scaler));
    if (fit_.rect == rt && fit_.stamp == rt->ChangeStamp() && fit_.width == screenWidth &&
        fit_.height == screenHeight && SameBits(fit_.scale, s) && !rt->ParentRect())
        return;
    rt->SetAnchorMin(Vector2::Zero());
    rt->SetAnchorMax(Vector2::Zero());
    rt->SetPivot(Vector2(0.5f, 0.5f));
    rt->SetSizeDelta(Vector2(static_cast<float>(screenWidth) / s, static_cast<float>(screenHeight) / s));
    rt->SetLocalScale(Vector3(s, s, s));
    rt->SetLocalRotation(Quaternion::Identity());
    rt->SetAnchoredPosition(Vector2(screenWidth * 0.5f, screenHeight * 0.5f));
    rt->SetLocalPosition(Vector3(screenWidth * 0.5f, screenHeight * 0.5f, 0.f));
    rt->SyncLocalPosition();
    fit_ = {rt, rt->ChangeStamp(), screenWidth, screenHeight, s};
}

void Canvas::Awake() {
    gameObject()->UseTransform<RectTransform>();
}

void Canvas::OnEnable() {
    if (Engine* e = Engine::Current()) {
        e->GetModule<UISystem>();
        e->GetModule<EventSystem>();
    }
}

float CanvasScaler::ComputeScaleFactor(int screenWidth, int screenHeight) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f) return 1.f;
    const float lw = std::log2(static_cast<float>(std::max(1, screenWidth)) / referenceResolution.x);
    const float lh = std::log2(static_cast<float>(std::max(1, screenHeight)) / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    return std::pow(2.f, lw + (lh - lw) * m);
}

namespace {
// The canvas groups of an object and its parents, nearest first. Selectables ask every frame,
// so the chains are kept until the scene's hierarchy changes (which also covers removals).
struct GroupLink {
    const CanvasGroup* group;
    bool lastOfObject;
};
// Entries and their lists are pool blocks: an object asked about for the first time during play
// takes freed blocks.
using GroupLinks = std::vector<GroupLink, pool::Allocator<GroupLink>>;
struct GroupChains {
    const Scene* scene = nullptr;
    uint64_t version = 0;
    uint64_t epoch = 1;       // grows with every hierarchy change
    uint64_t generation = 1;  // grows whenever the entries are dropped
    // By instance id. A hierarchy change marks every chain stale (its epoch is old) unless the
    // chain's objects are all watched and no watched structure changed; a stale one is refilled
    // in place when next asked for, so steady play reuses the nodes and their storage.
    struct Entry {
        uint64_t epoch = 0;
        uint64_t structure = 0;
        bool watched = false;
        GroupLinks links;
    };
    std::unordered_map<uint64_t, Entry, std::hash<uint64_t>, std::equal_to<>,
                       pool::Allocator<std::pair<const uint64_t, Entry>>>
        byObject;
    // Past this many kept chains (most of them of objects gone) a hierarchy change drops them
    // all; the buckets for that many are made at start-up, so the map never rehashes.
    static constexpr size_t kMaxKept = 4096;
    GroupChains() { byObject.reserve(kMaxKept + 1); }
};
constexpr size_t kMaxKeptChains = GroupChains::kMaxKept;
GroupChains g_chains;
// Grows whenever a group's interactable or ignore-parents flag or its enabled state changes:
// kept answers of EffectiveInteractable are good while it stays.
uint64_t g_groupStates = 1;

void CollectGroups(const GameObject* go, GroupLinks& out) {
    for (const GameObject* g = go; g; g = g->ParentObject()) {
        const size_t before = out.size();
        for (auto& c : g->Components())
            if (ui_detail::IsA<CanvasGroup>(c.get()))
                out.push_back({static_cast<const CanvasGroup*>(c.get()), false});
        if (out.size() > before) out.back().lastOfObject = true;
    }
}

void SyncChains(const Scene* scene) {
    if (scene == g_chains.scene && scene->HierarchyVersion() == g_chains.version) return;
    if (scene != g_chains.scene || g_chains.byObject.size() > kMaxKeptChains) {
        g_chains.byObject.clear();
        ++g_chains.generation;
    }
    g_chains.scene = scene;
    g_chains.version = scene->HierarchyVersion();
    ++g_chains.epoch;
}

bool Fresh(const GroupChains::Entry& e) {
    return e.epoch == g_chains.epoch || (e.watched && e.structure == watch::StructureVersion());
}

// The chain of `go` (which has a scene) in the kept chains, after SyncChains; the entry's address
// stays valid while g_chains.generation does (elements of an unordered_map keep their address).
GroupChains::Entry& KeptEntry(const GameObject* go) {
    GroupChains::Entry& e = g_chains.byObject[go->GetInstanceID()];
    if (!Fresh(e)) {
        e.links.clear();
        CollectGroups(go, e.links);
        e.epoch = g_chains.epoch;
        e.structure = watch::StructureVersion();
        e.watched = ui_detail::ChainWatched(go->transform());
    }
    return e;
}

const GroupLinks& KeptChain(const GameObject* go, const Scene* scene) {
    SyncChains(scene);
    return KeptEntry(go).links;
}

template <typename F>
void ForChain(const GroupLinks& chain, F&& f) {
    bool stop = false;
    for (const GroupLink& l : chain) {
        if (l.group->IsActiveAndEnabled()) {
            f(*l.group);
            if (l.group->IgnoreParentGroups()) stop = true;
        }
        if (l.lastOfObject && stop) return;
    }
}

template <typename F>
void ForGroups(const GameObject* go, F&& f) {
    if (!go) return;
    if (const Scene* scene = go->GetScene()) {
        ForChain(KeptChain(go, scene), f);
        return;
    }
    GroupLinks uncached;
    CollectGroups(go, uncached);
    ForChain(uncached, f);
}
}  // namespace

bool ui_detail::EffectiveInteractable(const GameObject* go, GroupChainMemo& memo) {
    if (!go) return true;
    const Scene* scene = go->GetScene();
    if (!scene) {
        memo.chain = nullptr;
        return CanvasGroup::EffectiveInteractable(go);
    }
    const auto* entry = static_cast<const GroupChains::Entry*>(memo.chain);
    if (entry && memo.scene == scene && memo.version == scene->HierarchyVersion() &&
        memo.generation == g_chains.generation && memo.states == g_groupStates)
        return memo.value;
    SyncChains(scene);
    if (entry && memo.generation == g_chains.generation && Fresh(*entry) && entry->epoch == memo.entryEpoch &&
        memo.states == g_groupStates) {
        memo.scene = scene;
        memo.version = scene->HierarchyVersion();
        return memo.value;
    }
    if (!entry || memo.generation != g_chains.generation || !Fresh(*entry)) {
        entry = &KeptEntry(go);
        memo.chain = entry;
        memo.generation = g_chains.generation;
    }
    bool v = true;
    ForChain(entry->links, [&](const CanvasGroup& g) { v = v && g.Interactable(); });
    memo.entryEpoch = entry->epoch;
    memo.states = g_groupStates;
    memo.scene = scene;
    memo.version = scene->HierarchyVersion();
    memo.value = v;
    return v;
}

void CanvasGroup::SetInteractable(bool b) noexcept {
    if (interactable_ == b) return;
    interactable_ = b;
    ++g_groupStates;
}

void CanvasGroup::OnEnable() {
    ++g_groupStates;
}

void CanvasGroup::OnDisable() {
    ++g_groupStates;
}

namespace {
// Tells a watching UI that what it laid out from the component's object changed.
void NoteOn(const Component* c) noexcept {
    if (c->gameObject()) c->transform()->NoteChange();
}
}  // namespace

void CanvasGroup::SetAlpha(float a) noexcept {
    if (SameBits(alpha_, a)) return;
    alpha_ = a;
    NoteOn(this);
}

void CanvasGroup::SetBlocksRaycasts(bool b) noexcept {
    if (blocksRaycasts_ == b) return;
    blocksRaycasts_ = b;
    NoteOn(this);
}

void CanvasGroup::SetIgnoreParentGroups(bool b) noexcept {
    if (ignoreParentGroups_ == b) return;
    ignoreParentGroups_ = b;
    ++g_groupStates;
    NoteOn(this);
}

void Mask::SetShowMaskGraphic(bool show) noexcept {
    if (showMaskGraphic_ == show) return;
    showMaskGraphic_ = show;
    NoteOn(this);
}

float CanvasGroup::EffectiveAlpha(const GameObject* go) {
    float a = 1.f;
    ForGroups(go, [&](const CanvasGroup& g) { a *= g.Alpha(); });
    return a;
}

bool CanvasGroup::EffectiveInteractable(const GameObject* go) {
    bool v = true;
    ForGroups(go, [&](const CanvasGroup& g) { v = v && g.Interactable(); });
    return v;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject* go) {
    bool v = true;
    ForGroups(go, [&](const CanvasGroup& g) { v = v && g.BlocksRaycasts(); });
    return v;
}

}  // namespace engine
