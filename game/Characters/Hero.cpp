/*
 * Wires the hero into its scene and drives it from the engine's callbacks. Awake publishes the
 * instance and finds the skill effects; Start then subscribes to the control and camera events and
 * collects the colliders, bodies, arrow, webs and camera that the aiming, flight and combat code
 * works on. After that, Update feeds touches in and FixedUpdate advances the flight or holds the
 * body still. A set isHit stops both until ResetHeroState clears it. The control and closeup
 * listeners can cancel a running aim but leave a flight alone, and OnDestroy undoes the
 * subscriptions.
 */
#include "game/Characters/Hero.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/resources/Template.h"
#include "game/Characters/HeroInternal.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Panels/HomePanel.h"
#include "game/Weapons/SkeinWeb.h"
#include "game/Weapons/WeaponMountManager.h"

using Korvane::Managers::CameraManager;
using Korvane::Managers::PlayerControlAggregator;

namespace Korvane::Characters {

using namespace hero_detail;

// ---------------------------------------------------------------- life cycle

void Hero::Awake() {
    // A hero that wakes later replaces the earlier one here, which is why OnDestroy clears the
    // reference only while it still points at this object.
    s_instance = this;
    auto find = [](const engine::Ref<engine::GameObject>& go, engine::Ref<engine::ParticleSystem>& out) {
        if (go) out = go->GetComponent<engine::ParticleSystem>();
    };
    find(speedSkillEffectObject, speedSkillParticleSystem);
    find(strengthSkillEffectObject, strengthSkillParticleSystem);
    find(attackSlashEffectObject, attackSlashParticleSystem);
}

// The effects start hidden; woken once now, their particle systems reserve their room before
// play instead of on their first show.
void Hero::WakeEffects() {
    for (engine::GameObject* fx :
         {speedSkillEffectObject.Get(), strengthSkillEffectObject.Get(), attackSlashEffectObject.Get()}) {
        if (!fx || fx->ActiveSelf()) continue;
        fx->SetActive(true);
        fx->SetActive(false);
    }
}

void Hero::Start() {
    WakeEffects();
    // Listeners.
    HomePanel::OnPlayerControlStateChanged.Add(this, &Hero::OnPlayerControlStateChanged);
    // The gate is remembered so that OnDestroy unsubscribes from the same object. Without one,
    // HandleTouch falls back on the flag that OnPlayerControlStateChanged stores.
    if (PlayerControlAggregator* gate = PlayerControlAggregator::Instance()) {
        controlGate = gate;
        gate->OnEffectiveControlChanged.Add(this, &Hero::OnEffectiveControlChanged);
    }
    CameraManager::OnVictoryCloseupStateChanged.Add(this, &Hero::OnVictoryCloseupStateChanged);
    listenersAttached = true;

    // Own collider on, every other collider of the hierarchy off and kept as the ragdoll.
    selfCollider = GetComponent<engine::Collider>();
    if (selfCollider) selfCollider->SetEnabled(true);
    combat_.ragdollColliders.clear();
    combat_.ragdollRigidbodies.clear();
    for (engine::Collider* c : GetComponentsInChildren<engine::Collider>(true)) {
        // The own collider stays out of the list; otherwise SetRagdollCollidersActive(false) below
        // would switch off the one that reports contacts in flight.
        if (c == selfCollider.Get()) continue;
        c->SetEnabled(false);
        combat_.ragdollColliders.emplace_back(c);
    }
    engine::Rigidbody* ownBody = GetComponent<engine::Rigidbody>();
    for (engine::Rigidbody* b : GetComponentsInChildren<engine::Rigidbody>(false)) {
        // The own body is left out too, so it stays free to fly and does not take the ragdoll's
        // push from ApplyHitForce.
        if (b == ownBody) continue;
        b->isKinematic = true;
        combat_.ragdollRigidbodies.emplace_back(b);
    }
    SetRagdollCollidersActive(false);

    engine::Transform* chest = transform()->Find("Chest");
    chestTransform = (chest && chest->Parent() == transform()) ? chest : transform();

    if (!animator) animator = GetComponent<engine::Animator>();
    if (!animator) animator = GetComponentInChildren<engine::Animator>();

    rb = ownBody;
    if (rb) {
        // ResetHeroState writes the same constraints and drags on a revive, so a change here is
        // needed there as well.
        rb->constraints = kBodyConstraints;
        rb->drag = 10.f;
        rb->angularDrag = 10.f;
    }

    if (arrowPrefab) {
        // One circle radius above the centre: with the defaults, 0.3 + 1.5 = 1.8 above the hero's
        // position.
        const engine::Vector3 at = transform()->Position() + centerOffset + kUp * directionCircleRadius;
        if (engine::GameObject* arrow =
                engine::Instantiate(arrowPrefab, at, engine::Quaternion::Identity())) {
            arrow->transform()->SetParent(transform(), true);
            arrow->SetActive(false);
            aim_.arrowInstance = arrow;
        }
    }

    auto web = [this](std::string_view child) -> Korvane::Weapons::SkeinWeb* {
        engine::Transform* t = transform()->Find(child);
        return (t && t->Parent() == transform()) ? t->gameObject()->GetComponent<Korvane::Weapons::SkeinWeb>()
                                                 : nullptr;
    };
    leftSkeinWeb = web("SkeinWebLeft");
    rightSkeinWeb = web("SkeinWebRight");

    aim_.cachedMainCamera = engine::Camera::Main();
}

void Hero::OnDisable() {
    // The aiming slow motion ends on a release or a cancel, and a disabled hero gets no Update to
    // see the release, so it must be ended here.
    EndSlowMotions(kAllSlowMo);
}

void Hero::OnDestroy() {
    if (s_instance.Get() == this) s_instance.Reset();
    if (listenersAttached) {
        HomePanel::OnPlayerControlStateChanged.Remove(this, &Hero::OnPlayerControlStateChanged);
        if (controlGate)
            controlGate->OnEffectiveControlChanged.Remove(this, &Hero::OnEffectiveControlChanged);
        CameraManager::OnVictoryCloseupStateChanged.Remove(this, &Hero::OnVictoryCloseupStateChanged);
        listenersAttached = false;
    }
    if (aim_.arrowInstance && !aim_.arrowInstance->IsDestroying()) engine::Destroy(aim_.arrowInstance.Get());
}

void Hero::Update() {
    if (isHit) return;
    HandleTouch();
}

void Hero::FixedUpdate() {
    if (isHit) return;
    // Without a target there is nowhere to fly to, so the body is held in place.
    // CheckTargetPosition may end the flight, hence the second look at isMoving: a step that
    // arrives neither moves nor tests for a strike.
    if (!isMoving || !flight_.targetPosition) {
        PreventUnwantedPhysicsMovement();
    } else if (!CheckTargetPosition() && isMoving) {
        MovePlayer();
        CheckPreAttack();
    }
    // A resting finger brings no Moved phase, so while the aiming slow motion runs in flight the
    // arrow is placed again each step.
    if (isMoving && isSelectingDirection && !aim_.directionSelectEffectId.empty())
        UpdateArrowPosition(BodyPosition());
}

// ---------------------------------------------------------------- listeners

void Hero::OnPlayerControlStateChanged(bool canControl) {
    aim_.canPlayerControl = canControl;
}

void Hero::OnEffectiveControlChanged(bool enabled) {
    // Once control is off, HandleTouch returns before it reads the touch phase and would miss the
    // release, leaving the aim and its slow motion open.
    if (!enabled) CancelDirectionSelection();
}

void Hero::OnVictoryCloseupStateChanged(bool inVictoryCloseup) {
    if (inVictoryCloseup) CancelDirectionSelection();
}

}  // namespace Korvane::Characters

REGISTER_ENUM(Korvane::Characters::Hero::HeroPositionState,
              {"Ground", Korvane::Characters::Hero::HeroPositionState::Ground},
              {"Ceiling", Korvane::Characters::Hero::HeroPositionState::Ceiling},
              {"LeftWall", Korvane::Characters::Hero::HeroPositionState::LeftWall},
              {"RightWall", Korvane::Characters::Hero::HeroPositionState::RightWall},
              {"Unknown", Korvane::Characters::Hero::HeroPositionState::Unknown});

// Templates address the fields by these strings, so renaming a string cuts off the data that uses
// it, while renaming a member does not. Runtime state such as isMoving and heightSpeedMultiplier
// is not registered.
REGISTER_COMPONENT(Korvane::Characters::Hero) {
    using H = Korvane::Characters::Hero;
    t.Base<engine::Component>();
    t.Field("moveSpeed", &H::moveSpeed);
    t.Field("preAttackDistance", &H::preAttackDistance);
    t.Field("preAttackRadius", &H::preAttackRadius);
    t.Field("enemyLayerMask", &H::enemyLayerMask);
    t.Field("raycastMaxDistance", &H::raycastMaxDistance);
    t.Field("moveThreshold", &H::moveThreshold);
    t.Field("directionCircleRadius", &H::directionCircleRadius);
    t.Field("shieldSlowdownFactor", &H::shieldSlowdownFactor);
    t.Field("repelSpeedMultiplier", &H::repelSpeedMultiplier);
    t.Field("enableMovementCompensation", &H::enableMovementCompensation);
    t.Field("externalSpeedMultiplier", &H::externalSpeedMultiplier);
    t.Field("attackAnimations", &H::attackAnimations);
    t.Field("animator", &H::animator);
    t.Field("weaponMountManager", &H::weaponMountManager);
    t.Field("arrowPrefab", &H::arrowPrefab);
    t.Field("speedSkillEffectObject", &H::speedSkillEffectObject);
    t.Field("strengthSkillEffectObject", &H::strengthSkillEffectObject);
    t.Field("attackSlashEffectObject", &H::attackSlashEffectObject);
}
