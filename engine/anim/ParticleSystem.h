#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };
// Cone: along the local +Y axis, spread by shapeAngle; Sphere: every direction.
enum class ParticleSystemShapeType { Cone, Sphere };

struct ParticleBurst {
    float time = 0.f;  // seconds into the cycle
    int count = 10;
};

struct Particle {
    Vector3 position;  // local or world, as the simulation space
    Vector3 velocity;
    float age = 0.f;
    float lifetime = 1.f;
    float size = 1.f;
    Color color;
};

// Emits and moves simple particles; drawn as camera-facing diamonds. Advanced by the animation
// module each frame while its object is active (scaled time). Ages, emission and deaths happen
// at every step; the motion of the living particles is applied when they are next looked at
// (drawn or read), step by step as it would have been, so nothing is moved that is never seen.
class ParticleSystem : public Renderer {
public:
    float duration = 5.f;  // one cycle, seconds
    bool looping = true;
    bool playOnAwake = true;
    float startDelay = 0.f;
    float startLifetime = 5.f;
    float startSpeed = 5.f;
    float startSize = 1.f;
    Color startColor = Color::White();
    float gravityModifier = 0.f;  // times 9.81 m/s^2 down
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    int maxParticles = 1000;
    float rateOverTime = 10.f;  // particles per second
    std::vector<ParticleBurst> bursts;
    ParticleSystemShapeType shape = ParticleSystemShapeType::Cone;
    float shapeAngle = 25.f;  // cone half angle, degrees
    float shapeRadius = 0.f;  // emission from a disc / ball of this radius
    bool fadeOut = true;      // alpha falls to 0 over each particle's life

    // Child systems: the ones on this object's active descendants.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    void Emit(int count);

    // Started and not stopped (a finished non-looping system stops once its particles are gone).
    bool IsPlaying() const { return playing_; }
    bool IsEmitting() const { return playing_ && emitting_; }
    bool IsStopped() const { return !playing_ && particles_.empty(); }
    // Playing or still showing particles.
    bool IsAlive(bool withChildren = true) const;
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& Particles() const {
        CatchUp();
        return particles_;
    }

    // Playback position in the current cycle, seconds.
    float Time() const { return time_; }
    void SetTime(float t);

    // One step of the simulation.
    void Simulate(float deltaTime);
    void Render(RenderQueue& queue) override;

    // The random sequence a system with this instance id starts with (Awake seeds from its own).
    void SeedFromId(uint64_t id);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // One step's motion, kept until the particles alive at it have been moved.
    struct MotionStep {
        float dt;
        Vector3 gravity;
    };
    // Longest backlog of motion steps before they are applied anyway (bounds the memory).
    static constexpr size_t kMaxPendingSteps = 1024;

    // Calls f on this system, or on every system of the active subtree (this one included).
    template <typename F>
    void ForEachTarget(bool withChildren, F&& f);
    void EmitOne();
    float Rand01();
    // Applies the pending motion steps to every particle.
    void CatchUp() const;
    void DropPending() const;
    void MakeRoomForStep();
    void ClearParticles();

    mutable std::vector<Particle> particles_;
    std::vector<uint64_t> born_;  // per particle: the steps counted when it was emitted
    // Motion steps synced_+1 .. steps_ not yet applied, from steps_[pendingHead_] on; a particle
    // has had its motion up to max(born, synced_).
    mutable std::vector<MotionStep> pending_;
    mutable size_t pendingHead_ = 0;
    mutable uint64_t synced_ = 0;
    uint64_t steps_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    bool fresh_ = false;  // bursts at the cycle start are still due
    float time_ = 0.f;
    float delayLeft_ = 0.f;
    float emitCarry_ = 0.f;
    uint32_t seed_ = 0;
};

}  // namespace engine
