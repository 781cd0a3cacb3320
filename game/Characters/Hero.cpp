#include "game/Characters/Hero.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/math/Mathf.h"
#include "engine/core/math/Quaternion.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Template.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UISystem.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/SlowMotionManager.h"
#include "game/Panels/HomePanel.h"
#include "game/Weapons/SkeinWeb.h"
#include "game/Weapons/WeaponMountManager.h"

using Korvane::Managers::CameraManager;
using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::SlowMotionManager;
using Q_GameFramework::GameDebug;

namespace Korvane::Characters {

namespace {

constexpr int kBodyConstraints =
    engine::RigidbodyConstraints::FreezePositionZ | engine::RigidbodyConstraints::FreezeRotation;
const engine::Vector3 kUp{0.f, 1.f, 0.f};

bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(const engine::Vector2& v) {
    return Finite(v.x) && Finite(v.y);
}
bool Finite(const engine::Vector3& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

// Straight up instead of normalising a vector of squared length 1e-4 or less.
engine::Vector3 NormalizedOrUp(const engine::Vector3& v) {
    return v.SqrMagnitude() <= 1e-4f ? kUp : v.Normalized();
}
// Normalised, flattened to z = 0 and normalised again, each step falling back to straight up.
engine::Vector3 FlatDirectionOrUp(const engine::Vector3& v) {
    engine::Vector3 d = NormalizedOrUp(v);
    d.z = 0.f;
    return NormalizedOrUp(d);
}

std::string F(float v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}
std::string F(const engine::Vector3& v, int decimals) {
    return "(" + F(v.x, decimals) + ", " + F(v.y, decimals) + ", " + F(v.z, decimals) + ")";
}

int WallMask() {
    return engine::LayerMask::GetMask({"Wall"});
}

SlowMotionManager* ExistingSlowMotion() {
    SlowMotionManager* smm = nullptr;
    SlowMotionManager::TryGet(smm);
    return smm;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

void Hero::Awake() {
    s_instance = this;
    auto find = [](const engine::Ref<engine::GameObject>& go, engine::Ref<engine::ParticleSystem>& out) {
        if (go) out = go->GetComponent<engine::ParticleSystem>();
    };
    find(speedSkillEffectObject, speedSkillParticleSystem);
    find(strengthSkillEffectObject, strengthSkillParticleSystem);
    find(attackSlashEffectObject, attackSlashParticleSystem);
}

void Hero::Start() {
    // Listeners.
    HomePanel::OnPlayerControlStateChanged.Add(this, &Hero::OnPlayerControlStateChanged);
    if (PlayerControlAggregator* gate = PlayerControlAggregator::Instance()) {
        controlGate = gate;
        gate->OnEffectiveControlChanged.Add(this, &Hero::OnEffectiveControlChanged);
    }
    CameraManager::OnVictoryCloseupStateChanged.Add(this, &Hero::OnVictoryCloseupStateChanged);
    listenersAttached = true;

    // Own collider on, every other collider of the hierarchy off and kept as the ragdoll.
    selfCollider = GetComponent<engine::Collider>();
    if (selfCollider) selfCollider->SetEnabled(true);
    ragdollColliders.clear();
    ragdollRigidbodies.clear();
    for (engine::Collider* c : GetComponentsInChildren<engine::Collider>(true)) {
        if (c == selfCollider.Get()) continue;
        c->SetEnabled(false);
        ragdollColliders.emplace_back(c);
    }
    engine::Rigidbody* ownBody = GetComponent<engine::Rigidbody>();
    for (engine::Rigidbody* b : GetComponentsInChildren<engine::Rigidbody>(false)) {
        if (b == ownBody) continue;
        b->isKinematic = true;
        ragdollRigidbodies.emplace_back(b);
    }
    SetRagdollCollidersActive(false);

    engine::Transform* chest = transform()->Find("Chest");
    chestTransform = (chest && chest->Parent() == transform()) ? chest : transform();

    if (!animator) animator = GetComponent<engine::Animator>();
    if (!animator) animator = GetComponentInChildren<engine::Animator>();

    rb = ownBody;
    if (rb) {
        rb->constraints = kBodyConstraints;
        rb->drag = 10.f;
        rb->angularDrag = 10.f;
    }

    if (arrowPrefab) {
        const engine::Vector3 at = transform()->Position() + centerOffset + kUp * directionCircleRadius;
        if (engine::GameObject* arrow =
                engine::Instantiate(arrowPrefab, at, engine::Quaternion::Identity())) {
            arrow->transform()->SetParent(transform(), true);
            arrow->SetActive(false);
            arrowInstance = arrow;
        }
    }

    auto web = [this](std::string_view child) -> Korvane::Weapons::SkeinWeb* {
        engine::Transform* t = transform()->Find(child);
        return (t && t->Parent() == transform()) ? t->gameObject()->GetComponent<Korvane::Weapons::SkeinWeb>()
                                                 : nullptr;
    };
    leftSkeinWeb = web("SkeinWebLeft");
    rightSkeinWeb = web("SkeinWebRight");

    cachedMainCamera = engine::Camera::Main();
    if (engine::EventSystem::Current()) cachedPointerEventData = std::make_shared<engine::PointerEventData>();
}

void Hero::OnDisable() {
    RemoveHeroSlowMotions();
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
    if (arrowInstance && !arrowInstance->IsDestroying()) engine::Destroy(arrowInstance.Get());
}

void Hero::Update() {
    if (isHit) return;
    HandleTouch();
}

void Hero::FixedUpdate() {
    if (isHit) return;
    if (!isMoving || !targetPosition) {
        PreventUnwantedPhysicsMovement();
    } else if (!CheckTargetPosition() && isMoving) {
        MovePlayer();
        CheckPreAttack();
    }
    if (isMoving && isSelectingDirection && !directionSelectEffectId.empty())
        UpdateArrowPosition(BodyPosition());
}

// ---------------------------------------------------------------- listeners

void Hero::OnPlayerControlStateChanged(bool canControl) {
    canPlayerControl = canControl;
}

void Hero::OnEffectiveControlChanged(bool enabled) {
    if (!enabled) CancelDirectionSelection();
}

void Hero::OnVictoryCloseupStateChanged(bool inVictoryCloseup) {
    if (inVictoryCloseup) CancelDirectionSelection();
}

void Hero::CancelDirectionSelection() {
    HideDirectionArrow();
    if (!isSelectingDirection) return;
    isSelectingDirection = false;
    if (!directionSelectEffectId.empty()) {
        if (SlowMotionManager* smm = ExistingSlowMotion())
            smm->RemoveSlowMotionEffect(directionSelectEffectId);
        directionSelectEffectId.clear();
    }
    slowMoPending = false;
    isTouchValid = false;
}

void Hero::RemoveHeroSlowMotions() {
    SlowMotionManager* smm = ExistingSlowMotion();
    if (!smm) return;
    for (std::string* id : {&directionSelectEffectId, &attackEffectId, &hitSlowMotionEffectId}) {
        if (!id->empty()) smm->RemoveSlowMotionEffect(*id);
        id->clear();
    }
}

// ---------------------------------------------------------------- touch and aiming

engine::Camera* Hero::MainCamera() {
    if (!cachedMainCamera) cachedMainCamera = engine::Camera::Main();
    return cachedMainCamera.Get();
}

void Hero::HandleTouch() {
    if (PlayerControlAggregator* gate = PlayerControlAggregator::Instance()) {
        if (!gate->IsControlEnabled()) return;
    } else if (!canPlayerControl) {
        return;
    }
    if (engine::Input::TouchCount() == 0) return;
    const engine::Touch touch = engine::Input::GetTouch(0);
    switch (touch.phase) {
        case engine::TouchPhase::Began:
            if (IsPointerOverUI(touch.position)) {
                isTouchValid = false;
                return;
            }
            touchStartPosition = touch.position;
            touchStartTime = engine::Time::UnscaledTime();
            slowMoPending = true;
            isTouchValid = true;
            isSelectingDirection = true;
            selectedDirection = GetTapDirection(touch.position);
            if (selectedDirection.SqrMagnitude() > 0.01f && arrowInstance) {
                arrowInstance->SetActive(true);
                UpdateArrowPosition(BodyPosition());
            }
            break;
        case engine::TouchPhase::Moved:
            if (!isTouchValid || !isSelectingDirection) return;
            UpdateDirectionFromDrag(touch.position);
            if (selectedDirection.SqrMagnitude() > 0.01f) UpdateArrowPosition(BodyPosition());
            TryStartDirectionSlowMotion();
            break;
        case engine::TouchPhase::Stationary:
            if (!isTouchValid || !isSelectingDirection) return;
            TryStartDirectionSlowMotion();
            break;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Canceled:
            if (!isTouchValid) return;
            if (isSelectingDirection) {
                isSelectingDirection = false;
                HideDirectionArrow();
            }
            if (selectedDirection.SqrMagnitude() > 0.01f) {
                UpdateModelDirection(selectedDirection);
                HandleMove(selectedDirection);
            }
            if (!directionSelectEffectId.empty()) {
                if (SlowMotionManager* smm = ExistingSlowMotion())
                    smm->RemoveSlowMotionEffect(directionSelectEffectId);
                directionSelectEffectId.clear();
            }
            slowMoPending = false;
            isTouchValid = false;
            break;
    }
}

void Hero::TryStartDirectionSlowMotion() {
    if (!slowMoPending || engine::Time::UnscaledTime() - touchStartTime < slowMoThreshold) return;
    slowMoPending = false;
    if (!directionSelectEffectId.empty() || isBeingRepelled) return;
    if (SlowMotionManager* smm = SlowMotionManager::Instance())
        directionSelectEffectId = smm->ApplyDirectionSelectSlowMotion(0.2f, 2);
}

engine::Vector3 Hero::GetTapDirection(engine::Vector2 screenPoint) {
    if (!Finite(screenPoint)) return kUp;
    engine::Camera* cam = MainCamera();
    if (!cam) {
        GameDebug::LogWarning("未找到主摄像机，使用默认向上方向");
        return kUp;
    }
    const engine::Vector3 heroScreen = cam->WorldToScreenPoint(Center());
    if (!Finite(heroScreen)) return kUp;
    const float depth = engine::Vector3::Distance(cam->transform()->Position(), BodyPosition());
    const engine::Vector3 heroWorld = cam->ScreenToWorldPoint({heroScreen.x, heroScreen.y, depth});
    const engine::Vector3 touchWorld = cam->ScreenToWorldPoint({screenPoint.x, screenPoint.y, depth});
    engine::Vector3 dir = (touchWorld - heroWorld).Normalized();
    dir.z = 0.f;
    dir = dir.Normalized();
    return Finite(dir) ? dir : kUp;
}

void Hero::UpdateDirectionFromDrag(engine::Vector2 touchPoint) {
    if (!Finite(touchPoint)) return;
    const engine::Vector2 drag = touchPoint - touchStartPosition;
    if (drag.SqrMagnitude() < 400.f) return;
    engine::Camera* cam = MainCamera();
    if (!cam) {
        selectedDirection = NormalizedOrUp(engine::Vector3(drag.x, drag.y, 0.f));
        GameDebug::LogWarning("未找到主摄像机，使用屏幕坐标计算拖拽方向");
        return;
    }
    const float depth = engine::Vector3::Distance(cam->transform()->Position(), BodyPosition());
    const engine::Vector3 startWorld =
        cam->ScreenToWorldPoint({touchStartPosition.x, touchStartPosition.y, depth});
    const engine::Vector3 touchWorld = cam->ScreenToWorldPoint({touchPoint.x, touchPoint.y, depth});
    const engine::Vector3 dragDir = FlatDirectionOrUp(touchWorld - startWorld);
    const engine::Vector3 heroScreen = cam->WorldToScreenPoint(Center());
    if (!Finite(heroScreen)) return;
    const engine::Vector3 heroWorld = cam->ScreenToWorldPoint({heroScreen.x, heroScreen.y, depth});
    const engine::Vector3 pointDir = FlatDirectionOrUp(touchWorld - heroWorld);
    const float t = engine::Mathf::Clamp01((drag.Magnitude() - 20.f) / 80.f);
    const engine::Vector3 blended = NormalizedOrUp(engine::Vector3::LerpUnclamped(pointDir, dragDir, t));
    if (selectedDirection.SqrMagnitude() > 0.01f)
        selectedDirection = NormalizedOrUp(engine::Vector3::LerpUnclamped(selectedDirection, blended, 0.9f));
    else
        selectedDirection = blended;
}

void Hero::UpdateArrowPosition(engine::Vector3 heroPosition) {
    if (!arrowInstance || selectedDirection.SqrMagnitude() <= 0.01f) return;
    engine::Transform* t = arrowInstance->transform();
    t->SetPosition(heroPosition + centerOffset + selectedDirection * directionCircleRadius);
    const float angle = -std::atan2(selectedDirection.x, selectedDirection.y) * engine::Mathf::Rad2Deg;
    t->SetRotation(engine::Quaternion::Euler(0.f, 0.f, angle));
}

void Hero::ShowDirectionArrowTowardsScreenPoint(engine::Vector2 screenPosition) {
    selectedDirection = GetTapDirection(screenPosition);
    if (selectedDirection.SqrMagnitude() <= 0.01f || !arrowInstance) return;
    arrowInstance->SetActive(true);
    UpdateArrowPosition(BodyPosition());
}

void Hero::HideDirectionArrowForTutorial() {
    HideDirectionArrow();
}

void Hero::HideDirectionArrow() {
    if (arrowInstance && arrowInstance->ActiveSelf()) arrowInstance->SetActive(false);
}

bool Hero::IsPointerOverUI(engine::Vector2 screenPoint) {
    if (!Finite(screenPoint)) return true;
    if (!engine::EventSystem::Current()) return false;
    engine::UISystem* ui = engine::UISystem::Current();
    if (!ui) return false;
    if (!cachedPointerEventData) cachedPointerEventData = std::make_shared<engine::PointerEventData>();
    cachedPointerEventData->position = screenPoint;
    uiRaycastResults.clear();
    for (engine::GameObject* g : ui->RaycastAll(screenPoint)) uiRaycastResults.push_back(g);
    return !uiRaycastResults.empty();
}

// ---------------------------------------------------------------- launch

Hero::MoveDirectionType Hero::GetMoveDirectionType(engine::Vector3 dir) {
    if (dir.SqrMagnitude() < 0.01f) return MoveDirectionType::None;
    if (std::abs(dir.x) > horizontalThreshold && std::abs(dir.y) <= directionThreshold)
        return dir.x > 0.f ? MoveDirectionType::Right : MoveDirectionType::Left;
    if (dir.y > directionThreshold) return MoveDirectionType::Up;
    if (dir.y < -directionThreshold) return MoveDirectionType::Down;
    return MoveDirectionType::Diagonal;
}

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
            lastWallNormal = n;
            return p.state;
        }
    }
    return HeroPositionState::Unknown;
}

Hero::HeroPositionState Hero::GetCurrentPositionState() {
    const float now = engine::Time::CurrentTime();
    if (positionStateCached && now - lastPositionDetectionTime < POSITION_DETECTION_INTERVAL)
        return cachedPositionState;
    cachedPositionState = DetectCurrentPositionByRaycast();
    lastPositionDetectionTime = now;
    positionStateCached = true;
    return cachedPositionState;
}

engine::Vector3 Hero::CalculateOffsetPosition(engine::Vector3 hitPoint, engine::Vector3 hitNormal,
                                              engine::Vector3 direction) {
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
    const engine::Vector3 dir = direction.Normalized();
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(start, dir, hit, maxDistance, layerMask)) {
        finalTargetNormal = hit.normal;
        return CalculateOffsetPosition(hit.point, hit.normal, direction);
    }
    return start + dir * maxDistance;
}

void Hero::HandleMove(engine::Vector3 selectedDir) {
    if (isMoving) StopMovingForRepel();
    const HeroPositionState state = GetCurrentPositionState();
    const engine::Vector3 centre = Center();
    const int mask = WallMask();
    const engine::Vector3 dir = selectedDir.Normalized();
    const bool bothHands = GetMoveDirectionType(selectedDir) == MoveDirectionType::Up;
    const float reach = raycastMaxDistance;

    engine::RaycastHit hit;
    const bool hasHit = engine::Physics::Raycast(centre, dir, hit, reach, mask);
    if (state == HeroPositionState::Unknown || !hasHit) {
        targetPosition = hasHit ? RaycastEndPoint(centre, dir, reach, mask) : centre + dir * reach;
        SetSkeinWebState(true, dir, bothHands);
        StartMoving(dir);
        return;
    }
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
    const bool same = engine::Vector3::Dot(hit.normal, lastWallNormal) > 0.95f;
    const MoveDirectionType type = GetMoveDirectionType(dir);
    std::string special;
    if ((state == HeroPositionState::LeftWall || state == HeroPositionState::RightWall) && same &&
        (type == MoveDirectionType::Up || (dir.y > 0.f && type == MoveDirectionType::Diagonal))) {
        special = "Wall Run Up To Wall";
    } else if (state == HeroPositionState::Ceiling && same) {
        special = "Ceil Landing";
    } else if (state == HeroPositionState::Ground && same) {
        if (type == MoveDirectionType::Down) {
            PlayState("Ground Landing");
            return;
        }
        special = "Walk";
    }
    targetPosition = RaycastEndPoint(centre, dir, reach, mask);
    SetSkeinWebState(special.empty(), dir, bothHands);
    StartMoving(dir, special, !special.empty());
}

void Hero::PerformMoveForTutorial(engine::Vector3 direction) {
    UpdateModelDirection(direction);
    HandleMove(direction);
}

void Hero::SetExternalSpeedMultiplier(float multiplier) {
    externalSpeedMultiplier = std::max(multiplier, 0.01f);
}

void Hero::SetSkeinWebState(bool isActive, engine::Vector3 direction, bool useBothHands) {
    if (isActive) {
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
    rb->isKinematic = true;
    rb->constraints = kBodyConstraints;
    rb->drag = 0.f;
    rb->angularDrag = 10.f;
}

void Hero::SetBodyResting() {
    if (!rb) return;
    rb->isKinematic = false;
    rb->drag = 10.f;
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
    if (moveDirection.SqrMagnitude() > 1e-4f) lastNonZeroMoveDir = moveDirection.Normalized();
    isMoving = true;
    isPlayingSpecialAnimation = isSpecial;
    if (weaponMountManager) weaponMountManager->MountToHands();
    SetBodyMoving();
    if (isSpecial && !specialAnimationName.empty())
        PlayState(specialAnimationName);
    else
        PlayMoveAnimation();
}

std::string Hero::GetMoveAnimationName() const {
    switch (GetMoveDirectionType(moveDirection)) {
        case MoveDirectionType::Down:
            return "Fly Straight From Ceil To Ground";
        case MoveDirectionType::Up:
            return engine::Random::Range(0.f, 1.f) > 0.5f ? "Fly From Ground To Ceil 1"
                                                          : "Fly From Air To Ceil";
        default:
            return "Air Shoot To Wall";
    }
}

void Hero::PlayMoveAnimation() {
    if (animator) PlayState(GetMoveAnimationName());
}

void Hero::MovePlayer() {
    float dt = engine::Time::FixedDeltaTime();
    const float scale = engine::Time::TimeScale();
    if (enableMovementCompensation && scale > 0.f && scale < 1.f && directionSelectEffectId.empty() &&
        !isPlayerAttacking)
        dt = engine::Time::FixedUnscaledDeltaTime();
    const engine::Vector3 toTarget = *targetPosition - Center();
    const engine::Vector3 dir = toTarget.Normalized();
    float speed = moveSpeed * std::max(externalSpeedMultiplier, 0.01f);
    if (isBeingRepelled)
        speed *= repelSpeedMultiplier;
    else if (isSlowingDownForShield)
        speed *= shieldSlowdownFactor;
    const float step = std::min(dt * speed, toTarget.Magnitude());
    engine::Vector3 next = BodyPosition() + dir * step;
    WritePosition(next);
    if (std::abs(next.z - TARGET_Z_POSITION) > 0.01f) {
        next.z = TARGET_Z_POSITION;
        WritePosition(next);
    }
    if (moveDirection.SqrMagnitude() > 0.01f) UpdateModelDirection(moveDirection);
}

bool Hero::CheckTargetPosition() {
    const engine::Vector3 centre = Center();
    const engine::Vector3 target = *targetPosition;
    const float dx = centre.x - target.x, dy = centre.y - target.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance < 2.f && GameDebug::needDebugLogShow)  // the line is built only when shown
        GameDebug::Log("[CheckTargetPosition] center=" + F(centre, 3) + " target=" + F(target, 3) +
                       " distance=" + F(distance, 4) + " isMoving=" + (isMoving ? "True" : "False"));
    if (distance >= 0.3f) return false;
    if (GameDebug::needDebugLogShow)
        GameDebug::Log("[CheckTargetPosition] Target Reached! distance=" + F(distance, 4) +
                       " (< 0.3). finalTargetNormal=" + F(finalTargetNormal, 3));
    WritePosition(target - centerOffset);
    StopMoving();
    if (animator) {
        std::string state;
        if (std::abs(finalTargetNormal.x) >= std::abs(finalTargetNormal.y)) {
            transform()->SetRotation(
                engine::Quaternion::Euler(0.f, finalTargetNormal.x > 0.f ? -90.f : 90.f, 0.f));
            state = "Wall Landing";
        } else {
            state = finalTargetNormal.y > 0.f ? "Ground Landing" : "Ceil Landing";
        }
        GameDebug::Log("[CheckTargetPosition] Landing animation: " + state);
        CrossFadeState(state);
        lastWallNormal = finalTargetNormal;
    }
    return true;
}

void Hero::StopMoving() {
    isMoving = false;
    isPlayingSpecialAnimation = false;
    isBeingRepelled = false;
    isStoppingMovement = true;
    targetPosition.reset();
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
    const engine::Vector3 pinned = transform()->Position();
    if (rb) rb->constraints = kBodyConstraints;
    for (int i = 0; i < 5; ++i) {
        co_await engine::WaitForFixedUpdate();
        if (rb) rb->SetPosition(pinned);
        transform()->SetPosition(pinned);
    }
    if (rb) {
        rb->drag = 10.f;
        rb->angularDrag = 10.f;
    }
    isStoppingMovement = false;
}

void Hero::PreventUnwantedPhysicsMovement() {
    if (!rb || isMoving || isHit || isStoppingMovement || isBeingRepelled) return;
    if (rb->isKinematic) rb->isKinematic = false;
    const float now = engine::Time::FixedTime();
    if ((rb->Velocity().SqrMagnitude() > 0.05f || rb->AngularVelocity().SqrMagnitude() > 0.05f) &&
        now - lastPhysicsPreventionTime >= 0.2f) {
        rb->SetVelocity(engine::Vector3::Zero());
        rb->SetAngularVelocity(engine::Vector3::Zero());
        rb->SetPosition(transform()->Position());
        rb->constraints = kBodyConstraints;
        lastPhysicsPreventionTime = now;
    }
}

void Hero::StopMovingForRepel() {
    isMoving = false;
    isPlayingSpecialAnimation = false;
    targetPosition.reset();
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
    isPlayingSpecialAnimation = true;
    if (rb) {
        SetBodyMoving();
        rb->SetPosition(transform()->Position());
    }
    PlayState("Repel By Shield");
}

void Hero::ForceBounceUp() {
    if (isHit) return;
    StopMovingForRepel();
    isSlowingDownForShield = false;
    isBeingRepelled = true;
    repelSpeedMultiplier = 1.f;
    RemoveHeroSlowMotions();
    HideDirectionArrow();
    targetPosition = RaycastEndPoint(Center(), kUp, raycastMaxDistance, WallMask());
    SetSkeinWebState(false);
    StartRepelMovement(kUp);
}

void Hero::UpdateModelDirection(engine::Vector3 direction) {
    if (std::abs(direction.x) <= 0.1f || direction.SqrMagnitude() <= 0.01f) return;
    transform()->SetRotation(engine::Quaternion::Euler(0.f, direction.x > 0.f ? 90.f : -90.f, 0.f));
}

void Hero::ForceCorrectZAxisAfterCollision() {
    if (!rb) return;
    engine::Vector3 p = rb->Position();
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
    if (isTeleporting) {
        isTeleportInvincible = true;
        wasMovingBeforeTeleport = isMoving;
        if (rb) {
            velocityBeforeTeleport = rb->Velocity();
            wasKinematicBeforeTeleport = rb->isKinematic;
            if (!rb->isKinematic) rb->SetVelocity(engine::Vector3::Zero());
            rb->isKinematic = true;
        }
        isMoving = false;
        for (engine::Renderer* r : GetComponentsInChildren<engine::Renderer>(false)) r->SetEnabled(false);
    } else {
        isTeleportInvincible = false;
        for (engine::Renderer* r : GetComponentsInChildren<engine::Renderer>(true)) r->SetEnabled(true);
        if (rb) {
            rb->isKinematic = wasKinematicBeforeTeleport;
            if (!rb->isKinematic) rb->SetVelocity(velocityBeforeTeleport);
        }
        isMoving = wasMovingBeforeTeleport;
    }
}

void Hero::RecalculateTargetPositionAfterTeleport(float exitRotationZ) {
    const engine::Vector3 base = moveDirection.SqrMagnitude() > 0.01f ? moveDirection : lastNonZeroMoveDir;
    const engine::Vector3 newDir = engine::Quaternion::Euler(0.f, 0.f, exitRotationZ) * base;
    GameDebug::Log("[PortalRecalc] moveDirection=" + F(moveDirection, 3) +
                   " lastNonZeroMoveDir=" + F(lastNonZeroMoveDir, 3) +
                   " exitRotationZ=" + F(exitRotationZ, 1) + " newDir=" + F(newDir, 3));
    if (newDir.SqrMagnitude() < 0.01f) {
        GameDebug::LogWarning("[PortalRecalc] currentMoveDir magnitude too small. Aborting.");
        return;
    }
    const engine::Vector3 n = newDir.Normalized();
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
        if (dot < -0.01f && (!best || h.distance < best->distance)) best = &h;
    }
    engine::Vector3 target;
    if (best) {
        finalTargetNormal = best->normal;
        target = CalculateOffsetPosition(best->point, best->normal, n);
        target.z = 0.f;
        GameDebug::Log("[PortalRecalc] target=" + F(target, 3) + " normal=" + F(best->normal, 3));
    } else {
        target = RaycastEndPoint(start, n, raycastMaxDistance + 0.5f, mask);
        target.z = 0.f;
        GameDebug::LogWarning("[PortalRecalc] No valid wall hit found! Using fallback targetPosition=" +
                              F(target, 3));
    }
    targetPosition = target;
    StartMoving(newDir);
    GameDebug::Log(std::string("[PortalRecalc] isMoving=") + (isMoving ? "True" : "False") +
                   " isKinematic=" + (rb && rb->isKinematic ? "True" : "False"));
}

}  // namespace Korvane::Characters

REGISTER_ENUM(Korvane::Characters::Hero::HeroPositionState,
              {"Ground", Korvane::Characters::Hero::HeroPositionState::Ground},
              {"Ceiling", Korvane::Characters::Hero::HeroPositionState::Ceiling},
              {"LeftWall", Korvane::Characters::Hero::HeroPositionState::LeftWall},
              {"RightWall", Korvane::Characters::Hero::HeroPositionState::RightWall},
              {"Unknown", Korvane::Characters::Hero::HeroPositionState::Unknown});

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
