#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btConvexShape;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btSequentialImpulseConstraintSolver;
class btTransform;

namespace engine {

class Collider;
class Joint;
class Rigidbody;

// The Bullet world of the engine's scene: an engine module stepped by each physics step.
// Before a step it syncs bodies from moved transforms; after it writes dynamic poses back and
// delivers collision and trigger callbacks to the components of both objects.
class PhysicsWorld : public EngineModule {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The current engine's world (created on first use); null without an engine.
    static PhysicsWorld* Current();
    // The current engine's world if it exists.
    static PhysicsWorld* Find();

    void OnPhysicsStep(float step) override;
    void OnObjectDestroyed(GameObject* g) override;
    void OnShutdown() override;

    // One simulation step with contact dispatch (what OnPhysicsStep runs).
    void Step(float step);

    // Settings.
    Vector3 Gravity() const noexcept { return gravity_; }
    void SetGravity(const Vector3& g);
    bool queriesHitTriggers = true;
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool LayersCollide(int a, int b) const;

    // Queries (see Physics).
    bool Raycast(const Vector3& origin, const Vector3& dir, float maxDistance, int mask,
                 QueryTriggerInteraction q, RaycastHit* hit);
    // The list forms replace the contents of `out` (its capacity is kept).
    void RaycastAll(const Vector3& origin, const Vector3& dir, float maxDistance, int mask,
                    QueryTriggerInteraction q, std::vector<RaycastHit>& out);
    // The nearest hit only (a single hit in `out`) or all of them.
    void Sweep(const btConvexShape& shape, const Vector3& origin, const Quaternion& rot, const Vector3& dir,
               float maxDistance, int mask, QueryTriggerInteraction q, bool nearestOnly,
               std::vector<RaycastHit>& out);
    void Overlap(const btConvexShape& shape, const Vector3& pos, const Quaternion& rot, int mask,
                 QueryTriggerInteraction q, std::vector<Collider*>& out);

    btDiscreteDynamicsWorld& BulletWorld() noexcept;

    size_t ColliderCount() const noexcept { return colliders_.size(); }
    size_t BodyCount() const noexcept { return bodies_.size(); }

    // Registration, called by the components' OnEnable / OnDisable.
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(Rigidbody* r);
    void RemoveBody(Rigidbody* r);
    void AddJoint(Joint* j);
    void RemoveJoint(Joint* j);
    // Puts the body at its transform's pose at once (no velocity from the jump).
    void Teleport(Rigidbody* r);
    // Pushes a body's changed settings to Bullet.
    void ApplySettings(Rigidbody* r);
    // Structural updates (attachments, shapes) before a query or a step.
    void Prepare();

private:
    friend struct QueryAccess;
    struct Impl;
    class Receivers;
    struct ContactPair {
        uint64_t ka = 0, kb = 0;  // instance ids, ka < kb
        Collider* a = nullptr;
        Collider* b = nullptr;
        std::vector<ContactPoint> points;  // from a's side
        Vector3 impulse;                   // on a
        bool dead = false;
    };
    struct Event {
        int kind;  // 0 enter, 1 stay, 2 exit
        Ref<Collider> a, b;
        uint64_t ka, kb;
    };

    void ResolveAttachment(Collider* c);
    void CreateStandalone(Collider* c);
    void DestroyStandalone(Collider* c);
    void RebuildShape(Collider* c);
    void RebuildCompound(Rigidbody* r);
    void DetachFromOwner(Collider* c);
    void SyncBeforeStep(float step);
    void SyncCollider(Collider* c);
    void WriteBack();
    void CollectCollisions();
    void CollectTriggers();
    void Dispatch();
    void DeliverTrigger(int kind, Collider* self, Collider* other);
    void DeliverCollision(int kind, Collider* self, Collider* other, const ContactPair* pair, bool flip);
    void ReportExits(Collider* c);
    void RemoveJointsOf(Rigidbody* r);
    void SyncJoints();
    void ReaddAll();
    bool Accepts(const void* handle, int mask, bool hitTriggers) const;
    bool HitTriggers(QueryTriggerInteraction q) const;
    Collider* Resolve(const btCollisionObject* o, int childIndex) const;
    bool StartsInside(Collider* c, const Vector3& p) const;

    std::unique_ptr<Impl> impl_;
    Vector3 gravity_{0.f, -9.81f, 0.f};
    uint32_t collides_[32];
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Joint*> joints_;
    bool structureDirty_ = false;
    bool jointsDirty_ = false;
    bool readdAll_ = false;
    bool dispatching_ = false;
    std::vector<ContactPair> prevCollisions_, curCollisions_;
    std::vector<ContactPair> prevTriggers_, curTriggers_;
    std::vector<Event> events_;
    Collision scratch_;
    float lastStep_ = 0.02f;
};

}  // namespace engine
