/*
 * Runs the life of game objects and their components: creation, Awake, enabling, Start, the
 * per-frame calls and destruction. The scene owns the objects, each object owns its components,
 * and the Transform links with the root list form the hierarchy. User callbacks may change these
 * structures at many points, so loops here work by index, over weak references or over lists that
 * leave holes. Destroy marks and queues an object, and FlushDestroyed later removes it, while
 * DestroyImmediate and Clear remove at once. A component receives update calls only after
 * RunPendingStarts has started it.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/BlockPool.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/Watch.h"

namespace engine {

namespace {

// Weak references to a list's items taken before callbacks that may change the list; on the
// stack for a few, pool blocks beyond (a segment's many children), so none allocates once the
// pool has room.
template <typename T>
class RefSnapshot {
public:
    explicit RefSnapshot(size_t n) : n_(n) {
        if (n > kInline) {
            heap_.resize(n);
            refs_ = heap_.data();
        }
    }
    // refs_ may point into this object's own inline_ array, so a memberwise copy would refer to
    // the source's storage.
    RefSnapshot(const RefSnapshot&) = delete;
    RefSnapshot& operator=(const RefSnapshot&) = delete;
    size_t size() const noexcept { return n_; }
    Ref<T>& operator[](size_t i) noexcept { return refs_[i]; }

private:
    static constexpr size_t kInline = 8;
    size_t n_;
    Ref<T> inline_[kInline];
    std::vector<Ref<T>, pool::Allocator<Ref<T>>> heap_;
    Ref<T>* refs_ = inline_;
};

}  // namespace

namespace {
// The most recently constructed scene. The free functions and the static Find calls work on it.
Scene* g_activeScene = nullptr;
uint64_t g_hierarchyVersion = 0;  // shared by all scenes so values never repeat
}  // namespace

// ---------------------------------------------------------------- Scene

Scene::Scene(std::string name) : name_(std::move(name)) {
    // Gives both lists room for 256 entries up front, so removing a tree of up to that size does
    // not have to grow them.
    destroyTree_.Value().reserve(256);
    destroyRefs_.Value().reserve(256);
    g_activeScene = this;
    MarkHierarchyChanged();
}

Scene::~Scene() {
    // Done while the scene can still be the active one, so OnDestroy handlers that look it up find
    // it.
    Clear();
    // A scene constructed later has taken over the pointer and keeps it.
    if (g_activeScene == this) g_activeScene = nullptr;
}

Scene* Scene::Active() noexcept {
    return g_activeScene;
}

// Gives the scene a fresh number. A reader that stored an earlier version sees a change by
// comparing for inequality.
void Scene::MarkHierarchyChanged() noexcept {
    version_ = ++g_hierarchyVersion;
}

GameObject* Scene::CreateGameObject(std::string name, Transform* parent) {
    auto g = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = g.get();
    raw->name = std::move(name);
    raw->scene_ = this;
    // Must match the object's position in objects_; DestroyObjectTree uses it to remove the object
    // without a search.
    raw->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(g));
    auto t = std::make_unique<Transform>();
    t->gameObject_ = raw;
    // Set by hand, so the activation code does not call Awake on the transform.
    t->awoken_ = true;
    raw->transform_ = t.get();
    // The transform is the first component, and ReplaceTransform relies on finding it at index 0.
    raw->components_.push_back(std::move(t));
    MarkHierarchyChanged();
    if (parent) {
        watch::NoteStructure(parent);
        raw->transform_->parent_ = parent;
        parent->children_.push_back(raw->transform_);
        // Comes after linking, so callbacks triggered by the activation see the object in its
        // place. Under an inactive parent the new object stays inactive.
        raw->UpdateHierarchyActive(parent->gameObject()->activeInHierarchy_);
    } else {
        AddRoot(raw->transform_);
        raw->UpdateHierarchyActive(true);
    }
    return raw;
}

// Inserts before position `index`; a negative or too large index appends. With three roots, 1
// inserts before the second and 3 appends.
void Scene::AddRoot(Transform* t, int index) {
    MarkHierarchyChanged();
    if (index < 0 || index >= static_cast<int>(roots_.size()))
        roots_.push_back(t);
    else
        roots_.insert(roots_.begin() + index, t);
}

void Scene::RemoveRoot(Transform* t) {
    MarkHierarchyChanged();
    auto it = std::find(roots_.begin(), roots_.end(), t);
    if (it != roots_.end()) roots_.erase(it);
}

// Walks by index without copying the lists: renderers and the UI walk the scene every frame.
// Visitors only read the hierarchy (destruction is deferred); an object added meanwhile is visited.
void Scene::VisitAll(bool includeInactive, FunctionRef<bool(GameObject*)> visit) const {
    for (size_t i = 0; i < roots_.size(); ++i)
        if (!roots_[i]->gameObject()->VisitImpl(includeInactive, visit)) return;
}

// Bits 0, 1 and 2 of the mask stand for Update, LateUpdate and FixedUpdate, the same numbers the
// lists use. A mask of 5 puts the component in lists 0 and 2.
void Scene::OnComponentEnabledState(Component* c, bool enabledNow) {
    const uint8_t m = c->callbacks_;
    for (int i = 0; i < 3; ++i) {
        if (!(m & (1 << i))) continue;
        if (enabledNow)
            ListAdd(i, c);
        else
            ListRemove(i, c);
    }
    // started_ stays set once Start has run, so disabling and enabling again does not start the
    // component twice.
    if (enabledNow && !c->started_) QueueStart(c);
    // What watches the object (the UI's layout) reads enabled states.
    if (c->gameObject_ && c->gameObject_->transform_) c->gameObject_->transform_->NoteChange();
}

// listIndex_ holds the component's position, or -1 when it is not in the list, which makes a
// repeated add or remove harmless.
void Scene::ListAdd(int which, Component* c) {
    if (c->listIndex_[which] >= 0) return;
    auto& l = lists_[which];
    c->listIndex_[which] = static_cast<int32_t>(l.items.size());
    l.items.push_back(c);
}

void Scene::ListRemove(int which, Component* c) {
    int32_t idx = c->listIndex_[which];
    if (idx < 0) return;
    auto& l = lists_[which];
    // Leaves a hole instead of shifting the rest, so a Dispatch in progress skips nobody and the
    // other stored positions stay right.
    l.items[static_cast<size_t>(idx)] = nullptr;
    c->listIndex_[which] = -1;
    l.dirty = true;
}

// Closes the holes, keeping the order: [A, null, C] becomes [A, C] and C's stored position changes
// from 2 to 1. Left for later while a Dispatch walks the list, as moving items would upset its
// index.
void Scene::ListCompact(int which) {
    auto& l = lists_[which];
    if (!l.dirty || l.iterating) return;
    size_t w = 0;
    for (size_t r = 0; r < l.items.size(); ++r) {
        Component* c = l.items[r];
        if (!c) continue;
        c->listIndex_[which] = static_cast<int32_t>(w);
        l.items[w++] = c;
    }
    l.items.resize(w);
    l.dirty = false;
}

template <typename F>
void Scene::Dispatch(int which, F&& call) {
    ListCompact(which);
    auto& l = lists_[which];
    // A counter, not a flag, because a callback may dispatch the same list again.
    ++l.iterating;
    // The count is fixed here, so a component enabled during the pass lands beyond it and has its
    // first call in a later pass.
    const size_t n = l.items.size();
    for (size_t i = 0; i < n; ++i) {
        // Read anew by index each time: a callback may grow the vector and move its storage, or
        // null the entry.
        Component* c = l.items[i];
        if (c && c->started_) call(c);
    }
    --l.iterating;
}

void Scene::DispatchUpdate() {
    Dispatch(0, [](Component* c) { c->Update(); });
}
void Scene::DispatchLateUpdate() {
    Dispatch(1, [](Component* c) { c->LateUpdate(); });
}
void Scene::DispatchFixedUpdate() {
    Dispatch(2, [](Component* c) { c->FixedUpdate(); });
}

void Scene::QueueStart(Component* c) {
    if (c->startQueued_) return;
    c->startQueued_ = true;
    // Held weakly, so a component destroyed before its turn is skipped.
    startQueue_.emplace_back(c);
}

void Scene::RunPendingStarts() {
    // The size is read again on each step, so components queued by a Start call are started in
    // this same run.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].Get();
        if (!c) continue;
        // Cleared even if the component is now disabled; enabling it later can then queue it
        // again.
        c->startQueued_ = false;
        if (c->enabledState_ && !c->started_) {
            // Set before the call, so a component that toggles itself inside Start is not queued a
            // second time.
            c->started_ = true;
            c->Start();
        }
    }
    startQueue_.clear();
}

// Calls `f` on the components of active objects, disabled ones included. Weak references are
// gathered first, so what a callback destroys is skipped and what it creates is not visited.
template <typename F>
static void ForEachLiveComponent(const std::vector<std::unique_ptr<GameObject>>& objects, F&& f) {
    std::vector<Ref<Component>> all;
    for (auto& g : objects)
        if (g->ActiveInHierarchy())
            for (auto& c : g->Components()) all.emplace_back(c.get());
    for (auto& r : all)
        if (Component* c = r.Get()) f(c);
}

void Scene::BroadcastPause(bool paused) {
    ForEachLiveComponent(objects_, [&](Component* c) { c->OnApplicationPause(paused); });
}
void Scene::BroadcastFocus(bool focused) {
    ForEachLiveComponent(objects_, [&](Component* c) { c->OnApplicationFocus(focused); });
}
void Scene::BroadcastQuit() {
    ForEachLiveComponent(objects_, [&](Component* c) { c->OnApplicationQuit(); });
}

void Scene::MarkForDestroy(Object* obj, double delaySeconds) {
    if (!obj) return;
    if (delaySeconds > 0.0) {
        // Stores an absolute time: a delay of 2.5 at time 10 falls due at 12.5. The object is not
        // marked as destroying until then.
        timed_.push_back({Ref<Object>(obj), Time::CurrentTimeAsDouble() + delaySeconds});
        return;
    }
    // A second request for a marked object is ignored, so it enters the queue once.
    if (obj->destroying_) return;
    obj->destroying_ = true;
    destroyQueue_.emplace_back(obj);
}

void Scene::TickTimedDestroys(double now) {
    if (timed_.empty()) return;
    PoolVector<Timed> due;
    for (auto it = timed_.begin(); it != timed_.end();) {
        // The object was destroyed some other way before its time.
        if (!it->obj) {
            it = timed_.erase(it);
        } else if (it->when <= now) {
            due.push_back(*it);
            it = timed_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& d : due)
        if (Object* o = d.obj.Get()) MarkForDestroy(o, 0.0);
}

void Scene::FlushDestroyed() {
    // Destroying may mark more objects (OnDestroy handlers); loop until none is left.
    while (!destroyQueue_.empty()) {
        // Takes the queue away before the loop, so handlers that mark more objects append to a
        // different list from the one being walked.
        auto batch = std::move(destroyQueue_);
        // A moved-from vector has an unspecified value; this makes it empty for certain.
        destroyQueue_.clear();
        for (auto& r : batch)
            if (Object* o = r.Get()) DestroyNow(o);
    }
}

void Scene::DestroyNow(Object* obj) {
    if (!obj) return;
    if (auto* g = dynamic_cast<GameObject*>(obj)) {
        DestroyObjectTree(g);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        DestroyComponent(c);
    }
}

void Scene::DestroyComponent(Component* c) {
    GameObject* g = c->gameObject_;
    if (!g) return;
    if (c == g->transform_) {
        Log::Error("Destroying the Transform component is not allowed; destroy the GameObject instead");
        // Takes the mark back, since the transform lives on and would otherwise keep reading as
        // about to be destroyed.
        c->destroying_ = false;
        return;
    }
    if (c->enabledState_) {
        // The flag and the lists change before OnDisable, so a SetEnabled(false) inside the
        // callback does not call it again.
        c->enabledState_ = false;
        OnComponentEnabledState(c, false);
        c->OnDisable();
    }
    // Comes after OnDisable, so coroutines started by that callback are stopped too.
    if (auto* sch = CoroutineScheduler::Current()) sch->StopAll(c);
    // A component that was never woken gets no OnDestroy.
    if (c->awoken_) c->OnDestroy();
    for (int i = 0; i < 3; ++i) ListRemove(i, c);
    auto& comps = g->components_;
    for (auto it = comps.begin(); it != comps.end(); ++it) {
        if (it->get() == c) {
            // Ownership is moved out first, so the component is deleted at the end of this block,
            // when components_ no longer holds it.
            std::unique_ptr<Component> dead = std::move(*it);
            comps.erase(it);
            MarkHierarchyChanged();
            watch::NoteStructure(g->transform_);
            break;
        }
    }
}

void Scene::DestroyObjectTree(GameObject* root) {
    // Stops a callback that destroys an object already being removed from starting over on it.
    if (root->removing_) return;
    MarkHierarchyChanged();
    watch::NoteStructure(root->transform_);
    if (root->transform_) watch::NoteStructure(root->transform_->parent_);
    // Collect the subtree, parents before children.
    Kept<PoolVector<GameObject*>>::Lease treeLease(destroyTree_);
    // A nested call from a callback finds the kept lists lent and gets lists of its own.
    Kept<PoolVector<Ref<GameObject>>>::Lease refsLease(destroyRefs_);
    PoolVector<GameObject*>& tree = *treeLease;
    PoolVector<Ref<GameObject>>& refs = *refsLease;
    // Declared after the leases, so it runs before them and the lists are empty when they are
    // handed back.
    struct Leave {
        PoolVector<GameObject*>& tree;
        PoolVector<Ref<GameObject>>& refs;
        ~Leave() {
            tree.clear();
            refs.clear();
        }
    } leave{tree, refs};
    root->VisitImpl(true, [&](GameObject* g) {
        tree.push_back(g);
        return true;
    });
    refs.assign(tree.begin(), tree.end());
    // The whole subtree is marked before the first callback, so handlers see the entire tree as
    // dying.
    for (GameObject* g : tree) {
        g->removing_ = true;
        g->destroying_ = true;
    }
    if (Engine* e = Engine::Current())
        for (auto& r : refs)
            if (GameObject* g = r.Get()) e->NotifyObjectDestroyed(g);
    // OnDisable on what is enabled, then OnDestroy on what was created.
    for (auto& r : refs) {
        GameObject* g = r.Get();
        if (!g) continue;
        // The size is tested on each step because callbacks may add or remove components.
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->enabledState_) {
                c->enabledState_ = false;
                OnComponentEnabledState(c, false);
                c->OnDisable();
            }
            if (auto* sch = CoroutineScheduler::Current()) sch->StopAll(c);
        }
    }
    // A second pass, so by the time the first OnDestroy runs, the disabling pass has been through
    // the whole subtree and the objects are still there to be reached.
    for (auto& r : refs) {
        GameObject* g = r.Get();
        if (!g) continue;
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->awoken_) c->OnDestroy();
        }
    }
    // Unlink the subtree's root from its parent, then free children before parents.
    if (GameObject* g = refs.front().Get()) {
        Transform* t = g->transform_;
        if (t->parent_) {
            auto& sib = t->parent_->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), t), sib.end());
            t->parent_ = nullptr;
        } else {
            RemoveRoot(t);
        }
    }
    // Parents were collected first, so walking backwards frees children first: P, A, A1, B is
    // freed as B, A1, A, P.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        GameObject* g = it->Get();
        if (!g) continue;
        for (auto& c : g->components_)
            for (int i = 0; i < 3; ++i) ListRemove(i, c.get());
        Transform* t = g->transform_;
        if (t->parent_) {
            auto& sib = t->parent_->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), t), sib.end());
            t->parent_ = nullptr;
        }
        // Children created under a dying parent during its callbacks are removed with it.
        const std::vector<Transform*>& kids = g->transform_->children_;
        for (Transform* child : PoolVector<Transform*>(kids.begin(), kids.end())) {
            if (!child->gameObject()->removing_) {
                // Cut before the nested call, so that call has no parent list to edit.
                child->parent_ = nullptr;
                DestroyObjectTree(child->gameObject());
            }
        }
        // Read only now, because the nested removals above may have moved this object to another
        // index.
        const size_t idx = g->sceneIndex_;
        std::unique_ptr<GameObject> dead = std::move(objects_[idx]);
        // The last object fills the gap. With five objects and index 1, object 4 moves to 1 and
        // its sceneIndex_ follows.
        if (idx != objects_.size() - 1) {
            objects_[idx] = std::move(objects_.back());
            objects_[idx]->sceneIndex_ = idx;
        }
        objects_.pop_back();
        // Deleted once objects_ is consistent again, since component destructors still reach into
        // the scene.
        dead.reset();
    }
    MarkHierarchyChanged();
}

void Scene::Clear() {
    clearing_ = true;
    // Takes the last root each time until none is left, which also catches roots created by
    // callbacks on the way.
    while (!roots_.empty()) {
        Transform* last = roots_.back();
        DestroyObjectTree(last->gameObject());
    }
    objects_.clear();
    destroyQueue_.clear();
    timed_.clear();
    startQueue_.clear();
    for (auto& l : lists_) l.items.clear();
    clearing_ = false;
    MarkHierarchyChanged();
}

// ---------------------------------------------------------------- GameObject

GameObject::~GameObject() {
    // Components go in reverse order; the transform last.
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::ParentObject() const noexcept {
    return transform_ && transform_->parent_ ? transform_->parent_->gameObject_ : nullptr;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c, uint8_t callbackMask) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    raw->callbacks_ = callbackMask;
    // Added before Awake, so the component is already part of its object when its first callback
    // runs.
    components_.push_back(std::move(c));
    if (scene_) scene_->MarkHierarchyChanged();
    watch::NoteStructure(transform_);
    // On an inactive object nothing is called yet; UpdateHierarchyActive wakes the component when
    // the object first becomes active.
    if (activeInHierarchy_) {
        if (!raw->awoken_) {
            raw->awoken_ = true;
            raw->Awake();
        }
        // Tested after Awake, which may have disabled the component, deactivated the object or
        // enabled the component already.
        if (activeInHierarchy_ && raw->enabled_ && !raw->enabledState_ && raw->gameObject_) {
            raw->enabledState_ = true;
            scene_->OnComponentEnabledState(raw, true);
            raw->OnEnable();
        }
    }
    return raw;
}

void GameObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    Transform* old = transform_;
    watch::NoteStructure(old);
    Transform* raw = t.get();
    raw->gameObject_ = this;
    raw->awoken_ = true;
    raw->CopyTransformFrom(*old);
    if (old->parent_) {
        // The pointer is overwritten in place, so the object keeps its position among its
        // siblings.
        for (auto& s : old->parent_->children_)
            if (s == old) s = raw;
    } else {
        for (auto& r : scene_->roots_)
            if (r == old) r = raw;
    }
    for (Transform* ch : old->children_) ch->parent_ = raw;
    old->children_.clear();
    old->parent_ = nullptr;
    transform_ = raw;
    // This assignment deletes the old transform, so the links to it must have been moved to the
    // new one before.
    components_[0] = std::move(t);
    if (scene_) scene_->MarkHierarchyChanged();
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    GameObject* p = ParentObject();
    // A root counts as having an active parent.
    UpdateHierarchyActive(p ? p->activeInHierarchy_ : true);
}

void GameObject::UpdateHierarchyActive(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    // The effective state did not change, so the subtree needs no visit. When a parent is turned
    // off, a child that was already off ends the recursion here.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (scene_) scene_->MarkHierarchyChanged();
    watch::NoteStructure(transform_);
    // A callback may destroy this very object. The reference is tested after each one, before a
    // member is touched again.
    Ref<GameObject> self(this);
    if (now) {
        // Stops as soon as a callback turns the object off again; the nested call has then done
        // the disabling.
        for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
            Component* c = components_[i].get();
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
                if (!self) return;
            }
            if (activeInHierarchy_ && c->enabled_ && !c->enabledState_) {
                c->enabledState_ = true;
                scene_->OnComponentEnabledState(c, true);
                c->OnEnable();
                if (!self) return;
            }
        }
    } else {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->enabledState_) {
                c->enabledState_ = false;
                scene_->OnComponentEnabledState(c, false);
                c->OnDisable();
                if (!self) return;
            }
            // Deactivating the object stops the coroutines of its disabled components as well.
            // SetEnabled(false) on its own leaves them running.
            if (auto* sch = CoroutineScheduler::Current()) sch->StopAll(c);
        }
    }
    // A snapshot of the children (callbacks may change the list).
    const std::vector<Transform*>& kids = transform_->children_;
    if (kids.empty()) return;
    RefSnapshot<GameObject> refs(kids.size());
    for (size_t i = 0; i < kids.size(); ++i) refs[i] = kids[i]->gameObject();
    for (size_t i = 0; i < refs.size(); ++i)
        if (GameObject* g = refs[i].Get()) g->UpdateHierarchyActive(activeInHierarchy_);
}

// Goes depth first, parents before children, and returns false once the visitor asks to stop,
// which ends the walk at each level above. Without includeInactive, an inactive object hides its
// whole subtree.
bool GameObject::VisitImpl(bool includeInactive, FunctionRef<bool(GameObject*)> visit) const {
    auto* self = const_cast<GameObject*>(this);
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!visit(self)) return false;
    const std::vector<Transform*>& kids = transform_->children_;
    for (size_t i = 0; i < kids.size(); ++i)
        if (!kids[i]->gameObject()->VisitImpl(includeInactive, visit)) return false;
    return true;
}

void GameObject::VisitSubtree(bool includeInactive, FunctionRef<bool(GameObject*)> visit) const {
    VisitImpl(includeInactive, visit);
}

// Offers the message to the components in order and does not stop at the first that takes it. True
// means at least one did.
bool GameObject::SendMessage(std::string_view method, const MessageArg& arg) {
    bool any = false;
    // A snapshot of the components (a method may add or remove some).
    RefSnapshot<Component> refs(components_.size());
    for (size_t i = 0; i < refs.size(); ++i) refs[i] = components_[i].get();
    for (size_t i = 0; i < refs.size(); ++i)
        if (Component* c = refs[i].Get())
            if (TypeRegistry::Invoke(c, method, arg)) any = true;
    return any;
}

// Finds the first match in hierarchy order among active objects, or null when there is none or no
// scene is active.
GameObject* GameObject::Find(std::string_view name) {
    Scene* s = Scene::Active();
    if (!s) return nullptr;
    GameObject* found = nullptr;
    s->VisitAll(false, [&](GameObject* g) {
        if (g->name == name) found = g;
        return found == nullptr;
    });
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    Scene* s = Scene::Active();
    if (!s) return nullptr;
    GameObject* found = nullptr;
    s->VisitAll(false, [&](GameObject* g) {
        if (g->tag == tag) found = g;
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    if (Scene* s = Scene::Active())
        s->VisitAll(false, [&](GameObject* g) {
            if (g->tag == tag) out.push_back(g);
            // Keeps the walk going, as each match is wanted here.
            return true;
        });
    return out;
}

GameObject* CreateGameObject(std::string name, Transform* parent) {
    Scene* s = Scene::Active();
    if (!s) {
        Log::Error("CreateGameObject: no active scene");
        return nullptr;
    }
    return s->CreateGameObject(std::move(name), parent);
}

// With a delay of zero or less the object is queued at once but stays usable until FlushDestroyed
// runs.
void Destroy(Object* obj, float delaySeconds) {
    if (!obj) return;
    Scene* s = Scene::Active();
    if (!s) return;
    s->MarkForDestroy(obj, delaySeconds);
}

// Skips the queue: the callbacks run inside this call, so the pointer may be dangling when it
// returns.
void DestroyImmediate(Object* obj) {
    if (!obj) return;
    if (Scene* s = Scene::Active()) s->DestroyNow(obj);
}

// ---------------------------------------------------------------- Component

Component::~Component() {
    // Covers components deleted together with their object, without DestroyComponent, so no list
    // keeps a pointer to them.
    if (gameObject_ && gameObject_->scene_)
        for (int i = 0; i < 3; ++i) gameObject_->scene_->ListRemove(i, this);
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    // enabled_ is the wish and enabledState_ is what the callbacks have been told. On an inactive
    // object only the wish is stored, and UpdateHierarchyActive acts on it later.
    enabled_ = value;
    if (!gameObject_ || !gameObject_->activeInHierarchy_ || !awoken_) return;
    if (value && !enabledState_) {
        enabledState_ = true;
        gameObject_->scene_->OnComponentEnabledState(this, true);
        OnEnable();
    } else if (!value && enabledState_) {
        enabledState_ = false;
        gameObject_->scene_->OnComponentEnabledState(this, false);
        OnDisable();
    }
}

Coroutine Component::StartCoroutine(Routine r) {
    CoroutineScheduler* sch = CoroutineScheduler::Current();
    if (!sch) {
        Log::Error("StartCoroutine: no running engine");
        return {};
    }
    // The component is passed as the owner, which is what StopAll later finds its coroutines by.
    return sch->Start(this, std::move(r));
}

void Component::StopCoroutine(const Coroutine& c) {
    if (auto* sch = CoroutineScheduler::Current()) sch->Stop(c);
}

void Component::StopAllCoroutines() {
    if (auto* sch = CoroutineScheduler::Current()) sch->StopAll(this);
}

}  // namespace engine
