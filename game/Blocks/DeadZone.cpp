/*
 * Turns a box collider into a trigger and strikes a hero that enters it, unless an active strength
 * skill or invincibility protects the hero. In vertical mode a protected hero is lifted clear of
 * the zone and bounced upward; otherwise it passes through.
 */
#include "game/Blocks/DeadZone.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Characters/Hero.h"
#include "game/Managers/SkillManager.h"
#include "game/Managers/VerticalLevelManager.h"

using Korvane::Characters::Hero;

namespace Korvane::Blocks {

void DeadZone::Start() {
    PrepareTrigger();
}

// Can run again without harm: an assigned collider is kept, one on the object is used next, and a
// new one is added as a last resort.
void DeadZone::PrepareTrigger() {
    if (!m_BoxCollider) m_BoxCollider = GetComponent<engine::BoxCollider>();
    if (!m_BoxCollider) m_BoxCollider = gameObject()->AddComponent<engine::BoxCollider>();
    m_BoxCollider->isTrigger = true;
}

void DeadZone::OnTriggerEnter(engine::Collider* other) {
    Hero* hero = other ? other->gameObject()->GetComponent<Hero>() : nullptr;
    if (!hero) return;
    Korvane::Managers::SkillManager* skills = nullptr;
    // A missing SkillManager counts as no strength skill, leaving invincibility as the one
    // protection.
    const bool strength = Korvane::Managers::SkillManager::TryGet(skills) && skills->IsStrengthSkillActive();
    if (!strength && !hero->IsInvincible()) {
        hero->OnAttackedByEnemy();
        return;
    }
    // Protected: passes through, or in the vertical mode lands above the zone and bounces up.
    Korvane::Managers::VerticalLevelManager* vertical = nullptr;
    if (!Korvane::Managers::VerticalLevelManager::TryGet(vertical) || !vertical->IsVerticalModeActive())
        return;
    if (!m_BoxCollider) PrepareTrigger();
    const engine::Bounds b = m_BoxCollider->GetBounds();
    const float top = b.center.y + b.extents.y;
    engine::Vector3 p = hero->transform()->Position();
    // Raises the hero but does not lower it: with the top at 0.5, a hero at -0.2 moves to 1.0,
    // while one at 1.4 stays.
    p.y = std::max(p.y, top + kLiftAboveTop);
    hero->transform()->SetPosition(p);
    // The body gets the same position as the transform, so physics and picture agree before the
    // bounce.
    if (engine::Rigidbody* rb = hero->GetComponent<engine::Rigidbody>()) rb->SetPosition(p);
    hero->ForceBounceUp();
}

}  // namespace Korvane::Blocks

REGISTER_COMPONENT(Korvane::Blocks::DeadZone) {}
