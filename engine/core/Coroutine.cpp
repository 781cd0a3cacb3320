/*
 * Runs coroutines step by step on behalf of components. A co_await stores a WaitSpec in the
 * running sequence's state through Suspend, and control falls back to Resume. The three After...
 * calls each make a Pass over active_, which resumes the sequences whose wait of that phase is
 * over; one waiting for another sequence is resumed by Finish instead. Finished states stay listed
 * until Compact runs outside any pass. Frames and shared states come from per-thread free lists.
 */
#include "engine/core/Coroutine.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Free lists of blocks in 64-byte classes up to 4 KiB, one set per thread; larger blocks go to
// the heap. Freed blocks are kept for the next block of their class (never returned).
constexpr std::size_t kPoolGranule = 64;
constexpr std::size_t kPoolClasses = 64;
struct FreeBlock {
    FreeBlock* next;
};
thread_local FreeBlock* t_free[kPoolClasses] = {};

// Sizes round up to a class: 65 bytes give c = 2, a 128-byte block from t_free[1]. Size 0 and
// sizes above 4096 go to the heap.
void* PoolAllocate(std::size_t size) {
    const std::size_t c = (size + kPoolGranule - 1) / kPoolGranule;
    if (c == 0 || c > kPoolClasses) return ::operator new(size);
    if (FreeBlock* b = t_free[c - 1]) {
        t_free[c - 1] = b->next;
        return b;
    }
    // The full class size is taken, not just `size`, because the block may later serve any request
    // of its class.
    return ::operator new(c* kPoolGranule);
}

// Blocks put on this thread's small free lists ahead of play, so that the sequences started
// together by one event (a crate's pieces, an effect's steps) find their frames and states
// there instead of taking them from the heap the first time that many run at once.
constexpr std::size_t kPrefilledClasses = 8;  // blocks up to 512 bytes
constexpr int kPrefilledBlocks = 32;          // per class
thread_local bool t_prefilled = false;

// Runs once per thread and takes 32 blocks of each size from 64 to 512 bytes, 72 KiB in all.
void PrefillPool() {
    if (t_prefilled) return;
    t_prefilled = true;
    for (std::size_t c = 1; c <= kPrefilledClasses; ++c)
        for (int i = 0; i < kPrefilledBlocks; ++i) {
            auto* b = static_cast<FreeBlock*>(::operator new(c* kPoolGranule));
            b->next = t_free[c - 1];
            t_free[c - 1] = b;
        }
}

// `size` must be the one given to PoolAllocate, as the class is worked out from it again. The
// block joins the list of the thread that frees it, and its first bytes become the link.
void PoolFree(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t c = (size + kPoolGranule - 1) / kPoolGranule;
    if (c == 0 || c > kPoolClasses) {
        ::operator delete(p);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = t_free[c - 1];
    t_free[c - 1] = b;
}

// The allocator of the sequences' shared states (control block and state in one pooled block).
template <typename T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(PoolAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { PoolFree(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

CoroutineScheduler* g_scheduler = nullptr;
// Counts passes of every kind, so a wait can tell the pass it began in from a later one.
uint64_t g_passSerial = 0;

// Waits record the pass serial and frame at which they began.
void Suspend(WaitSpec spec) {
    CoroutineScheduler* sch = CoroutineScheduler::Current();
    if (!sch || !sch->Running()) return;
    spec.frame = Time::FrameCount();
    sch->Running()->wait = std::move(spec);
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    return PoolAllocate(size);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    PoolFree(p, size);
}

// Rethrown only to learn its type; the exception is logged and goes no further, so the other
// sequences of a pass still get their turn.
void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Exception(e);
    } catch (...) {
        Log::Error("sequence ended by an unknown exception");
    }
}

// Finish and Shutdown clear the handle when they destroy the frame, so it is destroyed here only
// if neither did.
CoroutineState::~CoroutineState() {
    if (handle) handle.destroy();
    detail::Release(owner);
}

void Coroutine::await_suspend(std::coroutine_handle<>) const noexcept {
    // The scheduler registers the waiter once the current step has returned.
    WaitSpec w{WaitKind::Sequence};
    w.other = state_;
    Suspend(std::move(w));
}

void NextFrame::await_suspend(std::coroutine_handle<>) const noexcept {
    Suspend({WaitKind::NextFrame});
}

void WaitForSeconds::await_suspend(std::coroutine_handle<>) const noexcept {
    WaitSpec w{WaitKind::Seconds};
    // The deadline is fixed when the wait begins: at time 10.0, 0.5 seconds gives 10.5, and the
    // first after-Update pass of a later frame at or past that resumes it.
    w.until = Time::CurrentTimeAsDouble() + seconds;
    Suspend(std::move(w));
}

void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<>) const noexcept {
    WaitSpec w{WaitKind::Realtime};
    w.until = Time::RealtimeSinceStartupAsDouble() + seconds;
    Suspend(std::move(w));
}

void WaitForFixedUpdate::await_suspend(std::coroutine_handle<>) const noexcept {
    WaitSpec w{WaitKind::FixedUpdate};
    // `until` holds a pass serial here, not a time. A wait begun during pass 7 stores 7 and needs
    // a later fixed pass, so a loop of such waits advances one step per pass.
    w.until = static_cast<double>(g_passSerial);
    Suspend(std::move(w));
}

void WaitForEndOfFrame::await_suspend(std::coroutine_handle<>) const noexcept {
    WaitSpec w{WaitKind::EndOfFrame};
    w.until = static_cast<double>(g_passSerial);
    Suspend(std::move(w));
}

void WaitUntil::await_suspend(std::coroutine_handle<>) const noexcept {
    WaitSpec w{WaitKind::Condition};
    w.condition = condition;
    Suspend(std::move(w));
}

// The child starts here under the parent's owner and runs to its first wait. If it has already
// ended, the parent goes on without suspending.
bool Routine::Awaiter::await_ready() noexcept {
    CoroutineScheduler* sch = CoroutineScheduler::Current();
    if (!sch || !sch->Running()) return true;
    started = sch->Start(sch->Running()->ownerComponent, std::move(child));
    return !started.IsRunning();
}

void Routine::Awaiter::await_suspend(std::coroutine_handle<> h) noexcept {
    started.await_suspend(h);
}

CoroutineScheduler::CoroutineScheduler() {
    g_scheduler = this;
    PrefillPool();
    active_.reserve(64);
}
CoroutineScheduler::~CoroutineScheduler() {
    Shutdown();
    if (g_scheduler == this) g_scheduler = nullptr;
}
CoroutineScheduler* CoroutineScheduler::Current() noexcept {
    return g_scheduler;
}

// The first step runs before this returns, so the returned Coroutine may already be finished.
Coroutine CoroutineScheduler::Start(Component* owner, Routine r) {
    if (!r) return {};
    if (!owner || !owner->gameObject() || !owner->gameObject()->ActiveInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   (owner && owner->gameObject() ? owner->gameObject()->name : std::string("?")) +
                   "' is inactive!");
        return {};
    }
    auto s = std::allocate_shared<CoroutineState>(PoolAllocator<CoroutineState>());
    s->handle = r.Release();
    s->handle.promise().state = s;
    s->owner = owner->HandleBlockOf();
    // The retained handle block outlives the component, which lets Resume and Pass see that the
    // owner is gone.
    detail::Retain(s->owner);
    s->ownerComponent = owner;
    // Listed before its first step, so that a StopAll made within that step finds it.
    active_.push_back(s);
    Resume(s);
    return Coroutine(s);
}

void CoroutineScheduler::Resume(const std::shared_ptr<CoroutineState>& s) {
    if (s->finished || s->running) return;
    if (!s->owner || !s->owner->object) {
        Kill(s);
        return;
    }
    // Steps nest, as one may start or resume another sequence; the outer one must be current again
    // afterwards.
    CoroutineState* prev = running_;
    running_ = s.get();
    s->running = true;
    // Cleared before the step, so whatever wait is found afterwards was set by this step.
    s->wait = WaitSpec{};
    s->handle.resume();
    s->running = false;
    running_ = prev;
    // `finished` may have been set by Kill during the step, which leaves the destruction to this
    // point.
    if (s->finished || s->handle.done()) {
        Finish(s);
        return;
    }
    if (s->wait.kind == WaitKind::Sequence && s->wait.other) {
        s->wait.other->waiters.push_back(s);
    }
}

void CoroutineScheduler::Finish(const std::shared_ptr<CoroutineState>& s) {
    // Set before the frame is destroyed: destructors of its locals may call Stop on this sequence,
    // which then returns at once.
    s->finished = true;
    if (s->handle) {
        s->handle.destroy();
        s->handle = {};
    }
    s->wait = WaitSpec{};
    // Taken out first, because resuming a waiter runs its code. Kill comes through here too, so
    // stopping a sequence also resumes those waiting for it.
    auto waiters = std::move(s->waiters);
    s->waiters.clear();
    for (auto& w : waiters) {
        auto sp = w.lock();
        // A waiter may have been stopped or moved on to another wait since it registered.
        if (sp && !sp->finished && sp->wait.kind == WaitKind::Sequence && sp->wait.other == s) Resume(sp);
    }
}

void CoroutineScheduler::Kill(const std::shared_ptr<CoroutineState>& s) {
    if (s->running) {
        // Destroyed once its current step returns.
        s->finished = true;
        return;
    }
    Finish(s);
}

void CoroutineScheduler::Stop(const Coroutine& c) {
    if (!c.State() || c.State()->finished) return;
    Kill(c.State());
}

void CoroutineScheduler::StopAll(const Component* owner) {
    // Indexed, with the size read anew each round, since Kill can resume waiters that start more
    // sequences and grow the list.
    for (size_t i = 0; i < active_.size(); ++i) {
        auto s = active_[i];
        if (!s->finished && s->ownerComponent == owner) Kill(s);
    }
    Compact();
}

void CoroutineScheduler::Pass(WaitKind phase) {
    const uint64_t serial = ++g_passSerial;
    // Holds off Compact while the loop runs; erasing entries would shift the ones still to be
    // visited.
    ++passDepth_;
    const int64_t frame = Time::FrameCount();
    const size_t n = active_.size();
    // Sequences started during the pass wait for the next one; Shutdown may empty the list.
    for (size_t i = 0; i < n && i < active_.size(); ++i) {
        CoroutineState* s = active_[i].get();
        if (s->finished || s->running) continue;
        if (!s->owner || !s->owner->object) {
            Kill(std::shared_ptr<CoroutineState>(active_[i]));
            continue;
        }
        const WaitSpec& w = s->wait;
        // A condition runs user code: hold the state while it does.
        std::shared_ptr<CoroutineState> held;
        if (w.kind == WaitKind::Condition) held = active_[i];
        bool ready = false;
        switch (phase) {
            case WaitKind::NextFrame:  // the after-Update pass
                switch (w.kind) {
                    case WaitKind::NextFrame:
                        // A wait begun in frame 10 is ready from frame 11, even if this pass had
                        // not yet run when it began.
                        ready = frame > w.frame;
                        break;
                    case WaitKind::Seconds:
                        ready = frame > w.frame && Time::CurrentTimeAsDouble() >= w.until;
                        break;
                    case WaitKind::Realtime:
                        ready = frame > w.frame && Time::RealtimeSinceStartupAsDouble() >= w.until;
                        break;
                    case WaitKind::Condition:
                        // An empty condition counts as met.
                        ready = frame > w.frame && (!w.condition || w.condition());
                        break;
                    default:
                        break;
                }
                break;
            case WaitKind::FixedUpdate:
            case WaitKind::EndOfFrame:
                ready = w.kind == phase && static_cast<uint64_t>(w.until) < serial;
                break;
            default:
                break;
        }
        if (ready) {
            // A copy, not a reference into active_: the step may start sequences, which can
            // reallocate the list, or Shutdown may empty it.
            if (!held) held = active_[i];
            Resume(held);
        }
    }
    --passDepth_;
    Compact();
}

void CoroutineScheduler::AfterFixedStep() {
    Pass(WaitKind::FixedUpdate);
}
void CoroutineScheduler::AfterUpdate() {
    Pass(WaitKind::NextFrame);
}
void CoroutineScheduler::AfterEndOfFrame() {
    Pass(WaitKind::EndOfFrame);
}

void CoroutineScheduler::Compact() {
    if (passDepth_ != 0) return;
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [](const std::shared_ptr<CoroutineState>& s) { return s->finished; }),
                  active_.end());
}

void CoroutineScheduler::Shutdown() {
    // The list is emptied first, so code run by the frames' destructors finds no sequences in it.
    // Unlike Finish, this resumes no waiters, and a sequence in the middle of a step is only
    // marked.
    auto all = std::move(active_);
    active_.clear();
    for (auto& s : all) {
        s->finished = true;
        if (s->handle && !s->running) {
            s->handle.destroy();
            s->handle = {};
        }
        s->waiters.clear();
    }
}

// Finished sequences can still be listed during a pass, so the list's size would be too high.
size_t CoroutineScheduler::ActiveCount() const noexcept {
    size_t n = 0;
    for (auto& s : active_)
        if (!s->finished) ++n;
    return n;
}

}  // namespace engine
