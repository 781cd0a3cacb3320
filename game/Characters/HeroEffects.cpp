// The hero's looks and time effects: skill effects, the afterimage switch, the strike's slash,
// and the three slow motions the hero starts itself (aiming, strike, death).
#include <string>
#include <utility>

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "game/Characters/GhostAfterimageController.h"
#include "game/Characters/Hero.h"
#include "game/Managers/SlowMotionManager.h"

using Korvane::Managers::SlowMotionManager;

namespace Korvane::Characters {

// ---- skill looks

void Hero::ToggleSkillEffect(engine::GameObject* effectObject, engine::ParticleSystem* particleSystem,
                             bool active) {
    // Both switches are guarded by ActiveSelf, so asking for a state the object is already in
    // doesn't toggle it again. A missing particle system is allowed; a missing object ends the
    // call.
    if (!effectObject) return;
    if (active) {
        if (!effectObject->ActiveSelf()) effectObject->SetActive(true);
        if (particleSystem) particleSystem->Play(false);
    } else {
        // The particles are cleared before the object goes inactive, so none of the old ones are
        // left over when it is switched on again.
        if (particleSystem)
            particleSystem->Stop(false, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
        if (effectObject->ActiveSelf()) effectObject->SetActive(false);
    }
}

void Hero::SetSpeedSkillEffectActive(bool active) {
    ToggleSkillEffect(speedSkillEffectObject.Get(), speedSkillParticleSystem.Get(), active);
}

void Hero::SetStrengthSkillEffectActive(bool active) {
    ToggleSkillEffect(strengthSkillEffectObject.Get(), strengthSkillParticleSystem.Get(), active);
}

void Hero::SetSpeedAfterimageActive(bool active) {
    if (auto* ghost = GetComponent<GhostAfterimageController>()) ghost->SetActive(active);
}

void Hero::PlayAttackSlashEffect() {
    engine::GameObject* slash = attackSlashEffectObject.Get();
    engine::ParticleSystem* ps = attackSlashParticleSystem.Get();
    if (!slash || !ps) return;
    if (!slash->ActiveSelf()) slash->SetActive(true);
    // Stopping and clearing first lets a strike that follows quickly start its slash from the
    // beginning, even if the last one is still playing.
    ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    ps->Play(true);
}

// ---- slow motions

void Hero::EndSlowMotions(unsigned kinds) {
    // kinds is a set of bits, so one call can end several effects. Without a manager smm stays
    // null, but the ids are still cleared and the hero forgets effects it can no longer remove.
    SlowMotionManager* smm = nullptr;
    SlowMotionManager::TryGet(smm);
    const std::pair<unsigned, std::string*> ids[] = {{kAimingSlowMo, &aim_.directionSelectEffectId},
                                                     {kStrikeSlowMo, &combat_.attackEffectId},
                                                     {kDeathSlowMo, &combat_.hitSlowMotionEffectId}};
    for (const auto& [kind, id] : ids) {
        // An empty id means that no effect of this kind is held, which makes repeated calls
        // harmless.
        if (!(kinds & kind) || id->empty()) continue;
        if (smm) smm->RemoveSlowMotionEffect(*id);
        id->clear();
    }
}

// The strike's and the death's slow motions each replace their previous one.
void Hero::ApplyAttackSlowMotion(float duration) {
    if (isBeingRepelled) return;
    SlowMotionManager* smm = nullptr;
    if (!SlowMotionManager::TryGet(smm)) return;
    // This must come before the assignment below: once the old id is overwritten, the earlier
    // effect can't be removed through it.
    EndSlowMotions(kStrikeSlowMo);
    combat_.attackEffectId = smm->ApplyAttackSlowMotion(duration, 0.2f, 1);
}

void Hero::ApplyHitSlowMotion(float duration) {
    SlowMotionManager* smm = nullptr;
    if (!SlowMotionManager::TryGet(smm)) return;
    EndSlowMotions(kDeathSlowMo);
    combat_.hitSlowMotionEffectId = smm->ApplyAttackSlowMotion(duration, 0.2f, 1);
}

}  // namespace Korvane::Characters
