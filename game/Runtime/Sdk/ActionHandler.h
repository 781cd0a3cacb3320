#pragma once

#include <functional>
#include <utility>

namespace Zandro {

// A once-only callback: armed until invoked with clear (or cleared), then spent.
// ActionHandler<> wraps a callback without arguments, ActionHandler<T> one taking a T.
template <typename T = void>
class ActionHandler {
public:
    std::function<void(T)> Complete;

    explicit ActionHandler(std::function<void(T)> complete) : Complete(std::move(complete)) {}
    void Clear() { Complete = nullptr; }
    void Invoke(T t, bool clear = true) {
        auto f = Complete;
        if (clear) Complete = nullptr;
        if (f) f(std::move(t));
    }
};

template <>
class ActionHandler<void> {
public:
    std::function<void()> Complete;

    explicit ActionHandler(std::function<void()> complete) : Complete(std::move(complete)) {}
    void Clear() { Complete = nullptr; }
    void Invoke(bool clear = true) {
        auto f = Complete;
        if (clear) Complete = nullptr;
        if (f) f();
    }
};

}  // namespace Zandro
