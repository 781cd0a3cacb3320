/*
 * Steps the registered animators, then the particle systems, then the skeletons, all with one
 * delta time read at the start. Each pass walks Ref handles copied from a raw-pointer list, so
 * callbacks may change that list in mid-loop. An object added to a list during its own pass waits
 * for the next frame.
 */
#include "engine/anim/AnimationSystem.h"

#include <utility>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Time.h"

namespace engine {

AnimationSystem* AnimationSystem::Find() {
    Engine* e = Engine::Current();
    return e ? e->FindModule<AnimationSystem>() : nullptr;
}

AnimationSystem& AnimationSystem::Get() {
    return Engine::Current()->GetModule<AnimationSystem>();
}

namespace {
// Steps a copy of the list, reusing `storage` (taken while in use, so a nested frame gets its own).
template <typename T, typename Step>
void RunSnapshot(const std::vector<T*>& list, std::vector<Ref<T>>& storage, Step step) {
    std::vector<Ref<T>> snapshot = std::move(storage);
    // Matches the list's capacity, not its size, so objects added later within that room cost no
    // allocation here.
    if (snapshot.capacity() < list.capacity()) snapshot.reserve(list.capacity());
    snapshot.assign(list.begin(), list.end());
    for (auto& r : snapshot)
        if (T* item = r.Get()) step(item);
    // Drops the handles but keeps the buffer, which goes back to storage for the next frame.
    snapshot.clear();
    storage = std::move(snapshot);
}
}  // namespace

void AnimationSystem::OnAnimate() {
    const float dt = Time::DeltaTime();
    // Snapshots: event receivers may enable or disable others.
    RunSnapshot(animators, animatorSnapshot_, [dt](Animator* an) {
        if (an->IsActiveAndEnabled()) an->Update(dt);
    });
    RunSnapshot(particles, particleSnapshot_, [dt](ParticleSystem* ps) {
        if (ps->gameObject()->ActiveInHierarchy()) ps->Simulate(dt);
    });
    RunSnapshot(skeletons, skeletonSnapshot_, [dt](SkeletonAnimation* sk) {
        if (sk->IsActiveAndEnabled()) sk->Update(dt);
    });
}

void AnimationSystem::OnShutdown() {
    animators.clear();
    particles.clear();
    skeletons.clear();
}

}  // namespace engine
