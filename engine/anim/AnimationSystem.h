#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace engine {

class Animator;
class ParticleSystem;
class SkeletonAnimation;

// Advances animators, particle systems and skeletons once per frame (OnAnimate, scaled time).
class AnimationSystem : public EngineModule {
public:
    static AnimationSystem* Find();  // the current engine's, or null
    static AnimationSystem& Get();

    void OnAnimate() override;
    void OnShutdown() override;

    template <typename T>
    static void Add(std::vector<T*>& list, T* item) {
        if (list.capacity() < kRoom) list.reserve(kRoom);  // seldom grown during play
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    }
    static constexpr size_t kRoom = 512;

    std::vector<Animator*> animators;
    std::vector<ParticleSystem*> particles;
    std::vector<SkeletonAnimation*> skeletons;

private:
    // Per-frame snapshots, kept to reuse their storage.
    std::vector<Ref<Animator>> animatorSnapshot_;
    std::vector<Ref<ParticleSystem>> particleSnapshot_;
    std::vector<Ref<SkeletonAnimation>> skeletonSnapshot_;
};

}  // namespace engine
