#include "game/Characters/Hero.h"

namespace Korvane::Characters {

void Hero::OnAttackedByEnemy() {
    if (isHit || IsInvincible()) return;
    isHit = true;
    OnHeroDeath.Invoke();
}

void Hero::GetRepelledByShield(engine::Vector3) {}
void Hero::SetShieldEffectState(bool) {}
void Hero::ForceResetShieldStates() { isSlowingDownForShield = false; }
void Hero::SetSpeedSkillEffectActive(bool) {}
void Hero::SetStrengthSkillEffectActive(bool) {}
void Hero::SetSpeedAfterimageActive(bool) {}
void Hero::ApplyHitForce() {}

void Hero::ResetHeroState(bool startWithInvincible) {
    isHit = false;
    isInvincible = startWithInvincible;
}

void Hero::PlayIdleOnCurrentSurface() {}
void Hero::CheckPreAttack() {}

}  // namespace Korvane::Characters
