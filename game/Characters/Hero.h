#pragma once

// The player character: aiming, launch, flight and landing; combat, death and special states.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class GameObject;
}

namespace Korvane::Characters {

class Hero : public engine::Component {
public:
    static Hero* Instance() { return s_instance.Get(); }

    // ---- fields read and written by other classes
    bool isMoving = false;
    engine::Vector3 moveDirection;
    bool isInvincible = false;
    bool isTeleportInvincible = false;
    bool isSlowingDownForShield = false;
    bool isHit = false;

    // ---- input, aiming, launch and movement

    // ---- combat, death and special states (HeroCombat.cpp)
    // The struck enemy object; every enabled enemy and flame listens.
    static inline engine::Event<engine::GameObject*> OnPlayerAttackEnemy;
    // Raised once per death.
    static inline engine::Event<> OnHeroDeath;

    // The only road to the hero's death.
    void OnAttackedByEnemy();
    bool IsInvincible() const { return isInvincible || isTeleportInvincible; }
    void SetInvincible(bool invincible) { isInvincible = invincible; }
    void GetRepelledByShield(engine::Vector3 reboundDirection);
    void SetShieldEffectState(bool inShieldZone);
    void SetShieldSlowdown(bool isSlowing) { isSlowingDownForShield = isSlowing; }
    void ForceResetShieldStates();
    void SetSpeedSkillEffectActive(bool active);
    void SetStrengthSkillEffectActive(bool active);
    void SetSpeedAfterimageActive(bool active);
    void ApplyHitForce();
    void ResetHeroState(bool startWithInvincible);
    void PlayIdleOnCurrentSurface();
    // Look-ahead attack, run after every flight step.
    void CheckPreAttack();

protected:
    void Awake() override { s_instance = this; }
    void OnDestroy() override {
        if (s_instance.Get() == this) s_instance.Reset();
    }

private:
    static inline engine::Ref<Hero> s_instance;
};

}  // namespace Korvane::Characters
