/*
 * Emits particles, ages and moves them, and draws each as a diamond facing the camera. Simulate
 * ages and removes particles at once but only records the motion step; CatchUp applies the
 * recorded steps when Render needs positions or the backlog grows too long. particles_ and born_
 * run in parallel, born_ holding the step number at birth, so a particle receives just the steps
 * recorded after it appeared. A system whose emission has run out keeps playing until its last
 * particle dies, while Stop ends playing at once.
 */
#include "engine/anim/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/math/Quaternion.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kDegToRad = 3.14159265358979f / 180.f;
}  // namespace

// Xorshift generator: a zero seed would stay zero for good. The top 24 bits fit a float exactly,
// so the result is at least 0 and below 1.
float ParticleSystem::Rand01() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::SeedFromId(uint64_t id) {
    // The same id gives the same sequence. Setting the lowest bit keeps the seed from being zero.
    seed_ = static_cast<uint32_t>(id * 2654435761u) | 1u;
}

void ParticleSystem::Awake() {
    SeedFromId(GetInstanceID());
    // Room for what a cycle keeps alive and for its motion steps at 60 Hz, so that emitting
    // seldom grows the lists during play: the continuous rate up to a small bound (many
    // systems exist, most of them small), every burst in full (a burst emits its count at once).
    constexpr float kRoom = 32.f;
    // Rate times lifetime is the steady number alive, plus one. Rate 10 and lifetime 2 give 21;
    // rate 100 would give 201 and is cut to 32. A burst of 50 then makes 82, if maxParticles
    // allows it.
    const float flowing = std::max(0.f, rateOverTime) * std::max(0.f, startLifetime) + 1.f;
    float bursting = 0.f;
    for (const ParticleBurst& b : bursts) bursting += static_cast<float>(std::max(0, b.count));
    const auto n = static_cast<size_t>(
        std::clamp(std::min(flowing, kRoom) + bursting, 1.f, static_cast<float>(std::max(1, maxParticles))));
    particles_.reserve(n);
    born_.reserve(n);
    // This capacity also decides when Simulate first folds steps in. A lifetime of 0.25 s gives
    // 0.25 * 60 + 2 = 17 steps.
    pending_.reserve(static_cast<size_t>(std::clamp(std::max(0.f, startLifetime) * 60.f + 2.f, 2.f, kRoom)));
}

void ParticleSystem::OnEnable() {
    AnimationSystem::Add(AnimationSystem::Get().particles, this);
    // Runs on each enable, not just the first, and works again because OnDisable resets playing_.
    // Children are left to their own playOnAwake.
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    playing_ = emitting_ = false;
    ClearParticles();
    if (AnimationSystem* s = AnimationSystem::Find()) std::erase(s->particles, this);
}

// With children, this system too is reached only through the walk. Without a game object there is
// nothing to walk, so f gets this system alone.
template <typename F>
void ParticleSystem::ForEachTarget(bool withChildren, F&& f) {
    if (!withChildren || !gameObject()) {
        f(this);
        return;
    }
    // Visited in place: no list of the subtree's systems is built.
    gameObject()->VisitSubtree(false, [&f](GameObject* g) {
        for (const auto& c : g->Components())
            if (auto* p = dynamic_cast<ParticleSystem*>(c.get())) f(p);
        return true;
    });
}

void ParticleSystem::Play(bool withChildren) {
    ForEachTarget(withChildren, [](ParticleSystem* p) {
        // Playing again while playing changes nothing, so repeated calls don't restart the cycle.
        // Particles left from an earlier run are kept.
        if (p->playing_) return;
        p->playing_ = p->emitting_ = true;
        p->fresh_ = true;
        p->time_ = 0.f;
        p->emitCarry_ = 0.f;
        p->delayLeft_ = std::max(0.f, p->startDelay);
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForEachTarget(withChildren, [behavior](ParticleSystem* p) {
        p->playing_ = p->emitting_ = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) p->ClearParticles();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEachTarget(withChildren, [](ParticleSystem* p) { p->ClearParticles(); });
}

void ParticleSystem::ClearParticles() {
    particles_.clear();
    born_.clear();
    DropPending();
}

// Every motion step so far counts as applied.
void ParticleSystem::DropPending() const {
    pending_.clear();
    pendingHead_ = 0;
    // Keeps the rule that the steps from pendingHead_ on are numbered synced_ + 1 to steps_. Code
    // that changes one of these must adjust the others.
    synced_ = steps_;
}

void ParticleSystem::CatchUp() const {
    if (pendingHead_ == pending_.size()) return;
    const MotionStep* steps = pending_.data() + pendingHead_;
    const size_t count = pending_.size() - pendingHead_;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        // With synced_ at 10 and steps 11 to 13 waiting, a particle born at 12 starts at index 2
        // and gets only step 13.
        const size_t first = born_[i] > synced_ ? static_cast<size_t>(born_[i] - synced_) : 0;
        for (size_t k = first; k < count; ++k) {
            // Velocity first, then position with the new velocity. Swapping the two would change
            // every path under gravity.
            p.velocity += steps[k].gravity * steps[k].dt;
            p.position += p.velocity * steps[k].dt;
        }
    }
    DropPending();
}

void ParticleSystem::SetTime(float t) {
    time_ = std::clamp(t, 0.f, std::max(duration, 0.f));
    // Going back to 0 lets bursts at time 0 fire again.
    fresh_ = time_ == 0.f;
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (playing_ || !particles_.empty()) return true;
    if (!withChildren || !gameObject()) return false;
    // Visited in place, up to the first living system.
    bool alive = false;
    gameObject()->VisitSubtree(false, [this, &alive](GameObject* g) {
        for (const auto& c : g->Components())
            if (auto* p = dynamic_cast<ParticleSystem*>(c.get());
                p && p != this && (p->playing_ || !p->particles_.empty()))
                alive = true;
        return !alive;
    });
    return alive;
}

void ParticleSystem::Emit(int count) {
    // Particles beyond maxParticles are dropped, not queued for later.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    Vector3 dir;
    if (shape == ParticleSystemShapeType::Sphere) {
        // Uniform z and a uniform angle spread directions evenly over the sphere. For z = 0.6 the
        // ring radius r is 0.8.
        const float z = Rand01() * 2.f - 1.f;
        const float a = Rand01() * 2.f * 3.14159265f;
        const float r = std::sqrt(std::max(0.f, 1.f - z * z));
        dir = {r * std::cos(a), r * std::sin(a), z};
    } else {
        // The cone opens around +Y; an angle of 0 sends everything straight up.
        const float spread = std::clamp(shapeAngle, 0.f, 90.f) * kDegToRad * Rand01();
        const float a = Rand01() * 2.f * 3.14159265f;
        dir = {std::sin(spread) * std::cos(a), std::cos(spread), std::sin(spread) * std::sin(a)};
    }
    Particle p;
    p.position = dir * (shapeRadius * Rand01());
    p.velocity = dir * startSpeed;
    // World particles are converted once, at birth, so later moves of the emitter don't drag them
    // along. Local ones are converted in Render.
    if (simulationSpace == ParticleSystemSimulationSpace::World && transform()) {
        p.position = transform()->TransformPoint(p.position);
        p.velocity = transform()->TransformDirection(p.velocity);
    }
    // The minimum keeps Render's age / lifetime from dividing by zero.
    p.lifetime = std::max(startLifetime, 1e-3f);
    p.size = startSize;
    p.color = startColor;
    particles_.push_back(p);
    born_.push_back(steps_);
}

// Existing particles are aged before new ones are emitted, so newborns first age and move in the
// next call. Ageing goes on after Stop.
void ParticleSystem::Simulate(float dt) {
    if (dt < 0.f) return;
    // Age what exists (the motion waits in pending_), then drop the dead.
    if (!particles_.empty()) {
        // Local particles need world down expressed in local axes. It is stored with each step
        // because the transform may turn before CatchUp runs.
        const Vector3 g = Vector3(0, -kGravity * gravityModifier, 0);
        const Vector3 gravity = simulationSpace == ParticleSystemSimulationSpace::Local && transform()
                                    ? transform()->InverseTransformDirection(g)
                                    : g;
        // A full list of motion steps is folded into the particles (the same arithmetic, done
        // sooner) instead of growing during play.
        if (pending_.size() == pending_.capacity()) {
            if (pendingHead_ > 0) {
                pending_.erase(pending_.begin(),
                               pending_.begin() + static_cast<std::ptrdiff_t>(pendingHead_));
                pendingHead_ = 0;
            } else {
                CatchUp();
            }
        }
        ++steps_;
        pending_.push_back({dt, gravity});
        // Survivors slide down in order, which keeps born_ ascending; born_.front() below relies
        // on that to be the oldest.
        size_t kept = 0;
        for (size_t i = 0; i < particles_.size(); ++i) {
            Particle& p = particles_[i];
            p.age += dt;
            if (p.age >= p.lifetime) continue;
            if (kept != i) {
                particles_[kept] = p;
                born_[kept] = born_[i];
            }
            ++kept;
        }
        particles_.resize(kept);
        born_.resize(kept);
        // Steps up to the oldest survivor's birth are due to no one.
        if (particles_.empty()) {
            DropPending();
        } else if (born_.front() > synced_) {
            // With synced_ at 10 and the oldest survivor born at 13, three steps are skipped and
            // synced_ becomes 13.
            pendingHead_ += static_cast<size_t>(born_.front() - synced_);
            synced_ = born_.front();
            if (pendingHead_ == pending_.size()) {
                pending_.clear();
                pendingHead_ = 0;
            } else if (pendingHead_ * 2 > pending_.size()) {
                pending_.erase(pending_.begin(),
                               pending_.begin() + static_cast<std::ptrdiff_t>(pendingHead_));
                pendingHead_ = 0;
            }
        }
        // Without rendering nothing else would reliably shorten the backlog.
        if (pending_.size() - pendingHead_ > kMaxPendingSteps) CatchUp();
    }

    if (!playing_) return;
    float step = dt;
    if (delayLeft_ > 0.f) {
        // Only the rest of the step emits: a delay of 0.1 with dt 0.25 leaves 0.15.
        const float used = std::min(delayLeft_, step);
        delayLeft_ -= used;
        step -= used;
        if (delayLeft_ > 0.f) return;
    }
    if (emitting_) {
        const float len = std::max(duration, 1e-3f);
        float t0 = time_;
        float left = step;
        // Walk the cycles this step covers (a long step may wrap more than once).
        for (int guard = 0; guard < 16 && emitting_; ++guard) {
            const float t1 = std::min(t0 + left, len);
            // The window excludes t0 and includes t1, so a burst on the border of two steps fires
            // once. fresh_ adds the start of a cycle, where time 0 would otherwise be missed.
            for (const ParticleBurst& b : bursts)
                if ((b.time > t0 || (fresh_ && b.time == t0)) && b.time <= t1) Emit(b.count);
            fresh_ = false;
            // Fractions carry over: rate 10 over 0.16 s gives 1.6, emits 1 and keeps 0.6.
            emitCarry_ += std::max(0.f, rateOverTime) * (t1 - t0);
            const int n = static_cast<int>(emitCarry_);
            emitCarry_ -= static_cast<float>(n);
            Emit(n);
            left -= t1 - t0;
            t0 = t1;
            if (t1 >= len) {
                if (looping) {
                    t0 = 0.f;
                    fresh_ = true;
                } else {
                    emitting_ = false;
                }
            }
            if (left <= 0.f) break;
        }
        time_ = t0;
    }
    if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Render(RenderQueue& queue) {
    if (particles_.empty()) return;
    // Positions are stale until the waiting steps are applied.
    CatchUp();
    // World axes stand in when there is no main camera.
    Vector3 right = Vector3::Right(), up = Vector3::Up();
    if (Camera* cam = Camera::Main()) {
        right = cam->transform()->Right();
        up = cam->transform()->Up();
    }
    const bool local = simulationSpace == ParticleSystemSimulationSpace::Local;
    const float scale = local ? transform()->LossyScale().x : 1.f;
    const Color tint = ActiveMaterial().color;
    for (const Particle& p : particles_) {
        const Vector3 c = local ? transform()->TransformPoint(p.position) : p.position;
        const float h = 0.5f * p.size * scale;
        Color col = p.color * tint;
        // Fades linearly: age 1.5 of lifetime 2 leaves a quarter of the alpha.
        if (fadeOut) col.a *= std::clamp(1.f - p.age / p.lifetime, 0.f, 1.f);
        // Corners lie half a size from the centre along the camera's axes, and the two triangles
        // share the top-bottom edge.
        const RenderQueue::Vert top{c + up * h, col, {0.5f, 0}}, bottom{c - up * h, col, {0.5f, 1}},
            left{c - right * h, col, {0, 0.5f}}, rightV{c + right * h, col, {1, 0.5f}};
        queue.Triangle(top, rightV, bottom, nullptr, sortingOrder);
        queue.Triangle(top, bottom, left, nullptr, sortingOrder);
    }
}

}  // namespace engine

REGISTER_ENUM(engine::ParticleSystemSimulationSpace, {"Local", engine::ParticleSystemSimulationSpace::Local},
              {"World", engine::ParticleSystemSimulationSpace::World});
REGISTER_ENUM(engine::ParticleSystemShapeType, {"Cone", engine::ParticleSystemShapeType::Cone},
              {"Sphere", engine::ParticleSystemShapeType::Sphere});
REGISTER_RECORD(engine::ParticleBurst) {
    t.Field("time", &engine::ParticleBurst::time);
    t.Field("count", &engine::ParticleBurst::count);
}
// Only settings are registered; running state such as time_, seed_ and the particles is not.
REGISTER_COMPONENT(engine::ParticleSystem) {
    t.Base<engine::Renderer>();
    t.Field("duration", &engine::ParticleSystem::duration);
    t.Field("looping", &engine::ParticleSystem::looping);
    t.Field("playOnAwake", &engine::ParticleSystem::playOnAwake);
    t.Field("startDelay", &engine::ParticleSystem::startDelay);
    t.Field("startLifetime", &engine::ParticleSystem::startLifetime);
    t.Field("startSpeed", &engine::ParticleSystem::startSpeed);
    t.Field("startSize", &engine::ParticleSystem::startSize);
    t.Field("startColor", &engine::ParticleSystem::startColor);
    t.Field("gravityModifier", &engine::ParticleSystem::gravityModifier);
    t.Field("simulationSpace", &engine::ParticleSystem::simulationSpace);
    t.Field("maxParticles", &engine::ParticleSystem::maxParticles);
    t.Field("rateOverTime", &engine::ParticleSystem::rateOverTime);
    t.Field("bursts", &engine::ParticleSystem::bursts);
    t.Field("shape", &engine::ParticleSystem::shape);
    t.Field("shapeAngle", &engine::ParticleSystem::shapeAngle);
    t.Field("shapeRadius", &engine::ParticleSystem::shapeRadius);
    t.Field("fadeOut", &engine::ParticleSystem::fadeOut);
}
