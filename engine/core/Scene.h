#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/FunctionRef.h"
#include "engine/core/Kept.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Component;
class Transform;

// The one scene: owns every GameObject, the root order, and the per-frame dispatch lists.
class Scene {
public:
    explicit Scene(std::string name = "Main");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene* Active() noexcept;
    const std::string& Name() const noexcept { return name_; }

    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);

    const std::vector<Transform*>& Roots() const noexcept { return roots_; }
    size_t ObjectCount() const noexcept { return objects_.size(); }
    // Depth-first over every root subtree in order; the visitor returns false to stop.
    void VisitAll(bool includeInactive, FunctionRef<bool(GameObject*)> visit) const;

    void MarkForDestroy(Object* obj, double delaySeconds);
    void DestroyNow(Object* obj);
    // Removes everything marked so far (end of frame).
    void FlushDestroyed();
    // Timed destroys whose time has come are marked (called once per frame).
    void TickTimedDestroys(double now);
    // Destroys every object (shutdown).
    void Clear();

    // Frame dispatch.
    void RunPendingStarts();
    void DispatchUpdate();
    void DispatchLateUpdate();
    void DispatchFixedUpdate();
    void BroadcastPause(bool paused);
    void BroadcastFocus(bool focused);
    void BroadcastQuit();

    size_t UpdateListSize() const noexcept { return lists_[0].items.size(); }

    // Changes whenever objects are created or destroyed, components are added or removed,
    // objects are reparented or reordered, or an object's active state in the hierarchy changes.
    // Values are unique across scenes, so a cache keyed on it never confuses two scenes.
    uint64_t HierarchyVersion() const noexcept { return version_; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    struct DispatchList {
        std::vector<Component*> items;
        int iterating = 0;
        bool dirty = false;
    };

    void MarkHierarchyChanged() noexcept;
    void AddRoot(Transform* t, int index = -1);
    void RemoveRoot(Transform* t);
    void OnComponentEnabledState(Component* c, bool enabledNow);
    void ListAdd(int which, Component* c);
    void ListRemove(int which, Component* c);
    void ListCompact(int which);
    template <typename F>
    void Dispatch(int which, F&& call);
    void QueueStart(Component* c);
    void DestroyObjectTree(GameObject* g);
    void DestroyComponent(Component* c);

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // owner of every object
    std::vector<Transform*> roots_;
    DispatchList lists_[3];  // update, late update, fixed update
    std::vector<Ref<Component>> startQueue_;
    // The destroy lists live on the block pool: marking and flushing during play take nothing
    // from the C library once the pool has room.
    template <typename T>
    using PoolVector = std::vector<T, pool::Allocator<T>>;
    PoolVector<Ref<Object>> destroyQueue_;
    struct Timed {
        Ref<Object> obj;
        double when;
    };
    PoolVector<Timed> timed_;
    // A destroy's subtree lists, kept with their room (a destroy from inside its callbacks has
    // lists of its own).
    Kept<PoolVector<GameObject*>> destroyTree_;
    Kept<PoolVector<Ref<GameObject>>> destroyRefs_;
    bool clearing_ = false;
    uint64_t version_ = 0;
};

}  // namespace engine
