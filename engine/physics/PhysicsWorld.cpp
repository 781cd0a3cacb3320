/*
 * Mirrors registered colliders and bodies into a Bullet world and runs the physics step on them.
 * Many structural changes only set dirty flags, which are worked off before the simulation. A
 * solid collider under a registered Rigidbody becomes a child of that body's compound shape, while
 * a trigger or a collider without a body gets a static collision object of its own. Step pushes
 * transforms and settings to Bullet, simulates, writes dynamic poses back, then collects and
 * dispatches contacts. The applied and pose fields hold what Bullet last received, so a sync sends
 * only differences.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorldImpl.h"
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

// Layers are used as shift counts into 32-bit masks, so a value outside 0 to 31, such as -1 or 40,
// becomes layer 0.
int ClampLayer(int l) {
    return l < 0 || l > 31 ? 0 : l;
}

}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    // Each row is the mask of layers that one layer collides with; at the start all bits are set.
    for (auto& r : collides_) r = ~0u;
    impl_->filter.rows = collides_;
    impl_->world.getPairCache()->setOverlapFilterCallback(&impl_->filter);
    impl_->world.setGravity(ToBt(gravity_));
    // With this off, Bullet refreshes the bounds of active objects only, so code that moves an
    // object calls UpdateAabb itself.
    impl_->world.setForceUpdateAllAabbs(false);
    // Room for a busy scene, so that these lists seldom grow during play.
    colliders_.reserve(512);
    bodies_.reserve(256);
    events_.reserve(256);
    prevTriggers_.reserve(128);
    curTriggers_.reserve(128);
    impl_->rawPairs.reserve(256);
    impl_->hits.reserve(64);
    for (auto* probes : {&impl_->probes, &impl_->lastProbes}) probes->reserve(256);
    for (auto* hits : {&impl_->probeHits, &impl_->lastProbeHits}) hits->reserve(512);
    // Receiver lists for callbacks nested four deep (a callback that removes a collider reports
    // its exits from inside), room for 16 components each.
    while (impl_->receivers.size() < 4) {
        impl_->receivers.push_back(std::make_unique<std::vector<Ref<Component>>>());
        impl_->receivers.back()->reserve(16);
    }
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

// The loops run over copies because each Remove call erases from the member list. Joints go first,
// since their constraints refer to the bodies. A second run, as from the destructor, finds the
// lists empty.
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
    // Storing the opposite of useGravity makes the comparison before the next step fail, which
    // forces setGravity even though the body's own setting did not change.
    for (Rigidbody* r : bodies_) r->appliedGravity_ = !r->useGravity;  // re-applied at the next sync
}

// Keeps the table symmetric: ignoring layers 2 and 5 clears bit 5 in row 2 and bit 2 in row 5.
// Pairs that Bullet already holds are dealt with by ReaddAll in the next step.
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
    // The collider is already unregistered and off the list here, so a callback that removes it
    // again returns at the first check.
    ReportExits(c);
    // DetachFromOwner clears owner_, so the body is kept here for the rebuild. That rebuild must
    // happen now, because the compound, or the body itself, still points to the shape freed below.
    Rigidbody* owner = c->owner_;
    DetachFromOwner(c);
    if (owner && owner->registered_) RebuildCompound(owner);
    DestroyStandalone(c);
    c->shape_.reset();
    c->hasShape_ = false;
    c->attached_ = nullptr;
}

// Unlike a collider, a body enters the Bullet world at once: the applied mass of -1 makes
// ApplySettings take its full path, which ends in addRigidBody.
void PhysicsWorld::AddBody(Rigidbody* r) {
    if (r->registered_) return;
    r->registered_ = true;
    bodies_.push_back(r);
    // Stands in as the child shape while the body has no solid colliders, so there is still
    // something to work out an inertia from.
    r->placeholder_ = std::make_unique<btSphereShape>(0.05f);
    r->compound_ = std::make_unique<btCompoundShape>(false);
    r->compound_->addChildShape(btTransform::getIdentity(), r->placeholder_.get());
    const Pose p = WorldPose(r->transform());
    btRigidBody::btRigidBodyConstructionInfo info(0.f, nullptr, r->compound_.get());
    info.m_startWorldTransform = ToBt(p.pos, p.rot);
    r->body_ = std::make_unique<btRigidBody>(info);
    // Keeps Bullet from giving the body the world's gravity when it is added; ApplySettings sets
    // gravity per body from useGravity.
    r->body_->setFlags(r->body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r->handle_ = PhysicsHandle{nullptr, r, 1u, false, true, true};
    impl_->NewShapeVersion(r->handle_);
    // Bullet keeps a raw pointer to this handle, so the Rigidbody must stay at its address while
    // its body is in the world.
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

// Constraints are dropped while the body still exists. Former parts lose their owner, and the
// dirty flag lets the next Prepare attach them to another body further up or give them objects of
// their own.
void PhysicsWorld::RemoveBody(Rigidbody* r) {
    if (!r->registered_) return;
    RemoveJointsOf(r);
    if (r->body_) {
        // A dynamic body's velocity is saved so that AddBody, through ApplySettings, can restore
        // it if the component is registered again. A kinematic body already holds its saved
        // velocity.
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
    // The Bullet body points to the compound, and the compound to the placeholder, so they are
    // freed in that order.
    r->body_.reset();
    r->compound_.reset();
    r->placeholder_.reset();
    structureDirty_ = true;
}

// Removes joints, then colliders, then bodies, so that exits are reported while the body is still
// registered. A handle that gives null by its turn is skipped, because dynamic_cast of null is
// null.
void PhysicsWorld::OnObjectDestroyed(GameObject* g) {
    // Exit callbacks run while colliders are removed; hold the components by handle (on the
    // stack for the usual few).
    constexpr size_t kOnStack = 16;
    std::array<Ref<Component>, kOnStack> held;
    std::vector<Ref<Component>> more;
    size_t n = 0;
    for (auto& comp : g->Components()) {
        if (n < kOnStack)
            held[n++] = Ref<Component>(comp.get());
        else
            more.emplace_back(comp.get());
    }
    const auto each = [&](auto&& f) {
        for (size_t i = 0; i < n; ++i) f(held[i]);
        for (auto& r : more) f(r);
    };
    each([&](Ref<Component>& r) {
        if (auto* j = dynamic_cast<Joint*>(r.Get())) RemoveJoint(j);
    });
    each([&](Ref<Component>& r) {
        if (auto* c = dynamic_cast<Collider*>(r.Get())) RemoveCollider(c);
    });
    each([&](Ref<Component>& r) {
        if (auto* b = dynamic_cast<Rigidbody*>(r.Get())) RemoveBody(b);
    });
}

// ---------------------------------------------------------------- structure

void PhysicsWorld::Prepare() {
    // The flag is cleared before the work, so a change made during the pass is kept for the next
    // call.
    if (!structureDirty_) return;
    structureDirty_ = false;
    for (Collider* c : colliders_) ResolveAttachment(c);
    for (Rigidbody* r : bodies_)
        if (r->partsDirty_) RebuildCompound(r);
    // Old shapes may be freed only now, after the dirty compounds that could still point to them
    // have been rebuilt.
    impl_->graveyard.clear();
}

// Finds the nearest registered Rigidbody on the collider's object or an ancestor. attached_
// records it for triggers too, whereas owner_ is set only for solid colliders that are children of
// the body's compound. A collider has either an owner or an object of its own, so switching from
// one to the other removes the old form first.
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
    // SyncBeforeStep compares this with the current parent to notice that the object was moved in
    // the hierarchy.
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
    // The trigger flag and hasBody are fixed when the object is created, so a change in either
    // needs a new object.
    if (c->object_ && (c->trigger_ != c->isTrigger || c->handle_.hasBody != (rb != nullptr)))
        DestroyStandalone(c);
    c->trigger_ = c->isTrigger;
    if (!c->object_) CreateStandalone(c);
}

// Only marks the body dirty. Until RebuildCompound runs, its compound still points to the
// collider's shape, so that shape must stay alive.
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
    // Scale is part of the shape parameters, so a change of scale alone makes SyncCollider see a
    // different shape and rebuild it.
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
    // An owner's compound may still point to the old shape, so it is parked until that compound
    // has been rebuilt instead of being freed here.
    if (c->shape_) impl_->graveyard.push_back(std::move(c->shape_));
    c->shape_ = std::move(shape);
}

void PhysicsWorld::CreateStandalone(Collider* c) {
    const Pose p = WorldPose(c->transform());
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(c->shape_.get());
    // Even a trigger carried by a moving body is a static object to Bullet; SyncCollider moves it.
    // The no-response flag leaves its overlaps detectable without pushing anything.
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    // The object sits at the transform plus the rotated shape offset: position (2,0,0) without
    // rotation and offset (0,1,0) give (2,1,0). poseP_ keeps the position without the offset,
    // since SyncCollider compares it with the transform.
    o->setWorldTransform(ToBt(p.pos + p.rot * detail::ShapeOffset(c->builtShape_), p.rot));
    c->poseP_ = p.pos;
    c->poseR_ = p.rot;
    c->handle_ = PhysicsHandle{c, nullptr, 1u << c->layer_, c->isTrigger, c->attached_ != nullptr, false};
    impl_->NewShapeVersion(c->handle_);
    o->setUserPointer(&c->handle_);
    // Group 1 and mask -1 let Bullet's own group test pass for all objects added here, which
    // leaves the choice to the filter callback and the layer bits.
    impl_->world.addCollisionObject(o.get(), 1, -1);
    c->object_ = std::move(o);
}

void PhysicsWorld::DestroyStandalone(Collider* c) {
    if (!c->object_) return;
    impl_->world.removeCollisionObject(c->object_.get());
    c->object_.reset();
}

// Refills the compound from parts_ in list order; SyncCollider relies on a part's index being its
// child index. It ends in ApplySettings, which takes the body out of the world and adds it again.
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
        // For a part these fields hold the pose relative to the body, not the world pose as for a
        // standalone collider. A body at (1,0,0) and a part at (1,2,0), both unrotated, give
        // (0,2,0).
        c->poseP_ = relP;
        c->poseR_ = relR;
        c->partStamp_ = 0;
        cs.addChildShape(ToBt(relP + relR * detail::ShapeOffset(c->builtShape_), relR), c->shape_.get());
        // The body answers for the layers of all its parts: parts on layers 0 and 3 give 1 | 8 =
        // 9. Without parts it falls back to bit 0.
        bits |= 1u << c->layer_;
    }
    if (r->parts_.empty()) cs.addChildShape(btTransform::getIdentity(), r->placeholder_.get());
    cs.recalculateLocalAabb();
    // One collider on the body's own object with its shape at the origin: Bullet collides the
    // shape itself (the compound stays for the inertia and the queries, with the same child).
    bool direct = false;
    if (r->parts_.size() == 1) {
        const Collider* c = r->parts_.front();
        direct = c->transform() == r->transform() && Same(detail::ShapeOffset(c->builtShape_), Vector3());
    }
    btCollisionShape* shape = direct ? r->parts_.front()->shape_.get() : r->compound_.get();
    if (r->body_->getCollisionShape() != shape) r->body_->setCollisionShape(shape);
    r->direct_ = direct;
    impl_->NewShapeVersion(r->handle_);
    r->handle_.empty = r->parts_.empty();
    r->handle_.layerBits = bits ? bits : 1u;
    r->partsDirty_ = false;
    r->appliedMass_ = -1.f;  // inertia follows the new shape; re-adding refreshes the pairs
    ApplySettings(r);
}

// Compares each setting with the value last applied and pushes only what differs. A change of mass
// or kinematic state goes through removal and re-adding, after which gravity and constraints are
// applied afresh.
void PhysicsWorld::ApplySettings(Rigidbody* r) {
    btRigidBody* b = r->body_.get();
    if (!b) return;
    const bool kin = r->isKinematic;
    // Bullet treats zero mass as immovable, so a dynamic body keeps at least this much. The lower
    // limit also means that an applied mass of -1 cannot match, which other methods use to force
    // the full path.
    const float mass = std::max(r->mass, 1e-6f);
    if (kin != r->appliedKinematic_ || mass != r->appliedMass_) {
        const bool first = !b->isInWorld();
        const bool wasKin = r->appliedKinematic_;
        if (!first) impl_->world.removeRigidBody(b);
        if (kin) {
            // Saves the motion when a dynamic body turns kinematic, so that it can be restored
            // when the body turns back.
            if (!wasKin && !first) {
                r->velocity_ = FromBt(b->getLinearVelocity());
                r->angularVelocity_ = FromBt(b->getAngularVelocity());
            }
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b->setMassProps(0.f, btVector3(0, 0, 0));
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
            b->forceActivationState(DISABLE_DEACTIVATION);
            // Bullet derives a kinematic body's velocity from the distance between this transform
            // and the world transform. Making them equal starts it at rest.
            b->setInterpolationWorldTransform(b->getWorldTransform());
        } else {
            b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            btVector3 inertia(0, 0, 0);
            r->compound_->calculateLocalInertia(mass, inertia);
            b->setMassProps(mass, inertia);
            // A change of mass alone skips this, because Bullet still holds the body's current
            // velocity.
            if (wasKin || first) {
                b->setLinearVelocity(ToBt(r->velocity_));
                b->setAngularVelocity(ToBt(r->angularVelocity_));
            }
            b->forceActivationState(ACTIVE_TAG);
            b->setDeactivationTime(0.f);
        }
        // The world-space inertia depends on the mass properties just set and on the rotation, so
        // it is worked out again.
        b->updateInertiaTensor();
        r->appliedKinematic_ = kin;
        r->appliedMass_ = mass;
        impl_->world.addRigidBody(b, 1, -1);
        // Bullet's setGravity turns the acceleration into a force using the mass, so it has to run
        // again after setMassProps.
        r->appliedGravity_ = !r->useGravity;
        r->appliedConstraints_ = -1;
    }
    if (r->useGravity != r->appliedGravity_) {
        b->setGravity(r->useGravity ? ToBt(gravity_) : btVector3(0, 0, 0));
        r->appliedGravity_ = r->useGravity;
    }
    if (r->constraints != r->appliedConstraints_) {
        const int f = r->constraints;
        // A frozen axis gets factor 0 and a free one 1. Freezing X and Z gives (0,1,0), which
        // turns a velocity of (3,4,5) into (0,4,0).
        auto axis = [f](int bit) { return (f & bit) ? 0.f : 1.f; };
        const btVector3 lin(axis(RigidbodyConstraints::FreezePositionX),
                            axis(RigidbodyConstraints::FreezePositionY),
                            axis(RigidbodyConstraints::FreezePositionZ));
        const btVector3 ang(axis(RigidbodyConstraints::FreezeRotationX),
                            axis(RigidbodyConstraints::FreezeRotationY),
                            axis(RigidbodyConstraints::FreezeRotationZ));
        b->setLinearFactor(lin);
        b->setAngularFactor(ang);
        // The factors act on forces and impulses only; speed already present along a frozen axis
        // has to be removed by hand.
        if (!kin) {
            b->setLinearVelocity(b->getLinearVelocity() * lin);
            b->setAngularVelocity(b->getAngularVelocity() * ang);
        }
        r->appliedConstraints_ = f;
    }
}

// Sets both Bullet transforms, so the jump is not read as motion. Updating the stored poses keeps
// the next sync from seeing a move and gives frozen axes the new position to hold.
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

// Bullet asks the overlap filter when a pair is formed, so existing pairs would outlive a change
// in the layer table. Removing and adding each object makes it ask again.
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
    // Zero substeps makes Bullet advance once by exactly this step instead of gathering time into
    // fixed slices.
    impl_->world.stepSimulation(step, 0, step);
    // Comes before the dispatch, so callbacks find the transforms already moved.
    WriteBack();
    CollectCollisions();
    CollectTriggers();
    Dispatch();
}

void PhysicsWorld::SyncBeforeStep(float step) {
    // The first call resolves newly added colliders, so trigger_ and parentSeen_ are filled in
    // before the loop compares them. The second call handles the differences the loop finds.
    Prepare();
    for (Collider* c : colliders_)
        if (c->isTrigger != c->trigger_ || c->transform()->Parent() != c->parentSeen_) structureDirty_ = true;
    Prepare();
    for (Rigidbody* r : bodies_) ++r->handle_.restSteps;  // bounds updates below reset it
    for (Rigidbody* r : bodies_) {
        // ApplySettings changes nothing while the settings are the applied ones.
        if (r->isKinematic != r->appliedKinematic_ || std::max(r->mass, 1e-6f) != r->appliedMass_ ||
            r->useGravity != r->appliedGravity_ || r->constraints != r->appliedConstraints_)
            ApplySettings(r);
        btRigidBody* b = r->body_.get();
        Transform* t = r->transform();
        // Requested moves go through the transform, so the comparison below picks them up like any
        // other change.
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
        // WriteBack returns frozen axes to this pose from the start of the step.
        r->prePos_ = p.pos;
        r->preRot_ = p.rot;
        if (!r->appliedKinematic_) {
            // Dividing keeps the factor between 0 and 1 however strong the drag: drag 2 with a
            // step of 0.02 gives 1 / 1.04, about 0.96, and a product of 5 gives 1/6 instead of
            // reversing the motion.
            if (r->drag > 0.f) b->setLinearVelocity(b->getLinearVelocity() * (1.f / (1.f + r->drag * step)));
            if (r->angularDrag > 0.f)
                b->setAngularVelocity(b->getAngularVelocity() * (1.f / (1.f + r->angularDrag * step)));
            r->preVelocity_ = FromBt(b->getLinearVelocity());
        }
    }
    // Runs after the bodies, because a part's relative pose is measured against the body pose just
    // stored. Rebuilding, re-adding and joints follow in that order, so joint frames are taken
    // from up-to-date bodies.
    for (Collider* c : colliders_) SyncCollider(c);
    for (Rigidbody* r : bodies_)
        if (r->partsDirty_) RebuildCompound(r);
    impl_->graveyard.clear();
    if (readdAll_) ReaddAll();
    if (jointsDirty_) SyncJoints();
    // A kinematic body that stayed put for two steps (its velocity from the motion is zero by
    // then) sleeps: Bullet skips its pairs with static and sleeping objects, whose contacts stay
    // as they were. Moving it again wakes it (World::UpdateAabb).
    for (Rigidbody* r : bodies_) {
        btRigidBody* b = r->body_.get();
        if (r->appliedKinematic_ && r->handle_.restSteps >= 2 && b->getActivationState() != ISLAND_SLEEPING)
            b->forceActivationState(ISLAND_SLEEPING);
    }
}

// Brings one collider up to date in Bullet. It runs before the step for all colliders, and again
// from WriteBack for standalone ones attached to dynamic bodies.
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
            // Re-adding makes the filter judge the object's pairs by the new layer bits. A part
            // instead has its body's combined bits rebuilt.
            impl_->world.removeCollisionObject(c->object_.get());
            impl_->world.addCollisionObject(c->object_.get(), 1, -1);
        } else if (c->owner_) {
            c->owner_->partsDirty_ = true;
        }
    }
    if (!(s == c->builtShape_)) {
        RebuildShape(c);
        // RebuildShape has already placed a standalone object at the current pose, or marked the
        // owner for a rebuild that places all its parts.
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
            // The index fits the compound's children because partsDirty_ is false here, so parts_
            // has not changed since the last rebuild.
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
            // Bullet works out a kinematic body's velocity during the step, so it is read here.
            // The transform is the source of its pose and is not written.
            r->preVelocity_ = FromBt(b->getLinearVelocity());
            continue;
        }
        // A sleeping body has not moved, so its transform is left untouched.
        if (!b->isActive()) continue;
        btTransform t = b->getWorldTransform();
        Vector3 pos = FromBt(t.getOrigin());
        Quaternion rot = FromBt(t.getRotation());
        const int f = r->constraints;
        bool clamp = false;
        // Pins a frozen axis exactly: with y at 1 before the step and 1.0003 after it, 1 is
        // written to both Bullet and the transform.
        if (f & RigidbodyConstraints::FreezePositionX) pos.x = r->prePos_.x, clamp = true;
        if (f & RigidbodyConstraints::FreezePositionY) pos.y = r->prePos_.y, clamp = true;
        if (f & RigidbodyConstraints::FreezePositionZ) pos.z = r->prePos_.z, clamp = true;
        // Rotation is put back only when all bits of FreezeRotation are set; otherwise the angular
        // factor alone restrains it.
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
        // Reads the pose back from the transform, since going through a parent can round it.
        // Storing that result keeps the next sync from taking the rounding for a move and waking
        // the body.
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
}  // namespace engine
