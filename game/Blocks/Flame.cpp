/*
 * Passes a hero's touch on as an enemy attack and, while enabled, listens for the hero's own
 * strikes on enemies. The listener is shared by all heroes through a static event, so it is tied
 * to enabling and disabling.
 */
#include "game/Blocks/Flame.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/Characters/Hero.h"

using Korvane::Characters::Hero;

namespace Korvane::Blocks {

void Flame::OnEnable() {
    // Removing first keeps a single subscription even if enabling runs twice in a row.
    Hero::OnPlayerAttackEnemy.Remove(this, &Flame::OnPlayerAttackEnemy);
    Hero::OnPlayerAttackEnemy.Add(this, &Flame::OnPlayerAttackEnemy);
}

void Flame::OnDisable() {
    Hero::OnPlayerAttackEnemy.Remove(this, &Flame::OnPlayerAttackEnemy);
}

void Flame::Start() {
    if (engine::BoxCollider* box = GetComponent<engine::BoxCollider>()) {
        // Set in code, so the flame acts as a trigger whatever the collider's saved settings are.
        box->isTrigger = true;
        box->SetEnabled(true);
    }
}

void Flame::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    // Makes no protection check of its own; the hero decides what the attack does.
    if (Hero* hero = other->gameObject()->GetComponent<Hero>()) hero->OnAttackedByEnemy();
}

void Flame::OnPlayerAttackEnemy(engine::GameObject* enemy) {
    if (!enemy) return;
    if (engine::ParticleSystem* ps = enemy->GetComponentInChildren<engine::ParticleSystem>()) ps->Stop();
}

}  // namespace Korvane::Blocks

REGISTER_COMPONENT(Korvane::Blocks::Flame) {}
