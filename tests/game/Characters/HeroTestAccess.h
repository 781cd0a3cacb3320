#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "game/Characters/Hero.h"

namespace Korvane::Characters {

// The few pieces of the hero's private state that its tests read or stage directly.
class HeroTestAccess {
public:
    static engine::GameObject* Arrow(const Hero& h) { return h.aim_.arrowInstance.Get(); }
    static bool ArrowShown(const Hero& h) { return Arrow(h) && Arrow(h)->ActiveSelf(); }
    static engine::Vector3 SelectedDirection(const Hero& h) { return h.aim_.selectedDirection; }
    // Staging the held direction shows the drag blend with and without smoothing.
    static void SetSelectedDirection(Hero& h, engine::Vector3 d) { h.aim_.selectedDirection = d; }
    static bool TouchValid(const Hero& h) { return h.aim_.isTouchValid; }
    static const std::string& AimingSlowMotionId(const Hero& h) { return h.aim_.directionSelectEffectId; }
    // Stands for an aim held during a flight.
    static void SetAimingSlowMotionId(Hero& h, std::string id) {
        h.aim_.directionSelectEffectId = std::move(id);
    }
    static const std::optional<engine::Vector3>& Target(const Hero& h) { return h.flight_.targetPosition; }
    static void SetTarget(Hero& h, engine::Vector3 t) { h.flight_.targetPosition = t; }
    static bool Settling(const Hero& h) { return h.flight_.isStoppingMovement; }
    static engine::Vector3 FinalTargetNormal(const Hero& h) { return h.flight_.finalTargetNormal; }
    static bool TeleportInvincible(const Hero& h) { return h.flight_.isTeleportInvincible; }
    static bool Attacking(const Hero& h) { return h.combat_.isPlayerAttacking; }
    // Stands for the hero's own strike.
    static void SetAttacking(Hero& h, bool attacking) { h.combat_.isPlayerAttacking = attacking; }
    static const std::string& StrikeSlowMotionId(const Hero& h) { return h.combat_.attackEffectId; }
    static const std::string& DeathSlowMotionId(const Hero& h) { return h.combat_.hitSlowMotionEffectId; }
};

}  // namespace Korvane::Characters
