#pragma once

// The player character. Its work is split by concern:
//   Hero.cpp        life cycle, listeners, registration
//   HeroAim.cpp     touch handling, aim direction, the aim arrow
//   HeroFlight.cpp  launch decision, flight, landing, repel flight, portal pass
//   HeroCombat.cpp  strike, death and ragdoll, shield, revive
//   HeroEffects.cpp skill looks, slash effect, the hero's own slow motions
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class Animator;
class Camera;
class Collider;
class Collision;
class GameObject;
class ParticleSystem;
class Rigidbody;
class Template;
class Transform;
}  // namespace engine

namespace Korvane::Weapons {
class SkeinWeb;
class WeaponMountManager;
}  // namespace Korvane::Weapons

namespace Korvane::Managers {
class PlayerControlAggregator;
}

namespace Korvane::Characters {

class Hero : public engine::Component {
public:
    // The surface the hero clings to.
    enum class HeroPositionState { Ground = 0, Ceiling = 1, LeftWall = 2, RightWall = 3, Unknown = 4 };
    // The class of a direction.
    enum class MoveDirectionType { Left = 0, Right = 1, Up = 2, Down = 3, Diagonal = 4, None = 5 };

    static inline const engine::Vector3 centerOffset{0.f, 0.3f, 0.f};
    static constexpr float directionThreshold = 0.9f;
    static constexpr float horizontalThreshold = 0.3f;
    static constexpr float HORIZONTAL_OFFSET = -0.01f;
    static constexpr float UP_OFFSET = 0.01f;
    static constexpr float DOWN_OFFSET = 0.04f;
    static constexpr float Z_AXIS_MIN_BOUND = -1.f;
    static constexpr float Z_AXIS_MAX_BOUND = 1.f;
    static constexpr float TARGET_Z_POSITION = 0.f;
    static constexpr float slowMoThreshold = 0.1f;
    static constexpr float POSITION_DETECTION_INTERVAL = 0.1f;

    static Hero* Instance() { return s_instance.Get(); }

    // ---- state other classes read, and a few write
    bool isMoving = false;
    engine::Vector3 moveDirection;
    bool isInvincible = false;
    // Protection of a running strength skill, apart from the victory and revive protection.
    bool isSkillInvincible = false;
    bool isSlowingDownForShield = false;
    bool isHit = false;
    bool isBeingRepelled = false;
    bool isSelectingDirection = false;

    // ---- configuration (registered fields, set by the hero's template)
    float moveSpeed = 5.f;
    float preAttackDistance = 1.5f;
    float preAttackRadius = 0.5f;
    int enemyLayerMask = 0;
    float raycastMaxDistance = 50.f;
    float moveThreshold = 0.5f;
    float directionCircleRadius = 1.5f;
    float shieldSlowdownFactor = 0.05f;
    float repelSpeedMultiplier = 1.f;
    bool enableMovementCompensation = true;
    // The speed skill's factor; the vertical run's height bonus is its own factor, multiplied in.
    float externalSpeedMultiplier = 1.f;
    float heightSpeedMultiplier = 1.f;
    std::vector<std::string> attackAnimations{"Attack From Ground To Wall", "Attack From Air To Wall",
                                              "Attack Tilt From Ceil To Ground", "Attack From Air To Ground"};
    engine::Ref<engine::Animator> animator;
    engine::Ref<Korvane::Weapons::WeaponMountManager> weaponMountManager;
    std::shared_ptr<engine::Template> arrowPrefab;
    engine::Ref<engine::GameObject> speedSkillEffectObject, strengthSkillEffectObject,
        attackSlashEffectObject;

    // ---- aiming (HeroAim.cpp)
    // Aims the arrow at a screen point (the tutorial's pointer); the touch state is left alone.
    void ShowDirectionArrowTowardsScreenPoint(engine::Vector2 screenPosition);
    void HideDirectionArrowForTutorial();

    // ---- launch and flight (HeroFlight.cpp)
    // Turns the model, then launches as a player release does.
    void PerformMoveForTutorial(engine::Vector3 direction);
    bool IsMovingForTutorial() const { return isMoving; }
    void SetExternalSpeedMultiplier(float multiplier);
    void SetHeightSpeedMultiplier(float multiplier);
    float EffectiveSpeedMultiplier() const;
    // Forced repel straight up.
    void ForceBounceUp();
    // The hero's side of a portal pass.
    void SetTeleportState(bool isTeleporting);
    void RecalculateTargetPositionAfterTeleport(float exitRotationZ);
    // The launch along an aimed direction (a release turns the model first).
    void HandleMove(engine::Vector3 selectedDir);
    static MoveDirectionType GetMoveDirectionType(engine::Vector3 dir);
    // Where the centre lands for a wall hit, nudged by the direction's class.
    static engine::Vector3 CalculateOffsetPosition(engine::Vector3 hitPoint, engine::Vector3 hitNormal,
                                                   engine::Vector3 direction);
    // The hero's centre: the body's (else the transform's) position plus centerOffset.
    engine::Vector3 Center() const;

    // ---- combat, death and special states (HeroCombat.cpp)
    // The struck enemy object; every enabled enemy and flame listens.
    static inline engine::Event<engine::GameObject*> OnPlayerAttackEnemy;
    // Raised once per death.
    static inline engine::Event<> OnHeroDeath;

    // The only road to the hero's death.
    void OnAttackedByEnemy();
    bool IsInvincible() const { return isInvincible || flight_.isTeleportInvincible || isSkillInvincible; }
    void SetInvincible(bool invincible) { isInvincible = invincible; }
    void GetRepelledByShield(engine::Vector3 reboundDirection);
    void SetShieldEffectState(bool inShieldZone);
    void SetShieldSlowdown(bool isSlowing) { isSlowingDownForShield = isSlowing; }
    void ForceResetShieldStates();
    void ApplyHitForce();
    void ResetHeroState(bool startWithInvincible);
    void PlayIdleOnCurrentSurface();
    // Contact on the hero's own collider: depth correction, then the strike test.
    void OnCollisionEnter(const engine::Collision& collision) override;

    // ---- skill looks (HeroEffects.cpp)
    void SetSpeedSkillEffectActive(bool active);
    void SetStrengthSkillEffectActive(bool active);
    void SetSpeedAfterimageActive(bool active);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class HeroTestAccess;

    // The touch, the aimed direction and the arrow.
    struct AimState {
        engine::Ref<engine::GameObject> arrowInstance;
        engine::Ref<engine::Camera> cachedMainCamera;
        // The home screen's last control signal; used only when no control gate exists.
        bool canPlayerControl = false;
        engine::Vector3 selectedDirection;
        engine::Vector2 touchStartPosition;
        float touchStartTime = 0.f;  // unscaled
        bool isTouchValid = false;   // began off the UI and may launch
        bool slowMoPending = false;  // the aiming slow motion is still to start for this touch
        std::string directionSelectEffectId;
    };
    // The flight target, the surface held and the saves of a portal pass.
    struct FlightState {
        std::optional<engine::Vector3> targetPosition;  // the centre's goal
        engine::Vector3 lastNonZeroMoveDir;
        bool isStoppingMovement = false;  // the five-step settle after arrival
        float lastPhysicsPreventionTime = 0.f;
        engine::Vector3 lastWallNormal, finalTargetNormal;
        float lastPositionDetectionTime = 0.f;
        HeroPositionState cachedPositionState = HeroPositionState::Unknown;
        bool positionStateCached = false;
        bool isTeleportInvincible = false;
        bool wasMovingBeforeTeleport = false;
        engine::Vector3 velocityBeforeTeleport;
        bool wasKinematicBeforeTeleport = false;
    };
    // The strike, the death and the slow motions they started.
    struct CombatState {
        bool isPlayerAttacking = false;
        std::string attackEffectId, hitSlowMotionEffectId;
        engine::Vector3 deathMoveDirection;  // the flight direction kept for the death push
        std::vector<engine::Ref<engine::Collider>> ragdollColliders;
        std::vector<engine::Ref<engine::Rigidbody>> ragdollRigidbodies;
    };

    // The hero's own slow motions, as bits.
    enum SlowMotionKind : unsigned {
        kAimingSlowMo = 1u << 0,
        kStrikeSlowMo = 1u << 1,
        kDeathSlowMo = 1u << 2
    };
    static constexpr unsigned kAllSlowMo = kAimingSlowMo | kStrikeSlowMo | kDeathSlowMo;

    // Listeners (Hero.cpp).
    void OnPlayerControlStateChanged(bool canControl);
    void OnEffectiveControlChanged(bool enabled);
    void OnVictoryCloseupStateChanged(bool inVictoryCloseup);

    // Aiming (HeroAim.cpp).
    void HandleTouch();
    void TryStartDirectionSlowMotion();
    engine::Vector3 GetTapDirection(engine::Vector2 screenPoint);
    void UpdateDirectionFromDrag(engine::Vector2 touchPoint);
    void UpdateArrowPosition(engine::Vector3 heroPosition);
    bool IsPointerOverUI(const engine::Vector2& screenPoint, int fingerId) const;
    engine::Camera* MainCamera();
    // Arrow off; a running aim ends with its slow motion and the touch can no longer launch.
    void CancelDirectionSelection();
    void HideDirectionArrow();

    // Flight (HeroFlight.cpp).
    HeroPositionState GetCurrentPositionState();
    HeroPositionState DetectCurrentPositionByRaycast();
    engine::Vector3 RaycastEndPoint(engine::Vector3 start, engine::Vector3 direction, float maxDistance,
                                    int layerMask);
    void StartMoving(engine::Vector3 direction, std::string_view specialAnimationName = {},
                     bool isSpecial = false);
    void PlayMoveAnimation();
    std::string_view GetMoveAnimationName() const;
    void MovePlayer();
    bool CheckTargetPosition();
    void StopMoving();
    engine::Routine StabilizePosition();
    void StopMovingForRepel();
    void StartRepelMovement(engine::Vector3 direction);
    void PreventUnwantedPhysicsMovement();
    void ForceCorrectZAxisAfterCollision();
    void UpdateModelDirection(engine::Vector3 direction);
    void SetSkeinWebState(bool isActive, engine::Vector3 direction = {}, bool useBothHands = false);
    void PlayState(std::string_view state);
    void CrossFadeState(std::string_view state);
    void SetBodyMoving();
    engine::Vector3 BodyPosition() const;
    void WritePosition(const engine::Vector3& p);

    // Combat (HeroCombat.cpp).
    // Look-ahead attack, run after every flight step.
    void CheckPreAttack();
    // Whether a death would be taken now: alive, unprotected, and control permitted by the screens.
    bool CanBeKilled() const;
    void TriggerAttackAnimationAndSound();
    engine::Routine ResetAttackFlagAfterDelay();
    void EnableRagdoll();
    void SetRagdollCollidersActive(bool active);

    // Effects (HeroEffects.cpp).
    void PlayAttackSlashEffect();
    void WakeEffects();
    static void ToggleSkillEffect(engine::GameObject* effectObject, engine::ParticleSystem* particleSystem,
                                  bool active);
    void ApplyAttackSlowMotion(float duration);
    void ApplyHitSlowMotion(float duration);
    // Removes the chosen slow motions (when a manager exists) and forgets their ids.
    void EndSlowMotions(unsigned kinds);

    // Parts of the hero's hierarchy, found at creation and start.
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Collider> selfCollider;
    engine::Ref<engine::Transform> chestTransform;
    engine::Ref<Korvane::Weapons::SkeinWeb> leftSkeinWeb, rightSkeinWeb;
    engine::Ref<engine::ParticleSystem> speedSkillParticleSystem, strengthSkillParticleSystem,
        attackSlashParticleSystem;
    engine::Ref<Korvane::Managers::PlayerControlAggregator> controlGate;
    bool listenersAttached = false;

    AimState aim_;
    FlightState flight_;
    CombatState combat_;

    static inline engine::Ref<Hero> s_instance;
};

}  // namespace Korvane::Characters
