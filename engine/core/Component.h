#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Collision;
class Scene;

// Which per-frame callbacks a component type overrides; only those get dispatched. The contact
// flags tell the physics world which objects have a receiver for collision or trigger callbacks.
enum CallbackFlags : uint8_t {
    kHasUpdate = 1 << 0,
    kHasLateUpdate = 1 << 1,
    kHasFixedUpdate = 1 << 2,
    kHasCollisionCallbacks = 1 << 3,
    kHasTriggerCallbacks = 1 << 4,
};

// Base of everything attached to a GameObject.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    // The two lower-case accessors: the owner and its transform (never null while alive).
    GameObject* gameObject() const noexcept { return gameObject_; }
    Transform* transform() const noexcept;

    bool Enabled() const noexcept { return enabled_; }
    // Runs OnEnable / OnDisable synchronously when the object is active in the hierarchy.
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const noexcept { return enabledState_; }
    bool HasAwoken() const noexcept { return awoken_; }
    bool HasStarted() const noexcept { return started_; }

    // Lookups through the owner.
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    bool CompareTag(const std::string& t) const;

    // Timed sequences owned by this component.
    Coroutine StartCoroutine(Routine r);
    void StopCoroutine(const Coroutine& c);
    void StopAllCoroutines();

    // Life cycle, in engine order.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    // Physics contacts (delivered after each step).
    virtual void OnCollisionEnter(const Collision& /*c*/) {}
    virtual void OnCollisionStay(const Collision& /*c*/) {}
    virtual void OnCollisionExit(const Collision& /*c*/) {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}

    uint8_t CallbackMask() const noexcept { return callbacks_; }

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledState_ = false;  // OnEnable ran without a matching OnDisable
    bool startQueued_ = false;
    uint8_t callbacks_ = 0;
    int32_t listIndex_[3] = {-1, -1, -1};  // slots in the scene's update, late and fixed lists
};

namespace detail {
// A callback counts as overridden unless the type visibly inherits the empty base one
// (a private override is not visible here, so it is dispatched).
template <typename T>
constexpr uint8_t CallbackMaskOf() {
    uint8_t m = 0;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; })
        m |= kHasUpdate;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; })
        m |= kHasLateUpdate;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>; })
        m |= kHasFixedUpdate;
    using CollisionCallback = void (Component::*)(const Collision&);
    if constexpr (!requires {
                      requires std::is_same_v<decltype(&T::OnCollisionEnter), CollisionCallback> &&
                          std::is_same_v<decltype(&T::OnCollisionStay), CollisionCallback> &&
                          std::is_same_v<decltype(&T::OnCollisionExit), CollisionCallback>;
                  })
        m |= kHasCollisionCallbacks;
    using TriggerCallback = void (Component::*)(Collider*);
    if constexpr (!requires {
                      requires std::is_same_v<decltype(&T::OnTriggerEnter), TriggerCallback> &&
                          std::is_same_v<decltype(&T::OnTriggerStay), TriggerCallback> &&
                          std::is_same_v<decltype(&T::OnTriggerExit), TriggerCallback>;
                  })
        m |= kHasTriggerCallbacks;
    return m;
}
}  // namespace detail

}  // namespace engine
