/*
 * Plays hit bursts and optional text effects from two pools of particle systems, so a hit can
 * usually reuse an object instead of creating one. Playing takes an effect out of its pool,
 * restarts it at the hit position and starts a coroutine that returns it after it has died down.
 * Destroyed entries are dropped when found, and pools that run low are refilled. One instance
 * registers itself as the shared pool.
 */
#include "game/Blocks/HitEffectPool.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Template.h"

namespace Korvane::Managers {

namespace {
// Tests the handle before using it, so it accepts empty handles and ones whose object is gone.
bool IsLive(const engine::Ref<engine::ParticleSystem>& e) {
    return e && e->gameObject();
}
}  // namespace

void HitEffectPool::Awake() {
    // The first living instance stays. A later one destroys its own object and returns before
    // building any effects.
    if (s_instance && s_instance.Get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    s_instance = this;
    if (hitEffectPrefab)
        for (int i = 0; i < poolSize; ++i)
            if (engine::ParticleSystem* ps = MakeInstance(hitEffectPrefab, false)) pool.emplace_back(ps);
    if (!hitTextEffectPrefabs.empty() && textPoolSize > 0) {
        const int n = static_cast<int>(hitTextEffectPrefabs.size());
        for (int i = 0; i < textPoolSize; ++i) {
            // Cycles through the variants for an even mix: five slots and three variants give 0,
            // 1, 2, 0, 1. An empty variant leaves its slot out, so the pool can start smaller than
            // textPoolSize.
            const auto& variant = hitTextEffectPrefabs[static_cast<size_t>(i % n)];
            if (!variant) continue;
            if (engine::ParticleSystem* ps = MakeInstance(variant, false)) textPool.emplace_back(ps);
        }
    }
}

void HitEffectPool::OnDestroy() {
    // A rejected duplicate is destroyed too, and must not clear the registration of the instance
    // that stayed.
    if (s_instance.Get() == this) s_instance.Reset();
}

// Creates the object under the pool and returns its particle system, or null if there is none,
// which callers must check.
engine::ParticleSystem* HitEffectPool::MakeInstance(const std::shared_ptr<engine::Template>& prefab,
                                                    bool active) {
    engine::GameObject* go = engine::Instantiate(prefab, transform());
    if (!go) return nullptr;
    if (!active) go->SetActive(false);
    auto* ps = go->GetComponent<engine::ParticleSystem>();
    // The object may have just been deactivated, so the child search is told to include inactive
    // objects.
    if (!ps) ps = go->GetComponentInChildren<engine::ParticleSystem>(true);
    return ps;
}

// Clears all that an earlier use may have left: parent, rotation, scale, particles and playback
// time. The effect must be active and alive, as the getters hand it out.
void HitEffectPool::Restart(engine::ParticleSystem* effect, const engine::Vector3& position) {
    engine::Transform* t = effect->transform();
    t->SetParent(transform());
    t->SetPosition(position);
    t->SetRotation(engine::Quaternion::Identity());
    t->SetLocalScale(engine::Vector3::One());
    // Emission and old particles go before Play; otherwise remains of the last hit would show at
    // the new position.
    effect->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    effect->Clear(true);
    effect->SetTime(0.f);
    effect->Play(true);
}

void HitEffectPool::PlayHitEffect(engine::Transform* chestTransform, bool withText) {
    if (!chestTransform) return;
    // Read once, and the effect is parented to the pool, so it stays where the hit landed while
    // the target moves on.
    const engine::Vector3 at = chestTransform->Position();
    if (engine::ParticleSystem* burst = GetEffect()) {
        Restart(burst, at);
        // The coroutine gets a Ref, not the raw pointer, because the effect may be destroyed while
        // it waits.
        StartCoroutine(ReturnAfterPlay(engine::Ref<engine::ParticleSystem>(burst)));
    }
    if (withText) {
        if (engine::ParticleSystem* text = GetRandomTextEffect()) {
            Restart(text, at + textEffectOffset);
            StartCoroutine(ReturnAfterPlayText(engine::Ref<engine::ParticleSystem>(text)));
        }
    }
}

// Returns an active effect that is no longer in the pool, or null if none can be made. Dead
// entries met on the way are discarded for good.
engine::ParticleSystem* HitEffectPool::GetEffect() {
    while (!pool.empty()) {
        engine::Ref<engine::ParticleSystem> e = pool.front();
        pool.pop_front();
        if (IsLive(e)) {
            e->gameObject()->SetActive(true);
            return e.Get();
        }
    }
    if (!hitEffectPrefab) return nullptr;
    engine::ParticleSystem* made = MakeInstance(hitEffectPrefab, true);
    // The new effect goes to the caller; this refill prepares idle ones for the next hits.
    ReplenishPool();
    return made;
}

// Does more than count: it replaces the pool with its living entries, in the same order.
int HitEffectPool::GetValidPoolCount() {
    std::deque<engine::Ref<engine::ParticleSystem>> live;
    for (auto& e : pool)
        if (IsLive(e)) live.push_back(e);
    pool.swap(live);
    return static_cast<int>(pool.size());
}

void HitEffectPool::ReplenishPool() {
    if (!hitEffectPrefab) return;
    // With a minimum of 3 and one living entry, two are made; at or above the minimum the result
    // is zero or less and the loop does not run.
    const int missing = minPoolSize - GetValidPoolCount();
    for (int i = 0; i < missing; ++i)
        if (engine::ParticleSystem* ps = MakeInstance(hitEffectPrefab, false)) pool.emplace_back(ps);
}

void HitEffectPool::CleanupTextPool() {
    // Runs backwards so that erasing an entry does not shift those still to be checked.
    for (int i = static_cast<int>(textPool.size()) - 1; i >= 0; --i)
        if (!IsLive(textPool[static_cast<size_t>(i)])) textPool.erase(textPool.begin() + i);
}

// Picks at random so repeated hits show varied text. The pool is cleaned first and refilled if
// empty; if it is still empty, a single effect is made outside it.
engine::ParticleSystem* HitEffectPool::GetRandomTextEffect() {
    for (;;) {
        CleanupTextPool();
        if (textPool.empty()) {
            ReplenishTextPool();
            if (textPool.empty()) return CreateSingleTextEffect();
        }
        const int index = engine::Random::Range(0, static_cast<int>(textPool.size()));
        engine::Ref<engine::ParticleSystem> e = textPool[static_cast<size_t>(index)];
        // Taken out before use, so the same effect cannot be picked again while it plays.
        textPool.erase(textPool.begin() + index);
        if (!IsLive(e)) continue;
        e->gameObject()->SetActive(true);
        // Counts after the removal: with a minimum of 2, taking one of two leaves one and triggers
        // a refill.
        if (static_cast<int>(textPool.size()) < minTextPoolSize) ReplenishTextPool();
        return e.Get();
    }
}

void HitEffectPool::ReplenishTextPool() {
    if (hitTextEffectPrefabs.empty()) return;
    const int missing = minTextPoolSize - static_cast<int>(textPool.size());
    const int n = static_cast<int>(hitTextEffectPrefabs.size());
    for (int i = 0; i < missing; ++i) {
        // Each refill starts again at the first variant, so adding a single effect uses variant 0.
        const auto& variant = hitTextEffectPrefabs[static_cast<size_t>(i % n)];
        if (!variant) continue;
        if (engine::ParticleSystem* ps = MakeInstance(variant, false)) textPool.emplace_back(ps);
    }
}

// Needed when the refill adds nothing, for example with minTextPoolSize 0. An empty variant drawn
// here means no text for this hit.
engine::ParticleSystem* HitEffectPool::CreateSingleTextEffect() {
    if (hitTextEffectPrefabs.empty()) return nullptr;
    const auto& variant = hitTextEffectPrefabs[static_cast<size_t>(
        engine::Random::Range(0, static_cast<int>(hitTextEffectPrefabs.size())))];
    if (!variant) return nullptr;
    return MakeInstance(variant, true);
}

// Needs a living effect, which ReturnAfterPlay checks just before the call. Deactivating it here
// matches GetEffect, which activates on the way out.
void HitEffectPool::ReturnEffect(engine::ParticleSystem* effect) {
    effect->transform()->SetParent(transform());
    effect->gameObject()->SetActive(false);
    pool.emplace_back(effect);
}

void HitEffectPool::ReturnTextEffect(engine::ParticleSystem* effect) {
    effect->transform()->SetParent(transform());
    effect->gameObject()->SetActive(false);
    // Goes to the text pool; in the burst pool it would later be played as a plain hit.
    textPool.emplace_back(effect);
}

engine::Routine HitEffectPool::ReturnAfterPlay(engine::Ref<engine::ParticleSystem> effect) {
    if (!effect) co_return;
    // The predicate holds only the frame's handle address: nothing to copy or release.
    const engine::Ref<engine::ParticleSystem>* held = &effect;
    // IsLive is tested first, so a destroyed effect ends the wait and is not asked whether it is
    // alive.
    co_await engine::WaitUntil([held] { return !IsLive(*held) || !(*held)->IsAlive(true); });
    co_await engine::WaitForSeconds(0.1f);
    // Checked again because the effect can be destroyed during the extra 0.1 seconds.
    if (IsLive(effect)) ReturnEffect(effect.Get());
}

// Works as ReturnAfterPlay does, but ends in ReturnTextEffect so that the two pools stay separate.
engine::Routine HitEffectPool::ReturnAfterPlayText(engine::Ref<engine::ParticleSystem> effect) {
    if (!effect) co_return;
    // The predicate holds only the frame's handle address: nothing to copy or release.
    const engine::Ref<engine::ParticleSystem>* held = &effect;
    co_await engine::WaitUntil([held] { return !IsLive(*held) || !(*held)->IsAlive(true); });
    co_await engine::WaitForSeconds(0.1f);
    if (IsLive(effect)) ReturnTextEffect(effect.Get());
}

}  // namespace Korvane::Managers

// Makes the prefabs, pool sizes and text offset available by name; the pools themselves are left
// out because Awake builds them.
REGISTER_COMPONENT(Korvane::Managers::HitEffectPool) {
    using P = Korvane::Managers::HitEffectPool;
    t.Base<engine::Component>();
    t.Field("hitEffectPrefab", &P::hitEffectPrefab);
    t.Field("poolSize", &P::poolSize);
    t.Field("textEffectOffset", &P::textEffectOffset);
    t.Field("hitTextEffectPrefabs", &P::hitTextEffectPrefabs);
    t.Field("textPoolSize", &P::textPoolSize);
    t.Field("minPoolSize", &P::minPoolSize);
    t.Field("minTextPoolSize", &P::minTextPoolSize);
}
