#pragma once

// The physics world's Bullet objects and per-step buffers, shared by its source files (world and
// step, contacts and triggers, joints); not part of the module's API.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::detail {

inline bool BitsCollide(const uint32_t* rows, uint32_t a, uint32_t b) {
    for (int i = 0; i < 32 && a; ++i, a >>= 1)
        if ((a & 1u) && (rows[i] & b)) return true;
    return false;
}

// The bits of a world transform, to tell an unchanged pose exactly.
struct PoseBits {
    uint32_t v[12];
    bool operator==(const PoseBits&) const = default;
};

// Narrow-phase result of one trigger test against one object, kept while both keep their pose
// and shapes bit for bit (the test depends on nothing else): the child indices that touched.
struct Probe {
    const btCollisionObject* self;
    const btCollisionObject* other;
    uint64_t selfVersion, otherVersion;
    PoseBits selfPose, otherPose;
    uint32_t first, count;  // range in the hit indices
    bool valid;
};

// Simulation pairs: solid against solid, a rigid body on one side, layers that collide.
struct PairFilter : btOverlapFilterCallback {
    const uint32_t* rows = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const PhysicsHandle* a = HandleOf(p0);
        const PhysicsHandle* b = HandleOf(p1);
        if (!a || !b) return false;
        if (a->trigger || b->trigger || a->empty || b->empty) return false;
        if (!a->hasBody && !b->hasBody) return false;
        if (a->body && a->body == b->body) return false;
        auto* oa = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* ob = static_cast<btCollisionObject*>(p1->m_clientObject);
        if (!oa->checkCollideWith(ob)) return false;
        return BitsCollide(rows, a->layerBits, b->layerBits);
    }
};

// Bullet's world with a cheaper bounds update: a static or kinematic object moves only when the
// physics world moves it, so its bounds are recomputed only when its pose or shapes changed, and
// the broadphase hears of them only then (an object left alone settles in its fixed tree). A
// kinematic body whose bounds changed is woken; the world lets one that rests sleep. Every move
// or reshaping of such an object updates its bounds at once (UpdateAabb), so the step's bounds
// pass visits only the dynamic bodies and the objects added since their bounds were handed over.
class World final : public btDiscreteDynamicsWorld {
public:
    World(btCollisionDispatcher* d, btDbvtBroadphase* bp, btConstraintSolver* s, btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, bp, s, c), dbvt_(bp) {}

    void addCollisionObject(btCollisionObject* o, int group, int mask) override {
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
        if (auto* h = static_cast<PhysicsHandle*>(o->getUserPointer())) h->boundsCurrent = false;
    }

    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
            const auto* h = static_cast<const PhysicsHandle*>(o->getUserPointer());
            if (!m_forceUpdateAllAabbs && h && h->boundsCurrent && o->isStaticOrKinematicObject() &&
                h->aabbThreshold == gContactBreakingThreshold)
                continue;
            UpdateAabb(o);
        }
    }

    // updateSingleAabb with the bounds of a static or kinematic object cached.
    void UpdateAabb(btCollisionObject* o) {
        auto* h = static_cast<PhysicsHandle*>(o->getUserPointer());
        if (!h || !o->isStaticOrKinematicObject()) {
            updateSingleAabb(o);
            return;
        }
        static_assert(sizeof(btTransform) == sizeof(h->aabbPose) && sizeof(btVector3) == sizeof(h->aabbMin));
        const btTransform& pose = o->getWorldTransform();
        btVector3 lo, hi;
        if (h->aabbShapeVersion == h->shapeVersion && h->aabbThreshold == gContactBreakingThreshold &&
            std::memcmp(&pose, h->aabbPose, sizeof(pose)) == 0) {
            std::memcpy(&lo, h->aabbMin, sizeof(lo));
            std::memcpy(&hi, h->aabbMax, sizeof(hi));
            // The broadphase holds these bounds already (unless the object was added again since).
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            if (proxy && proxy->m_aabbMin == lo && proxy->m_aabbMax == hi) {
                h->boundsCurrent = true;
                return;
            }
        } else {
            // What updateSingleAabb computes for an object that is not moved by the simulation.
            o->getCollisionShape()->getAabb(pose, lo, hi);
            const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                                      gContactBreakingThreshold);
            lo -= threshold;
            hi += threshold;
            h->aabbShapeVersion = h->shapeVersion;
            h->aabbThreshold = gContactBreakingThreshold;
            std::memcpy(h->aabbPose, &pose, sizeof(pose));
            std::memcpy(h->aabbMin, &lo, sizeof(lo));
            std::memcpy(h->aabbMax, &hi, sizeof(hi));
            h->restSteps = 0;
            if (o->isKinematicObject() && o->getActivationState() == ISLAND_SLEEPING)
                o->forceActivationState(DISABLE_DEACTIVATION);
        }
        if (o->isStaticObject() || (hi - lo).length2() < btScalar(1e12)) {
            dbvt_->setAabb(o->getBroadphaseHandle(), lo, hi, m_dispatcher1);
            h->boundsCurrent = o->getBroadphaseHandle() != nullptr;
        } else {
            updateSingleAabb(o);  // Bullet's own handling of runaway bounds
        }
    }

private:
    btDbvtBroadphase* dbvt_;
};

}  // namespace engine::detail

namespace engine {

namespace detail {
// Contact pools sized for a level: Bullet's defaults preallocate (and touch) 4096 manifolds and
// 4096 pair algorithms, about 4 MB. Pairs beyond a pool still work, allocated one by one.
inline btDefaultCollisionConstructionInfo LevelSizedPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
}

// Bullet's solver with room in its per-step lists from the start, so that a step busier than any
// before seldom takes memory during play (the lists only grow; their contents are rebuilt every
// step).
struct Solver : btSequentialImpulseConstraintSolver {
    Solver() {
        m_tmpSolverBodyPool.reserve(256);
        m_tmpSolverContactConstraintPool.reserve(256);
        m_tmpSolverContactFrictionConstraintPool.reserve(256);
        m_orderTmpConstraintPool.reserve(256);
        m_orderFrictionConstraintPool.reserve(256);
    }
};
}  // namespace detail

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config{detail::LevelSizedPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    detail::Solver solver;
    detail::World world{&dispatcher, &broadphase, &solver, &config};
    detail::PairFilter filter;
    std::vector<std::unique_ptr<btCollisionShape>> graveyard;  // shapes replaced this sync

    struct RawContact {
        uint64_t ka, kb;
        size_t seq;  // keeps the manifold order within a pair
        Collider* a;
        Collider* b;
        ContactPoint cp;
        Vector3 impulse;
    };
    std::vector<RawContact> raw;
    struct RawPair {
        uint64_t ka, kb;
        Collider* a;
        Collider* b;
    };
    std::vector<RawPair> rawPairs;
    std::vector<Collider*> hits;  // one trigger's contact test
    uint64_t shapeVersions = 0;
    std::vector<detail::Probe> probes, lastProbes;  // lastProbes sorted by (self, other)
    std::vector<int> probeHits, lastProbeHits;
    std::vector<std::vector<ContactPoint>> spares;  // point lists of dropped pairs, for reuse
    // Receiver lists for callback delivery, one per nesting level (callbacks may remove colliders).
    std::vector<std::unique_ptr<std::vector<Ref<Component>>>> receivers;
    size_t receiverDepth = 0;

    void NewShapeVersion(detail::PhysicsHandle& h) { h.shapeVersion = ++shapeVersions; }

    void CleanPairs(btCollisionObject* o) {
        if (o->getBroadphaseHandle())
            world.getPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), &dispatcher);
    }
};

}  // namespace engine
