#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Korvane::Framework {

// The singleton pattern for plain objects. The lock is taken only while no instance exists,
// and the test is repeated inside it. A T with a non-public constructor befriends Singleton<T>.
template <typename T>
class Singleton {
public:
    static T* Instance() {
        if (_isShuttingDown.load(std::memory_order_acquire)) return nullptr;
        if (T* p = _instance.load(std::memory_order_acquire)) return p;
        std::lock_guard<std::recursive_mutex> lock(SyncRoot());
        T* p = _instance.load(std::memory_order_acquire);
        if (!p) {
            p = Create();
            _instance.store(p, std::memory_order_release);
            static_cast<Singleton*>(p)->OnSingletonInit();
        }
        return p;
    }

    static bool IsInitialized() { return _instance.load(std::memory_order_acquire) != nullptr; }

    static bool TryGet(T*& instance) {
        instance = _instance.load(std::memory_order_acquire);
        return instance != nullptr;
    }

    // Clears the instance; nothing is called on it, and it stays valid for holders until exit.
    static void DisposeInstance() {
        std::lock_guard<std::recursive_mutex> lock(SyncRoot());
        if (T* p = _instance.exchange(nullptr, std::memory_order_acq_rel)) Retired().emplace_back(p);
    }

    static void NotifyApplicationQuit() { _isShuttingDown.store(true, std::memory_order_release); }

    virtual ~Singleton() = default;

protected:
    Singleton() = default;

    // Makes the instance; the base makes a fresh T.
    virtual T* CreateInstance() { return new T(); }
    virtual void OnSingletonInit() {}

private:
    static T* Create() {
        std::unique_ptr<T> first(new T());
        T* made = static_cast<Singleton*>(first.get())->CreateInstance();
        if (made && made != first.get()) return made;  // the first object only served to make it
        return first.release();
    }

    static std::recursive_mutex& SyncRoot() {
        static std::recursive_mutex m;
        return m;
    }
    static std::vector<std::unique_ptr<T>>& Retired() {
        static std::vector<std::unique_ptr<T>> r;
        return r;
    }

    static inline std::atomic<T*> _instance{nullptr};
    static inline std::atomic<bool> _isShuttingDown{false};

public:
    static void ResetForTesting() {
        DisposeInstance();
        _isShuttingDown.store(false, std::memory_order_release);
    }
};

}  // namespace Korvane::Framework
