/*
 * Answers ray, overlap and shape sweep queries against the physics world, and maps layer names to
 * mask bits. The static Physics calls fetch the current world, build a small Bullet shape where
 * one is needed, and forward to PhysicsWorld, which calls Prepare, hands Bullet a callback struct
 * and orders what it collected. Filtering happens twice, first per Bullet object and then per
 * collider, because one object can carry several colliders. A sweep also runs an overlap at its
 * start pose to learn which colliders to leave out. Working lists are per thread and reused
 * between calls.
 */
#include <algorithm>
#include <array>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using detail::FromBt;
using detail::HandleOf;
using detail::PhysicsHandle;
using detail::ToBt;

namespace {
// Longest cast. An infinite maxDistance is cut to this, so the end point origin + dir * len stays
// finite.
constexpr float kMaxDistance = 1e5f;
// Largest gap at which a contact point still counts as an overlap: a gap of 0.00005 counts, one of
// 0.001 does not.
constexpr float kOverlapTouch = 1e-4f;
}  // namespace

// Private helpers of the world used by the query callbacks.
struct QueryAccess {
    // Coarse test on a whole Bullet object. Its layerBits may hold more than one layer, so passing
    // here only means that some collider in it may match; callers still check each collider with
    // LayerIn.
    static bool Accepts(const PhysicsWorld& w, const btBroadphaseProxy* p, int mask, bool triggers) {
        (void)w;
        const PhysicsHandle* h = HandleOf(p);
        if (!h || h->empty) return false;
        if (h->trigger && !triggers) return false;
        return (h->layerBits & static_cast<uint32_t>(mask)) != 0;
    }
    // Turns a Bullet object and child index into a collider. Callers treat null as no hit.
    static Collider* Resolve(const PhysicsWorld& w, const btCollisionObject* o, int index) {
        return w.Resolve(o, index);
    }
    // Layer 4 tests bit 16. The mask is compared as unsigned because layer 31 occupies the sign
    // bit of the int.
    static bool LayerIn(const Collider* c, int mask) {
        return ((1u << c->layer_) & static_cast<uint32_t>(mask)) != 0;
    }
    // Tie-break key for hits at equal distance. Unlike the visiting order of the broadphase, it
    // does not depend on how the tree is laid out.
    static uint64_t Order(const Collider* c) { return c->GetInstanceID(); }
    static const detail::ShapeParams& Shape(const Collider* c) { return c->builtShape_; }
    // Each collider of a Bullet object with the world transform of its shape.
    template <typename F>
    static void ForEachShape(const PhysicsWorld& w, const btCollisionObject* o, F&& f) {
        (void)w;
        const PhysicsHandle* h = HandleOf(o);
        if (!h) return;
        // An object with a single collider uses its own transform as the shape's; otherwise the
        // shapes are children of the body's compound.
        if (h->collider) {
            f(h->collider, o->getWorldTransform());
            return;
        }
        if (!h->body || !h->body->compound_) return;
        const auto& parts = h->body->parts_;
        const btCompoundShape& cs = *h->body->compound_;
        // Part i belongs to compound child i, so both lists must keep the same order. Child
        // transforms are relative to the object: with no rotation, a child at x = 1 in an object
        // at x = 5 is passed on at x = 6.
        for (int i = 0; i < static_cast<int>(parts.size()) && i < cs.getNumChildShapes(); ++i)
            f(parts[i], o->getWorldTransform() * cs.getChildTransform(i));
    }
};

namespace {

// The collider must not be null, since the other references in the hit are read through it.
RaycastHit MakeHit(Collider* c, const Vector3& point, const Vector3& normal, float distance) {
    RaycastHit h;
    h.point = point;
    h.normal = normal;
    h.distance = distance;
    h.collider = c;
    h.rigidbody = c->AttachedRigidbody();
    h.transform = c->transform();
    h.gameObject = c->gameObject();
    return h;
}

// Unit normal facing against the motion.
Vector3 FacingNormal(btVector3 n, const Vector3& dir) {
    // A zero normal is left as it is, as normalizing it would divide by zero.
    if (n.length2() > 0.f) n.normalize();
    Vector3 v = FromBt(n);
    // A positive dot product means the normal points along the motion. For a cast along +x, (1, 0,
    // 0) becomes (-1, 0, 0).
    if (Vector3::Dot(v, dir) > 0.f) v = -v;
    return v;
}

// Nearest first, ties by collider; stable. An insertion sort: hit lists are short, and it needs
// no buffer (std::stable_sort takes one on every call).
void SortHits(std::vector<RaycastHit>& hits) {
    const auto before = [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return QueryAccess::Order(a.collider) < QueryAccess::Order(b.collider);
    };
    // The part before i is already sorted. For distances 2, 5, 3 the last pass lifts out 3, shifts
    // 5 one place right and stops at 2, giving 2, 3, 5. Equal elements are not moved past each
    // other.
    for (size_t i = 1; i < hits.size(); ++i) {
        if (!before(hits[i], hits[i - 1])) continue;
        RaycastHit h = hits[i];
        size_t j = i;
        for (; j > 0 && before(h, hits[j - 1]); --j) hits[j] = hits[j - 1];
        hits[j] = h;
    }
}

// Per-thread lists the queries fill, kept between calls.
struct Scratch {
    std::vector<RaycastHit> hits;
    // The skip list is separate because Sweep fills it while its output may be the hits list of
    // this same scratch.
    std::vector<Collider*> colliders, skip;
    Scratch() {
        hits.reserve(64);
        colliders.reserve(64);
        skip.reserve(64);
    }
};
// The lists outlive the call, but their contents last only until the next query on this thread
// that uses the same list. Copy out what must be kept.
Scratch& Scratches() {
    thread_local Scratch s;
    return s;
}

// Broadphase walk along the ray with exact tests against our box, sphere and capsule shapes.
struct RayCallback : btBroadphaseRayCallback {
    const PhysicsWorld* world;
    int mask;
    bool triggers;
    Vector3 origin, dir;
    float length;
    // Chooses the output: when set, hits are appended to out; otherwise only best and found are
    // written and out may be null.
    bool all;
    std::vector<RaycastHit>* out;
    RaycastHit best;
    bool found = false;

    void Init(const Vector3& o, const Vector3& d, float len) {
        origin = o;
        dir = d;
        length = len;
        for (int i = 0; i < 3; ++i) {
            // Bullet's slab test multiplies by the inverse direction. An axis without motion gets
            // a huge value instead of a division by zero; a direction of (0, 0, -1) gives an
            // inverse of -1 on z and a sign of 1 there.
            m_rayDirectionInverse[i] = d[i] == 0.f ? BT_LARGE_FLOAT : 1.f / d[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.f;
        }
        // Stays at the full length after a hit, so the walk still visits objects farther along the
        // ray; Test does the narrowing.
        m_lambda_max = len;
    }
    void Test(Collider* c, const btTransform& t) {
        if (!QueryAccess::LayerIn(c, mask)) return;
        // The ray is moved into the shape's space. The basis is a pure rotation, so its transpose
        // is its inverse and lengths are unchanged, which lets the local distance d be used along
        // the world direction below.
        const Vector3 lo = FromBt(t.invXform(ToBt(origin)));
        const Vector3 ld = FromBt(t.getBasis().transpose() * ToBt(dir));
        // In nearest mode a shape only has to be tested as far as the best hit so far. Collecting
        // all hits keeps the full length.
        const float limit = all || !found ? length : best.distance;
        float d = 0.f;
        Vector3 n;
        if (!detail::IntersectRay(QueryAccess::Shape(c), lo, ld, limit, d, n)) return;
        // At exactly the same distance the lower instance id wins, the same rule as in SortHits,
        // so the result does not depend on visiting order.
        if (!all && found &&
            (d > best.distance ||
             (d == best.distance && QueryAccess::Order(c) > QueryAccess::Order(best.collider))))
            return;
        RaycastHit h = MakeHit(c, origin + dir * d, FromBt(t.getBasis() * ToBt(n)), d);
        if (all) {
            out->push_back(h);
        } else {
            best = h;
            found = true;
        }
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (!QueryAccess::Accepts(*world, proxy, mask, triggers)) return true;
        QueryAccess::ForEachShape(*world, static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                  [this](Collider* c, const btTransform& t) { Test(c, t); });
        return true;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld* world;
    const btCollisionObject* self;
    int mask;
    bool triggers;
    std::vector<Collider*>* out;

    // Rejects whole objects before Bullet runs the costlier narrow phase on them.
    bool needsCollision(btBroadphaseProxy* p) const override {
        return QueryAccess::Accepts(*world, p, mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet can also report points where the shapes are still slightly apart; those beyond
        // the touch limit are dropped.
        if (cp.getDistance() > kOverlapTouch) return 0;
        // The probe may be on either side of the pair. The collider is on the other side, and the
        // child index must be taken from that same side.
        const bool selfFirst = w0->getCollisionObject() == self;
        Collider* c = QueryAccess::Resolve(
            *world, selfFirst ? w1->getCollisionObject() : w0->getCollisionObject(), selfFirst ? i1 : i0);
        // A collider touched at several points is added once for each; Overlap removes the
        // repeats.
        if (c && QueryAccess::LayerIn(c, mask)) out->push_back(c);
        return 0;
    }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld* world;
    int mask;
    bool triggers;
    Vector3 dir;
    float length;
    bool all;
    // Must be ordered by pointer value, as the binary search compares pointers.
    const std::vector<Collider*>* skip;  // sorted
    std::vector<RaycastHit>* out;
    RaycastHit best;
    bool found = false;

    bool needsCollision(btBroadphaseProxy* p) const override {
        return QueryAccess::Accepts(*world, p, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // For a compound shape Bullet passes the child index in m_triangleIndex. Without shape
        // info there is no index, and -1 is passed on.
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = QueryAccess::Resolve(*world, r.m_hitCollisionObject, index);
        // Returning the fraction unchanged means a rejected collider does not hide others behind
        // it.
        if (!c || !QueryAccess::LayerIn(c, mask)) return m_closestHitFraction;
        if (std::binary_search(skip->begin(), skip->end(), c)) return m_closestHitFraction;
        // A local normal only needs the object's rotation, not its position.
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The fraction runs from 0 to 1 over the swept length, so 0.25 of a sweep of 8 is a
        // distance of 2.
        RaycastHit h = MakeHit(c, FromBt(r.m_hitPointLocal), FacingNormal(n, dir), r.m_hitFraction * length);
        if (all) {
            out->push_back(h);
            // The fraction is not lowered here; lowering it would make Bullet drop colliders
            // farther away.
            return m_closestHitFraction;
        }
        if (!found || r.m_hitFraction < m_closestHitFraction) {
            best = h;
            found = true;
            // Lets Bullet discard later hits that are not nearer than this one.
            m_closestHitFraction = r.m_hitFraction;
        }
        return m_closestHitFraction;
    }
};

bool Usable(const Vector3& dir, float maxDistance) {
    // Directions of length 0.000001 or less cannot be normalized reliably. NaN in either argument
    // fails the comparisons too, so such a cast finds nothing.
    return dir.SqrMagnitude() > 1e-12f && maxDistance >= 0.f;
}

// Whether some object the query accepts has broadphase bounds that meet the box. Bullet's walk
// visits only objects whose bounds meet the cast, which lies inside the box, so a sweep with no
// such object finds nothing.
bool AnyCandidate(const PhysicsWorld& world, const btCollisionWorld& bw, btVector3 lo, btVector3 hi, int mask,
                  bool triggers) {
    const btVector3 slack(0.05f, 0.05f, 0.05f);  // against rounding in Bullet's slab tests
    lo -= slack;
    hi += slack;
    const btCollisionObjectArray& objects = bw.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        // The cast relies on the world's broadphase being a btDbvtBroadphase, whose proxies carry
        // the tree leaf with the bounds that the walk itself uses.
        const auto* proxy = static_cast<const btDbvtProxy*>(objects[i]->getBroadphaseHandle());
        if (!proxy || !proxy->leaf) continue;
        const btDbvtVolume& v = proxy->leaf->volume;
        // Strict comparisons, so boxes that merely touch still count. With the slack, a box
        // starting at x = 2 is tested from 1.95, and an object ending at 1.97 stays a candidate.
        if (v.Mins().x() > hi.x() || v.Maxs().x() < lo.x() || v.Mins().y() > hi.y() ||
            v.Maxs().y() < lo.y() || v.Mins().z() > hi.z() || v.Maxs().z() < lo.z())
            continue;
        if (QueryAccess::Accepts(world, proxy, mask, triggers)) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- world queries

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int mask,
                           QueryTriggerInteraction q, RaycastHit* hit) {
    // An unusable cast returns before any work is done and leaves *hit untouched, as a miss does.
    if (!Usable(direction, maxDistance)) return false;
    Prepare();
    const Vector3 dir = direction.Normalized();
    const float len = std::min(maxDistance, kMaxDistance);
    RayCallback cb;
    cb.world = this;
    cb.mask = mask;
    cb.triggers = HitTriggers(q);
    cb.all = false;
    cb.out = nullptr;
    cb.Init(origin, dir, len);
    BulletWorld().getBroadphase()->rayTest(ToBt(origin), ToBt(origin + dir * len), cb);
    // The caller may pass null when only the yes or no answer matters.
    if (cb.found && hit) *hit = cb.best;
    return cb.found;
}

void PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int mask,
                              QueryTriggerInteraction q, std::vector<RaycastHit>& hits) {
    // Cleared before the checks, so a rejected cast does not leave hits from an earlier query.
    hits.clear();
    if (!Usable(direction, maxDistance)) return;
    Prepare();
    const Vector3 dir = direction.Normalized();
    const float len = std::min(maxDistance, kMaxDistance);
    RayCallback cb;
    cb.world = this;
    cb.mask = mask;
    cb.triggers = HitTriggers(q);
    cb.all = true;
    cb.out = &hits;
    cb.Init(origin, dir, len);
    BulletWorld().getBroadphase()->rayTest(ToBt(origin), ToBt(origin + dir * len), cb);
    // The broadphase reports objects in tree order, not by distance.
    SortHits(hits);
}

void PhysicsWorld::Overlap(const btConvexShape& shape, const Vector3& pos, const Quaternion& rot, int mask,
                           QueryTriggerInteraction q, std::vector<Collider*>& out) {
    Prepare();
    out.clear();
    // A temporary object that is never added to the world. It has no proxy there, and the callback
    // recognises it by address.
    btCollisionObject probe;
    // Bullet's setter takes a non-const pointer.
    probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
    probe.setWorldTransform(detail::ToBt(pos, rot));
    OverlapCallback cb;
    cb.world = this;
    cb.self = &probe;
    cb.mask = mask;
    cb.triggers = HitTriggers(q);
    cb.out = &out;
    BulletWorld().contactTest(&probe, cb);
    // Sorting by instance id puts repeats of a collider side by side, which std::unique needs, and
    // gives callers a repeatable order.
    std::sort(out.begin(), out.end(),
              [](const Collider* a, const Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void PhysicsWorld::Sweep(const btConvexShape& shape, const Vector3& origin, const Quaternion& rot,
                         const Vector3& direction, float maxDistance, int mask, QueryTriggerInteraction q,
                         bool nearestOnly, std::vector<RaycastHit>& hits) {
    hits.clear();
    if (!Usable(direction, maxDistance)) return;
    Prepare();
    const Vector3 dir = direction.Normalized();
    const float len = std::min(maxDistance, kMaxDistance);
    {
        // The rotation is constant and the path straight, so the union of the start and end bounds
        // covers the whole sweep. A sphere of radius 0.5 going from x = 0 to x = 10 gives -0.5 to
        // 10.5. With no candidate in that box, both the overlap and the sweep are saved.
        btVector3 lo, hi, lo1, hi1;
        shape.getAabb(ToBt(origin, rot), lo, hi);
        shape.getAabb(ToBt(origin + dir * len, rot), lo1, hi1);
        lo.setMin(lo1);
        hi.setMax(hi1);
        if (!AnyCandidate(*this, BulletWorld(), lo, hi, mask, HitTriggers(q))) return;
    }
    // Colliders the shape already overlaps at the start are not reported.
    std::vector<Collider*>& skip = Scratches().skip;
    Overlap(shape, origin, rot, mask, q, skip);
    // Overlap leaves the list in instance id order; the callback's binary search needs pointer
    // order.
    std::sort(skip.begin(), skip.end());
    SweepCallback cb;
    cb.world = this;
    cb.mask = mask;
    cb.triggers = HitTriggers(q);
    cb.dir = dir;
    cb.length = len;
    cb.all = !nearestOnly;
    cb.skip = &skip;
    cb.out = &hits;
    BulletWorld().convexSweepTest(&shape, ToBt(origin, rot), ToBt(origin + dir * len, rot), cb, 0.f);
    // In nearest mode the callback never writes to hits, so the list ends with one entry or none.
    if (nearestOnly) {
        if (cb.found) hits.push_back(cb.best);
        return;
    }
    SortHits(hits);
}

// ---------------------------------------------------------------- static API

namespace {
// Built on first use and shared by the whole process. Slots not named here, such as 3 and 6 to 31,
// are empty strings until SetLayerName fills them.
std::array<std::string, 32>& LayerNames() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed slots are empty strings, so without this check an empty name would match the first
    // of them.
    if (name.empty()) return -1;
    const auto& names = LayerNames();
    // If two layers share a name, the lower number is returned.
    for (int i = 0; i < 32; ++i)
        if (names[i] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return LayerNames()[layer];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view n : names) {
        const int l = NameToLayer(n);
        // Unknown names add nothing. "Default" and "Water" are layers 0 and 4, giving 1 | 16 = 17.
        if (l >= 0) mask |= 1u << l;
    }
    return static_cast<int>(mask);
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer > 31) return;
    LayerNames()[layer] = std::move(name);
}

// Without a current world the getters here return fixed defaults and the setters do nothing, so a
// value set then is not remembered.
Vector3 Physics::Gravity() {
    auto* w = PhysicsWorld::Current();
    return w ? w->Gravity() : Vector3{0.f, -9.81f, 0.f};
}
void Physics::SetGravity(const Vector3& g) {
    if (auto* w = PhysicsWorld::Current()) w->SetGravity(g);
}
bool Physics::QueriesHitTriggers() {
    auto* w = PhysicsWorld::Current();
    return w ? w->queriesHitTriggers : true;
}
void Physics::SetQueriesHitTriggers(bool value) {
    if (auto* w = PhysicsWorld::Current()) w->queriesHitTriggers = value;
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (auto* w = PhysicsWorld::Current()) w->IgnoreLayerCollision(a, b, ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    auto* w = PhysicsWorld::Current();
    // The world stores which layers collide, hence the negation. With no world, no pair counts as
    // ignored.
    return w ? !w->LayersCollide(a, b) : false;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QTI triggers) {
    auto* w = PhysicsWorld::Current();
    return w && w->Raycast(origin, direction, maxDistance, layerMask, triggers, &hit);
}
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QTI triggers) {
    auto* w = PhysicsWorld::Current();
    return w && w->Raycast(origin, direction, maxDistance, layerMask, triggers, nullptr);
}
std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, int layerMask, QTI triggers) {
    std::vector<RaycastHit> hits;
    RaycastAll(origin, direction, hits, maxDistance, layerMask, triggers);
    return hits;
}
void Physics::RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& hits,
                         float maxDistance, int layerMask, QTI triggers) {
    hits.clear();
    if (auto* w = PhysicsWorld::Current())
        w->RaycastAll(origin, direction, maxDistance, layerMask, triggers, hits);
}
bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QTI triggers) {
    auto* w = PhysicsWorld::Current();
    if (!w) return false;
    // The radius is raised to at least 0.0001, so zero or negative input still gives a valid, tiny
    // sphere.
    btSphereShape s(std::max(radius, 1e-4f));
    std::vector<RaycastHit>& hits = Scratches().hits;
    w->Sweep(s, origin, Quaternion::Identity(), direction, maxDistance, layerMask, triggers, true, hits);
    // On a miss the caller's hit keeps its old value.
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}
std::vector<RaycastHit> Physics::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance, int layerMask, QTI triggers) {
    auto* w = PhysicsWorld::Current();
    if (!w) return {};
    btSphereShape s(std::max(radius, 1e-4f));
    std::vector<RaycastHit> hits;
    w->Sweep(s, origin, Quaternion::Identity(), direction, maxDistance, layerMask, triggers, false, hits);
    return hits;
}
std::vector<RaycastHit> Physics::BoxCastAll(const Vector3& center, const Vector3& halfExtents,
                                            const Vector3& direction, const Quaternion& orientation,
                                            float maxDistance, int layerMask, QTI triggers) {
    std::vector<RaycastHit> hits;
    BoxCastAll(center, halfExtents, direction, hits, orientation, maxDistance, layerMask, triggers);
    return hits;
}
void Physics::BoxCastAll(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                         std::vector<RaycastHit>& hits, const Quaternion& orientation, float maxDistance,
                         int layerMask, QTI triggers) {
    hits.clear();
    auto* w = PhysicsWorld::Current();
    if (!w) return;
    // Each half extent is raised to at least 0.0001, so a box that is flat on one axis, such as
    // (1, 0, 1), keeps a little thickness there.
    btBoxShape s(ToBt(Vector3::Max(detail::AbsV(halfExtents), Vector3{1e-4f, 1e-4f, 1e-4f})));
    w->Sweep(s, center, orientation, direction, maxDistance, layerMask, triggers, false, hits);
}
std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QTI triggers) {
    std::vector<Collider*> out;
    OverlapSphere(position, radius, out, layerMask, triggers);
    return out;
}
void Physics::OverlapSphere(const Vector3& position, float radius, std::vector<Collider*>& out, int layerMask,
                            QTI triggers) {
    out.clear();
    auto* w = PhysicsWorld::Current();
    if (!w) return;
    btSphereShape s(std::max(radius, 1e-4f));
    w->Overlap(s, position, Quaternion::Identity(), layerMask, triggers, out);
}
int Physics::OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Collider*> results,
                                   int layerMask, QTI triggers) {
    std::vector<Collider*>& all = Scratches().colliders;
    OverlapSphere(position, radius, all, layerMask, triggers);
    // Results beyond the span are dropped: with 5 found and room for 3, the 3 lowest instance ids
    // are written and 3 is returned. Entries after the returned count are not touched.
    const size_t n = std::min(all.size(), results.size());
    std::copy_n(all.begin(), n, results.begin());
    return static_cast<int>(n);
}
std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, int layerMask, QTI triggers) {
    std::vector<Collider*> out;
    OverlapBox(center, halfExtents, out, orientation, layerMask, triggers);
    return out;
}
void Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents, std::vector<Collider*>& out,
                         const Quaternion& orientation, int layerMask, QTI triggers) {
    out.clear();
    auto* w = PhysicsWorld::Current();
    if (!w) return;
    btBoxShape s(ToBt(Vector3::Max(detail::AbsV(halfExtents), Vector3{1e-4f, 1e-4f, 1e-4f})));
    w->Overlap(s, center, orientation, layerMask, triggers, out);
}
int Physics::OverlapBoxNonAlloc(const Vector3& center, const Vector3& halfExtents,
                                std::span<Collider*> results, const Quaternion& orientation, int layerMask,
                                QTI triggers) {
    // Collects into the thread's list first, so the number found is not limited by the span while
    // the query runs.
    std::vector<Collider*>& all = Scratches().colliders;
    OverlapBox(center, halfExtents, all, orientation, layerMask, triggers);
    const size_t n = std::min(all.size(), results.size());
    std::copy_n(all.begin(), n, results.begin());
    return static_cast<int>(n);
}
bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask, QTI triggers) {
    // Runs the full overlap and overwrites the thread's collider list, so it costs as much as
    // OverlapSphere.
    std::vector<Collider*>& all = Scratches().colliders;
    OverlapSphere(position, radius, all, layerMask, triggers);
    return !all.empty();
}

}  // namespace engine
