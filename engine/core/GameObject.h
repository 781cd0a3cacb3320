#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FunctionRef.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

// Argument of a message sent to an object by method name.
using MessageArg = std::variant<std::monostate, int, float, std::string>;

// A scene object: a transform, a name, a tag, a layer, an active flag and ordered components.
class GameObject : public Object {
public:
    std::string tag = "Untagged";
    int layer = 0;  // 0..31

    ~GameObject() override;

    Transform* transform() const noexcept { return transform_; }
    Scene* GetScene() const noexcept { return scene_; }

    bool ActiveSelf() const noexcept { return activeSelf_; }
    bool ActiveInHierarchy() const noexcept { return activeInHierarchy_; }
    // Runs creation, OnEnable and OnDisable of the affected subtree synchronously.
    void SetActive(bool value);
    bool CompareTag(std::string_view t) const noexcept { return tag == t; }

    // Creates the component; when the object is active its Awake and OnEnable run before return.
    template <typename T, typename... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        static_assert(!std::is_base_of_v<Transform, T>, "use UseTransform<T>()");
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c), detail::CallbackMaskOf<T>());
        return raw;
    }
    // Attaches a component made elsewhere (the type registry creates them by name).
    Component* AttachComponent(std::unique_ptr<Component> c, uint8_t callbackMask);

    // Replaces the transform by a derived transform type, keeping pose and hierarchy.
    template <typename T>
    T* UseTransform() {
        static_assert(std::is_base_of_v<Transform, T>);
        if (auto* existing = dynamic_cast<T*>(transform_)) return existing;
        auto t = std::make_unique<T>();
        T* raw = t.get();
        ReplaceTransform(std::move(t));
        return raw;
    }
    // Same, for a transform made elsewhere (templates create it by registered type name).
    Transform* UseTransform(std::unique_ptr<Transform> t) {
        Transform* raw = t.get();
        ReplaceTransform(std::move(t));
        return raw;
    }

    // Lookups; types match by dynamic_cast so interfaces can be looked up too.
    // A component marked for destruction is still found until the end of the frame.
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <typename T>
    bool TryGetComponent(T*& out) const {
        out = GetComponent<T>();
        return out != nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    // Depth-first in hierarchy order, starting with this object.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitSubtree(includeInactive, [&](GameObject* g) {
            found = g->GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitSubtree(includeInactive, [&](GameObject* g) {
            for (auto& c : g->components_)
                if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
            return true;
        });
        return out;
    }
    // This object, then its parents.
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* g = this; g; g = g->ParentObject())
            if (includeInactive || g->activeInHierarchy_)
                if (T* p = g->GetComponent<T>()) return p;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const GameObject* g = this; g; g = g->ParentObject())
            if (includeInactive || g->activeInHierarchy_)
                for (auto& c : g->components_)
                    if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const noexcept { return components_; }
    GameObject* ParentObject() const noexcept;

    // Calls the registered method `method` on every component that has one. Returns whether any did.
    bool SendMessage(std::string_view method, const MessageArg& arg = {});

    // Visits this object and its descendants depth-first; the visitor returns false to stop.
    void VisitSubtree(bool includeInactive, FunctionRef<bool(GameObject*)> visit) const;

    // Scene-wide lookups (the active scene).
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Scene;
    friend class Component;
    friend class Transform;

    GameObject() = default;
    void ReplaceTransform(std::unique_ptr<Transform> t);
    bool VisitImpl(bool includeInactive, FunctionRef<bool(GameObject*)> visit) const;
    // Propagates a change of activeInHierarchy down the subtree.
    void UpdateHierarchyActive(bool parentActive);

    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool removing_ = false;  // inside the scene's removal
    size_t sceneIndex_ = 0;  // slot in the scene's object list
};

// Creates an active root object in the active scene (under `parent` when given).
GameObject* CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr);

// Marks an object (a GameObject with its subtree, or a component) for removal at the end of
// the frame; a delay counts scaled seconds. Code after the call still runs.
void Destroy(Object* obj, float delaySeconds = 0.f);
// Removes at once, with OnDisable and OnDestroy (tools, tests, shutdown).
void DestroyImmediate(Object* obj);

// First / all components of a type in the active scene, in hierarchy order.
template <typename T>
T* FindObjectOfType(bool includeInactive = false);
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// Component lookups through the owner.
template <typename T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <typename T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentInParent<T>(includeInactive) : nullptr;
}
template <typename T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_ ? gameObject_->GetComponents<T>() : std::vector<T*>{};
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}
inline Transform* Component::transform() const noexcept {
    return gameObject_ ? gameObject_->transform() : nullptr;
}
inline bool Component::CompareTag(const std::string& t) const {
    return gameObject_ && gameObject_->tag == t;
}

}  // namespace engine

#include "engine/core/Scene.h"

namespace engine {
template <typename T>
T* FindObjectOfType(bool includeInactive) {
    Scene* s = Scene::Active();
    if (!s) return nullptr;
    T* found = nullptr;
    s->VisitAll(includeInactive, [&](GameObject* g) {
        found = g->GetComponent<T>();
        return found == nullptr;
    });
    return found;
}
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    Scene* s = Scene::Active();
    if (!s) return out;
    s->VisitAll(includeInactive, [&](GameObject* g) {
        for (auto* c : g->GetComponents<T>()) out.push_back(c);
        return true;
    });
    return out;
}
}  // namespace engine
