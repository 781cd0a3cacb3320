#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using detail::FromBt;
using detail::HandleOf;
using detail::PhysicsHandle;
using detail::Pose;
using detail::Same;
using detail::ToBt;
using detail::WorldPose;

namespace {

// Contacts closer than this count as touching (resting bodies hover around zero).
constexpr float kCollisionTouch = 0.01f;
constexpr float kTriggerTouch = 1e-4f;
constexpr float kMaxRay = 1e5f;

bool BitsCollide(const uint32_t* rows, uint32_t a, uint32_t b) {
    for (int i = 0; i < 32 && a; ++i, a >>= 1)
        if ((a & 1u) && (rows[i] & b)) return true;
    return false;
}

int ClampLayer(int l) {
    return l < 0 || l > 31 ? 0 : l;
}

// The bits of a world transform, to tell an unchanged pose exactly.
struct PoseBits {
    uint32_t v[12];
    bool operator==(const PoseBits&) const = default;
};

PoseBits BitsOf(const btTransform& t) {
    PoseBits b;
    for (int r = 0; r < 3; ++r) {
        const btVector3& row = t.getBasis()[r];
        for (int k = 0; k < 3; ++k) b.v[r * 3 + k] = std::bit_cast<uint32_t>(row[k]);
    }
    for (int k = 0; k < 3; ++k) b.v[9 + k] = std::bit_cast<uint32_t>(t.getOrigin()[k]);
    return b;
}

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

bool ProbeLess(const Probe& p, const btCollisionObject* self, const btCollisionObject* other) {
    return std::less<>()(p.self, self) || (p.self == self && std::less<>()(p.other, other));
}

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
    return lo < sorted.size() && sorted[lo].self == self && sorted[lo].other == other ? &sorted[lo] : nullptr;
}

bool Alive(const Collider* c) {
    return c && c->gameObject() && !c->gameObject()->IsDestroying();
}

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
// physics world moves it, so its bounds are recomputed only when its pose or shapes changed. The
// broadphase still gets every update it got before, with the same values.
class World final : public btDiscreteDynamicsWorld {
public:
    World(btCollisionDispatcher* d, btDbvtBroadphase* bp, btConstraintSolver* s, btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, bp, s, c), dbvt_(bp) {}

    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (m_forceUpdateAllAabbs || o->isActive()) UpdateAabb(o);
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
        }
        if (o->isStaticObject() || (hi - lo).length2() < btScalar(1e12))
            dbvt_->setAabb(o->getBroadphaseHandle(), lo, hi, m_dispatcher1);
        else
            updateSingleAabb(o);  // Bullet's own handling of runaway bounds
    }

private:
    btDbvtBroadphase* dbvt_;
};

}  // namespace

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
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
    std::vector<Probe> probes, lastProbes;  // lastProbes sorted by (self, other)
    std::vector<int> probeHits, lastProbeHits;
    std::vector<std::vector<ContactPoint>> spares;  // point lists of dropped pairs, for reuse
    // Receiver lists for callback delivery, one per nesting level (callbacks may remove colliders).
    std::vector<std::unique_ptr<std::vector<Ref<Component>>>> receivers;
    size_t receiverDepth = 0;

    void NewShapeVersion(PhysicsHandle& h) { h.shapeVersion = ++shapeVersions; }

    void CleanPairs(btCollisionObject* o) {
        if (o->getBroadphaseHandle())
            world.getPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), &dispatcher);
    }
};

namespace {
template <typename T>
bool PairLess(const T& x, uint64_t ka, uint64_t kb) {
    return x.ka < ka || (x.ka == ka && x.kb < kb);
}
}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    for (auto& r : collides_) r = ~0u;
    impl_->filter.rows = collides_;
    impl_->world.getPairCache()->setOverlapFilterCallback(&impl_->filter);
    impl_->world.setGravity(ToBt(gravity_));
    impl_->world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
    OnShutdown();
}

btDiscreteDynamicsWorld& PhysicsWorld::BulletWorld() noexcept {
    return impl_->world;
}

PhysicsWorld* PhysicsWorld::Current() {
    Engine* e = Engine::Current();
    return e ? &e->GetModule<PhysicsWorld>() : nullptr;
}

PhysicsWorld* PhysicsWorld::Find() {
    Engine* e = Engine::Current();
    return e ? e->FindModule<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::OnShutdown() {
    for (Joint* j : std::vector<Joint*>(joints_)) RemoveJoint(j);
    for (Collider* c : std::vector<Collider*>(colliders_)) RemoveCollider(c);
    for (Rigidbody* r : std::vector<Rigidbody*>(bodies_)) RemoveBody(r);
    prevCollisions_.clear();
    prevTriggers_.clear();
}

// ---------------------------------------------------------------- settings

void PhysicsWorld::SetGravity(const Vector3& g) {
    gravity_ = g;
    impl_->world.setGravity(ToBt(g));
    for (Rigidbody* r : bodies_) r->appliedGravity_ = !r->useGravity;  // re-applied at the next sync
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    const uint32_t ba = 1u << a, bb = 1u << b;
    if (ignore) {
        collides_[a] &= ~bb;
        collides_[b] &= ~ba;
    } else {
        collides_[a] |= bb;
        collides_[b] |= ba;
    }
    readdAll_ = true;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (collides_[a] >> b) & 1u;
}

bool PhysicsWorld::HitTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->registered_) return;
    c->registered_ = true;
    c->layer_ = ClampLayer(c->gameObject()->layer);
    colliders_.push_back(c);
    structureDirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    if (!c->registered_) return;
    c->registered_ = false;
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
    ReportExits(c);
    Rigidbody* owner = c->owner_;
    DetachFromOwner(c);
    if (owner && owner->registered_) RebuildCompound(owner);
    DestroyStandalone(c);
    c->shape_.reset();
    c->hasShape_ = false;
    c->attached_ = nullptr;
}

void PhysicsWorld::AddBody(Rigidbody* r) {
    if (r->registered_) return;
    r->registered_ = true;
    bodies_.push_back(r);
    r->placeholder_ = std::make_unique<btSphereShape>(0.05f);
    r->compound_ = std::make_unique<btCompoundShape>(false);
    r->compound_->addChildShape(btTransform::getIdentity(), r->placeholder_.get());
    const Pose p = WorldPose(r->transform());
    btRigidBody::btRigidBodyConstructionInfo info(0.f, nullptr, r->compound_.get());
    info.m_startWorldTransform = ToBt(p.pos, p.rot);
    r->body_ = std::make_unique<btRigidBody>(info);
    r->body_->setFlags(r->body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r->handle_ = PhysicsHandle{nullptr, r, 1u, false, true, true};
    impl_->NewShapeVersion(r->handle_);
    r->body_->setUserPointer(&r->handle_);
    r->poseP_ = p.pos;
    r->poseR_ = p.rot;
    r->prePos_ = p.pos;
    r->preRot_ = p.rot;
    r->appliedMass_ = -1.f;
    r->appliedKinematic_ = r->isKinematic;
    r->appliedConstraints_ = -1;
    r->parts_.clear();
    r->partsDirty_ = true;
    ApplySettings(r);
    structureDirty_ = true;
    jointsDirty_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody* r) {
    if (!r->registered_) return;
    RemoveJointsOf(r);
    if (r->body_) {
        if (!r->appliedKinematic_) {
            r->velocity_ = FromBt(r->body_->getLinearVelocity());
            r->angularVelocity_ = FromBt(r->body_->getAngularVelocity());
        }
        if (r->body_->isInWorld()) impl_->world.removeRigidBody(r->body_.get());
    }
    r->registered_ = false;
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), r), bodies_.end());
    for (Collider* c : r->parts_) c->owner_ = nullptr;
    r->parts_.clear();
    for (Collider* c : colliders_)
        if (c->attached_ == r) c->attached_ = nullptr;
    r->body_.reset();
    r->compound_.reset();
    r->placeholder_.reset();
    structureDirty_ = true;
}

void PhysicsWorld::AddJoint(Joint* j) {
    if (j->registered_) return;
    j->registered_ = true;
    joints_.push_back(j);
    jointsDirty_ = true;
}

void PhysicsWorld::RemoveJoint(Joint* j) {
    if (!j->registered_) return;
    j->registered_ = false;
    if (j->constraint_) impl_->world.removeConstraint(j->constraint_.get());
    j->constraint_.reset();
    j->builtA_ = j->builtB_ = nullptr;
    joints_.erase(std::remove(joints_.begin(), joints_.end(), j), joints_.end());
}

void PhysicsWorld::RemoveJointsOf(Rigidbody* r) {
    for (Joint* j : joints_) {
        if (j->constraint_ && (j->builtA_ == r || j->builtB_ == r)) {
            impl_->world.removeConstraint(j->constraint_.get());
            j->constraint_.reset();
            j->builtA_ = j->builtB_ = nullptr;
        }
    }
    jointsDirty_ = true;
}

void PhysicsWorld::OnObjectDestroyed(GameObject* g) {
    // Exit callbacks run while colliders are removed; hold the components by handle.
    std::vector<Ref<Component>> comps;
    for (auto& comp : g->Components()) comps.emplace_back(comp.get());
    for (auto& r : comps)
        if (auto* j = dynamic_cast<Joint*>(r.Get())) RemoveJoint(j);
    for (auto& r : comps)
        if (auto* c = dynamic_cast<Collider*>(r.Get())) RemoveCollider(c);
    for (auto& r : comps)
        if (auto* b = dynamic_cast<Rigidbody*>(r.Get())) RemoveBody(b);
}

// ---------------------------------------------------------------- structure

void PhysicsWorld::Prepare() {
    if (!structureDirty_) return;
    structureDirty_ = false;
    for (Collider* c : colliders_) ResolveAttachment(c);
    for (Rigidbody* r : bodies_)
        if (r->partsDirty_) RebuildCompound(r);
    impl_->graveyard.clear();
}

void PhysicsWorld::ResolveAttachment(Collider* c) {
    Rigidbody* rb = nullptr;
    for (GameObject* o = c->gameObject(); o && !rb; o = o->ParentObject()) {
        for (auto& comp : o->Components()) {
            auto* r = dynamic_cast<Rigidbody*>(comp.get());
            if (r && r->registered_) {
                rb = r;
                break;
            }
        }
    }
    c->attached_ = rb;
    c->parentSeen_ = c->transform()->Parent();
    if (!c->hasShape_) RebuildShape(c);
    const bool part = rb && !c->isTrigger;
    if (part) {
        if (c->owner_ != rb) {
            DetachFromOwner(c);
            DestroyStandalone(c);
            rb->parts_.push_back(c);
            rb->partsDirty_ = true;
            c->owner_ = rb;
        }
        c->trigger_ = false;
        return;
    }
    DetachFromOwner(c);
    if (c->object_ && (c->trigger_ != c->isTrigger || c->handle_.hasBody != (rb != nullptr)))
        DestroyStandalone(c);
    c->trigger_ = c->isTrigger;
    if (!c->object_) CreateStandalone(c);
}

void PhysicsWorld::DetachFromOwner(Collider* c) {
    if (!c->owner_) return;
    auto& parts = c->owner_->parts_;
    parts.erase(std::remove(parts.begin(), parts.end(), c), parts.end());
    c->owner_->partsDirty_ = true;
    c->owner_ = nullptr;
}

void PhysicsWorld::RebuildShape(Collider* c) {
    const Pose p = WorldPose(c->transform());
    detail::ShapeParams s = c->Shape();
    s.scale = p.scale;
    std::unique_ptr<btCollisionShape> shape = detail::MakeShape(s);
    c->builtShape_ = s;
    c->hasShape_ = true;
    if (c->object_) {
        c->object_->setCollisionShape(shape.get());
        impl_->NewShapeVersion(c->handle_);
        c->object_->setWorldTransform(ToBt(p.pos + p.rot * detail::ShapeOffset(s), p.rot));
        c->poseP_ = p.pos;
        c->poseR_ = p.rot;
        impl_->CleanPairs(c->object_.get());
        impl_->world.UpdateAabb(c->object_.get());
    }
    if (c->owner_) c->owner_->partsDirty_ = true;
    if (c->shape_) impl_->graveyard.push_back(std::move(c->shape_));
    c->shape_ = std::move(shape);
}

void PhysicsWorld::CreateStandalone(Collider* c) {
    const Pose p = WorldPose(c->transform());
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(c->shape_.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    o->setWorldTransform(ToBt(p.pos + p.rot * detail::ShapeOffset(c->builtShape_), p.rot));
    c->poseP_ = p.pos;
    c->poseR_ = p.rot;
    c->handle_ = PhysicsHandle{c, nullptr, 1u << c->layer_, c->isTrigger, c->attached_ != nullptr, false};
    impl_->NewShapeVersion(c->handle_);
    o->setUserPointer(&c->handle_);
    impl_->world.addCollisionObject(o.get(), 1, -1);
    c->object_ = std::move(o);
}

void PhysicsWorld::DestroyStandalone(Collider* c) {
    if (!c->object_) return;
    impl_->world.removeCollisionObject(c->object_.get());
    c->object_.reset();
}

void PhysicsWorld::RebuildCompound(Rigidbody* r) {
    btCompoundShape& cs = *r->compound_;
    while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
    const Pose rp{r->poseP_, r->poseR_};
    const Quaternion inv = rp.rot.Inverse();
    uint32_t bits = 0;
    for (Collider* c : r->parts_) {
        if (!c->hasShape_) RebuildShape(c);
        const Pose p = WorldPose(c->transform());
        const Vector3 relP = inv * (p.pos - rp.pos);
        const Quaternion relR = inv * p.rot;
        c->poseP_ = relP;
        c->poseR_ = relR;
        c->partStamp_ = 0;
        cs.addChildShape(ToBt(relP + relR * detail::ShapeOffset(c->builtShape_), relR), c->shape_.get());
        bits |= 1u << c->layer_;
    }
    if (r->parts_.empty()) cs.addChildShape(btTransform::getIdentity(), r->placeholder_.get());
    cs.recalculateLocalAabb();
    impl_->NewShapeVersion(r->handle_);
    r->handle_.empty = r->parts_.empty();
    r->handle_.layerBits = bits ? bits : 1u;
    r->partsDirty_ = false;
    r->appliedMass_ = -1.f;  // inertia follows the new shape; re-adding refreshes the pairs
    ApplySettings(r);
}

void PhysicsWorld::ApplySettings(Rigidbody* r) {
    btRigidBody* b = r->body_.get();
    if (!b) return;
    const bool kin = r->isKinematic;
    const float mass = std::max(r->mass, 1e-6f);
    if (kin != r->appliedKinematic_ || mass != r->appliedMass_) {
        const bool first = !b->isInWorld();
        const bool wasKin = r->appliedKinematic_;
        if (!first) impl_->world.removeRigidBody(b);
        if (kin) {
            if (!wasKin && !first) {
                r->velocity_ = FromBt(b->getLinearVelocity());
                r->angularVelocity_ = FromBt(b->getAngularVelocity());
            }
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b->setMassProps(0.f, btVector3(0, 0, 0));
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
            b->forceActivationState(DISABLE_DEACTIVATION);
            b->setInterpolationWorldTransform(b->getWorldTransform());
        } else {
            b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            btVector3 inertia(0, 0, 0);
            r->compound_->calculateLocalInertia(mass, inertia);
            b->setMassProps(mass, inertia);
            if (wasKin || first) {
                b->setLinearVelocity(ToBt(r->velocity_));
                b->setAngularVelocity(ToBt(r->angularVelocity_));
            }
            b->forceActivationState(ACTIVE_TAG);
            b->setDeactivationTime(0.f);
        }
        b->updateInertiaTensor();
        r->appliedKinematic_ = kin;
        r->appliedMass_ = mass;
        impl_->world.addRigidBody(b, 1, -1);
        r->appliedGravity_ = !r->useGravity;
        r->appliedConstraints_ = -1;
    }
    if (r->useGravity != r->appliedGravity_) {
        b->setGravity(r->useGravity ? ToBt(gravity_) : btVector3(0, 0, 0));
        r->appliedGravity_ = r->useGravity;
    }
    if (r->constraints != r->appliedConstraints_) {
        const int f = r->constraints;
        auto axis = [f](int bit) { return (f & bit) ? 0.f : 1.f; };
        const btVector3 lin(axis(RigidbodyConstraints::FreezePositionX),
                            axis(RigidbodyConstraints::FreezePositionY),
                            axis(RigidbodyConstraints::FreezePositionZ));
        const btVector3 ang(axis(RigidbodyConstraints::FreezeRotationX),
                            axis(RigidbodyConstraints::FreezeRotationY),
                            axis(RigidbodyConstraints::FreezeRotationZ));
        b->setLinearFactor(lin);
        b->setAngularFactor(ang);
        if (!kin) {
            b->setLinearVelocity(b->getLinearVelocity() * lin);
            b->setAngularVelocity(b->getAngularVelocity() * ang);
        }
        r->appliedConstraints_ = f;
    }
}

void PhysicsWorld::Teleport(Rigidbody* r) {
    if (!r->body_) return;
    ApplySettings(r);
    const Pose p = WorldPose(r->transform());
    const btTransform t = ToBt(p.pos, p.rot);
    r->body_->setWorldTransform(t);
    r->body_->setInterpolationWorldTransform(t);
    r->poseP_ = r->prePos_ = p.pos;
    r->poseR_ = r->preRot_ = p.rot;
    if (!r->appliedKinematic_) r->body_->activate(true);
    impl_->world.UpdateAabb(r->body_.get());
}

void PhysicsWorld::ReaddAll() {
    readdAll_ = false;
    for (Collider* c : colliders_) {
        if (!c->object_) continue;
        impl_->world.removeCollisionObject(c->object_.get());
        impl_->world.addCollisionObject(c->object_.get(), 1, -1);
    }
    for (Rigidbody* r : bodies_) {
        if (!r->body_) continue;
        impl_->world.removeRigidBody(r->body_.get());
        impl_->world.addRigidBody(r->body_.get(), 1, -1);
    }
}

// ---------------------------------------------------------------- step

void PhysicsWorld::OnPhysicsStep(float step) {
    Step(step);
}

void PhysicsWorld::Step(float step) {
    if (step <= 0.f) return;
    lastStep_ = step;
    SyncBeforeStep(step);
    impl_->world.stepSimulation(step, 0, step);
    WriteBack();
    CollectCollisions();
    CollectTriggers();
    Dispatch();
}

void PhysicsWorld::SyncBeforeStep(float step) {
    Prepare();
    for (Collider* c : colliders_)
        if (c->isTrigger != c->trigger_ || c->transform()->Parent() != c->parentSeen_) structureDirty_ = true;
    Prepare();
    for (Rigidbody* r : bodies_) {
        // ApplySettings changes nothing while the settings are the applied ones.
        if (r->isKinematic != r->appliedKinematic_ || std::max(r->mass, 1e-6f) != r->appliedMass_ ||
            r->useGravity != r->appliedGravity_ || r->constraints != r->appliedConstraints_)
            ApplySettings(r);
        btRigidBody* b = r->body_.get();
        Transform* t = r->transform();
        if (r->hasMove_) t->SetPosition(r->moveTo_);
        if (r->hasTurn_) t->SetRotation(r->turnTo_);
        r->hasMove_ = r->hasTurn_ = false;
        const Pose& p = detail::CachedWorldPose(t, r->worldStamp_, r->worldPose_);
        if (!Same(p.pos, r->poseP_) || !Same(p.rot, r->poseR_)) {
            const btTransform bt = ToBt(p.pos, p.rot);
            b->setWorldTransform(bt);
            // A kinematic body moves (its velocity comes from the motion); a dynamic one is placed.
            if (!r->appliedKinematic_) {
                b->setInterpolationWorldTransform(bt);
                b->activate(true);
            }
            impl_->world.UpdateAabb(b);
            r->poseP_ = p.pos;
            r->poseR_ = p.rot;
        }
        r->prePos_ = p.pos;
        r->preRot_ = p.rot;
        if (!r->appliedKinematic_) {
            if (r->drag > 0.f) b->setLinearVelocity(b->getLinearVelocity() * (1.f / (1.f + r->drag * step)));
            if (r->angularDrag > 0.f)
                b->setAngularVelocity(b->getAngularVelocity() * (1.f / (1.f + r->angularDrag * step)));
            r->preVelocity_ = FromBt(b->getLinearVelocity());
        }
    }
    for (Collider* c : colliders_) SyncCollider(c);
    for (Rigidbody* r : bodies_)
        if (r->partsDirty_) RebuildCompound(r);
    impl_->graveyard.clear();
    if (readdAll_) ReaddAll();
    if (jointsDirty_) SyncJoints();
}

void PhysicsWorld::SyncCollider(Collider* c) {
    const int layer = ClampLayer(c->gameObject()->layer);
    // A collider on its body's own object shares the body's cached pose.
    const Transform* t = c->transform();
    Rigidbody* own = c->attached_ && c->attached_->transform() == t ? c->attached_ : nullptr;
    uint64_t& stamp = own ? own->worldStamp_ : c->worldStamp_;
    const Pose& p = detail::CachedWorldPose(t, stamp, own ? own->worldPose_ : c->worldPose_);
    detail::ShapeParams s = c->Shape();
    s.scale = p.scale;
    if (layer != c->layer_) {
        c->layer_ = layer;
        if (c->object_) {
            c->handle_.layerBits = 1u << layer;
            impl_->world.removeCollisionObject(c->object_.get());
            impl_->world.addCollisionObject(c->object_.get(), 1, -1);
        } else if (c->owner_) {
            c->owner_->partsDirty_ = true;
        }
    }
    if (!(s == c->builtShape_)) {
        RebuildShape(c);
        return;
    }
    if (c->object_) {
        if (!Same(p.pos, c->poseP_) || !Same(p.rot, c->poseR_)) {
            c->object_->setWorldTransform(ToBt(p.pos + p.rot * detail::ShapeOffset(s), p.rot));
            impl_->world.UpdateAabb(c->object_.get());
            c->poseP_ = p.pos;
            c->poseR_ = p.rot;
        }
    } else if (c->owner_ && !c->owner_->partsDirty_) {
        Rigidbody* r = c->owner_;
        // Same inputs as the last check: same outcome, nothing to do.
        if (c->partStamp_ == stamp && Same(c->partBodyP_, r->poseP_) && Same(c->partBodyR_, r->poseR_))
            return;
        c->partStamp_ = stamp;
        c->partBodyP_ = r->poseP_;
        c->partBodyR_ = r->poseR_;
        const Quaternion inv = r->poseR_.Inverse();
        const Vector3 relP = inv * (p.pos - r->poseP_);
        const Quaternion relR = inv * p.rot;
        if (!Same(relP, c->poseP_) || !Same(relR, c->poseR_)) {
            // Small drift from float round trips is ignored; a real move updates the child.
            if ((relP - c->poseP_).SqrMagnitude() < 1e-12f && Quaternion::Dot(relR, c->poseR_) > 1.f - 1e-9f)
                return;
            const auto it = std::find(r->parts_.begin(), r->parts_.end(), c);
            const int i = static_cast<int>(it - r->parts_.begin());
            c->poseP_ = relP;
            c->poseR_ = relR;
            r->compound_->updateChildTransform(i, ToBt(relP + relR * detail::ShapeOffset(s), relR), true);
            impl_->NewShapeVersion(r->handle_);
            impl_->world.UpdateAabb(r->body_.get());
        }
    }
}

void PhysicsWorld::WriteBack() {
    for (Rigidbody* r : bodies_) {
        btRigidBody* b = r->body_.get();
        if (r->appliedKinematic_) {
            r->preVelocity_ = FromBt(b->getLinearVelocity());
            continue;
        }
        if (!b->isActive()) continue;
        btTransform t = b->getWorldTransform();
        Vector3 pos = FromBt(t.getOrigin());
        Quaternion rot = FromBt(t.getRotation());
        const int f = r->constraints;
        bool clamp = false;
        if (f & RigidbodyConstraints::FreezePositionX) pos.x = r->prePos_.x, clamp = true;
        if (f & RigidbodyConstraints::FreezePositionY) pos.y = r->prePos_.y, clamp = true;
        if (f & RigidbodyConstraints::FreezePositionZ) pos.z = r->prePos_.z, clamp = true;
        if ((f & RigidbodyConstraints::FreezeRotation) == RigidbodyConstraints::FreezeRotation)
            rot = r->preRot_, clamp = true;
        if (clamp) {
            const btTransform ct = ToBt(pos, rot);
            b->setWorldTransform(ct);
            b->setInterpolationWorldTransform(ct);
        }
        Transform* tr = r->transform();
        tr->SetPosition(pos);
        tr->SetRotation(rot);
        r->worldPose_ = WorldPose(tr);
        r->worldStamp_ = tr->ChainStamp();
        const Pose& p = r->worldPose_;
        r->poseP_ = p.pos;
        r->poseR_ = p.rot;
    }
    // Triggers carried by dynamic bodies follow them before the overlap tests.
    for (Collider* c : colliders_)
        if (c->object_ && c->attached_ && !c->attached_->appliedKinematic_) SyncCollider(c);
}

// ---------------------------------------------------------------- contacts

Collider* PhysicsWorld::Resolve(const btCollisionObject* o, int childIndex) const {
    const PhysicsHandle* h = HandleOf(o);
    if (!h) return nullptr;
    if (h->collider) return h->collider;
    if (!h->body) return nullptr;
    const auto& parts = h->body->parts_;
    if (childIndex >= 0 && childIndex < static_cast<int>(parts.size())) return parts[childIndex];
    return parts.size() == 1 ? parts[0] : nullptr;
}

void PhysicsWorld::CollectCollisions() {
    auto& raw = impl_->raw;
    raw.clear();
    btCollisionDispatcher& d = impl_->dispatcher;
    // Resolve, inlined for the loop below.
    const auto resolve = [](const btCollisionObject* o, int childIndex) -> Collider* {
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
            if (pt.getDistance() > kCollisionTouch) continue;
            Collider* ca = resolve(m->getBody0(), pt.m_index0);
            Collider* cb = resolve(m->getBody1(), pt.m_index1);
            if (!ca || !cb || ca == cb || !((collides_[ca->layer_] >> cb->layer_) & 1u)) continue;
            Vector3 normal = FromBt(pt.m_normalWorldOnB);  // from b toward a
            Vector3 impulse = normal * pt.getAppliedImpulse();
            if (ca->GetInstanceID() > cb->GetInstanceID()) {
                std::swap(ca, cb);
                normal = -normal;
                impulse = -impulse;
            }
            ContactPoint cp;
            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            cp.normal = normal;
            cp.separation = pt.getDistance();
            cp.thisCollider = ca;
            cp.otherCollider = cb;
            raw.push_back({ca->GetInstanceID(), cb->GetInstanceID(), raw.size(), ca, cb, cp, impulse});
        }
    }
    std::sort(raw.begin(), raw.end(), [](const Impl::RawContact& x, const Impl::RawContact& y) {
        if (x.ka != y.ka) return x.ka < y.ka;
        if (x.kb != y.kb) return x.kb < y.kb;
        return x.seq < y.seq;
    });
    auto& spares = impl_->spares;
    for (ContactPair& p : curCollisions_) {
        if (p.points.capacity() == 0) continue;
        p.points.clear();
        spares.push_back(std::move(p.points));
    }
    curCollisions_.clear();
    for (const auto& rc : raw) {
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
            }
            curCollisions_.push_back(std::move(p));
        }
        curCollisions_.back().points.push_back(rc.cp);
        curCollisions_.back().impulse += rc.impulse;
    }
}

namespace {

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
    Collider* (*resolve)(const PhysicsWorld*, const btCollisionObject*, int);
    const Rigidbody* selfBody;  // the body the trigger is attached to, or null
    const Rigidbody* (*bodyOf)(const Collider*);
    mutable Probe* probe = nullptr;  // the object being tested now

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        probe = nullptr;
        const PhysicsHandle* h = HandleOf(proxy);
        if (!h || h->empty || h == selfHandle) return false;
        if (!selfHandle->hasBody && !h->hasBody) return false;
        // Parts of the trigger's own body are never reported: skip their contact tests.
        if (selfBody && (h->body == selfBody || (h->collider && bodyOf(h->collider) == selfBody)))
            return false;
        if (!BitsCollide(rows, selfHandle->layerBits, h->layerBits)) return false;
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const PoseBits otherPose = BitsOf(other->getWorldTransform());
        auto& hits = *probeHits;
        const Probe* last = FindProbe(*lastProbes, selfObj, other);
        if (last && last->valid && last->selfVersion == selfHandle->shapeVersion &&
            last->otherVersion == h->shapeVersion && last->selfPose == selfPose &&
            last->otherPose == otherPose) {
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
        probes->push_back({selfObj, other, selfHandle->shapeVersion, h->shapeVersion, selfPose, otherPose,
                           static_cast<uint32_t>(hits.size()), 0, true});
        probe = &probes->back();
        return true;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        if (cp.getDistance() > kTriggerTouch) return 0;
        const bool selfFirst = w0->getCollisionObject() == selfObj;
        const btCollisionObject* o = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        const int idx = selfFirst ? i1 : i0;
        if (probe) {
            if (probe->other == o) {
                probeHits->push_back(idx);
                ++probe->count;
            } else {
                probe->valid = false;
            }
        }
        if (Collider* c = resolve(world, o, idx)) out->push_back(c);
        return 0;
    }
};

}  // namespace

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
            if (!t->attached_ && !o->attached_) continue;
            Collider* a = t;
            Collider* b = o;
            if (a->GetInstanceID() > b->GetInstanceID()) std::swap(a, b);
            pairs.push_back({a->GetInstanceID(), b->GetInstanceID(), a, b});
        }
    }
    std::sort(impl_->probes.begin(), impl_->probes.end(),
              [](const Probe& x, const Probe& y) { return ProbeLess(x, y.self, y.other); });
    std::swap(impl_->probes, impl_->lastProbes);
    std::swap(impl_->probeHits, impl_->lastProbeHits);
    std::sort(pairs.begin(), pairs.end(), [](const Impl::RawPair& x, const Impl::RawPair& y) {
        return x.ka < y.ka || (x.ka == y.ka && x.kb < y.kb);
    });
    curTriggers_.clear();
    for (const auto& rp : pairs) {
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

void PhysicsWorld::Dispatch() {
    events_.clear();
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
        std::swap(prev, cur);
    };
    diff(prevTriggers_, curTriggers_, true);
    diff(prevCollisions_, curCollisions_, false);

    auto find = [](std::vector<ContactPair>& v, uint64_t ka, uint64_t kb) -> ContactPair* {
        auto it = std::lower_bound(v.begin(), v.end(), std::make_pair(ka, kb),
                                   [](const ContactPair& p, const std::pair<uint64_t, uint64_t>& k) {
                                       return PairLess(p, k.first, k.second);
                                   });
        return (it != v.end() && it->ka == ka && it->kb == kb && !it->dead) ? &*it : nullptr;
    };

    dispatching_ = true;
    for (const Event& e : events_) {
        const bool trigger = e.kind >= 3;
        const int kind = e.kind % 3;
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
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
            if (e.a.Get() && e.b.Get() && find(list, e.ka, e.kb)) DeliverTrigger(kind, e.b.Get(), e.a.Get());
        } else {
            DeliverCollision(kind, a, b, find(list, e.ka, e.kb), false);
            ContactPair* p = e.a.Get() && e.b.Get() ? find(list, e.ka, e.kb) : nullptr;
            if (p) DeliverCollision(kind, e.b.Get(), e.a.Get(), p, true);
        }
    }
    dispatching_ = false;
    auto compact = [](std::vector<ContactPair>& v) {
        v.erase(std::remove_if(v.begin(), v.end(), [](const ContactPair& p) { return p.dead; }), v.end());
    };
    compact(prevTriggers_);
    compact(prevCollisions_);
}

// The components of an object, held by handle while callbacks run, in a list reused across steps.
class PhysicsWorld::Receivers {
public:
    Receivers(Impl& impl, GameObject* g) : impl_(impl) {
        if (impl.receivers.size() == impl.receiverDepth)
            impl.receivers.push_back(std::make_unique<std::vector<Ref<Component>>>());
        list_ = impl.receivers[impl.receiverDepth++].get();
        for (auto& c : g->Components()) list_->emplace_back(c.get());
    }
    ~Receivers() {
        list_->clear();
        --impl_.receiverDepth;
    }
    Receivers(const Receivers&) = delete;
    Receivers& operator=(const Receivers&) = delete;
    std::vector<Ref<Component>>& List() noexcept { return *list_; }

private:
    Impl& impl_;
    std::vector<Ref<Component>>* list_;
};

void PhysicsWorld::DeliverTrigger(int kind, Collider* self, Collider* other) {
    Receivers receivers(*impl_, self->gameObject());
    Ref<Collider> otherRef(other);
    for (auto& rc : receivers.List()) {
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

void PhysicsWorld::DeliverCollision(int kind, Collider* self, Collider* other, const ContactPair* pair,
                                    bool flip) {
    std::optional<Collision> local;  // exits may run inside callbacks: they get their own
    Collision& c = (dispatching_ && kind != 2) ? scratch_ : local.emplace();
    c.collider = other;
    c.thisCollider = self;
    c.rigidbody = other->attached_;
    c.gameObject = other->gameObject();
    c.transform = other->transform();
    c.contacts.clear();
    c.impulse = Vector3::Zero();
    const Vector3 vs = self->attached_ ? self->attached_->preVelocity_ : Vector3::Zero();
    const Vector3 vo = other->attached_ ? other->attached_->preVelocity_ : Vector3::Zero();
    c.relativeVelocity = vo - vs;
    if (pair) {
        c.contacts.assign(pair->points.begin(), pair->points.end());
        if (flip) {
            for (ContactPoint& q : c.contacts) {
                q.normal = -q.normal;
                std::swap(q.thisCollider, q.otherCollider);
            }
        }
        c.impulse = flip ? -pair->impulse : pair->impulse;
    }
    Receivers receivers(*impl_, self->gameObject());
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

void PhysicsWorld::ReportExits(Collider* c) {
    for (auto* list : {&prevTriggers_, &prevCollisions_}) {
        const bool trigger = list == &prevTriggers_;
        // Collect first: delivering may remove more pairs.
        std::vector<Ref<Collider>> others;
        for (ContactPair& p : *list) {
            if (p.dead || (p.a != c && p.b != c)) continue;
            p.dead = true;
            others.emplace_back(p.a == c ? p.b : p.a);
        }
        if (!dispatching_) {
            list->erase(
                std::remove_if(list->begin(), list->end(), [](const ContactPair& p) { return p.dead; }),
                list->end());
        }
        for (auto& r : others) {
            Collider* o = r.Get();
            if (!Alive(o)) continue;
            if (trigger)
                DeliverTrigger(2, o, c);
            else
                DeliverCollision(2, o, c, nullptr, false);
        }
    }
}

// ---------------------------------------------------------------- joints

void PhysicsWorld::SyncJoints() {
    jointsDirty_ = false;
    for (Joint* j : joints_) {
        Rigidbody* a = nullptr;
        for (auto& comp : j->gameObject()->Components()) {
            auto* r = dynamic_cast<Rigidbody*>(comp.get());
            if (r && r->registered_) {
                a = r;
                break;
            }
        }
        Rigidbody* b = j->connectedBody.Get();
        if (b && !b->registered_) b = nullptr;
        const bool wantsB = j->connectedBody.Get() != nullptr;
        const bool ok = a && (!wantsB || b) && a != b;
        if (j->constraint_ && (!ok || j->builtA_ != a || j->builtB_ != b)) {
            impl_->world.removeConstraint(j->constraint_.get());
            j->constraint_.reset();
            j->builtA_ = j->builtB_ = nullptr;
        }
        if (j->constraint_ || !ok) continue;
        const Pose pa = WorldPose(a->transform());
        const Vector3 anchorW = j->transform()->TransformPoint(j->anchor);
        Vector3 axisW = (pa.rot * j->axis).Normalized();
        if (axisW.SqrMagnitude() == 0.f) axisW = pa.rot * Vector3::Right();
        const btTransform frameW = ToBt(anchorW, Quaternion::FromToRotation(Vector3::Right(), axisW));
        const btTransform frameA = a->body_->getWorldTransform().inverse() * frameW;
        const btTransform frameB = b ? b->body_->getWorldTransform().inverse() * frameW : frameW;
        j->constraint_ = j->Create(*a->body_, b ? b->body_.get() : nullptr, frameA, frameB);
        if (!j->constraint_) continue;
        impl_->world.addConstraint(j->constraint_.get(), !j->enableCollision);
        j->builtA_ = a;
        j->builtB_ = b;
    }
}

}  // namespace engine
