#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Object.h"

namespace engine {

using EventToken = uint64_t;

// A multicast event. Handlers are identified by a token or by (object, member function), so
// "remove, then add" binds exactly once. Invoke calls a snapshot of the handlers in the order
// they were added: handlers added during a dispatch wait for the next one, handlers removed
// during a dispatch still run in it unless the removal came before the dispatch began.
// A handler bound to an Object is skipped once that object is destroyed.
template <typename... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() {
        for (auto& e : entries_) detail::Release(e->owner);
    }

    EventToken Add(Fn fn) { return Push(std::move(fn), nullptr, nullptr, 0, nullptr); }

    // A handler that lives as long as `owner`.
    EventToken Add(const Object* owner, Fn fn) {
        return Push(std::move(fn), nullptr, nullptr, 0, owner ? owner->HandleBlockOf() : nullptr);
    }

    template <typename T, typename R, typename... P>
    EventToken Add(T* obj, R (T::*method)(P...)) {
        return AddMember(obj, method);
    }
    template <typename T, typename R, typename... P>
    EventToken Add(T* obj, R (T::*method)(P...) const) {
        return AddMember(obj, method);
    }

    void Remove(EventToken token) {
        for (auto& e : entries_)
            if (!e->removed && e->token == token) {
                MarkRemoved(*e);
                break;
            }
        Compact();
    }

    template <typename T, typename R, typename... P>
    void Remove(T* obj, R (T::*method)(P...)) {
        RemoveMember(obj, method);
    }
    template <typename T, typename R, typename... P>
    void Remove(T* obj, R (T::*method)(P...) const) {
        RemoveMember(obj, method);
    }

    template <typename T, typename M>
    bool Contains(T* obj, M method) const {
        unsigned char key[kKeySize] = {};
        std::memcpy(key, &method, sizeof(M));
        for (auto& e : entries_)
            if (!e->removed && e->obj == obj && e->keySize == sizeof(M) &&
                std::memcmp(e->key, key, sizeof(M)) == 0)
                return true;
        return false;
    }

    void Clear() {
        for (auto& e : entries_)
            if (!e->removed) MarkRemoved(*e);
        Compact();
    }

    // Number of handlers bound now.
    size_t Count() const {
        size_t n = 0;
        for (auto& e : entries_)
            if (!e->removed) ++n;
        return n;
    }
    bool Empty() const { return Count() == 0; }

    void Invoke(Args... args) {
        const uint64_t my = ++serial_;
        const size_t n = entries_.size();
        ++depth_;
        struct DepthGuard {
            Event* ev;
            ~DepthGuard() {
                if (--ev->depth_ == 0) ev->Compact();
            }
        } guard{this};
        for (size_t i = 0; i < n; ++i) {
            Entry* e = entries_[i].get();
            if (e->removed && e->removedAt < my) continue;
            if (e->owner && !e->owner->object) continue;
            if (e->call)
                e->call(e->obj, e->key, args...);
            else
                e->fn(args...);
        }
    }
    void operator()(Args... args) { Invoke(args...); }

private:
    static constexpr size_t kKeySize = 2 * sizeof(void*) + sizeof(void*);
    struct Entry {
        Fn fn;
        // A member function handler: called through the object and the method kept in `key`.
        void (*call)(const void* obj, const unsigned char* key, Args... args) = nullptr;
        EventToken token = 0;
        const void* obj = nullptr;
        unsigned char key[kKeySize] = {};
        size_t keySize = 0;
        detail::HandleBlock* owner = nullptr;
        bool removed = false;
        uint64_t removedAt = 0;  // the latest dispatch that had begun when it was removed

        // Entries and their lists are pool blocks: an event made and dropped with its object
        // (a strategy, an effect) takes nothing from the C library once the pool has room.
        static void* operator new(size_t bytes) {
            void* p = pool::Allocate(bytes);
            if (!p) throw std::bad_alloc();
            return p;
        }
        static void operator delete(void* p) noexcept { pool::Free(p); }
    };
    using EntryList = std::vector<std::unique_ptr<Entry>, pool::Allocator<std::unique_ptr<Entry>>>;

    template <typename T, typename M>
    EventToken AddMember(T* obj, M method) {
        static_assert(sizeof(M) <= kKeySize);
        unsigned char key[kKeySize] = {};
        std::memcpy(key, &method, sizeof(M));
        detail::HandleBlock* owner = nullptr;
        if constexpr (std::is_base_of_v<Object, T>)
            owner = obj ? static_cast<const Object*>(obj)->HandleBlockOf() : nullptr;
        const EventToken token = Push(Fn{}, obj, key, sizeof(M), owner);
        entries_.back()->call = &CallMember<T, M>;
        return token;
    }

    template <typename T, typename M>
    static void CallMember(const void* obj, const unsigned char* key, Args... args) {
        M method;
        std::memcpy(&method, key, sizeof(M));
        std::invoke(method, static_cast<T*>(const_cast<void*>(obj)), args...);
    }

    template <typename T, typename M>
    void RemoveMember(T* obj, M method) {
        unsigned char key[kKeySize] = {};
        std::memcpy(key, &method, sizeof(M));
        for (auto& e : entries_)
            if (!e->removed && e->obj == obj && e->keySize == sizeof(M) &&
                std::memcmp(e->key, key, sizeof(M)) == 0) {
                MarkRemoved(*e);
                break;
            }
        Compact();
    }

    EventToken Push(Fn fn, const void* obj, const unsigned char* key, size_t keySize,
                    detail::HandleBlock* owner) {
        // Entries of removed handlers are reused: adding after a removal takes nothing.
        std::unique_ptr<Entry> e;
        if (free_.empty()) {
            e = std::make_unique<Entry>();
        } else {
            e = std::move(free_.back());
            free_.pop_back();
            *e = Entry{};
        }
        e->fn = std::move(fn);
        e->token = ++nextToken_;
        e->obj = obj;
        if (key) std::memcpy(e->key, key, kKeySize);
        e->keySize = keySize;
        e->owner = owner;
        detail::Retain(owner);
        entries_.push_back(std::move(e));
        return entries_.back()->token;
    }

    void MarkRemoved(Entry& e) {
        e.removed = true;
        e.removedAt = serial_;
    }

    void Compact() {
        if (depth_ != 0) return;
        size_t w = 0;
        for (size_t r = 0; r < entries_.size(); ++r) {
            if (entries_[r]->removed) {
                detail::Release(entries_[r]->owner);
                entries_[r]->owner = nullptr;
                entries_[r]->fn = nullptr;
                free_.push_back(std::move(entries_[r]));
                continue;
            }
            if (w != r) entries_[w] = std::move(entries_[r]);
            ++w;
        }
        entries_.resize(w);
    }

    EntryList entries_, free_;
    EventToken nextToken_ = 0;
    uint64_t serial_ = 0;
    int depth_ = 0;
};

}  // namespace engine
