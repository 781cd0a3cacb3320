// The hero's launch decision, its kinematic flight, the landing and settling, the repel flight
// and its side of a portal pass.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "game/Characters/Hero.h"
#include "game/Characters/HeroInternal.h"
#include "game/Framework/GameDebug.h"
#include "game/Weapons/SkeinWeb.h"
#include "game/Weapons/WeaponMountManager.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Characters {

using namespace hero_detail;

// ---------------------------------------------------------------- launch

Hero::MoveDirectionType Hero::GetMoveDirectionType(engine::Vector3 dir) {
    // The limit is on the squared length, so vectors shorter than 0.1 count as no direction.
    if (dir.SqrMagnitude() < 0.01f) return MoveDirectionType::None;
    // A sideways move must also stay within directionThreshold vertically. A steeper one falls
    // through to Up or Down, however large its x is.
    if (std::abs(dir.x) > horizontalThreshold && std::abs(dir.y) <= directionThreshold)
        return dir.x > 0.f ? MoveDirectionType::Right : MoveDirectionType::Left;
    if (dir.y > directionThreshold) return MoveDirectionType::Up;
    if (dir.y < -directionThreshold) return MoveDirectionType::Down;
    // Only vectors with |y| up to directionThreshold and |x| up to horizontalThreshold get here.
    return MoveDirectionType::Diagonal;
}

// Sends short rays down, up, left and right and takes the first that passes, so a hero in the
// corner of floor and left wall is on the Ground. A pass also stores the surface's normal in
// lastWallNormal, which HandleMove compares with the wall ahead. On Unknown the older normal
// stays.
Hero::HeroPositionState Hero::DetectCurrentPositionByRaycast() {
    const engine::Vector3 centre = Center();
    const int mask = WallMask();
    engine::RaycastHit hit;
    struct Probe {
        engine::Vector3 dir;
        HeroPositionState state;
    };
    static const Probe probes[] = {{{0.f, -1.f, 0.f}, HeroPositionState::Ground},
                                   {{0.f, 1.f, 0.f}, HeroPositionState::Ceiling},
                                   {{-1.f, 0.f, 0.f}, HeroPositionState::LeftWall},
                                   {{1.f, 0.f, 0.f}, HeroPositionState::RightWall}};
    for (const Probe& p : probes) {
        // A hit counts only if its normal points back against the ray and leans less than about 37
        // degrees from it (cosine 0.8). A slanted surface under the hero is therefore not taken
        // for ground.
        if (!engine::Physics::Raycast(centre, p.dir, hit, 0.35f, mask)) continue;
        const engine::Vector3 n = hit.normal;
        bool pass = false;
        switch (p.state) {
            case HeroPositionState::Ground:
                pass = std::abs(n.y) > 0.8f && n.y > 0.f;
                break;
            case HeroPositionState::Ceiling:
                pass = std::abs(n.y) > 0.8f && n.y < 0.f;
                break;
            case HeroPositionState::LeftWall:
                pass = std::abs(n.x) > 0.8f && n.x > 0.f;
                break;
            case HeroPositionState::RightWall:
                pass = std::abs(n.x) > 0.8f && n.x < 0.f;
                break;
            case HeroPositionState::Unknown:
                break;
        }
        if (pass) {
            flight_.lastWallNormal = n;
            return p.state;
        }
    }
    return HeroPositionState::Unknown;
}

Hero::HeroPositionState Hero::GetCurrentPositionState() {
    const float now = engine::Time::CurrentTime();
    // Within the interval no rays are sent, so lastWallNormal isn't refreshed either.
    if (flight_.positionStateCached && now - flight_.lastPositionDetectionTime < POSITION_DETECTION_INTERVAL)
        return flight_.cachedPositionState;
    flight_.cachedPositionState = DetectCurrentPositionByRaycast();
    flight_.lastPositionDetectionTime = now;
    flight_.positionStateCached = true;
    return flight_.cachedPositionState;
}

engine::Vector3 Hero::CalculateOffsetPosition(engine::Vector3 hitPoint, engine::Vector3 hitNormal,
                                              engine::Vector3 direction) {
    // The result is where the hero's centre should stop, not the point on the wall. Flying right
    // into a wall at x = 5 with normal (-1, 0, 0) gives 5 - 0.24 = 4.76, and the case below takes
    // off HORIZONTAL_OFFSET as well.
    engine::Vector3 p = hitPoint + hitNormal * 0.24f;
    switch (GetMoveDirectionType(direction)) {
        case MoveDirectionType::Left:
            p.x += HORIZONTAL_OFFSET;
            break;
        case MoveDirectionType::Right:
            p.x -= HORIZONTAL_OFFSET;
            break;
        case MoveDirectionType::Up:
            p.y -= UP_OFFSET;
            break;
        case MoveDirectionType::Down:
            p.y += DOWN_OFFSET;
            break;
        case MoveDirectionType::None:
            break;
        case MoveDirectionType::Diagonal:
            // A diagonal starts again from the hit point with a smaller gap of 0.2, then backs off
            // on each axis where the direction is larger than 0.1.
            p = hitPoint + hitNormal * 0.2f;
            if (direction.x < -0.1f)
                p.x += HORIZONTAL_OFFSET;
            else if (direction.x > 0.1f)
                p.x -= HORIZONTAL_OFFSET;
            if (direction.y > 0.1f)
                p.y -= UP_OFFSET;
            else if (direction.y < -0.1f)
                p.y += DOWN_OFFSET;
            break;
    }
    return p;
}

engine::Vector3 Hero::RaycastEndPoint(engine::Vector3 start, engine::Vector3 direction, float maxDistance,
                                      int layerMask) {
    // On a hit this also sets finalTargetNormal, which CheckTargetPosition uses to choose the
    // landing pose. On a miss the normal keeps its earlier value and the target is simply the end
    // of the ray.
    const engine::Vector3 dir = direction.Normalized();
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(start, dir, hit, maxDistance, layerMask)) {
        flight_.finalTargetNormal = hit.normal;
        return CalculateOffsetPosition(hit.point, hit.normal, direction);
    }
    return start + dir * maxDistance;
}

void Hero::HandleMove(engine::Vector3 selectedDir) {
    // A new move replaces a flight in progress. The old target is dropped here, before the new one
    // is worked out.
    if (isMoving) StopMovingForRepel();
    const HeroPositionState state = GetCurrentPositionState();
    const engine::Vector3 centre = Center();
    const int mask = WallMask();
    const engine::Vector3 dir = selectedDir.Normalized();
    const bool bothHands = GetMoveDirectionType(selectedDir) == MoveDirectionType::Up;
    const float reach = raycastMaxDistance;

    engine::RaycastHit hit;
    const bool hasHit = engine::Physics::Raycast(centre, dir, hit, reach, mask);
    // From mid-air, or with no wall in reach, the hero always flies with webs and the normal
    // flight animation; the special moves along a surface need a known position and a wall ahead.
    if (state == HeroPositionState::Unknown || !hasHit) {
        flight_.targetPosition = hasHit ? RaycastEndPoint(centre, dir, reach, mask) : centre + dir * reach;
        SetSkeinWebState(true, dir, bothHands);
        StartMoving(dir);
        return;
    }
    // The wall is too close to fly to, so the hero only plays the landing pose of the surface it
    // is on. No target is set and isMoving stays false.
    if (hit.distance < moveThreshold) {
        switch (state) {
            case HeroPositionState::Ground:
                PlayState("Ground Landing");
                break;
            case HeroPositionState::Ceiling:
                PlayState("Ceil Landing");
                break;
            default:
                PlayState("Wall Landing");
                break;
        }
        return;
    }
    // True when the wall ahead faces within about 18 degrees (cosine 0.95) of the surface the hero
    // is on, which means the move runs along that surface rather than across to another.
    const bool same = engine::Vector3::Dot(hit.normal, flight_.lastWallNormal) > 0.95f;
    const MoveDirectionType type = GetMoveDirectionType(dir);
    std::string_view special;
    // On a wall, only upward moves count as running up it; a sideways or downward one keeps
    // special empty and becomes an ordinary flight.
    if ((state == HeroPositionState::LeftWall || state == HeroPositionState::RightWall) && same &&
        (type == MoveDirectionType::Up || (dir.y > 0.f && type == MoveDirectionType::Diagonal))) {
        special = "Wall Run Up To Wall";
    } else if (state == HeroPositionState::Ceiling && same) {
        special = "Ceil Landing";
    } else if (state == HeroPositionState::Ground && same) {
        // Pushing down while on the ground has nowhere to go, so it ends with the pose and no
        // flight.
        if (type == MoveDirectionType::Down) {
            PlayState("Ground Landing");
            return;
        }
        special = "Walk";
    }
    // The ray is cast again through RaycastEndPoint because that call applies the offsets and
    // stores the normal for the landing.
    flight_.targetPosition = RaycastEndPoint(centre, dir, reach, mask);
    // Webs are shown only for real flights. A special move switches off both hands.
    SetSkeinWebState(special.empty(), dir, bothHands);
    StartMoving(dir, special, !special.empty());
}

void Hero::PerformMoveForTutorial(engine::Vector3 direction) {
    UpdateModelDirection(direction);
    HandleMove(direction);
}

void Hero::SetExternalSpeedMultiplier(float multiplier) {
    // The floor of 0.01 keeps the speed above zero for zero or negative input; at zero speed a
    // flight would never reach its target.
    externalSpeedMultiplier = std::max(multiplier, 0.01f);
}

void Hero::SetHeightSpeedMultiplier(float multiplier) {
    heightSpeedMultiplier = std::max(multiplier, 0.01f);
}

float Hero::EffectiveSpeedMultiplier() const {
    // The two factors multiply: 2 and 0.5 cancel out to 1, and both at their floor give 0.0001.
    return std::max(externalSpeedMultiplier, 0.01f) * std::max(heightSpeedMultiplier, 0.01f);
}

void Hero::SetSkeinWebState(bool isActive, engine::Vector3 direction, bool useBothHands) {
    if (isActive) {
        // The right hand shoots on every active call, the left only when both are asked for.
        // Otherwise the left is switched off explicitly, so a web from an earlier two-handed move
        // doesn't stay.
        if (leftSkeinWeb) {
            if (useBothHands)
                leftSkeinWeb->SetWebState(true, direction);
            else
                leftSkeinWeb->SetWebState(false, engine::Vector3::Zero());
        }
        if (rightSkeinWeb) rightSkeinWeb->SetWebState(true, direction);
    } else {
        if (leftSkeinWeb) leftSkeinWeb->SetWebState(false, engine::Vector3::Zero());
        if (rightSkeinWeb) rightSkeinWeb->SetWebState(false, engine::Vector3::Zero());
    }
}

// ---------------------------------------------------------------- flight

engine::Vector3 Hero::BodyPosition() const {
    return rb ? rb->Position() : transform()->Position();
}

engine::Vector3 Hero::Center() const {
    // Flight targets are meant for this point, not for the body's origin. Code that puts the hero
    // on a target has to subtract centerOffset again, as CheckTargetPosition does.
    return BodyPosition() + centerOffset;
}

void Hero::WritePosition(const engine::Vector3& p) {
    if (rb)
        rb->SetPosition(p);
    else
        transform()->SetPosition(p);
}

void Hero::SetBodyMoving() {
    if (!rb) return;
    // In flight the body is kinematic and MovePlayer writes its position itself, so forces and
    // gravity don't bend the path.
    rb->isKinematic = true;
    rb->constraints = kBodyConstraints;
    rb->drag = 0.f;
    rb->angularDrag = 10.f;
}

void Hero::PlayState(std::string_view state) {
    if (animator) animator->Play(state, 0, 0.f);
}

void Hero::CrossFadeState(std::string_view state) {
    if (animator) animator->CrossFade(state, 0.f, 0);
}

void Hero::StartMoving(engine::Vector3 direction, std::string_view specialAnimationName, bool isSpecial) {
    moveDirection = direction;
    // This copy outlives the flight: StopMoving clears moveDirection but not this field, and
    // RecalculateTargetPositionAfterTeleport falls back on it.
    if (moveDirection.SqrMagnitude() > 1e-4f) flight_.lastNonZeroMoveDir = moveDirection.Normalized();
    isMoving = true;
    if (weaponMountManager) weaponMountManager->MountToHands();
    SetBodyMoving();
    // PlayMoveAnimation reads moveDirection, so the direction has to be stored before this point.
    if (isSpecial && !specialAnimationName.empty())
        PlayState(specialAnimationName);
    else
        PlayMoveAnimation();
}

std::string_view Hero::GetMoveAnimationName() const {
    switch (GetMoveDirectionType(moveDirection)) {
        case MoveDirectionType::Down:
            return "Fly Straight From Ceil To Ground";
        case MoveDirectionType::Up:
            // Upward flights pick one of two animations at random, about half the time each, so
            // two calls in a row may return different names.
            return engine::Random::Range(0.f, 1.f) > 0.5f ? "Fly From Ground To Ceil 1"
                                                          : "Fly From Air To Ceil";
        default:
            return "Air Shoot To Wall";
    }
}

void Hero::PlayMoveAnimation() {
    if (animator) PlayState(GetMoveAnimationName());
}

// Moves the hero one fixed step towards the target. flight_.targetPosition must hold a value,
// since it is read without a check.
void Hero::MovePlayer() {
    float dt = engine::Time::FixedDeltaTime();
    const float scale = engine::Time::TimeScale();
    // With compensation on, the hero keeps its normal pace while the rest of the game is slowed.
    // Aiming and striking are left out, so during those the hero slows down too. A scale of 0 is
    // excluded as well, so a stopped game doesn't move it.
    if (enableMovementCompensation && scale > 0.f && scale < 1.f && aim_.directionSelectEffectId.empty() &&
        !combat_.isPlayerAttacking)
        dt = engine::Time::FixedUnscaledDeltaTime();
    const engine::Vector3 toTarget = *flight_.targetPosition - Center();
    const engine::Vector3 dir = toTarget.Normalized();
    float speed = moveSpeed * EffectiveSpeedMultiplier();
    // A repel takes precedence over the shield slowdown; the two factors are never combined.
    if (isBeingRepelled)
        speed *= repelSpeedMultiplier;
    else if (isSlowingDownForShield)
        speed *= shieldSlowdownFactor;
    // The step is cut to the distance left so the hero can't overshoot. At speed 20 and dt 0.02 a
    // step is 0.4, but with 0.25 to go it moves 0.25.
    const float step = std::min(dt * speed, toTarget.Magnitude());
    engine::Vector3 next = BodyPosition() + dir * step;
    WritePosition(next);
    // The target may lie at another depth, so a step can pull the hero off its plane; a drift of
    // more than 0.01 is written back at once.
    if (std::abs(next.z - TARGET_Z_POSITION) > 0.01f) {
        next.z = TARGET_Z_POSITION;
        WritePosition(next);
    }
    if (moveDirection.SqrMagnitude() > 0.01f) UpdateModelDirection(moveDirection);
}

bool Hero::CheckTargetPosition() {
    const engine::Vector3 centre = Center();
    const engine::Vector3 target = *flight_.targetPosition;
    // Only x and y count for arrival, so a difference in depth can't keep a flight from ending.
    const float dx = centre.x - target.x, dy = centre.y - target.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance < 2.f && GameDebug::needDebugLogShow)  // the line is built only when shown
        GameDebug::Log("[CheckTargetPosition] center=" + F(centre, 3) + " target=" + F(target, 3) +
                       " distance=" + F(distance, 4) + " isMoving=" + (isMoving ? "True" : "False"));
    if (distance >= 0.3f) return false;
    if (GameDebug::needDebugLogShow)
        GameDebug::Log("[CheckTargetPosition] Target Reached! distance=" + F(distance, 4) +
                       " (< 0.3). finalTargetNormal=" + F(flight_.finalTargetNormal, 3));
    // The centre is put exactly on the target, closing the last gap of under 0.3. target is a
    // copy, as StopMoving resets the optional it came from.
    WritePosition(target - centerOffset);
    StopMoving();
    if (animator) {
        std::string state;
        // A mostly horizontal normal means a wall, and a tie counts as one too. A normal of (1, 0,
        // 0) belongs to a wall on the left and gives -90, the same turn UpdateModelDirection uses
        // for facing left, so the hero looks at the wall.
        if (std::abs(flight_.finalTargetNormal.x) >= std::abs(flight_.finalTargetNormal.y)) {
            transform()->SetRotation(
                engine::Quaternion::Euler(0.f, flight_.finalTargetNormal.x > 0.f ? -90.f : 90.f, 0.f));
            state = "Wall Landing";
        } else {
            state = flight_.finalTargetNormal.y > 0.f ? "Ground Landing" : "Ceil Landing";
        }
        if (GameDebug::needDebugLogShow) GameDebug::Log("[CheckTargetPosition] Landing animation: " + state);
        CrossFadeState(state);
        // HandleMove compares the next wall with this normal to tell whether the move stays on the
        // surface just landed on.
        flight_.lastWallNormal = flight_.finalTargetNormal;
    }
    return true;
}

void Hero::StopMoving() {
    isMoving = false;
    isBeingRepelled = false;
    // Holds off PreventUnwantedPhysicsMovement while the hero settles. StabilizePosition lowers
    // the flag when it is done.
    flight_.isStoppingMovement = true;
    flight_.targetPosition.reset();
    moveDirection = engine::Vector3::Zero();
    if (weaponMountManager) weaponMountManager->MountToBack();
    if (rb) {
        rb->isKinematic = false;
        rb->SetPosition(transform()->Position());
        StartCoroutine(StabilizePosition());
    }
    SetSkeinWebState(false);
}

engine::Routine Hero::StabilizePosition() {
    // The spot is read once, then written to body and transform after each of five fixed steps, so
    // a push from the landing contact can't shift the hero.
    const engine::Vector3 pinned = transform()->Position();
    if (rb) rb->constraints = kBodyConstraints;
    for (int i = 0; i < 5; ++i) {
        co_await engine::WaitForFixedUpdate();
        if (rb) rb->SetPosition(pinned);
        transform()->SetPosition(pinned);
    }
    if (rb) {
        // High drag damps what motion is left while the hero rests. SetBodyMoving sets drag back
        // to 0 for the next flight.
        rb->drag = 10.f;
        rb->angularDrag = 10.f;
    }
    flight_.isStoppingMovement = false;
}

void Hero::PreventUnwantedPhysicsMovement() {
    // Meant for a resting hero only; each of these states moves or places the body in its own way,
    // and resetting it here would interfere.
    if (!rb || isMoving || isHit || flight_.isStoppingMovement || isBeingRepelled) return;
    if (rb->isKinematic) rb->isKinematic = false;
    const float now = engine::Time::FixedTime();
    // The limits are on squared values, so speeds up to about 0.22 are tolerated. The body is
    // reset at most once every 0.2 seconds of fixed time.
    if ((rb->Velocity().SqrMagnitude() > 0.05f || rb->AngularVelocity().SqrMagnitude() > 0.05f) &&
        now - flight_.lastPhysicsPreventionTime >= 0.2f) {
        rb->SetVelocity(engine::Vector3::Zero());
        rb->SetAngularVelocity(engine::Vector3::Zero());
        rb->SetPosition(transform()->Position());
        rb->constraints = kBodyConstraints;
        flight_.lastPhysicsPreventionTime = now;
    }
}

// Ends a flight so that another can follow at once. Unlike StopMoving it doesn't start
// StabilizePosition, which would pin the hero to the old spot for the first steps of the new
// flight, and it leaves the weapons and isBeingRepelled as they are.
void Hero::StopMovingForRepel() {
    isMoving = false;
    flight_.targetPosition.reset();
    moveDirection = engine::Vector3::Zero();
    if (rb) {
        rb->isKinematic = false;
        rb->SetVelocity(engine::Vector3::Zero());
        rb->SetAngularVelocity(engine::Vector3::Zero());
        rb->SetPosition(transform()->Position());
        rb->constraints = kBodyConstraints;
    }
    SetSkeinWebState(false);
}

void Hero::StartRepelMovement(engine::Vector3 direction) {
    moveDirection = direction;
    isMoving = true;
    if (rb) {
        SetBodyMoving();
        // The body is aligned with the transform first, so the repel starts from where the hero is
        // shown.
        rb->SetPosition(transform()->Position());
    }
    PlayState("Repel By Shield");
}

void Hero::ForceBounceUp() {
    if (isHit) return;
    // This has to run before the new target is set below, because it clears targetPosition and
    // moveDirection.
    StopMovingForRepel();
    isSlowingDownForShield = false;
    // While this is set, MovePlayer uses repelSpeedMultiplier, here 1 for the plain speed, and
    // ApplyAttackSlowMotion refuses to start. StopMoving clears it on landing.
    isBeingRepelled = true;
    repelSpeedMultiplier = 1.f;
    EndSlowMotions(kAllSlowMo);
    HideDirectionArrow();
    flight_.targetPosition = RaycastEndPoint(Center(), kUp, raycastMaxDistance, WallMask());
    SetSkeinWebState(false);
    StartRepelMovement(kUp);
}

void Hero::UpdateModelDirection(engine::Vector3 direction) {
    // Steep or tiny directions keep the current facing, so a hero flying straight up doesn't turn.
    if (std::abs(direction.x) <= 0.1f || direction.SqrMagnitude() <= 0.01f) return;
    transform()->SetRotation(engine::Quaternion::Euler(0.f, direction.x > 0.f ? 90.f : -90.f, 0.f));
}

void Hero::ForceCorrectZAxisAfterCollision() {
    if (!rb) return;
    engine::Vector3 p = rb->Position();
    // Small drift inside the bounds is left alone. Outside them the depth is reset on both body
    // and transform, and the z speed is removed so the hero doesn't slide straight out again; x
    // and y speed are kept.
    if (p.z >= Z_AXIS_MIN_BOUND && p.z <= Z_AXIS_MAX_BOUND) return;
    p.z = TARGET_Z_POSITION;
    rb->SetPosition(p);
    transform()->SetPosition(p);
    engine::Vector3 v = rb->Velocity();
    v.z = 0.f;
    rb->SetVelocity(v);
}

// ---------------------------------------------------------------- portal pass

void Hero::SetTeleportState(bool isTeleporting) {
    // Calls must come in pairs, true and then false. Entering saves the motion state that leaving
    // restores, so a second true in between would save the already frozen state over the real one.
    if (isTeleporting) {
        flight_.isTeleportInvincible = true;
        flight_.wasMovingBeforeTeleport = isMoving;
        if (rb) {
            flight_.velocityBeforeTeleport = rb->Velocity();
            flight_.wasKinematicBeforeTeleport = rb->isKinematic;
            // The velocity was saved just above, so it can be zeroed here and handed back on
            // leaving if the body wasn't kinematic before.
            if (!rb->isKinematic) rb->SetVelocity(engine::Vector3::Zero());
            rb->isKinematic = true;
        }
        isMoving = false;
        for (engine::Renderer* r : GetComponentsInChildren<engine::Renderer>(false)) r->SetEnabled(false);
    } else {
        flight_.isTeleportInvincible = false;
        for (engine::Renderer* r : GetComponentsInChildren<engine::Renderer>(true)) r->SetEnabled(true);
        if (rb) {
            rb->isKinematic = flight_.wasKinematicBeforeTeleport;
            if (!rb->isKinematic) rb->SetVelocity(flight_.velocityBeforeTeleport);
        }
        isMoving = flight_.wasMovingBeforeTeleport;
    }
}

void Hero::RecalculateTargetPositionAfterTeleport(float exitRotationZ) {
    // If the flight's direction is already cleared, the last real one is used, so the hero can
    // still leave the portal in a sensible direction.
    const engine::Vector3 base =
        moveDirection.SqrMagnitude() > 0.01f ? moveDirection : flight_.lastNonZeroMoveDir;
    // The flight direction is turned about z by the exit's angle: moving right, (1, 0, 0), with an
    // angle of 90 becomes up, (0, 1, 0).
    const engine::Vector3 newDir = engine::Quaternion::Euler(0.f, 0.f, exitRotationZ) * base;
    GameDebug::Log("[PortalRecalc] moveDirection=" + F(moveDirection, 3) +
                   " lastNonZeroMoveDir=" + F(flight_.lastNonZeroMoveDir, 3) +
                   " exitRotationZ=" + F(exitRotationZ, 1) + " newDir=" + F(newDir, 3));
    if (newDir.SqrMagnitude() < 0.01f) {
        GameDebug::LogWarning("[PortalRecalc] currentMoveDir magnitude too small. Aborting.");
        return;
    }
    const engine::Vector3 n = newDir.Normalized();
    // The ray starts half a unit behind the centre so that a wall right at the exit is still in
    // front of it. The length grows by the same 0.5, which leaves the far end where it would have
    // been.
    const engine::Vector3 start = Center() - n * 0.5f;
    const int mask = WallMask();
    const std::vector<engine::RaycastHit> hits =
        engine::Physics::RaycastAll(start, n, raycastMaxDistance + 0.5f, mask);
    GameDebug::Log("[PortalRecalc] hits=" + std::to_string(hits.size()));
    const engine::RaycastHit* best = nullptr;
    for (const engine::RaycastHit& h : hits) {
        const float dot = engine::Vector3::Dot(n, h.normal);
        GameDebug::Log("[PortalRecalc] hit " + (h.gameObject ? h.gameObject->name : std::string()) +
                       " point=" + F(h.point, 3) + " normal=" + F(h.normal, 3) + " dot=" + F(dot, 3) +
                       " distance=" + F(h.distance, 3));
        // Keeps the nearest surface that faces the flight. Moving right, a wall with normal (-1,
        // 0, 0) has dot -1 and counts; one with normal (1, 0, 0) is seen from behind and is
        // skipped. Distances are compared, so the order of hits doesn't matter.
        if (dot < -0.01f && (!best || h.distance < best->distance)) best = &h;
    }
    engine::Vector3 target;
    if (best) {
        flight_.finalTargetNormal = best->normal;
        target = CalculateOffsetPosition(best->point, best->normal, n);
        target.z = 0.f;
        GameDebug::Log("[PortalRecalc] target=" + F(target, 3) + " normal=" + F(best->normal, 3));
    } else {
        // With no facing wall a plain single ray decides, without the facing test. If it hits
        // nothing either, the hero flies to the end of the ray.
        target = RaycastEndPoint(start, n, raycastMaxDistance + 0.5f, mask);
        target.z = 0.f;
        GameDebug::LogWarning("[PortalRecalc] No valid wall hit found! Using fallback targetPosition=" +
                              F(target, 3));
    }
    flight_.targetPosition = target;
    // Starts the flight afresh with the turned direction, which also makes the body kinematic and
    // picks the animation that fits the new direction.
    StartMoving(newDir);
    GameDebug::Log(std::string("[PortalRecalc] isMoving=") + (isMoving ? "True" : "False") +
                   " isKinematic=" + (rb && rb->isKinematic ? "True" : "False"));
}

}  // namespace Korvane::Characters
