/*
 * Attacks the hero at most once per arming of a blade, which counts as armed while its collider
 * exists and is enabled. Update watches for the change to armed and shows the slash to match,
 * while both trigger callbacks go through Strike.
 */
#include "game/Weapons/BladeStrike.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "game/Characters/Hero.h"

namespace Korvane::Weapons {

void BladeStrike::Awake() {
    if (!bladeCollider) bladeCollider = GetComponent<engine::Collider>();
    if (engine::Renderer* r = slashRenderer.Get()) r->SetEnabled(false);
}

bool BladeStrike::IsArmed() const {
    const engine::Collider* c = bladeCollider.Get();
    return c && c->Enabled();
}

void BladeStrike::Update() {
    const bool armed = IsArmed();
    if (armed && !wasArmed) hasHitPlayer = false;
    wasArmed = armed;
    if (engine::Renderer* r = slashRenderer.Get()) r->SetEnabled(armed);
}

void BladeStrike::Strike(engine::Collider* other) {
    if (!IsArmed() || !other || !other->CompareTag("Player")) return;
    // A contact can arrive before Update has noticed the new arming. Starting it here keeps a flag
    // left from the last swing from swallowing the hit, and setting wasArmed stops the next Update
    // from clearing the flag and allowing a second one.
    if (!wasArmed) {
        wasArmed = true;
        hasHitPlayer = false;
    }
    if (hasHitPlayer) return;
    if (auto* hero = other->GetComponent<Korvane::Characters::Hero>()) {
        hasHitPlayer = true;
        hero->OnAttackedByEnemy();
    }
}

void BladeStrike::OnTriggerEnter(engine::Collider* other) {
    Strike(other);
}
void BladeStrike::OnTriggerStay(engine::Collider* other) {
    Strike(other);
}

}  // namespace Korvane::Weapons

REGISTER_COMPONENT(Korvane::Weapons::BladeStrike) {
    using Korvane::Weapons::BladeStrike;
    t.Field("bladeCollider", &BladeStrike::bladeCollider);
    t.Field("slashRenderer", &BladeStrike::slashRenderer);
}
