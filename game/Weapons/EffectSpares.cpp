/*
 * Pools ready-made effect instances, parked under an inactive child of a holder object. Reserve
 * builds and parks one, Play moves an idle one to the scene root, Update puts it back when its
 * time is up, and Release takes one out of the pool. They share s_instance: Reserve creates the
 * holder when needed, whereas Play and Release only look it up, so Play without a holder makes a
 * fresh instance.
 */
#include "game/Weapons/EffectSpares.h"

#include <algorithm>
#include <limits>

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Template.h"

namespace Korvane::Weapons {

EffectSpares* EffectSpares::Get() {
    if (EffectSpares* s = s_instance.Get()) return s;
    if (!engine::Scene::Active()) return nullptr;
    // While this guard is in scope, new objects take their ids from the spare range, so making the
    // holder does not shift the ids of objects made later.
    engine::Object::SpareIds spare;
    engine::GameObject* holder = engine::CreateGameObject("EffectSpares");
    engine::GameObject* idle = engine::CreateGameObject("Idle", holder->transform());
    // Switched off before anything is parked below it, which is what keeps parked instances
    // asleep.
    idle->SetActive(false);
    auto* s = holder->AddComponent<EffectSpares>();
    s->idle_ = idle->transform();
    s->spares_.reserve(16);
    s_instance = s;
    return s;
}

void EffectSpares::Reserve(const std::shared_ptr<engine::Template>& t) {
    if (!t) return;
    EffectSpares* self = Get();
    if (!self || !self->idle_) return;
    engine::Object::SpareIds spare;
    engine::GameObject* fx = engine::Instantiate(t, self->idle_.Get());
    if (!fx) return;
    // Woken once now, at the root, and put to sleep (its systems reserve their room while
    // waking), so that playing it later only starts it: a started system resets all it plays
    // from, and no step runs while it is awake here.
    engine::Transform* tr = fx->transform();
    tr->SetParent(nullptr, false);
    fx->SetActive(false);
    tr->SetParent(self->idle_.Get(), false);
    // Finds the id span of the whole subtree, game objects and components alike. Ids from 40 to 46
    // give firstId 40 and idCount 7. The span is used rather than a count of objects, so that each
    // id's offset from firstId fits inside it.
    uint64_t lo = std::numeric_limits<uint64_t>::max(), hi = 0;
    fx->VisitSubtree(true, [&](engine::GameObject* g) {
        lo = std::min(lo, g->GetInstanceID());
        hi = std::max(hi, g->GetInstanceID());
        for (const auto& c : g->Components()) {
            lo = std::min(lo, c->GetInstanceID());
            hi = std::max(hi, c->GetInstanceID());
        }
        return true;
    });
    Spare s;
    s.t = t;
    s.root = fx;
    s.firstId = lo;
    s.idCount = hi - lo + 1;
    self->spares_.push_back(std::move(s));
}

void EffectSpares::Release(const std::shared_ptr<engine::Template>& t) {
    EffectSpares* self = s_instance.Get();
    if (!self || !t) return;
    auto& list = self->spares_;
    // An idle spare is given up first. If there is none, a playing one is marked surplus and left
    // to finish, and Return destroys it. Entries already marked are passed over, so two releases
    // retire two different spares.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->t == t && !it->playing && !it->surplus) {
            if (engine::GameObject* fx = it->root.Get()) engine::Destroy(fx);
            list.erase(it);
            return;
        }
    for (Spare& s : list)
        if (s.t == t && s.playing && !s.surplus) {
            s.surplus = true;
            return;
        }
}

engine::GameObject* EffectSpares::Play(const std::shared_ptr<engine::Template>& t,
                                       const engine::Vector3& position, const engine::Quaternion& rotation,
                                       float lifetime) {
    if (!t) return nullptr;
    if (EffectSpares* self = s_instance.Get())
        for (Spare& s : self->spares_) {
            if (s.playing || s.surplus || s.t != t) continue;
            engine::GameObject* fx = s.root.Get();
            if (!fx) continue;
            // The ids a fresh instance would take now.
            const uint64_t base = engine::Object::TakeIds(s.idCount);
            engine::Transform* tr = fx->transform();
            // Leaves the inactive parent and takes its placement before being activated, so that
            // the effect starts where it is meant to be seen.
            tr->SetParent(nullptr, false);
            tr->SetPosition(position);
            tr->SetRotation(rotation);
            fx->SetActive(true);
            fx->VisitSubtree(true, [&](engine::GameObject* g) {
                for (const auto& c : g->Components())
                    if (auto* p = dynamic_cast<engine::ParticleSystem*>(c.get()))
                        p->SeedFromId(base + (p->GetInstanceID() - s.firstId));
                return true;
            });
            s.playing = true;
            s.due = engine::Time::CurrentTimeAsDouble() + lifetime;
            return fx;
        }
    engine::GameObject* fx = engine::Instantiate(t, position, rotation);
    if (fx) engine::Destroy(fx, lifetime);
    return fx;
}

size_t EffectSpares::IdleCount(const engine::Template* t) const {
    size_t n = 0;
    // An entry whose instance is already gone does not count, even before Update has erased it.
    for (const Spare& s : spares_) n += s.t.get() == t && !s.playing && !s.surplus && s.root ? 1 : 0;
    return n;
}

// Does not erase the entry itself, because Update is looping over spares_ when it calls this.
// Clearing root marks the entry, and Update drops it right after the loop.
void EffectSpares::Return(Spare& s) {
    s.playing = false;
    engine::GameObject* fx = s.root.Get();
    if (!fx) return;
    fx->SetActive(false);
    if (s.surplus || !idle_) {
        engine::Destroy(fx);
        s.root = nullptr;
        return;
    }
    fx->transform()->SetParent(idle_.Get(), false);
}

void EffectSpares::Update() {
    const double now = engine::Time::CurrentTimeAsDouble();
    for (Spare& s : spares_)
        if (s.playing && now >= s.due) Return(s);
    // Entries whose instance is gone (destroyed from outside, or a surplus one returned).
    std::erase_if(spares_, [](const Spare& s) { return !s.root; });
}

void EffectSpares::OnDestroy() {
    // Playing spares sit at the scene root, outside the holder.
    for (Spare& s : spares_)
        if (engine::GameObject* fx = s.root.Get(); fx && s.playing) engine::Destroy(fx);
    spares_.clear();
}

}  // namespace Korvane::Weapons

// Has no fields to set, since Get builds the holder in code.
REGISTER_COMPONENT(Korvane::Weapons::EffectSpares) {}
