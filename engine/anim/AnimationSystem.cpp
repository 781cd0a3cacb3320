#include "engine/anim/AnimationSystem.h"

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

void AnimationSystem::OnAnimate() {
    const float dt = Time::DeltaTime();
    // Snapshots: event receivers may enable or disable others.
    std::vector<Ref<Animator>> a(animators.begin(), animators.end());
    for (auto& r : a)
        if (Animator* an = r.Get(); an && an->IsActiveAndEnabled()) an->Update(dt);
    std::vector<Ref<ParticleSystem>> p(particles.begin(), particles.end());
    for (auto& r : p)
        if (ParticleSystem* ps = r.Get(); ps && ps->gameObject()->ActiveInHierarchy()) ps->Simulate(dt);
    std::vector<Ref<SkeletonAnimation>> s(skeletons.begin(), skeletons.end());
    for (auto& r : s)
        if (SkeletonAnimation* sk = r.Get(); sk && sk->IsActiveAndEnabled()) sk->Update(dt);
}

void AnimationSystem::OnShutdown() {
    animators.clear();
    particles.clear();
    skeletons.clear();
}

}  // namespace engine
