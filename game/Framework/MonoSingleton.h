#pragma once

#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Application.h"
#include "game/Framework/GameDebug.h"

namespace Korvane::Framework {

namespace detail {
// Class name of a type without its namespace ("AudioManager").
inline std::string ShortTypeName(const std::type_info& t) {
    return engine::detail::ShortName(engine::detail::DottedName(engine::detail::Demangle(t.name())));
}
}  // namespace detail

// Base of every manager that exists once as a scene component. T is the deriving class.
// A lookup finds the first active T in the scene or creates an object named after T; a later
// duplicate destroys its own object with a warning; after the application quits, Instance is null.
template <typename T>
class MonoSingleton : public engine::Component {
public:
    static T* Instance() {
        if (_isShuttingDown) return nullptr;
        if (T* live = _instance.Get()) return live;
        std::lock_guard<std::recursive_mutex> lock(SyncRoot());
        if (!_instance) {
            _instance = FindFirstInstanceInScene();
            if (!_instance && T::AutoCreateIfMissing() && engine::Application::IsPlaying()) {
                engine::GameObject* go = engine::CreateGameObject(detail::ShortTypeName(typeid(T)));
                // Its creation step registers it and runs OnSingletonInit inside this lock.
                if (go) _instance = go->AddComponent<T>();
            }
        }
        return _instance.Get();
    }

    static bool IsInitialized() { return static_cast<bool>(_instance); }

    static bool TryGet(T*& instance) {
        instance = _instance.Get();
        if (!instance) instance = FindFirstInstanceInScene();
        return instance != nullptr;
    }

protected:
    MonoSingleton() = default;

    // A deriving class hides these to change them (read through T).
    static bool AutoCreateIfMissing() { return true; }
    static bool PersistAcrossScenes() { return false; }

    // Runs once when this object becomes the registered instance.
    virtual void OnSingletonInit() {}

    // Creation step: registers this object, or destroys a duplicate.
    void Awake() override {
        if (_isShuttingDown) return;
        std::lock_guard<std::recursive_mutex> lock(SyncRoot());
        T* self = static_cast<T*>(this);
        if (!_instance) {
            _instance = self;
            // One scene for the whole run: surviving scene loads needs no marking.
            RunSingletonInitOnce();
        } else if (_instance.Get() != self) {
            Q_GameFramework::GameDebug::LogWarning("[MonoSingleton] 检测到重复实例：" +
                                                       detail::ShortTypeName(typeid(*this)) +
                                                       "，已自动销毁较晚创建的对象：" + gameObject()->name,
                                                   gameObject());
            engine::Destroy(gameObject());
        } else {
            // Adopted by an early lookup before this step ran: initialise now, once.
            RunSingletonInitOnce();
        }
    }

    void OnApplicationQuit() override { _isShuttingDown = true; }

    void OnDestroy() override {
        if (_instance.Get() == static_cast<T*>(this)) _instance.Reset();
    }

private:
    void RunSingletonInitOnce() {
        if (singletonInitDone_) return;
        singletonInitDone_ = true;
        OnSingletonInit();
    }

    static T* FindFirstInstanceInScene() { return engine::FindObjectOfType<T>(false); }

    static std::recursive_mutex& SyncRoot() {
        static std::recursive_mutex m;
        return m;
    }

    static inline engine::Ref<T> _instance;
    static inline bool _isShuttingDown = false;
    bool singletonInitDone_ = false;

public:
    // Test seam: forget the quit state and the registration (a new run in the same process).
    static void ResetForTesting() {
        _isShuttingDown = false;
        _instance.Reset();
    }
};

// The registered T, or the first active T in the scene; null when there is none. Never creates one.
template <typename T>
T* FindInstance() {
    T* t = nullptr;
    T::TryGet(t);
    return t;
}

}  // namespace Korvane::Framework
