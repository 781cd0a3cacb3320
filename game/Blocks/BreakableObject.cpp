/*
 * Shatters an object into its child bodies on the player's touch or a direct Break call, and can
 * put it back together. Awake takes a snapshot of each piece's local pose and collider state;
 * Break frees the bodies and starts two kinds of timed coroutine, one making pieces solid and one
 * deactivating the object. ResetState cancels those coroutines and writes the snapshot back, so it
 * depends on Awake having run while the pieces were still in place.
 */
#include "game/Blocks/BreakableObject.h"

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

void BreakableObject::Awake() {
    m_MainCollider = GetComponent<engine::Collider>();
    m_FragmentStates.clear();
    for (engine::Rigidbody* rb : GetComponentsInChildren<engine::Rigidbody>(true)) {
        FragmentState s;
        engine::Transform* t = rb->transform();
        s.transform = t;
        s.initialLocalPos = t->LocalPosition();
        s.initialLocalRot = t->LocalRotation();
        s.rb = rb;
        if (engine::Collider* c = rb->gameObject()->GetComponent<engine::Collider>()) {
            s.col = c;
            // Saved because Break switches piece colliders on, including those that start
            // disabled, and ResetState has to return each to its own setting.
            s.colEnabled = c->Enabled();
        }
        m_FragmentStates.push_back(s);
    }
}

void BreakableObject::OnTriggerEnter(engine::Collider* other) {
    if (isBroken || !other || other->gameObject()->tag != "Player") return;
    engine::GameObject* go = other->gameObject();
    Hero* hero = go->GetComponentInParent<Hero>();
    if (!hero) hero = go->GetComponentInChildren<Hero>();
    engine::Vector3 dir;
    // The threshold is on the squared length, so the hero's direction is used only when it is
    // longer than 0.1; otherwise the push points from this object to the collider that touched it.
    if (hero && hero->moveDirection.SqrMagnitude() > 0.01f) {
        dir = hero->moveDirection.Normalized();
    } else {
        const engine::Vector3 d = other->transform()->Position() - transform()->Position();
        // Coinciding positions give a zero direction rather than a division by almost zero.
        dir = d.Magnitude() > 1e-5f ? d.Normalized() : engine::Vector3::Zero();
    }
    Break(dir);
}

void BreakableObject::Break(engine::Vector3 hitDirection) {
    isBroken = true;
    PlayBreakSound();
    engine::Collider* main = m_MainCollider.Get();
    if (engine::Collider* own = GetComponent<engine::Collider>()) own->SetEnabled(false);
    for (engine::Rigidbody* rb : GetComponentsInChildren<engine::Rigidbody>(false)) {
        rb->isKinematic = false;
        rb->useGravity = true;
        PhysicsUtils::ApplyHitForce(rb, hitDirection, kBreakForce, kBreakRandomness);
        engine::Collider* c = rb->gameObject()->GetComponent<engine::Collider>();
        // The object's own collider was just disabled; skipping it here keeps it off when the
        // object itself carries a body.
        if (c && c != main) {
            c->SetEnabled(true);
            StartCoroutine(DelayEnableCollision(engine::Ref<engine::Collider>(c), kPassThroughSeconds));
        }
    }
    // The object is deactivated rather than destroyed, so ResetState can bring the same pieces
    // back.
    StartCoroutine(WaitAndDestroy(kDeactivateSeconds));
}

void BreakableObject::PlayBreakSound() {
    AudioManager* audio = nullptr;
    if (!AudioManager::TryGet(audio)) return;
    // Any value other than Wood plays the glass sound, so a new material needs its own case here.
    audio->PlaySound(materialType == MaterialType::Wood ? Korvane::Audio::SoundType::WoodBreak
                                                        : Korvane::Audio::SoundType::GlassBreak);
}

engine::Routine BreakableObject::DelayEnableCollision(engine::Ref<engine::Collider> col, float delay) {
    if (!col) co_return;
    // The piece passes through others as a trigger during the delay and becomes solid after it.
    col->isTrigger = true;
    co_await engine::WaitForSeconds(delay);
    // Checked again because the collider can disappear during the wait.
    if (engine::Collider* c = col.Get()) c->isTrigger = false;
}

engine::Routine BreakableObject::WaitAndDestroy(float delay) {
    co_await engine::WaitForSeconds(delay);
    gameObject()->SetActive(false);
}

void BreakableObject::ResetState() {
    // Must come before the restore: after a reset 1 s into the 2 s wait, the pending
    // WaitAndDestroy would otherwise switch the rebuilt object off a second later.
    StopAllCoroutines();
    isBroken = false;
    gameObject()->SetActive(true);
    if (engine::Collider* main = m_MainCollider.Get()) main->SetEnabled(true);
    for (FragmentState& s : m_FragmentStates) {
        engine::Transform* t = s.transform.Get();
        // A piece destroyed since Awake is skipped and the others are still restored.
        if (!t) continue;
        t->SetLocalPosition(s.initialLocalPos);
        t->SetLocalRotation(s.initialLocalRot);
        if (engine::Rigidbody* rb = s.rb.Get()) {
            // Velocities are cleared only on a body that still moves freely, and before it turns
            // kinematic; with the order swapped this test would fail and the scatter speed would
            // stay uncleared.
            if (!rb->isKinematic) {
                rb->SetVelocity(engine::Vector3::Zero());
                rb->SetAngularVelocity(engine::Vector3::Zero());
            }
            rb->isKinematic = true;
            rb->useGravity = false;
        }
        if (engine::Collider* c = s.col.Get()) {
            c->SetEnabled(s.colEnabled);
            c->isTrigger = false;
        }
    }
}

}  // namespace Korvane::Blocks

REGISTER_ENUM(Korvane::Blocks::BreakableObject::MaterialType,
              {"Glass", Korvane::Blocks::BreakableObject::MaterialType::Glass},
              {"Wood", Korvane::Blocks::BreakableObject::MaterialType::Wood});

REGISTER_COMPONENT(Korvane::Blocks::BreakableObject) {
    // Only the material is registered as a field; the pieces and the main collider are looked up
    // in Awake.
    t.Field("materialType", &Korvane::Blocks::BreakableObject::materialType);
}
