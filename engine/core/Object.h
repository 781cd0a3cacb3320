#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared liveness record between an object and the handles that point at it.
// Main thread only; the count is plain.
struct HandleBlock {
    Object* object = nullptr;
    uint32_t refs = 1;  // the object's own reference while it lives
};

inline void Retain(HandleBlock* b) noexcept {
    if (b) ++b->refs;
}
// GCC 12 reports a false use-after-free when two handles share a block.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
inline void Release(HandleBlock* b) noexcept {
    if (b && --b->refs == 0) delete b;
}
#pragma GCC diagnostic pop
}  // namespace detail

// Base of everything that lives in the scene: it has a name and can be destroyed.
class Object {
public:
    std::string name;

    Object() : block_(new detail::HandleBlock{this}) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() {
        block_->object = nullptr;
        detail::Release(block_);
    }

    // Unique for the run; stable for the object's lifetime.
    uint64_t GetInstanceID() const noexcept { return id_; }

    // Marked for destruction at the end of the frame (or after a timed Destroy).
    bool IsDestroying() const noexcept { return destroying_; }

    detail::HandleBlock* HandleBlockOf() const noexcept { return block_; }

    // While one lives, objects made take ids from a range of their own, so that objects made
    // ahead of need (spares of an effect) leave the ids of everything made later as they were.
    class SpareIds {
    public:
        SpareIds() noexcept { ++Ids().spareDepth; }
        ~SpareIds() { --Ids().spareDepth; }
        SpareIds(const SpareIds&) = delete;
        SpareIds& operator=(const SpareIds&) = delete;
    };
    // Takes `n` ids of the run's sequence, as making `n` objects would; returns the first.
    static uint64_t TakeIds(uint64_t n) noexcept {
        IdCounters& c = Ids();
        const uint64_t first = c.next + 1;
        c.next += n;
        return first;
    }

protected:
    friend class Scene;
    friend class GameObject;
    bool destroying_ = false;

private:
    detail::HandleBlock* block_;
    struct IdCounters {
        uint64_t next = 0;
        uint64_t spareNext = uint64_t{1} << 62;
        int spareDepth = 0;
    };
    static IdCounters& Ids() noexcept {
        static IdCounters c;
        return c;
    }
    uint64_t id_ = NextId();
    static uint64_t NextId() noexcept {
        IdCounters& c = Ids();
        return c.spareDepth > 0 ? ++c.spareNext : ++c.next;
    }
};

// Weak handle: reads as empty once its object has been destroyed.
template <typename T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* p) noexcept : ptr_(p), block_(p ? static_cast<const Object*>(p)->HandleBlockOf() : nullptr) {
        detail::Retain(block_);
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : Ref(o.Get()) {}
    Ref(const Ref& o) noexcept : ptr_(o.ptr_), block_(o.block_) { detail::Retain(block_); }
    Ref(Ref&& o) noexcept : ptr_(o.ptr_), block_(o.block_) {
        o.ptr_ = nullptr;
        o.block_ = nullptr;
    }
    Ref& operator=(const Ref& o) noexcept {
        if (this != &o) {
            detail::Retain(o.block_);
            detail::Release(block_);
            ptr_ = o.ptr_;
            block_ = o.block_;
        }
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            detail::Release(block_);
            ptr_ = o.ptr_;
            block_ = o.block_;
            o.ptr_ = nullptr;
            o.block_ = nullptr;
        }
        return *this;
    }
    Ref& operator=(T* p) noexcept { return *this = Ref(p); }
    ~Ref() { detail::Release(block_); }

    // The object, or null once it has been destroyed.
    T* Get() const noexcept { return (block_ && block_->object) ? ptr_ : nullptr; }
    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return *Get(); }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    operator T*() const noexcept { return Get(); }

    void Reset() noexcept { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) noexcept { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.Get() == nullptr; }

private:
    T* ptr_ = nullptr;
    detail::HandleBlock* block_ = nullptr;
};

// True when the pointer names a live object that is not marked for destruction.
inline bool IsAlive(const Object* o) noexcept {
    return o && !o->IsDestroying();
}

}  // namespace engine
