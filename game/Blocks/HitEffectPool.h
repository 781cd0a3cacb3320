/*
 * Declares a scene component that keeps two stores of particle systems, one for impact bursts and
 * one for hit texts, each with its own prefab source and size settings. Callers reach it through a
 * static reference and request an effect at a transform. Entries are weakly tracked by
 * engine::Ref, so a stored reference can outlive its object and has to be checked before use.
 */
#pragma once

// Pooled impact bursts and floating hit texts, played at a struck body's chest.
#include <deque>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class ParticleSystem;
class Template;
class Transform;
}  // namespace engine

namespace Korvane::Managers {

class HitEffectPool : public engine::Component {
public:
    // The scene's pool; set by the first pool to wake.
    static HitEffectPool* Instance() { return s_instance.Get(); }

    std::shared_ptr<engine::Template> hitEffectPrefab;
    int poolSize = 10;
    engine::Vector3 textEffectOffset{0.f, 0.8f, 0.f};
    std::vector<std::shared_ptr<engine::Template>> hitTextEffectPrefabs;
    int textPoolSize = 7;
    int minPoolSize = 3;
    int minTextPoolSize = 2;

    void PlayHitEffect(engine::Transform* chestTransform, bool withText);
    // Passing no flag asks for the text as well.
    void PlayHitEffect(engine::Transform* chestTransform) { PlayHitEffect(chestTransform, true); }

    // Idle entries, live or not (inspection).
    const std::deque<engine::Ref<engine::ParticleSystem>>& Pool() const { return pool; }
    // Hands out the live vector, so its contents can change after the call.
    const std::vector<engine::Ref<engine::ParticleSystem>>& TextPool() const { return textPool; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::ParticleSystem* GetEffect();
    void ReplenishPool();
    int GetValidPoolCount();
    engine::ParticleSystem* GetRandomTextEffect();
    void CleanupTextPool();
    void ReplenishTextPool();
    engine::ParticleSystem* CreateSingleTextEffect();
    void ReturnEffect(engine::ParticleSystem* effect);
    void ReturnTextEffect(engine::ParticleSystem* effect);
    // Takes a Ref and not a raw pointer because a coroutine outlasts the call that starts it, and
    // the effect may be gone when it resumes.
    engine::Routine ReturnAfterPlay(engine::Ref<engine::ParticleSystem> effect);
    engine::Routine ReturnAfterPlayText(engine::Ref<engine::ParticleSystem> effect);

    engine::ParticleSystem* MakeInstance(const std::shared_ptr<engine::Template>& prefab, bool active);
    void Restart(engine::ParticleSystem* effect, const engine::Vector3& position);

    std::deque<engine::Ref<engine::ParticleSystem>> pool;
    std::vector<engine::Ref<engine::ParticleSystem>> textPool;

    static inline engine::Ref<HitEffectPool> s_instance;
};

}  // namespace Korvane::Managers
