/*
 * Finds the rigid bodies and colliders among the object's descendants and switches them all
 * together.
 */
#include "engine/physics/Ragdoll.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
template <typename T>
std::vector<T*> BelowSelf(const Component& self) {
    std::vector<T*> out;
    for (T* c : self.GetComponentsInChildren<T>(true))
        if (c->gameObject() != self.gameObject()) out.push_back(c);
    return out;
}
}  // namespace

std::vector<Rigidbody*> Ragdoll::Bodies() const {
    return BelowSelf<Rigidbody>(*this);
}
std::vector<Collider*> Ragdoll::Colliders() const {
    return BelowSelf<Collider>(*this);
}

void Ragdoll::SetRagdollActive(bool active) {
    active_ = active;
    // Looked up afresh on each call, so a body added later keeps its own state until the next
    // switch.
    for (Rigidbody* r : Bodies()) r->isKinematic = !active;
    // Enabling and disabling run contact callbacks; hold the colliders by handle.
    std::vector<Ref<Collider>> colliders;
    for (Collider* c : Colliders()) colliders.emplace_back(c);
    // A callback from one collider may destroy another; its handle then gives null and it is
    // skipped.
    for (auto& r : colliders)
        if (Collider* c = r.Get()) c->SetEnabled(active);
}

}  // namespace engine
