#pragma once

#include <optional>

namespace engine {

// A value kept with its room (a list, a text) and lent to one user at a time: a user that comes
// while it is lent, from inside a callback of the first, is given a fresh one of its own. The
// borrower empties or overwrites it as it needs. One thread.
template <typename T>
class Kept {
public:
    class Lease {
    public:
        explicit Lease(Kept& kept) : kept_(kept), held_(!kept.lent_) {
            if (held_)
                kept.lent_ = true;
            else
                own_.emplace();
        }
        ~Lease() {
            if (held_) kept_.lent_ = false;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        T& operator*() { return held_ ? kept_.value_ : *own_; }
        T* operator->() { return &**this; }

    private:
        Kept& kept_;
        bool held_;
        std::optional<T> own_;
    };

    // The kept value itself, e.g. to give it room before play.
    T& Value() { return value_; }

private:
    T value_{};
    bool lent_ = false;
};

}  // namespace engine
