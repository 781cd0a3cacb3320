#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/tween/Ease.h"

namespace engine {

class Transform;
class RectTransform;
class CanvasGroup;
class Graphic;
class Image;

enum class LoopType { Restart, Yoyo, Incremental };

namespace detail {
// Shared state of one tween or sequence; handles and the tween system point at it.
struct TweenCore {
    virtual ~TweenCore() = default;

    float delay = 0.f;
    float duration = 0.f;  // one loop
    int loops = 1;         // -1: forever
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    float overshoot = 1.70158f;
    float period = 0.f;
    bool unscaled = false;
    Ref<Object> target;
    bool hasTarget = false;
    std::string id;
    std::function<void()> onStart, onUpdate, onComplete, onKill;

    float elapsed = 0.f;
    bool playing = true;
    bool started = false;
    bool completed = false;
    bool killed = false;
    bool registered = false;  // in the tween system's list
    TweenCore* parent = nullptr;
    int lastLoop = -1;

    float FullDuration() const;
    bool Infinite() const { return loops < 0; }
    // Brings the tween to the state at `t` seconds after it was started (delay included).
    void Render(float t);
    // Kills without callbacks on completion unless `complete`; runs onKill once.
    void KillNow(bool complete);
    virtual bool IsSequence() const { return false; }

protected:
    // pos in 0..duration along one loop; `loop` counts finished loops (for incremental loops).
    virtual void Apply(float pos, int loop) = 0;
    // Back to the start of a loop (sequences rewind their children).
    virtual void Rewind() {}
    float Eased(float pos) const;
};

// G: T(), S: void(const T&). The callables live in the tween itself (no std::function).
template <typename T, typename G, typename S>
struct ValueTweenCore final : TweenCore {
    ValueTweenCore(G g, S s) : getter(std::move(g)), setter(std::move(s)) {}
    G getter;
    S setter;
    T start{};
    T end{};
    bool captured = false;

    void Apply(float pos, int loop) override {
        if (!captured) {
            start = getter();
            captured = true;
        }
        const float e = Eased(pos);
        T v = start + (end - start) * e;
        if (loopType == LoopType::Incremental && loop > 0) v = v + (end - start) * static_cast<float>(loop);
        setter(v);
    }
};

struct SequenceCore final : TweenCore {
    struct Item {
        float start = 0.f;
        std::shared_ptr<TweenCore> tween;  // null for a callback
        std::function<void()> callback;
    };
    std::vector<Item, pool::Allocator<Item>> items;
    float lastApplied = -1.f;  // sequence position last applied; -1 before the first

    SequenceCore() { ease = Ease::Linear; }
    bool IsSequence() const override { return true; }
    void Apply(float pos, int loop) override;
    void Rewind() override;
};
}  // namespace detail

// Handle to a tween. Cheap to copy; an empty or finished handle is inactive.
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenCore> c) : core_(std::move(c)) {}

    Tween& SetEase(Ease ease, float overshoot = 1.70158f, float period = 0.f);
    Tween& SetDelay(float seconds);
    // -1 loops forever.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // True: unscaled time (runs while the time scale is 0).
    Tween& SetUpdate(bool isIndependentUpdate);
    // The tween dies when the target is destroyed; KillAll(target) finds it.
    Tween& SetTarget(const Object* target);
    Tween& SetId(std::string id);
    Tween& OnStart(std::function<void()> fn);
    Tween& OnUpdate(std::function<void()> fn);
    Tween& OnComplete(std::function<void()> fn);
    Tween& OnKill(std::function<void()> fn);

    // Stops the tween; with `complete` it jumps to its end first and runs OnComplete.
    void Kill(bool complete = false);
    void Pause();
    void Play();
    // From the beginning (the delay again unless `includeDelay` is false).
    void Restart(bool includeDelay = true);
    // To the end at once, with OnComplete (for infinite loops: the end of the current loop's value).
    void Complete();

    bool IsActive() const;
    bool IsPlaying() const;
    // One loop, or with every loop and the delay (infinite for endless loops).
    float Duration(bool includeLoops = true) const;
    float Elapsed() const { return core_ ? core_->elapsed : 0.f; }
    explicit operator bool() const { return IsActive(); }
    const std::shared_ptr<detail::TweenCore>& Core() const { return core_; }

    // A wait for the end of the tween (completed or killed).
    WaitUntil WaitForCompletion() const;
    // `co_await tween` inside a timed sequence.
    bool await_ready() const { return !IsActive(); }
    void await_suspend(std::coroutine_handle<> h) const { WaitForCompletion().await_suspend(h); }
    void await_resume() const {}

    // Any value through a getter and a setter (float, Vector2, Vector3, Color).
    // The tween and its callables take one block of the engine's pool.
    template <typename T, typename G, typename S>
    static Tween To(G getter, S setter, const T& end, float duration);

    static Tween Scale(Transform* t, const Vector3& end, float duration);
    static Tween Scale(Transform* t, float end, float duration);
    static Tween Move(Transform* t, const Vector3& end, float duration);
    static Tween LocalMove(Transform* t, const Vector3& end, float duration);
    static Tween Rotate(Transform* t, const Vector3& endEuler, float duration);
    static Tween AnchorPos(RectTransform* t, const Vector2& end, float duration);
    static Tween SizeDelta(RectTransform* t, const Vector2& end, float duration);
    static Tween Fade(CanvasGroup* g, float end, float duration);
    static Tween Fade(Graphic* g, float end, float duration);
    static Tween ColorTo(Graphic* g, const Color& end, float duration);
    static Tween FillAmount(Image* image, float end, float duration);

    // Tweens whose target is `target`; returns how many were killed.
    static int KillAll(const Object* target, bool complete = false);
    static int KillAll(bool complete = false);
    static int KillById(const std::string& id, bool complete = false);
    static bool IsTweening(const Object* target);

protected:
    std::shared_ptr<detail::TweenCore> core_;
};

// A timeline of tweens and callbacks, itself a tween.
class Sequence : public Tween {
public:
    Sequence();
    // After everything so far.
    Sequence& Append(const Tween& t);
    // Together with the last appended item.
    Sequence& Join(const Tween& t);
    Sequence& Insert(float atSeconds, const Tween& t);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atSeconds, std::function<void()> fn);

private:
    detail::SequenceCore* Seq() const { return static_cast<detail::SequenceCore*>(core_.get()); }
    bool Adopt(const Tween& t);
    float lastStart_ = 0.f;
};

// Advances every tween once per frame (after Update), on scaled or unscaled time.
class TweenSystem : public EngineModule {
public:
    int Order() const override { return 0; }
    void OnAnimate() override;
    void OnShutdown() override;

    // The current engine's tween system, created on first use; null without an engine.
    static TweenSystem* Current();
    void Add(const std::shared_ptr<detail::TweenCore>& c);
    size_t ActiveCount() const;
    std::vector<std::shared_ptr<detail::TweenCore>>& Active() { return active_; }

private:
    std::vector<std::shared_ptr<detail::TweenCore>> active_;
};

}  // namespace engine

namespace engine {
template <typename T, typename G, typename S>
Tween Tween::To(G getter, S setter, const T& end, float duration) {
    using Core = detail::ValueTweenCore<T, G, S>;
    auto c = std::allocate_shared<Core>(pool::Allocator<Core>(), std::move(getter), std::move(setter));
    c->end = end;
    c->duration = duration < 0.f ? 0.f : duration;
    if (TweenSystem* s = TweenSystem::Current()) s->Add(c);
    return Tween(c);
}
}  // namespace engine
