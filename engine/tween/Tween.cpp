/*
 * Turns frame time into tweened values and timeline callbacks. OnAnimate adds the frame's time to
 * the elapsed time of a playing root tween, Render splits that into a loop and a position, and
 * Apply writes the value or, for a sequence, renders its children at their own local times.
 * Handles, the active list and sequences share one core through shared_ptr, so a flag set through
 * one is seen by the others. The killed flag is final: Render, Play and Restart refuse such a
 * core. Children are set up first and then added to a sequence, which takes over their playback
 * through `parent`.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace detail {

// Delay plus all loops: delay 0.5, duration 2 and 3 loops give 6.5. The delay counts once, not per
// loop. Infinity for endless loops keeps the end tests in OnAnimate from ever being met.
float TweenCore::FullDuration() const {
    if (Infinite()) return std::numeric_limits<float>::infinity();
    return delay + duration * static_cast<float>(loops);
}

float TweenCore::Eased(float pos) const {
    // A zero duration means the end value at once, and must not reach the division below.
    if (duration <= 0.f) return 1.f;
    return EaseValue(ease, pos / duration, overshoot, period);
}

void TweenCore::Render(float t) {
    if (killed) return;
    if (t < delay) {
        if (started) {  // a parent sequence moved back before this tween's delay
            // Holds the start values while the time lies inside the delay again. A tween that has
            // not started is left alone, so its start value is not captured too early.
            Apply(0.f, 0);
            lastLoop = 0;
        }
        return;
    }
    if (!started) {
        started = true;
        if (onStart) onStart();
        // onStart may kill the tween, and then no value may be written.
        if (killed) return;
    }
    const float lt = t - delay;
    int loop = 0;
    float pos = duration;
    if (duration > 0.f) {
        // With delay 1, duration 2 and 3 loops, t = 5.5 gives lt 4.5, loop 2 and pos 0.5. At t = 7
        // the division gives loop 3, which is clamped to the end of loop 2, so the last frame
        // lands on the end and not on a new start.
        loop = static_cast<int>(std::floor(lt / duration));
        pos = lt - static_cast<float>(loop) * duration;
        if (!Infinite() && loop >= loops) {
            loop = loops - 1;
            pos = duration;
        }
    } else if (!Infinite()) {
        loop = loops - 1;
    }
    // Yoyo plays even loops forwards and odd ones backwards, by mirroring the position within the
    // loop.
    auto forward = [this](int l) { return loopType != LoopType::Yoyo || l % 2 == 0; };
    // A frame rarely hits the loop's end exactly, so the old loop is first applied at its final
    // position; a sequence thereby runs the callbacks near its end. Loops skipped entirely by a
    // long frame are not played.
    if (lastLoop >= 0 && loop != lastLoop && duration > 0.f) {
        // Finish the loop we were in, then start the new one.
        Apply(forward(lastLoop) ? duration : 0.f, lastLoop);
        // Yoyo carries on from where the last loop ended, so only the other loop types go back to
        // the start.
        if (loopType != LoopType::Yoyo) Rewind();
    }
    lastLoop = loop;
    Apply(forward(loop) ? pos : duration - pos, loop);
    if (onUpdate && !killed) onUpdate();
}

void TweenCore::KillNow(bool complete) {
    if (killed) return;
    if (complete && !completed) {
        float end = FullDuration();
        if (Infinite()) {
            // The end value: an even number of yoyo loops would come back, so stop on an odd one.
            int l = std::max(lastLoop, 0);
            // With lastLoop 1, l becomes 2 and the end lies three durations after the delay.
            // Render sees that as loop 3 at position 0, which yoyo mirrors to the end value.
            if (loopType == LoopType::Yoyo && l % 2 == 1) ++l;
            end = delay + duration * static_cast<float>(l + 1);
        }
        elapsed = end;
        Render(end);
        completed = true;
        if (onComplete && !killed) onComplete();
    }
    // onUpdate or onComplete may have killed the tween during the lines above; onKill has then run
    // already and must not run twice.
    if (killed) return;
    killed = true;
    playing = false;
    if (onKill) onKill();
}

void SequenceCore::Apply(float rawPos, int /*loop*/) {
    // The sequence's own ease bends its whole timeline, so `pos` is in sequence seconds and can
    // move backwards even within a forward loop.
    const float pos = duration > 0.f ? Eased(rawPos) * duration : rawPos;
    const float prev = lastApplied;
    if (pos >= prev) {
        for (size_t i = 0; i < items.size(); ++i) {
            Item& it = items[i];
            if (!it.tween) {
                // The range is open at `prev` and closed at `pos`, so a callback at 1.0 runs once
                // when the frames go 0.9, 1.1, 1.3. The initial -1 lets a callback at 0 run too.
                if (it.start > prev && it.start <= pos && it.callback) it.callback();
                continue;
            }
            const float full = it.tween->FullDuration();
            // Skips children not reached yet and those that ended before the previous position. A
            // child that ended between the two positions is still rendered, and the clamp puts it
            // exactly at its end.
            if (it.start > pos || it.start + full < prev) continue;
            TweenCore* c = it.tween.get();
            c->Render(std::clamp(pos - it.start, 0.f, full));
            // The completed flag keeps onComplete to one call per pass, as a finished child may be
            // rendered again.
            if (pos - it.start >= full && !c->completed && !c->killed) {
                c->completed = true;
                if (c->onComplete) c->onComplete();
            }
        }
    } else {
        // Going back runs in reverse order so that the earlier item writes last. With moves A over
        // 0..1 and B over 1..2 on one object, a step from 1.5 to 0.5 puts B at its start and then
        // A at its middle, and A's value stands. Callbacks do not run backwards.
        for (size_t i = items.size(); i-- > 0;) {
            Item& it = items[i];
            if (!it.tween) continue;
            const float full = it.tween->FullDuration();
            if (it.start > prev || it.start + full < pos) continue;
            TweenCore* c = it.tween.get();
            // A child that never started has captured no start value, so there is nothing to
            // restore.
            if (!c->started) continue;
            c->completed = false;
            c->Render(std::clamp(pos - it.start, 0.f, full));
        }
    }
    lastApplied = pos;
}

void SequenceCore::Rewind() {
    Apply(0.f, 0);
    // Without this a child would first finish its old loop on the next render, and its onComplete
    // would not run again.
    for (auto& it : items)
        if (it.tween) it.tween->lastLoop = -1, it.tween->completed = false;
    // Back to -1, since callbacks at 0 need a previous position below 0.
    lastApplied = -1.f;
}

}  // namespace detail

// Handle

Tween& Tween::SetEase(Ease ease, float overshoot, float period) {
    if (core_) {
        core_->ease = ease;
        core_->overshoot = overshoot;
        core_->period = period;
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (core_) core_->delay = std::max(0.f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (core_) {
        // Any negative count means forever, and 0 is raised to one loop.
        core_->loops = loops < 0 ? -1 : std::max(1, loops);
        core_->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUpdate(bool isIndependentUpdate) {
    if (core_) core_->unscaled = isIndependentUpdate;
    return *this;
}

Tween& Tween::SetTarget(const Object* target) {
    if (core_) {
        core_->target = const_cast<Object*>(target);
        // Kept apart from the reference, so OnAnimate can tell a tween that never had a target
        // from one whose target is gone.
        core_->hasTarget = target != nullptr;
    }
    return *this;
}

Tween& Tween::SetId(std::string id) {
    if (core_) core_->id = std::move(id);
    return *this;
}

Tween& Tween::OnStart(std::function<void()> fn) {
    if (core_) core_->onStart = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (core_) core_->onUpdate = std::move(fn);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    if (core_) core_->onComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
    if (core_) core_->onKill = std::move(fn);
    return *this;
}

namespace {
// Finds the outermost sequence, which alone holds the clock for everything inside it. Pausing,
// restarting or completing a child therefore acts on the whole timeline.
detail::TweenCore* Root(detail::TweenCore* c) {
    while (c && c->parent) c = c->parent;
    return c;
}
}  // namespace

void Tween::Kill(bool complete) {
    if (!core_) return;
    if (core_->parent) {
        // Inside a sequence: the sequence skips it from now on.
        core_->killed = true;
        return;
    }
    core_->KillNow(complete);
}

void Tween::Pause() {
    if (auto* r = Root(core_.get())) r->playing = false;
}

void Tween::Play() {
    if (auto* r = Root(core_.get()); r && !r->killed) r->playing = true;
}

// Works on a tween still alive, including from its own onComplete, which runs before the kill. The
// start value captured on the first run is kept, not read again.
void Tween::Restart(bool includeDelay) {
    auto* r = Root(core_.get());
    if (!r || r->killed) return;
    const float from = includeDelay ? 0.f : r->delay;
    if (r->started) {
        r->Render(std::max(from, r->delay));  // back to the start values
        if (auto* s = dynamic_cast<detail::SequenceCore*>(r)) {
            s->Apply(0.f, 0);
            s->lastApplied = -1.f;
        }
    }
    r->lastLoop = -1;
    r->elapsed = from;
    r->completed = false;
    r->playing = true;
    // Clearing this keeps the tween from writing its start value throughout the delay, and lets
    // onStart run again. Without a delay to replay, onStart does not repeat.
    if (from < r->delay) r->started = false;
}

void Tween::Complete() {
    if (auto* r = Root(core_.get())) r->KillNow(true);
}

// A child counts as active until its sequence ends or it is killed itself, even when its own part
// is over.
bool Tween::IsActive() const {
    const auto* r = Root(core_.get());
    return r && !r->killed && !(core_->killed);
}

bool Tween::IsPlaying() const {
    const auto* r = Root(core_.get());
    return IsActive() && r->playing;
}

float Tween::Duration(bool includeLoops) const {
    if (!core_) return 0.f;
    return includeLoops ? core_->FullDuration() : core_->duration;
}

WaitUntil Tween::WaitForCompletion() const {
    // The wait holds its own reference, so it outlives the handle it came from.
    std::shared_ptr<detail::TweenCore> c = core_;
    auto done = [c] {
        const auto* r = Root(c.get());
        return !r || r->killed || c->killed;
    };
    return WaitUntil(done);
}

// Ready-made tweens. Each captures a handle to its target so it never writes through a dead object.

Tween Tween::Scale(Transform* t, const Vector3& end, float duration) {
    // The start value is read on the first Apply, after any delay, not here. The fallback only
    // gives the getter something to return, as the setter then writes nothing.
    Ref<Transform> r(t);
    return To<Vector3>([r] { return r ? r->LocalScale() : Vector3::One(); },
                       [r](const Vector3& v) {
                           if (r) r->SetLocalScale(v);
                       },
                       end, duration)
        .SetTarget(t);
}

Tween Tween::Scale(Transform* t, float end, float duration) {
    return Scale(t, Vector3(end, end, end), duration);
}

Tween Tween::Move(Transform* t, const Vector3& end, float duration) {
    Ref<Transform> r(t);
    return To<Vector3>([r] { return r ? r->Position() : Vector3::Zero(); },
                       [r](const Vector3& v) {
                           if (r) r->SetPosition(v);
                       },
                       end, duration)
        .SetTarget(t);
}

Tween Tween::LocalMove(Transform* t, const Vector3& end, float duration) {
    Ref<Transform> r(t);
    return To<Vector3>([r] { return r ? r->LocalPosition() : Vector3::Zero(); },
                       [r](const Vector3& v) {
                           if (r) r->SetLocalPosition(v);
                       },
                       end, duration)
        .SetTarget(t);
}

// Angles are blended as plain numbers, not along the shortest way: from 350 to 10 an axis turns
// back through 180.
Tween Tween::Rotate(Transform* t, const Vector3& endEuler, float duration) {
    Ref<Transform> r(t);
    return To<Vector3>([r] { return r ? r->LocalEulerAngles() : Vector3::Zero(); },
                       [r](const Vector3& v) {
                           if (r) r->SetLocalEulerAngles(v);
                       },
                       endEuler, duration)
        .SetTarget(t);
}

// Kill by target or id

namespace {
template <typename P>
int KillWhere(P&& pred, bool complete) {
    TweenSystem* s = TweenSystem::Current();
    if (!s) return 0;
    // A copy, since kill callbacks may start or kill tweens; the copies' lists are kept per
    // nesting depth (in a deque: growing it leaves the outer levels' lists in place).
    thread_local std::deque<std::vector<std::shared_ptr<detail::TweenCore>>> copies;
    thread_local size_t depth = 0;
    if (copies.size() <= depth) copies.resize(depth + 1);
    std::vector<std::shared_ptr<detail::TweenCore>>& list = copies[depth];
    list.assign(s->Active().begin(), s->Active().end());
    // Raised before the first kill, so a nested call from a callback takes the next list and not
    // the one being walked.
    ++depth;
    struct Leave {
        std::vector<std::shared_ptr<detail::TweenCore>>& list;
        size_t& depth;
        // Runs on any way out. Clearing drops the references but keeps the storage for the next
        // call.
        ~Leave() {
            list.clear();
            --depth;
        }
    } leave{list, depth};
    int n = 0;
    // The killed test is made at each step because an earlier kill's callback may already have
    // ended a later entry, which is then not counted.
    for (auto& c : list)
        if (!c->killed && pred(*c)) {
            c->KillNow(complete);
            ++n;
        }
    return n;
}
}  // namespace

int Tween::KillAll(const Object* target, bool complete) {
    if (!target) return 0;
    return KillWhere([target](const detail::TweenCore& c) { return c.hasTarget && c.target.Get() == target; },
                     complete);
}

int Tween::KillAll(bool complete) {
    return KillWhere([](const detail::TweenCore&) { return true; }, complete);
}

int Tween::KillById(const std::string& id, bool complete) {
    return KillWhere([&id](const detail::TweenCore& c) { return c.id == id; }, complete);
}

// Paused tweens and those still in their delay count as well.
bool Tween::IsTweening(const Object* target) {
    TweenSystem* s = TweenSystem::Current();
    if (!s || !target) return false;
    for (auto& c : s->Active())
        if (!c->killed && c->hasTarget && c->target.Get() == target) return true;
    return false;
}

// Sequence

Sequence::Sequence() {
    auto c = std::allocate_shared<detail::SequenceCore>(pool::Allocator<detail::SequenceCore>());
    core_ = c;
    // Registered and playing from the start, so it should be filled before the next OnAnimate: an
    // empty sequence has length 0 and ends in that pass.
    if (TweenSystem* s = TweenSystem::Current()) s->Add(c);
}

bool Sequence::Adopt(const Tween& t) {
    const auto& c = t.Core();
    if (!c || c->killed || c->parent || c.get() == core_.get() || c->started) {
        Log::Warning("Sequence: a tween can join one sequence only, before it has started");
        return false;
    }
    if (c->Infinite()) {
        Log::Warning("Sequence: an endlessly looping tween plays one loop inside a sequence");
        // An infinite child would make the sequence's own length infinite, and nothing could
        // follow it.
        c->loops = 1;
    }
    // From here on OnAnimate no longer advances the child and drops it from the active list; the
    // sequence's item keeps it alive.
    c->parent = core_.get();
    return true;
}

// The child's length is read once, here, so its delay and loops must be set beforehand. After 2 s
// of items, a 1 s tween with delay 0.5 starts at 2 and makes the sequence 3.5 long.
Sequence& Sequence::Append(const Tween& t) {
    if (!Adopt(t)) return *this;
    lastStart_ = Seq()->duration;
    Seq()->items.push_back({lastStart_, t.Core(), {}});
    Seq()->duration = lastStart_ + t.Core()->FullDuration();
    return *this;
}

Sequence& Sequence::Join(const Tween& t) {
    if (!Adopt(t)) return *this;
    Seq()->items.push_back({lastStart_, t.Core(), {}});
    Seq()->duration = std::max(Seq()->duration, lastStart_ + t.Core()->FullDuration());
    return *this;
}

Sequence& Sequence::Insert(float atSeconds, const Tween& t) {
    if (!Adopt(t)) return *this;
    atSeconds = std::max(0.f, atSeconds);
    // A following Join starts together with the inserted tween.
    lastStart_ = atSeconds;
    Seq()->items.push_back({atSeconds, t.Core(), {}});
    Seq()->duration = std::max(Seq()->duration, atSeconds + t.Core()->FullDuration());
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    // Only the end moves; a later Join still lines up with the last tween, not with the gap.
    Seq()->duration += std::max(0.f, seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    seconds = std::max(0.f, seconds);
    for (auto& it : Seq()->items) it.start += seconds;
    Seq()->duration += seconds;
    // Shifted along with the items, or a later Join would start too early.
    lastStart_ += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    // Sits at the current end and adds no length, so a tween appended next starts at the same
    // moment.
    Seq()->items.push_back({Seq()->duration, nullptr, std::move(fn)});
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
    Seq()->items.push_back({std::max(0.f, atSeconds), nullptr, std::move(fn)});
    Seq()->duration = std::max(Seq()->duration, atSeconds);
    return *this;
}

// System

TweenSystem* TweenSystem::Current() {
    Engine* e = Engine::Current();
    return e ? &e->GetModule<TweenSystem>() : nullptr;
}

void TweenSystem::Add(const std::shared_ptr<detail::TweenCore>& c) {
    // The flag avoids a double entry, which would advance the tween twice per frame, without
    // searching the list.
    if (c->registered) return;
    c->registered = true;
    active_.push_back(c);
}

size_t TweenSystem::ActiveCount() const {
    size_t n = 0;
    for (auto& c : active_)
        if (!c->killed && !c->parent) ++n;
    return n;
}

void TweenSystem::OnAnimate() {
    const float scaled = Time::DeltaTime();
    const float unscaled = Time::UnscaledDeltaTime();
    // Tweens created during this pass start with the next frame.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        // A copy, because callbacks may add tweens and so move the list's storage, and it keeps
        // the core alive during its own callbacks.
        std::shared_ptr<detail::TweenCore> c = active_[i];
        if (c->killed || c->parent) continue;
        // Tested before `playing`, so a paused tween also ends once its target is gone. onKill
        // runs, onComplete does not.
        if (c->hasTarget && !c->target) {
            c->KillNow(false);
            continue;
        }
        if (!c->playing) continue;
        c->elapsed += c->unscaled ? unscaled : scaled;
        const float full = c->FullDuration();
        if (c->elapsed > full) c->elapsed = full;
        c->Render(c->elapsed);
        if (!c->killed && !c->Infinite() && c->elapsed >= full) {
            // Set before the callback, since Restart clears it; that is how the test below spots a
            // restart. Otherwise onKill follows onComplete.
            c->completed = true;
            if (c->onComplete) c->onComplete();
            // A completion callback may restart the tween.
            if (c->completed && c->elapsed >= full) c->KillNow(false);
        }
    }
    // Removal waits until the loop is over, so the indexes above stay valid.
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [](const std::shared_ptr<detail::TweenCore>& c) {
                                     if (c->killed || c->parent) {
                                         c->registered = false;
                                         return true;
                                     }
                                     return false;
                                 }),
                  active_.end());
}

void TweenSystem::OnShutdown() {
    // Ends everything without callbacks. Handles that outlive the system then report inactive, and
    // waits on them finish.
    for (auto& c : active_) {
        c->killed = true;
        c->playing = false;
        c->registered = false;
    }
    active_.clear();
}

}  // namespace engine
