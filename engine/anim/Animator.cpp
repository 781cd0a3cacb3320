/*
 * Runs a controller's states layer by layer and writes the resulting pose to child transforms. The
 * run-time state is built lazily: Bind refills the parameter values and layer runs when the
 * controller pointer changes, and the public calls go through it before they touch either. Update
 * then takes each layer through transitions without an exit time, the time step, events and
 * exit-time transitions, and poses all layers at the end. Event receivers can call back into the
 * animator, so a bind counter and a serial per layer tell the step when its own data is out of
 * date.
 */
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SameBits.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
// parameters() returns a reference, so the empty list it gives without a controller has to outlive
// the call.
const std::vector<AnimatorControllerParameter> kNoParameters;
// Bounds the event loop when a step spans very many passes: a looping clip of 0.001 s stepped by
// 0.5 s would otherwise walk about 500 of them.
constexpr int kMaxPassesPerStep = 64;

// There is no default case, so a compiler can flag a missing enumerator; the "?" covers a value
// outside the enum.
const char* TypeName(AnimatorControllerParameterType t) {
    switch (t) {
        case AnimatorControllerParameterType::Float:
            return "Float";
        case AnimatorControllerParameterType::Int:
            return "Int";
        case AnimatorControllerParameterType::Bool:
            return "Bool";
        case AnimatorControllerParameterType::Trigger:
            return "Trigger";
    }
    return "?";
}
bool BoolLike(AnimatorControllerParameterType t) {
    return t == AnimatorControllerParameterType::Bool || t == AnimatorControllerParameterType::Trigger;
}
}  // namespace

void Animator::WarnOnce(const std::string& key, const std::string& message) const {
    // insert reports true just for a new key. Bind leaves warned_ alone, so a key stays silent
    // even after a change of controller.
    if (warned_.insert(key).second) Log::Warning(message, this);
}

// Const because the getters bind too, hence the mutable members. values_ and layers_ run parallel
// to the controller's parameters and layers by index, and only a changed pointer refills them, so
// adding or removing entries on a bound controller calls for Rebind.
bool Animator::Bind() const {
    const AnimatorController* c = runtimeAnimatorController.get();
    if (c != bound_) {
        bound_ = c;
        ++bindCount_;
        values_.clear();
        layers_.clear();
        if (c) {
            for (auto& p : c->parameters) values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
            for (auto& l : c->layers) {
                LayerRun run;
                // A layer without states gets -1, which Update skips. Otherwise the default is
                // forced into range: 7 with three states becomes 2.
                run.state = l.states.empty()
                                ? -1
                                : std::clamp(l.defaultState, 0, static_cast<int>(l.states.size()) - 1);
                layers_.push_back(run);
            }
        }
    }
    return c != nullptr;
}

void Animator::Rebind() {
    // With bound_ null, Bind sees the same controller as a new one and rebuilds everything from
    // its defaults.
    bound_ = nullptr;
    Bind();
}

void Animator::Prepare() {
    const AnimatorController* c = runtimeAnimatorController.get();
    if (!c) return;
    // Capacity is all that is set here; the clear() calls in Bind and PlanOf keep it, so their
    // later refills fit without allocating.
    values_.reserve(c->parameters.size());
    layers_.reserve(c->layers.size());
    if (plans_.size() < c->layers.size()) plans_.resize(c->layers.size());
    for (size_t li = 0; li < c->layers.size(); ++li) {
        size_t most = 0;
        for (const AnimatorState& st : c->layers[li].states) {
            if (st.clip < 0 || st.clip >= static_cast<int>(c->animationClips.size())) continue;
            const AnimationClip& clip = c->animationClips[st.clip];
            most = std::max(most, clip.curves.size());
            // The new entry has read still false, so RestOf fills in the target and the pose when
            // a plan first needs them.
            for (const PoseCurve& pc : clip.curves) rest_.try_emplace(pc.path);
        }
        // A plan holds the current clip's curves and the fading one's, a slot for each.
        PosePlan& plan = plans_[li];
        plan.curSlots.reserve(most);
        plan.prevSlots.reserve(most);
        // The worst case is two clips with no property in common: with 5 curves each, 10 slots.
        plan.slots.reserve(2 * most);
    }
}

void Animator::PrepareSubtree(GameObject* root) {
    if (!root) return;
    root->VisitSubtree(true, [](GameObject* g) {
        for (const auto& comp : g->Components())
            if (auto* a = dynamic_cast<Animator*>(comp.get())) a->Prepare();
        return true;
    });
}

// Does not bind, so callers do that first. A bad layer, state or clip index, including state -1,
// gives null. The result points into the controller's clip list and is good as long as that list
// is not resized.
const AnimationClip* Animator::ClipOf(int layer, int state) const {
    if (!bound_ || layer < 0 || layer >= static_cast<int>(bound_->layers.size())) return nullptr;
    const auto& states = bound_->layers[layer].states;
    if (state < 0 || state >= static_cast<int>(states.size())) return nullptr;
    const int clip = states[state].clip;
    return clip >= 0 && clip < static_cast<int>(bound_->animationClips.size()) ? &bound_->animationClips[clip]
                                                                               : nullptr;
}

float Animator::ClipLength(int layer, int state) const {
    const AnimationClip* c = ClipOf(layer, state);
    // A state without a clip counts as one second long. The floor of 1e-4 keeps the divisions by
    // this length finite for an empty clip.
    return std::max(c ? c->length : 1.f, 1e-4f);
}

// Returns -1 both without a controller and for an unknown name; callers look at bound_ to tell the
// two apart and warn for the name alone. An explicit layer is the sole one searched.
int Animator::ResolveLayer(std::string_view stateName, int layer, int& state) const {
    state = -1;
    if (!Bind()) return -1;
    const auto& layers = bound_->layers;
    if (layer >= 0) {
        if (layer < static_cast<int>(layers.size())) state = layers[layer].FindState(stateName);
        return state >= 0 ? layer : -1;
    }
    for (size_t i = 0; i < layers.size(); ++i)
        if ((state = layers[i].FindState(stateName)) >= 0) return static_cast<int>(i);
    return -1;
}

// Makes a state current at once; a fade merely keeps the old one running beside it as prevState.
// The layer index must be valid and the animator bound.
void Animator::Enter(int layer, int state, float normalizedTime, float fadeSeconds) {
    LayerRun& run = layers_[layer];
    // True for kKeepTime on the state already playing. Without a fade nothing changes then, not
    // even the serial, so a Play of the current state from a receiver does not cut the running
    // step short.
    const bool keep = std::isinf(normalizedTime) && normalizedTime < 0 && run.state == state;
    if (keep && fadeSeconds <= 0.f) return;
    // Turns kKeepTime into a start at 0 when the state is a different one; NaN and positive
    // infinity end up there too.
    const float n = std::isfinite(normalizedTime) ? normalizedTime : 0.f;
    if (fadeSeconds > 0.f && run.state >= 0) {
        // There is room for one outgoing state: a new fade begun during another drops the older
        // outgoing state and blends from the current one.
        run.prevState = run.state;
        run.prevTime = run.time;
        run.fade = fadeSeconds;
        run.fadeElapsed = 0.f;
    } else {
        run.prevState = -1;
        run.fade = run.fadeElapsed = 0.f;
    }
    if (!keep) {
        run.state = state;
        // The time is held in clip seconds, so a normalized 0.5 in a 2 s clip starts at 1.0.
        run.time = static_cast<double>(n) * ClipLength(layer, state);
        run.fresh = true;
    }
    // FireEvents and Update compare this serial to notice that a receiver has switched the layer.
    ++run.serial;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    int state = -1;
    const int l = ResolveLayer(stateName, layer, state);
    if (l < 0) {
        if (bound_)
            WarnOnce("state:" + std::string(stateName),
                     "Animator.Play: no state named '" + std::string(stateName) + "'");
        return;
    }
    Enter(l, state, normalizedTime, 0.f);
}

void Animator::CrossFade(std::string_view stateName, float normalizedDuration, int layer,
                         float normalizedTime) {
    int state = -1;
    const int l = ResolveLayer(stateName, layer, state);
    if (l < 0) {
        if (bound_)
            WarnOnce("state:" + std::string(stateName),
                     "Animator.CrossFade: no state named '" + std::string(stateName) + "'");
        return;
    }
    const LayerRun& run = layers_[l];
    // The length is that of the state being left, not of the target, and speed plays no part: 0.25
    // while in a 2 s clip fades for 0.5 s. A layer with no current state gives 0 and so no fade.
    const float current = run.state >= 0 ? ClipLength(l, run.state) : 0.f;
    Enter(l, state, normalizedTime, std::max(0.f, normalizedDuration) * current);
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer,
                                    float normalizedTime) {
    int state = -1;
    const int l = ResolveLayer(stateName, layer, state);
    if (l < 0) {
        if (bound_)
            WarnOnce("state:" + std::string(stateName),
                     "Animator.CrossFade: no state named '" + std::string(stateName) + "'");
        return;
    }
    // The fade is already in seconds here; a negative one becomes an immediate switch.
    Enter(l, state, normalizedTime, std::max(0.f, seconds));
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!Bind() || layer < 0 || layer >= static_cast<int>(layers_.size())) return info;
    const LayerRun& run = layers_[layer];
    if (run.state < 0) return info;
    const AnimatorLayer& l = bound_->layers[layer];
    const AnimatorState& s = l.states[run.state];
    const AnimationClip* clip = ClipOf(layer, run.state);
    const float len = ClipLength(layer, run.state);
    info.name = s.name;
    info.layerName = l.name;
    // Not wrapped: 3 s into a looping 2 s clip reads 1.5.
    info.normalizedTime = static_cast<float>(run.time / len);
    info.speed = s.speed;
    info.loop = clip && clip->loop;
    // Counts the state's speed but not the animator's: 2 s at speed -2 gives 1 s. Speed 0 leaves
    // the clip length as it is, to avoid dividing by zero.
    info.length = (clip ? clip->length : 1.f) / (s.speed != 0.f ? std::abs(s.speed) : 1.f);
    return info;
}

bool Animator::IsInTransition(int layer) const {
    // prevState falls back to -1 in the Update step that completes the fade, which ends the
    // transition.
    return Bind() && layer >= 0 && layer < static_cast<int>(layers_.size()) && layers_[layer].prevState >= 0;
}

bool Animator::HasState(int layer, std::string_view stateName) const {
    return Bind() && layer >= 0 && layer < static_cast<int>(bound_->layers.size()) &&
           bound_->layers[layer].FindState(stateName) >= 0;
}

int Animator::LayerCount() const {
    return Bind() ? static_cast<int>(bound_->layers.size()) : 0;
}

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
    // Reads the assigned controller directly, so a newly set one shows up here before anything has
    // bound it.
    return runtimeAnimatorController ? runtimeAnimatorController->parameters : kNoParameters;
}

// Finds a value by name after checking the declared type. The pointer goes into values_ and lasts
// until the next rebuild, so the accessors use it at once and do not keep it.
const Animator::Value* Animator::ParamConst(std::string_view name, AnimatorControllerParameterType want,
                                            const char* op) const {
    if (!Bind()) return nullptr;
    const int i = bound_->FindParameter(name);
    if (i < 0) {
        WarnOnce("param:" + std::string(name),
                 "Animator: parameter '" + std::string(name) + "' does not exist");
        return nullptr;
    }
    const auto have = bound_->parameters[i].type;
    if (have != want && !(BoolLike(have) && BoolLike(want))) {
        // The key includes the operation, so GetFloat and SetFloat on the same Bool parameter each
        // give their own warning.
        WarnOnce("type:" + std::string(name) + ":" + op, std::string("Animator.") + op + ": parameter '" +
                                                             std::string(name) + "' is a " + TypeName(have) +
                                                             "; ignored");
        return nullptr;
    }
    return &values_[i];
}

Animator::Value* Animator::Param(std::string_view name, AnimatorControllerParameterType want,
                                 const char* op) {
    // The cast is sound because this overload runs on a non-const animator and values_ is mutable.
    return const_cast<Value*>(ParamConst(name, want, op));
}

void Animator::SetBool(std::string_view n, bool v) {
    if (Value* p = Param(n, AnimatorControllerParameterType::Bool, "SetBool")) p->b = v;
}
void Animator::SetInteger(std::string_view n, int v) {
    if (Value* p = Param(n, AnimatorControllerParameterType::Int, "SetInteger")) p->i = v;
}
void Animator::SetFloat(std::string_view n, float v) {
    if (Value* p = Param(n, AnimatorControllerParameterType::Float, "SetFloat")) p->f = v;
}
void Animator::SetTrigger(std::string_view n) {
    if (Value* p = Param(n, AnimatorControllerParameterType::Trigger, "SetTrigger")) p->b = true;
}
void Animator::ResetTrigger(std::string_view n) {
    if (Value* p = Param(n, AnimatorControllerParameterType::Trigger, "ResetTrigger")) p->b = false;
}
bool Animator::GetBool(std::string_view n) const {
    const Value* p = ParamConst(n, AnimatorControllerParameterType::Bool, "GetBool");
    return p && p->b;
}
int Animator::GetInteger(std::string_view n) const {
    const Value* p = ParamConst(n, AnimatorControllerParameterType::Int, "GetInteger");
    return p ? p->i : 0;
}
float Animator::GetFloat(std::string_view n) const {
    const Value* p = ParamConst(n, AnimatorControllerParameterType::Float, "GetFloat");
    return p ? p->f : 0.f;
}

bool Animator::Holds(const AnimatorCondition& c) const {
    const int i = bound_->FindParameter(c.parameter);
    // A condition on an undeclared parameter fails without a warning, which blocks its transition.
    if (i < 0) return false;
    const Value& v = values_[i];
    const auto type = bound_->parameters[i].type;
    // Brings all types to one number so the comparisons below work for each: a set Bool is 1 and
    // passes Greater with a threshold of 0.5.
    const float x = type == AnimatorControllerParameterType::Float ? v.f
                    : type == AnimatorControllerParameterType::Int ? static_cast<float>(v.i)
                                                                   : (v.b ? 1.f : 0.f);
    using M = AnimatorCondition::Mode;
    switch (c.mode) {
        case M::If:
            return v.b || (!BoolLike(type) && x != 0.f);
        case M::IfNot:
            return !(v.b || (!BoolLike(type) && x != 0.f));
        case M::Greater:
            return x > c.threshold;
        case M::Less:
            return x < c.threshold;
        case M::Equals:
            return x == c.threshold;
        case M::NotEqual:
            return x != c.threshold;
    }
    return false;
}

// Called twice per step: before time advances for transitions without an exit time, and after it
// for those with one. The first match in list order wins, and at most one is taken per call.
// prevNormalized matters in the exit phase alone.
bool Animator::TryTransitions(int layer, bool exitPhase, double prevNormalized) {
    const AnimatorLayer& l = bound_->layers[layer];
    LayerRun& run = layers_[layer];
    for (const AnimatorTransition& t : l.transitions) {
        if (t.exitTime.has_value() != exitPhase) continue;
        // A negative from matches whichever state is current; the next test keeps such a
        // transition from restarting its own target unless it allows that.
        if (t.from >= 0 && t.from != run.state) continue;
        if (t.from < 0 && t.to == run.state && !t.canTransitionToSelf) continue;
        if (exitPhase) {
            const double now = run.time / ClipLength(layer, run.state);
            const AnimationClip* clip = ClipOf(layer, run.state);
            const double e = *t.exitTime;
            bool crossed;
            if (clip && clip->loop && e < 1.0) {
                // Once per pass, at the fraction e of it.
                crossed = std::floor(now - e) > std::floor(prevNormalized - e);
            } else {
                // Crossed once per play, by total time. A looping clip with e = 2.5 leaves halfway
                // through its third pass.
                crossed = now >= e && prevNormalized < e;
            }
            // The crossing lasts a single step. Conditions that become true later have to wait for
            // the next pass, or find no further crossing in a clip that does not loop.
            if (!crossed) continue;
        }
        if (!std::all_of(t.conditions.begin(), t.conditions.end(), [&](const auto& c) { return Holds(c); }))
            continue;
        // Triggers are cleared after all conditions have held, so a transition that fails on
        // another condition leaves its trigger set for later ones.
        for (const auto& c : t.conditions) {
            const int i = bound_->FindParameter(c.parameter);
            if (i >= 0 && bound_->parameters[i].type == AnimatorControllerParameterType::Trigger)
                values_[i].b = false;
        }
        // The start time 0 is finite, so a transition to the same state restarts it instead of
        // keeping its time. The duration is in seconds.
        Enter(layer, t.to, 0.f, t.duration);
        return true;
    }
    return false;
}

// Sends the events in (t0, t1], and also those exactly at t0 when the state has just been entered.
// Leaving t0 out otherwise keeps an event on a step boundary from firing in both steps. Within a
// pass, events go in list order, with no sort by time.
void Animator::FireEvents(int layer, double t0, double t1) {
    LayerRun& run = layers_[layer];
    const AnimationClip* clip = ClipOf(layer, run.state);
    if (!clip || clip->events.empty() || t1 < t0) return;
    const bool inclusive = run.fresh;
    // These are taken before any receiver runs, so the check after each event compares with the
    // state as it was on entry.
    const uint64_t serial = run.serial;
    const uint64_t bound = bindCount_;
    const bool wasActive = IsActiveAndEnabled();
    const double len = std::max<double>(clip->length, 1e-4);
    // Times are unwrapped, so each loop pass repeats the events one length later. In a 2 s clip
    // with an event at 0.5, a step from 1.9 to 2.6 covers passes 0 and 1, and the event fires at
    // 2.5.
    const int firstPass = clip->loop ? static_cast<int>(std::floor(t0 / len)) : 0;
    const int lastPass =
        clip->loop ? std::min(static_cast<int>(std::floor(t1 / len)), firstPass + kMaxPassesPerStep) : 0;
    for (int pass = firstPass; pass <= lastPass; ++pass) {
        for (const AnimationEvent& e : clip->events) {
            const double at = pass * len + e.time;
            if (at < t0 || (at == t0 && !inclusive) || at > t1) continue;
            if (GameObject* g = gameObject()) {
                if (!g->SendMessage(e.functionName, e.arg))
                    WarnOnce("event:" + e.functionName,
                             "AnimationEvent '" + e.functionName + "' on '" + g->name + "' has no receiver");
            }
            // A receiver may have switched the state, the controller or disabled the animator.
            if (bindCount_ != bound || run.serial != serial || (wasActive && !IsActiveAndEnabled())) return;
        }
    }
}

void Animator::Update(float deltaTime) {
    if (!Bind()) return;
    const std::shared_ptr<AnimatorController> keep = runtimeAnimatorController;  // receivers may swap it
    // A raw pointer, as is the clip inside FireEvents; the shared_ptr above keeps both valid until
    // the step ends, even when a receiver assigns another controller.
    const AnimatorController* ctl = bound_;
    const uint64_t bound = bindCount_;
    const bool wasActive = IsActiveAndEnabled();
    for (int li = 0; li < static_cast<int>(layers_.size()); ++li) {
        // A rebuild refills layers_, so the old indices and references are given up before the
        // next layer is touched.
        if (bindCount_ != bound) return;
        LayerRun& run = layers_[li];
        if (run.state < 0) continue;
        // Comes before the time step, so a trigger set since the last frame switches first and the
        // new state gets the whole delta. The state below must therefore be read after this call.
        TryTransitions(li, false, 0.0);

        const AnimatorState& st = ctl->layers[li].states[run.state];
        const double rate = static_cast<double>(speed) * st.speed;
        const double t0 = run.time;
        // A negative rate plays backwards and stops at 0.
        const double t1 = std::max(0.0, t0 + static_cast<double>(deltaTime) * rate);
        const double len = ClipLength(li, run.state);
        run.time = t1;
        if (run.prevState >= 0) {
            const double prevRate = static_cast<double>(speed) * ctl->layers[li].states[run.prevState].speed;
            run.prevTime = std::max(0.0, run.prevTime + static_cast<double>(deltaTime) * prevRate);
            run.fadeElapsed += deltaTime;
            // With prevState gone, ApplyPose uses the current state at full weight from this step
            // on.
            if (run.fadeElapsed >= run.fade) run.prevState = -1;
        }
        const uint64_t serial = run.serial;
        // Events go out in forward play alone; paused or reversed steps send none and leave fresh
        // set, so those at the start time stay due.
        if (rate > 0.0) FireEvents(li, t0, t1);
        // The bind counter is tested before run is read, since after a rebuild that reference may
        // dangle. An animator that was already inactive when Update was called goes on regardless.
        if (bindCount_ != bound || (wasActive && !IsActiveAndEnabled())) return;
        // t0 and len belong to the old state and would give a false crossing for the new one.
        if (run.serial != serial) continue;  // a receiver switched the state
        if (rate > 0.0) run.fresh = false;
        // run.time is already advanced, so this is the normalized time before the step, set
        // against the one after it.
        TryTransitions(li, true, t0 / len);
    }
    ApplyPose();
}

// Map nodes keep their address when others are added, so plans can hold pointers to the returned
// entry.
Animator::RestEntry& Animator::RestOf(const std::string& path) {
    auto it = rest_.find(path);
    if (it == rest_.end()) it = rest_.try_emplace(path).first;
    Rest& r = it->second;
    if (!r.read) {
        // The rest pose is the one the transform has when a curve first names it.
        Transform* t = path.empty() ? transform() : transform()->Find(path);
        r.target = t;
        if (t) {
            r.position = t->LocalPosition();
            r.rotation = t->LocalRotation();
            r.scale = t->LocalScale();
        }
        // Set even when no child was found: the path is not looked up again, and ApplyPose passes
        // over its slots because the target is null.
        r.read = true;
    }
    return *it;
}

namespace {
// Quaternion::Slerp(a, b, w) with the same bits, without the trigonometry at w = 1 (no fade, the
// common case): there the weights come out exactly 0 and 1.
Quaternion SlerpTo(const Quaternion& a, const Quaternion& b0, float w) {
    if (w != 1.f) return Quaternion::Slerp(a, b0, w);
    Quaternion b = b0;
    // A NaN dot product fails the range test further down and so takes the full form as well.
    float d = Quaternion::Dot(a, b);
    if (d < 0.0f) {
        // q and -q are the same rotation; flipping b follows the shorter arc, as the full form
        // does.
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Only where the arc's sine is surely positive; near, past or beside the range the full form.
    if (!(d >= 0.0f && d <= 0.9995f)) return Quaternion::Slerp(a, b0, w);
    const float wa = 0.0f, wb = 1.0f;
    // The products with 0 and 1 are not idle: adding a zero can change the sign of a negative
    // zero, and a NaN in a still spreads, so the bits match the full sum.
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

// Paths are a few characters: a plain loop beats a library call.
bool SamePath(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
}  // namespace

// Returns the layer's cached plan while the clip pair and both curve counts are unchanged. Edits
// that keep the counts go unseen here; ApplyPose finds them while sampling and asks for a rebuild.
// The reference holds until plans_ is resized.
Animator::PosePlan& Animator::PlanOf(int layer, const AnimationClip* cur, const AnimationClip* prev,
                                     bool rebuild) {
    if (plans_.size() != layers_.size()) plans_.resize(layers_.size());
    PosePlan& plan = plans_[layer];
    // Equal counts are also what lets the sampling loop index the clip's curves by position in
    // curveSlots.
    auto sized = [](const AnimationClip* c, const std::vector<uint32_t>& curveSlots) {
        return c ? c->curves.size() == curveSlots.size() : curveSlots.empty();
    };
    if (!rebuild && plan.cur == cur && plan.prev == prev && sized(cur, plan.curSlots) &&
        sized(prev, plan.prevSlots))
        return plan;

    // Same slot order as one target per (child, property), the current clip's first.
    plan.cur = cur;
    plan.prev = prev;
    plan.curSlots.clear();
    plan.prevSlots.clear();
    // Dropping the slots also drops their remembered rotations, so the first blend after a rebuild
    // is computed afresh.
    plan.slots.clear();
    auto add = [&](const AnimationClip* c, std::vector<uint32_t>& curveSlots, bool isTo) {
        if (!c) return;
        for (const PoseCurve& pc : c->curves) {
            RestEntry* r = &RestOf(pc.path);
            // Both clips share a slot for the same child and property. If the current clip turns
            // Arm and the fading one turns Arm and moves Leg, curSlots is {0} and prevSlots is {0,
            // 1}. Two such curves in one clip share a slot too, and the later sample wins.
            auto it = std::find_if(plan.slots.begin(), plan.slots.end(),
                                   [&](const PoseSlot& x) { return x.rest == r && x.prop == pc.property; });
            if (it == plan.slots.end()) {
                PoseSlot slot;
                slot.rest = r;
                slot.prop = pc.property;
                it = plan.slots.insert(plan.slots.end(), slot);
            }
            (isTo ? it->hasTo : it->hasFrom) = true;
            curveSlots.push_back(static_cast<uint32_t>(it - plan.slots.begin()));
        }
    };
    add(cur, plan.curSlots, true);
    add(prev, plan.prevSlots, false);
    return plan;
}

// Layers are written in order with no weight between them, so where two drive the same property
// the later one decides.
void Animator::ApplyPose() {
    for (int li = 0; li < static_cast<int>(layers_.size()); ++li) {
        const LayerRun& run = layers_[li];
        const AnimationClip* cur = ClipOf(li, run.state);
        const AnimationClip* prev = run.prevState >= 0 ? ClipOf(li, run.prevState) : nullptr;
        // With no curves on either side nothing is written, and the transforms keep what they
        // have.
        if ((!cur || cur->curves.empty()) && (!prev || prev->curves.empty())) continue;
        auto clipTime = [](const AnimationClip* c, double t) {
            const double len = std::max<double>(c->length, 1e-4);
            // At 5 s, a looping 2 s clip is sampled at 1 s and one that does not loop holds its
            // end at 2 s.
            return static_cast<float>(c->loop ? std::fmod(t, len) : std::min(t, len));
        };
        // The weight of the current state: 0.2 s into a 0.5 s fade gives 0.4.
        const float w = prev && run.fade > 0.f ? std::clamp(run.fadeElapsed / run.fade, 0.f, 1.f) : 1.f;
        // At full weight the outgoing clip adds nothing, so it is left out of the plan and not
        // sampled.
        if (!(w < 1.f)) prev = nullptr;
        PosePlan* plan = &PlanOf(li, cur, prev, false);
        // Controllers stay editable: a curve whose path or property no longer matches its slot
        // makes the plan be rebuilt.
        auto sample = [&](const AnimationClip* c, double t, const std::vector<uint32_t>& curveSlots,
                          bool isTo) {
            if (!c) return true;
            const float ct = clipTime(c, t);
            for (size_t i = 0; i < curveSlots.size(); ++i) {
                PoseSlot& s = plan->slots[curveSlots[i]];
                const PoseCurve& pc = c->curves[i];
                if (pc.property != s.prop || !SamePath(pc.path, s.rest->first)) return false;
                (isTo ? s.to : s.from) = pc.Sample(ct);
            }
            return true;
        };
        if (!sample(cur, run.time, plan->curSlots, true) ||
            !sample(prev, run.prevTime, plan->prevSlots, false)) {
            // A rebuild may renumber the slots, so both clips are sampled again from the start,
            // including curves that had matched.
            plan = &PlanOf(li, cur, prev, true);
            sample(cur, run.time, plan->curSlots, true);
            sample(prev, run.prevTime, plan->prevSlots, false);
        }
        for (PoseSlot& s : plan->slots) {
            Transform* tr = s.rest->second.target.Get();
            if (!tr) continue;
            const Rest& rest = s.rest->second;
            switch (s.prop) {
                case PoseProperty::Position: {
                    // A side without a curve stands in with the rest pose. If the outgoing clip
                    // holds y = 2, the current one has no such curve and the rest is y = 0, a
                    // weight of 0.25 gives 1.5.
                    const Vector3 a = s.hasFrom ? s.from : rest.position;
                    const Vector3 b = s.hasTo ? s.to : rest.position;
                    const Vector3 v = Vector3::LerpUnclamped(a, b, w);
                    tr->SetLocalPosition(v);
                    break;
                }
                case PoseProperty::Scale: {
                    const Vector3 a = s.hasFrom ? s.from : rest.scale;
                    const Vector3 b = s.hasTo ? s.to : rest.scale;
                    const Vector3 v = Vector3::LerpUnclamped(a, b, w);
                    tr->SetLocalScale(v);
                    break;
                }
                case PoseProperty::Rotation: {
                    // Euler conversion and slerp are the costly part, so they run again just when
                    // the weight or a sample in use has changed. The rest rotation needs no check,
                    // as it is fixed once read.
                    if (!s.memo || !SameBits(s.memoWeight, w) ||
                        (s.hasFrom && !SameBits(s.memoFrom, s.from)) ||
                        (s.hasTo && !SameBits(s.memoTo, s.to))) {
                        const Quaternion a = s.hasFrom ? Quaternion::Euler(s.from) : rest.rotation;
                        const Quaternion b = s.hasTo ? Quaternion::Euler(s.to) : rest.rotation;
                        s.memoRotation = SlerpTo(a, b, w);
                        s.memoFrom = s.from;
                        s.memoTo = s.to;
                        s.memoWeight = w;
                        s.memo = true;
                    }
                    // Written even when the blend is reused, so a rotation set from elsewhere
                    // since the last step is replaced.
                    tr->SetLocalRotation(s.memoRotation);
                    break;
                }
            }
        }
    }
}

void Animator::OnEnable() {
    // Add ignores an animator that is already listed, so enabling twice does not make it step
    // twice.
    AnimationSystem::Add(AnimationSystem::Get().animators, this);
}

void Animator::OnDisable() {
    // Uses Find because an animator can be disabled when no engine is current. Erasing during the
    // animation pass is fine, since that pass walks its own copy.
    if (AnimationSystem* s = AnimationSystem::Find()) std::erase(s->animators, this);
}

}  // namespace engine

// Registers the two settings alone; parameter values and layer times are not fields and come from
// the controller's defaults at the next Bind.
REGISTER_COMPONENT(engine::Animator) {
    t.Base<engine::Component>();
    t.Field("runtimeAnimatorController", &engine::Animator::runtimeAnimatorController);
    t.Field("speed", &engine::Animator::speed);
}
