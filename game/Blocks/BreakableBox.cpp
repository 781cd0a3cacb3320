/*
 * Holds a crate together as a kinematic trigger until the player's collider enters it, then turns
 * its pieces into falling bodies pushed along the hit direction. The trigger handler works out
 * that direction and passes it to Break, which frees each body, schedules its collider to become
 * solid and queues the whole object for destruction. The broken flag stops later touches, while a
 * direct call to Break does not consult it.
 */
#include "game/Blocks/BreakableBox.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Audio/AudioManager.h"
#include "game/Characters/Hero.h"
#include "game/Utils/PhysicsUtils.h"

using Korvane::Characters::Hero;

namespace Korvane::Blocks {

namespace {
// Vectors shorter than 1e-5 have no usable direction, so they give zero instead of a division by
// almost nothing.
engine::Vector3 NormalizedOrZero(const engine::Vector3& v) {
    return v.Magnitude() > 1e-5f ? v.Normalized() : engine::Vector3::Zero();
}
}  // namespace

void BreakableBox::Start() {
    rb = GetComponent<engine::Rigidbody>();
    collider1 = GetComponent<engine::Collider>();
    if (engine::Rigidbody* body = rb.Get()) body->isKinematic = true;
    if (engine::Collider* c = collider1.Get()) c->isTrigger = true;
}

void BreakableBox::OnTriggerEnter(engine::Collider* other) {
    if (isBroken || !other || !other->gameObject()->CompareTag("Player")) return;
    engine::GameObject* go = other->gameObject();
    Hero* hero = go->GetComponentInParent<Hero>();
    if (!hero) hero = go->GetComponentInChildren<Hero>();
    engine::Vector3 dir;
    // The squared length is compared, so 0.01 means a length of 0.1. Below that the push runs from
    // the crate towards the other collider.
    if (hero && hero->moveDirection.SqrMagnitude() > 0.01f)
        dir = NormalizedOrZero(hero->moveDirection);
    else
        dir = NormalizedOrZero(other->transform()->Position() - transform()->Position());
    lastHitDirection = dir;
    Break(dir);
}

void BreakableBox::Break(engine::Vector3 hitDirection) {
    isBroken = true;
    // Break can be called from outside before Start has cached the collider.
    if (!collider1) collider1 = GetComponent<engine::Collider>();
    AudioManager* audio = nullptr;
    if (AudioManager::TryGet(audio)) audio->PlaySound(Korvane::Audio::SoundType::WoodBreak);
    engine::Collider* own = collider1.Get();
    if (own) own->SetEnabled(false);
    // The pieces' bodies in hierarchy order, visited in place (no list of them is built).
    gameObject()->VisitSubtree(false, [&](engine::GameObject* g) {
        for (size_t i = 0; i < g->Components().size(); ++i) {
            auto* body = dynamic_cast<engine::Rigidbody*>(g->Components()[i].get());
            if (!body) continue;
            body->isKinematic = false;
            body->useGravity = true;
            PhysicsUtils::ApplyHitForce(body, hitDirection, kBreakForce, kBreakRandomness);
            engine::Collider* piece = g->GetComponent<engine::Collider>();
            // If the visit reaches the crate's own object, this keeps the collider disabled above
            // from being switched on again.
            if (piece && piece != own) {
                piece->SetEnabled(true);
                // As triggers the pieces pass through things for the first 0.5 s instead of
                // knocking against whatever broke the crate.
                piece->isTrigger = true;
                StartCoroutine(MakeSolidLater(engine::Ref<engine::Collider>(piece)));
            }
        }
        return true;
    });
    // The delay must outlast kPassThroughSeconds: with 2 s and 0.5 s the pieces are solid for
    // about 1.5 s before they go.
    engine::Destroy(gameObject(), kDestroySeconds);
}

engine::Routine BreakableBox::MakeSolidLater(engine::Ref<engine::Collider> piece) {
    co_await engine::WaitForSeconds(kPassThroughSeconds);
    // The reference is resolved again after the wait, since the piece may have been destroyed
    // meanwhile.
    if (engine::Collider* c = piece.Get()) c->isTrigger = false;
}

}  // namespace Korvane::Blocks

REGISTER_COMPONENT(Korvane::Blocks::BreakableBox) {}
