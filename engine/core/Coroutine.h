#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Object.h"

namespace engine {

class Component;
class CoroutineScheduler;
struct CoroutineState;

// What a suspended sequence waits for.
enum class WaitKind : uint8_t {
    None,         // runs now
    NextFrame,    // after the next frame's Update
    Seconds,      // scaled seconds, tested after Update
    Realtime,     // unscaled seconds, tested after Update
    FixedUpdate,  // after the next physics step
    EndOfFrame,   // after rendering of this frame
    Condition,    // predicate true, tested once per frame after Update
    Sequence,     // another sequence has finished
};

struct WaitSpec {
    WaitKind kind = WaitKind::None;
    double until = 0.0;                     // Seconds / Realtime: target clock value
    int64_t frame = 0;                      // frame in which the wait began
    std::function<bool()> condition;        // Condition
    std::shared_ptr<CoroutineState> other;  // Sequence
};

// Return type of a sequence function: `Routine Fly() { co_await WaitForSeconds(1); }`.
class Routine {
public:
    struct promise_type {
        std::weak_ptr<CoroutineState> state;
        Routine get_return_object() noexcept {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
        // Frames come from per-thread free lists by size, so starting sequences in steady play
        // reuses the memory of finished ones.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() noexcept = default;
    explicit Routine(Handle h) noexcept : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    Handle Release() noexcept {
        Handle h = h_;
        h_ = {};
        return h;
    }
    explicit operator bool() const noexcept { return static_cast<bool>(h_); }

    // `co_await Child()` inside a sequence starts the child on the same owner and waits for it.
    struct Awaiter;
    Awaiter operator co_await() && noexcept;

private:
    Handle h_;
};

// Live record of one started sequence; shared by the scheduler and Coroutine handles.
struct CoroutineState {
    Routine::Handle handle;
    detail::HandleBlock* owner = nullptr;  // the owning component's liveness (retained)
    Component* ownerComponent = nullptr;
    WaitSpec wait;
    bool running = false;
    bool finished = false;  // ran to the end, was stopped, or its owner died
    // On the block pool, as the state itself: a sequence waiting on another takes no heap.
    std::vector<std::weak_ptr<CoroutineState>, pool::Allocator<std::weak_ptr<CoroutineState>>> waiters;
    ~CoroutineState();
};

// Handle to a started sequence. Empty when the start was refused.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::shared_ptr<CoroutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const noexcept { return state_ && !state_->finished; }
    explicit operator bool() const noexcept { return static_cast<bool>(state_); }
    const std::shared_ptr<CoroutineState>& State() const noexcept { return state_; }
    bool operator==(const Coroutine& o) const noexcept { return state_ == o.state_; }

    // `co_await handle` waits until that sequence has finished.
    bool await_ready() const noexcept { return !IsRunning(); }
    void await_suspend(std::coroutine_handle<> h) const noexcept;
    void await_resume() const noexcept {}

private:
    std::shared_ptr<CoroutineState> state_;
};

// Awaitables.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};

// Resumes after the next frame's Update.
struct NextFrame : WaitBase {
    void await_suspend(std::coroutine_handle<> h) const noexcept;
};
// Scaled seconds (stands still at time scale 0). Always at least one frame.
struct WaitForSeconds : WaitBase {
    double seconds;
    explicit WaitForSeconds(double s) : seconds(s) {}
    void await_suspend(std::coroutine_handle<> h) const noexcept;
};
// Unscaled seconds.
struct WaitForSecondsRealtime : WaitBase {
    double seconds;
    explicit WaitForSecondsRealtime(double s) : seconds(s) {}
    void await_suspend(std::coroutine_handle<> h) const noexcept;
};
// After the next physics step.
struct WaitForFixedUpdate : WaitBase {
    void await_suspend(std::coroutine_handle<> h) const noexcept;
};
// After rendering of the current frame.
struct WaitForEndOfFrame : WaitBase {
    void await_suspend(std::coroutine_handle<> h) const noexcept;
};
// Predicate tested once per frame after Update; true at once resumes without suspending.
//
// GCC 12 destroys a lambda temporary written inside a co_await expression twice, so a lambda
// passed as a temporary must own nothing (capture by reference or by pointer); a lambda that
// owns state (a shared_ptr, a Ref, a string) is stored in a named variable first:
//   auto done = [op] { return op->IsDone(); };
//   co_await WaitUntil(done);
struct WaitUntil {
    std::function<bool()> condition;
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, WaitUntil> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::function<bool()>>) explicit WaitUntil(F&& c)
        : condition(std::forward<F>(c)) {
        static_assert(
            std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
            "a temporary lambda in co_await must capture by reference or pointer (see WaitUntil)");
    }
    explicit WaitUntil(const std::function<bool()>& c) : condition(c) {}
    bool await_ready() const { return condition(); }
    void await_suspend(std::coroutine_handle<> h) const noexcept;
    void await_resume() const noexcept {}
};
struct WaitWhile : WaitUntil {
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, WaitWhile> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::function<bool()>>) explicit WaitWhile(F&& c)
        : WaitUntil(Negate(std::function<bool()>(std::forward<F>(c)))) {
        static_assert(
            std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
            "a temporary lambda in co_await must capture by reference or pointer (see WaitUntil)");
    }
    explicit WaitWhile(const std::function<bool()>& c) : WaitUntil(Negate(c)) {}

private:
    static std::function<bool()> Negate(std::function<bool()> c) {
        return [c = std::move(c)] { return !c(); };
    }
};

struct Routine::Awaiter {
    Routine child;
    Coroutine started;
    bool await_ready() noexcept;
    void await_suspend(std::coroutine_handle<> h) noexcept;
    void await_resume() const noexcept {}
};
inline Routine::Awaiter Routine::operator co_await() && noexcept {
    return Awaiter{std::move(*this), {}};
}

// Runs every started sequence. One per engine.
class CoroutineScheduler {
public:
    CoroutineScheduler();
    ~CoroutineScheduler();
    static CoroutineScheduler* Current() noexcept;

    // Starts `r` owned by `owner`, running its first step before returning.
    Coroutine Start(Component* owner, Routine r);
    void Stop(const Coroutine& c);
    void StopAll(const Component* owner);

    // Called by the frame loop at each resume point.
    void AfterFixedStep();
    void AfterUpdate();
    void AfterEndOfFrame();
    // Drop everything (engine shutdown).
    void Shutdown();

    size_t ActiveCount() const noexcept;

    // The sequence whose step is running now (used by awaiters).
    CoroutineState* Running() const noexcept { return running_; }

private:
    void Resume(const std::shared_ptr<CoroutineState>& s);
    void Finish(const std::shared_ptr<CoroutineState>& s);
    void Kill(const std::shared_ptr<CoroutineState>& s);
    void Pass(WaitKind phase);
    void Compact();

    std::vector<std::shared_ptr<CoroutineState>> active_;
    CoroutineState* running_ = nullptr;
    int passDepth_ = 0;
};

}  // namespace engine
