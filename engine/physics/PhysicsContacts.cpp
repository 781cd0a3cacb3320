/*
 * Turns the contacts Bullet finds into enter, stay and exit callbacks on components.
 * CollectCollisions reads the contact manifolds of the step and CollectTriggers runs a contact
 * test per trigger; both leave a list of collider pairs sorted by instance ID. Dispatch has to run
 * after them: it merges the new lists with those of the previous step, swaps them, and delivers
 * the differences, looking colliders up again between callbacks because a callback may destroy
 * them. ReportExits ends the pairs of one collider early, and while Dispatch is running it only
 * marks them dead.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using detail::BitsCollide;
using detail::FromBt;
using detail::HandleOf;
using detail::PhysicsHandle;
using detail::Pose;
using detail::PoseBits;
using detail::Probe;
using detail::Same;
using detail::ToBt;
using detail::WorldPose;

namespace {

// Contacts closer than this count as touching (resting bodies hover around zero).
constexpr float kCollisionTouch = 0.01f;
// Tighter than the collision limit: a gap of 0.005 still counts as a collision but not as a
// trigger overlap.
constexpr float kTriggerTouch = 1e-4f;

// Packs the basis rows into v[0..8] and the origin into v[9..11], leaving out the padding fourth
// component of btVector3. Bit patterns make the match exact, so 0.0 and -0.0 differ. bit_cast
// needs a 4-byte btScalar and would not compile with Bullet in double precision.
PoseBits BitsOf(const btTransform& t) {
    PoseBits b;
    for (int r = 0; r < 3; ++r) {
        const btVector3& row = t.getBasis()[r];
        for (int k = 0; k < 3; ++k) b.v[r * 3 + k] = std::bit_cast<uint32_t>(row[k]);
    }
    for (int k = 0; k < 3; ++k) b.v[9 + k] = std::bit_cast<uint32_t>(t.getOrigin()[k]);
    return b;
}

// Orders by self, then other. std::less gives a total order even for pointers to unrelated
// objects, which the built-in < does not promise. The sort in CollectTriggers and FindProbe must
// share this order.
bool ProbeLess(const Probe& p, const btCollisionObject* self, const btCollisionObject* other) {
    return std::less<>()(p.self, self) || (p.self == self && std::less<>()(p.other, other));
}

// Binary search for a (self, other) entry; the list must already be sorted by ProbeLess. The
// result points into the vector, so it holds only while the vector is unchanged.
const Probe* FindProbe(const std::vector<Probe>& sorted, const btCollisionObject* self,
                       const btCollisionObject* other) {
    size_t lo = 0, hi = sorted.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (ProbeLess(sorted[mid], self, other))
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo is the first entry not less than the key, which may be the end of the list or a different
    // pair.
    return lo < sorted.size() && sorted[lo].self == self && sorted[lo].other == other ? &sorted[lo] : nullptr;
}

// Tells whether a collider may still receive callbacks: one whose object is being destroyed may
// not.
bool Alive(const Collider* c) {
    return c && c->gameObject() && !c->gameObject()->IsDestroying();
}

// Compares by ka first and by kb only on a tie: (3, 9) comes before (4, 1), and (4, 1) before (4,
// 2).
template <typename T>
bool PairLess(const T& x, uint64_t ka, uint64_t kb) {
    return x.ka < ka || (x.ka == ka && x.kb < kb);
}

}  // namespace

// ---------------------------------------------------------------- contacts

Collider* PhysicsWorld::Resolve(const btCollisionObject* o, int childIndex) const {
    const PhysicsHandle* h = HandleOf(o);
    if (!h) return nullptr;
    // A collider on the handle wins and the child index is ignored. Without one, the object stands
    // for a rigidbody and the index picks one of its parts.
    if (h->collider) return h->collider;
    if (!h->body) return nullptr;
    const auto& parts = h->body->parts_;
    // With three parts, index 2 gives the third, while -1 is ambiguous and gives null. With a
    // single part, an index out of range still gives that part.
    if (childIndex >= 0 && childIndex < static_cast<int>(parts.size())) return parts[childIndex];
    return parts.size() == 1 ? parts[0] : nullptr;
}

// Rebuilds curCollisions_ in three passes: gather the touching points into raw, sort them by pair,
// then fold each run of equal keys into one ContactPair.
void PhysicsWorld::CollectCollisions() {
    auto& raw = impl_->raw;
    raw.clear();
    // Room for a busy scene from the first step, so that the lists seldom grow during play.
    constexpr size_t kContactRoom = 256, kPairRoom = 128, kPointRoom = 8;
    if (raw.capacity() < kContactRoom) raw.reserve(kContactRoom);
    for (auto* list : {&curCollisions_, &prevCollisions_})
        if (list->capacity() < kPairRoom) list->reserve(kPairRoom);
    // The reserve below lifts the capacity to at least 256, above the 128 tested here, so later
    // steps skip the fill even when the list has been drained.
    if (impl_->spares.capacity() < kPairRoom) {
        // The pairs' point lists too: a frame with more pairs than the two before it takes them
        // from here (about 48 KB per world).
        impl_->spares.reserve(2 * kPairRoom);
        while (impl_->spares.size() < kPairRoom) {
            impl_->spares.emplace_back();
            impl_->spares.back().reserve(kPointRoom);
        }
    }
    btCollisionDispatcher& d = impl_->dispatcher;
    // Resolve, inlined for the loop below.
    const auto resolve = [](const btCollisionObject* o, int childIndex) -> Collider* {
        // Must stay in step with PhysicsWorld::Resolve, which the trigger path uses; otherwise the
        // same child index could mean different colliders for triggers and collisions.
        const PhysicsHandle* h = HandleOf(o);
        if (!h) return nullptr;
        if (h->collider) return h->collider;
        if (!h->body) return nullptr;
        const auto& parts = h->body->parts_;
        if (childIndex >= 0 && childIndex < static_cast<int>(parts.size())) return parts[childIndex];
        return parts.size() == 1 ? parts[0] : nullptr;
    };
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const int nc = m->getNumContacts();
        if (nc == 0) continue;
        for (int j = 0; j < nc; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // The distance is negative when the shapes penetrate, so deep contacts pass and only
            // gaps above the limit are dropped.
            if (pt.getDistance() > kCollisionTouch) continue;
            Collider* ca = resolve(m->getBody0(), pt.m_index0);
            Collider* cb = resolve(m->getBody1(), pt.m_index1);
            // Layers are tested per collider: for layers 3 and 5 this reads bit 5 of collides_[3].
            if (!ca || !cb || ca == cb || !((collides_[ca->layer_] >> cb->layer_) & 1u)) continue;
            Vector3 normal = FromBt(pt.m_normalWorldOnB);  // from b toward a
            Vector3 impulse = normal * pt.getAppliedImpulse();
            // The smaller ID goes first, so a pair keeps one key whichever body Bullet lists
            // first. With IDs 9 and 4 the colliders swap, and the normal and impulse change sign
            // so that they still point toward the first collider, now 4.
            if (ca->GetInstanceID() > cb->GetInstanceID()) {
                std::swap(ca, cb);
                normal = -normal;
                impulse = -impulse;
            }
            ContactPoint cp;
            // The midpoint between the contact positions on the two surfaces.
            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            cp.normal = normal;
            cp.separation = pt.getDistance();
            cp.thisCollider = ca;
            cp.otherCollider = cb;
            raw.push_back({ca->GetInstanceID(), cb->GetInstanceID(), raw.size(), ca, cb, cp, impulse});
        }
    }
    // std::sort may reorder equal elements, so seq, the index at insertion, keeps the points of
    // one pair in the order they were found.
    std::sort(raw.begin(), raw.end(), [](const Impl::RawContact& x, const Impl::RawContact& y) {
        if (x.ka != y.ka) return x.ka < y.ka;
        if (x.kb != y.kb) return x.kb < y.kb;
        return x.seq < y.seq;
    });
    auto& spares = impl_->spares;
    // After the swap in Dispatch this list holds pairs that are no longer needed. Their point
    // lists move to the spares with their capacity before the pairs are cleared.
    for (ContactPair& p : curCollisions_) {
        if (p.points.capacity() == 0) continue;
        p.points.clear();
        spares.push_back(std::move(p.points));
    }
    curCollisions_.clear();
    for (const auto& rc : raw) {
        // Sorting has put equal keys side by side, so comparing with the last pair is enough:
        // (2,5), (2,5), (2,7) give two pairs, the first with two points.
        if (curCollisions_.empty() || curCollisions_.back().ka != rc.ka ||
            curCollisions_.back().kb != rc.kb) {
            ContactPair p;
            p.ka = rc.ka;
            p.kb = rc.kb;
            p.a = rc.a;
            p.b = rc.b;
            if (!spares.empty()) {
                p.points = std::move(spares.back());
                spares.pop_back();
            } else {
                p.points.reserve(kPointRoom);
            }
            curCollisions_.push_back(std::move(p));
        }
        curCollisions_.back().points.push_back(rc.cp);
        // The pair's impulse is the sum over its points, directed toward collider a.
        curCollisions_.back().impulse += rc.impulse;
    }
}

namespace {

// Gathers the colliders touching one trigger. For each candidate object, needsCollision rejects
// it, replays the result of the previous step, or asks for a real test whose contacts then arrive
// in addSingleResult.
struct TriggerTest : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld* world;
    std::vector<Probe>* probes;
    const std::vector<Probe>* lastProbes;
    std::vector<int>* probeHits;
    const std::vector<int>* lastProbeHits;
    const btCollisionObject* selfObj;
    const PhysicsHandle* selfHandle;
    PoseBits selfPose;
    const uint32_t* rows;
    std::vector<Collider*>* out;
    // This pointer and bodyOf are set to captureless lambdas in CollectTriggers, so the struct
    // itself touches no member of PhysicsWorld or Collider.
    Collider* (*resolve)(const PhysicsWorld*, const btCollisionObject*, int);
    const Rigidbody* selfBody;  // the body the trigger is attached to, or null
    const Rigidbody* (*bodyOf)(const Collider*);
    // Points into *probes, so a later push_back may invalidate it; needsCollision therefore resets
    // it on entry. It stays null for objects that are rejected or replayed.
    mutable Probe* probe = nullptr;  // the object being tested now

    // Returns true only when Bullet has to run the contact test; a replayed object returns false
    // although its hits are already in out. The base class's filter group and mask check is not
    // called, so the tests here decide alone.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        probe = nullptr;
        const PhysicsHandle* h = HandleOf(proxy);
        if (!h || h->empty || h == selfHandle) return false;
        if (!selfHandle->hasBody && !h->hasBody) return false;
        // Parts of the trigger's own body are never reported: skip their contact tests.
        if (selfBody && (h->body == selfBody || (h->collider && bodyOf(h->collider) == selfBody)))
            return false;
        // Compares the layer bits of the whole objects; CollectTriggers checks the layer of each
        // reported collider afterwards.
        if (!BitsCollide(rows, selfHandle->layerBits, h->layerBits)) return false;
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const PoseBits otherPose = BitsOf(other->getWorldTransform());
        auto& hits = *probeHits;
        const Probe* last = FindProbe(*lastProbes, selfObj, other);
        // The old result holds only if neither shape version changed and both poses match bit for
        // bit.
        if (last && last->valid && last->selfVersion == selfHandle->shapeVersion &&
            last->otherVersion == h->shapeVersion && last->selfPose == selfPose &&
            last->otherPose == otherPose) {
            // The copied indices get a new start in this step's list. If the old entry had first
            // 10 and count 2 and hits holds 4 values, entries 10 and 11 land at 4 and 5 and first
            // becomes 4. Child indices are stored rather than colliders, so resolve maps them to
            // the parts the body has now.
            const auto first = static_cast<uint32_t>(hits.size());
            for (uint32_t i = 0; i < last->count; ++i) {
                const int idx = (*lastProbeHits)[last->first + i];
                hits.push_back(idx);
                if (Collider* c = resolve(world, other, idx)) out->push_back(c);
            }
            probes->push_back(*last);
            probes->back().first = first;
            return false;
        }
        // The entry is added before the outcome is known. An object that yields no contact keeps
        // count 0, so its miss can be replayed too.
        probes->push_back({selfObj, other, selfHandle->shapeVersion, h->shapeVersion, selfPose, otherPose,
                           static_cast<uint32_t>(hits.size()), 0, true});
        probe = &probes->back();
        return true;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        if (cp.getDistance() > kTriggerTouch) return 0;
        // The trigger may be on either side of the result, so the other object and its child index
        // are taken from the opposite side.
        const bool selfFirst = w0->getCollisionObject() == selfObj;
        const btCollisionObject* o = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        const int idx = selfFirst ? i1 : i0;
        if (probe) {
            if (probe->other == o) {
                probeHits->push_back(idx);
                ++probe->count;
            } else {
                // A contact with some other object would not belong to this entry's run of
                // indices, so the entry is barred from replay. The hit itself is still reported
                // below.
                probe->valid = false;
            }
        }
        if (Collider* c = resolve(world, o, idx)) out->push_back(c);
        return 0;
    }
};

}  // namespace

// Rebuilds curTriggers_ with one entry per overlapping pair, and stores the probes of this step
// for the next one to replay.
void PhysicsWorld::CollectTriggers() {
    auto& pairs = impl_->rawPairs;
    pairs.clear();
    impl_->probes.clear();
    impl_->probeHits.clear();
    std::vector<Collider*>& hits = impl_->hits;
    for (Collider* t : colliders_) {
        if (!t->object_ || !t->handle_.trigger) continue;
        hits.clear();
        TriggerTest cb;
        cb.world = this;
        cb.probes = &impl_->probes;
        cb.lastProbes = &impl_->lastProbes;
        cb.probeHits = &impl_->probeHits;
        cb.lastProbeHits = &impl_->lastProbeHits;
        cb.selfObj = t->object_.get();
        cb.selfHandle = &t->handle_;
        cb.selfPose = BitsOf(t->object_->getWorldTransform());
        cb.rows = collides_;
        cb.out = &hits;
        cb.resolve = [](const PhysicsWorld* w, const btCollisionObject* o, int i) {
            return w->Resolve(o, i);
        };
        cb.selfBody = t->attached_;
        cb.bodyOf = [](const Collider* c) -> const Rigidbody* { return c->attached_; };
        impl_->world.contactTest(t->object_.get(), cb);
        for (Collider* o : hits) {
            if (o == t || !LayersCollide(t->layer_, o->layer_)) continue;
            if (t->attached_ && o->attached_ == t->attached_) continue;  // parts of one body
            // A pair with no rigidbody on either side produces no trigger events.
            if (!t->attached_ && !o->attached_) continue;
            Collider* a = t;
            Collider* b = o;
            if (a->GetInstanceID() > b->GetInstanceID()) std::swap(a, b);
            pairs.push_back({a->GetInstanceID(), b->GetInstanceID(), a, b});
        }
    }
    // FindProbe needs this order in the next step. Moving the entries is harmless to first and
    // count, which index into probeHits, and that list is not reordered.
    std::sort(impl_->probes.begin(), impl_->probes.end(),
              [](const Probe& x, const Probe& y) { return ProbeLess(x, y.self, y.other); });
    // Both swaps belong together, since the probes index into the hit list of their own step.
    std::swap(impl_->probes, impl_->lastProbes);
    std::swap(impl_->probeHits, impl_->lastProbeHits);
    std::sort(pairs.begin(), pairs.end(), [](const Impl::RawPair& x, const Impl::RawPair& y) {
        return x.ka < y.ka || (x.ka == y.ka && x.kb < y.kb);
    });
    curTriggers_.clear();
    for (const auto& rp : pairs) {
        // A pair may turn up once per contact point, and from both sides when both colliders are
        // triggers. After the sort the duplicates are neighbours, so one comparison drops them.
        if (!curTriggers_.empty() && curTriggers_.back().ka == rp.ka && curTriggers_.back().kb == rp.kb)
            continue;
        ContactPair p;
        p.ka = rp.ka;
        p.kb = rp.kb;
        p.a = rp.a;
        p.b = rp.b;
        curTriggers_.push_back(std::move(p));
    }
}

// Builds the full event list first and then delivers it, trigger events before collision events.
void PhysicsWorld::Dispatch() {
    events_.clear();
    // Merges two sorted lists. With (1,2), (3,4) before and (3,4), (5,6) now, it emits an exit for
    // (1,2), a stay for (3,4) and an enter for (5,6). Kinds are 0 enter, 1 stay and 2 exit, plus 3
    // for triggers, so 5 is a trigger exit.
    auto diff = [this](std::vector<ContactPair>& prev, std::vector<ContactPair>& cur, bool trigger) {
        size_t i = 0, j = 0;
        const int base = trigger ? 3 : 0;
        while (i < prev.size() || j < cur.size()) {
            if (i < prev.size() && prev[i].dead) {
                ++i;
                continue;
            }
            if (j >= cur.size() || (i < prev.size() && PairLess(prev[i], cur[j].ka, cur[j].kb))) {
                events_.push_back({base + 2, prev[i].a, prev[i].b, prev[i].ka, prev[i].kb});
                ++i;
            } else if (i >= prev.size() || PairLess(cur[j], prev[i].ka, prev[i].kb)) {
                events_.push_back({base + 0, cur[j].a, cur[j].b, cur[j].ka, cur[j].kb});
                ++j;
            } else {
                events_.push_back({base + 1, cur[j].a, cur[j].b, cur[j].ka, cur[j].kb});
                ++i;
                ++j;
            }
        }
        // From here on the prev lists hold this step's pairs; find below and ReportExits work on
        // them.
        std::swap(prev, cur);
    };
    diff(prevTriggers_, curTriggers_, true);
    diff(prevCollisions_, curCollisions_, false);

    // Dead pairs count as missing, so a pair ended by an earlier callback gets no more enter or
    // stay events.
    auto find = [](std::vector<ContactPair>& v, uint64_t ka, uint64_t kb) -> ContactPair* {
        auto it = std::lower_bound(v.begin(), v.end(), std::make_pair(ka, kb),
                                   [](const ContactPair& p, const std::pair<uint64_t, uint64_t>& k) {
                                       return PairLess(p, k.first, k.second);
                                   });
        return (it != v.end() && it->ka == ka && it->kb == kb && !it->dead) ? &*it : nullptr;
    };

    // While this is set, ReportExits leaves dead pairs in place, so the lists keep their order for
    // find and do not shift during delivery.
    dispatching_ = true;
    for (const Event& e : events_) {
        const bool trigger = e.kind >= 3;
        const int kind = e.kind % 3;
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
        // An ended pair is no longer in the current list, so find is not consulted. The receiver
        // must be alive, while the other collider only has to exist still.
        if (kind == 2) {
            if (trigger) {
                if (Alive(a) && e.b.Get()) DeliverTrigger(2, a, e.b.Get());
                if (Alive(e.b.Get()) && e.a.Get()) DeliverTrigger(2, e.b.Get(), e.a.Get());
            } else {
                if (Alive(a) && e.b.Get()) DeliverCollision(2, a, e.b.Get(), nullptr, false);
                if (Alive(e.b.Get()) && e.a.Get()) DeliverCollision(2, e.b.Get(), e.a.Get(), nullptr, true);
            }
            continue;
        }
        auto& list = trigger ? prevTriggers_ : prevCollisions_;
        if (!a || !b || !find(list, e.ka, e.kb)) continue;
        if (trigger) {
            DeliverTrigger(kind, a, b);
            // The first delivery may have destroyed a collider or ended the pair, so the handles
            // and the pair are looked up again before the other side is told.
            if (e.a.Get() && e.b.Get() && find(list, e.ka, e.kb)) DeliverTrigger(kind, e.b.Get(), e.a.Get());
        } else {
            DeliverCollision(kind, a, b, find(list, e.ka, e.kb), false);
            ContactPair* p = e.a.Get() && e.b.Get() ? find(list, e.ka, e.kb) : nullptr;
            if (p) DeliverCollision(kind, e.b.Get(), e.a.Get(), p, true);
        }
    }
    dispatching_ = false;
    // A dead pair's point list goes back to the spares (erasing would free it, and a later new
    // pair would allocate one again).
    auto compact = [this](std::vector<ContactPair>& v) {
        for (ContactPair& p : v)
            if (p.dead && p.points.capacity() != 0) {
                p.points.clear();
                impl_->spares.push_back(std::move(p.points));
            }
        // remove_if keeps the order of the remaining pairs, which the merge in the next step
        // relies on.
        v.erase(std::remove_if(v.begin(), v.end(), [](const ContactPair& p) { return p.dead; }), v.end());
    };
    compact(prevTriggers_);
    compact(prevCollisions_);
}

// The components of an object that override a callback of the kind (the others' are empty),
// held by handle while callbacks run, in a list reused across steps.
class PhysicsWorld::Receivers {
public:
    // Takes the list at the current nesting depth, so a delivery started inside a callback does
    // not overwrite the list its caller is walking. Components added during the callbacks are not
    // in the list.
    Receivers(Impl& impl, GameObject* g, uint8_t flag) : impl_(impl) {
        if (impl.receivers.size() == impl.receiverDepth) {
            // Lists are held by unique_ptr, so growing the outer vector during a nested delivery
            // does not move the list an outer Receivers points to.
            impl.receivers.push_back(std::make_unique<std::vector<Ref<Component>>>());
            impl.receivers.back()->reserve(16);
        }
        list_ = impl.receivers[impl.receiverDepth++].get();
        for (auto& c : g->Components())
            if (c->CallbackMask() & flag) list_->emplace_back(c.get());
    }
    // Clearing keeps the list's capacity for reuse. Instances must end in reverse order of
    // creation, as locals do, or the depth would no longer match the lists in use.
    ~Receivers() {
        list_->clear();
        --impl_.receiverDepth;
    }
    // A copy would lower the depth twice.
    Receivers(const Receivers&) = delete;
    Receivers& operator=(const Receivers&) = delete;
    std::vector<Ref<Component>>& List() noexcept { return *list_; }

private:
    Impl& impl_;
    std::vector<Ref<Component>>* list_;
};

// Calls the components on self's object only; the caller makes a second call for the other side.
void PhysicsWorld::DeliverTrigger(int kind, Collider* self, Collider* other) {
    Receivers receivers(*impl_, self->gameObject(), kHasTriggerCallbacks);
    if (receivers.List().empty()) return;
    Ref<Collider> otherRef(other);
    for (auto& rc : receivers.List()) {
        // Both handles are read again for each component, because the callback before may have
        // destroyed either one.
        Component* comp = rc.Get();
        Collider* o = otherRef.Get();
        if (!comp || !o) continue;
        if (kind == 0)
            comp->OnTriggerEnter(o);
        else if (kind == 1)
            comp->OnTriggerStay(o);
        else
            comp->OnTriggerExit(o);
    }
}

// Describes the contact as seen from self. With no pair, as for exits, the contact list is empty
// and the impulse zero.
void PhysicsWorld::DeliverCollision(int kind, Collider* self, Collider* other, const ContactPair* pair,
                                    bool flip) {
    Receivers receivers(*impl_, self->gameObject(), kHasCollisionCallbacks);
    if (receivers.List().empty()) return;
    std::optional<Collision> local;  // exits may run inside callbacks: they get their own
    Collision& c = (dispatching_ && kind != 2) ? scratch_ : local.emplace();
    c.collider = other;
    c.thisCollider = self;
    c.rigidbody = other->attached_;
    c.gameObject = other->gameObject();
    c.transform = other->transform();
    // scratch_ may still hold the contacts of the previous delivery.
    c.contacts.clear();
    c.impulse = Vector3::Zero();
    const Vector3 vs = self->attached_ ? self->attached_->preVelocity_ : Vector3::Zero();
    const Vector3 vo = other->attached_ ? other->attached_->preVelocity_ : Vector3::Zero();
    // Velocity of other as seen from self, with a missing body counting as at rest: if self moves
    // at 5 along x into a static collider, this is -5 along x.
    c.relativeVelocity = vo - vs;
    if (pair) {
        c.contacts.assign(pair->points.begin(), pair->points.end());
        // Points are stored from a's side. For b the copies are reversed, so normals point toward
        // self in both deliveries and the stored pair stays unchanged.
        if (flip) {
            for (ContactPoint& q : c.contacts) {
                q.normal = -q.normal;
                std::swap(q.thisCollider, q.otherCollider);
            }
        }
        c.impulse = flip ? -pair->impulse : pair->impulse;
    }
    Ref<Collider> otherRef(other);
    for (auto& rc : receivers.List()) {
        Component* comp = rc.Get();
        if (!comp || !otherRef.Get()) continue;
        if (kind == 0)
            comp->OnCollisionEnter(c);
        else if (kind == 1)
            comp->OnCollisionStay(c);
        else
            comp->OnCollisionExit(c);
    }
}

// Ends the pairs that contain c and sends the exit to the other collider only; c's own components
// are not called from here.
void PhysicsWorld::ReportExits(Collider* c) {
    for (auto* list : {&prevTriggers_, &prevCollisions_}) {
        const bool trigger = list == &prevTriggers_;
        // Collect first: delivering may remove more pairs (on the stack for the usual few).
        constexpr size_t kOnStack = 16;
        std::array<Ref<Collider>, kOnStack> held;
        size_t n = 0;
        std::vector<Ref<Collider>> more;
        for (ContactPair& p : *list) {
            if (p.dead || (p.a != c && p.b != c)) continue;
            // Marked before any callback runs, so a nested ReportExits or a lookup in Dispatch
            // skips the pair and no second exit is sent.
            p.dead = true;
            Collider* other = p.a == c ? p.b : p.a;
            if (n < kOnStack)
                held[n++] = Ref<Collider>(other);
            else
                more.emplace_back(other);
        }
        // During Dispatch the erasing is left to its final compaction, since removing pairs now
        // would shift the list it is working with.
        if (!dispatching_) {
            list->erase(
                std::remove_if(list->begin(), list->end(), [](const ContactPair& p) { return p.dead; }),
                list->end());
        }
        for (size_t i = 0; i < n + more.size(); ++i) {
            // Indices run on from one store into the other: with 18 partners, 0 to 15 come from
            // held, and 16 and 17 are more[0] and more[1].
            Collider* o = (i < n ? held[i] : more[i - n]).Get();
            if (!Alive(o)) continue;
            if (trigger)
                DeliverTrigger(2, o, c);
            else
                DeliverCollision(2, o, c, nullptr, false);
        }
    }
}
}  // namespace engine
