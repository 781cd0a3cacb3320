// The hero's touch handling: the aimed direction, the aim arrow and the aiming slow motion.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Mathf.h"
#include "engine/core/math/Quaternion.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/Characters/Hero.h"
#include "game/Characters/HeroInternal.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/SlowMotionManager.h"

using Korvane::Managers::PlayerControlAggregator;
using Korvane::Managers::SlowMotionManager;
using Q_GameFramework::GameDebug;

namespace Korvane::Characters {

using namespace hero_detail;

namespace {

// Straight up instead of normalising a vector of squared length 1e-4 or less.
engine::Vector3 NormalizedOrUp(const engine::Vector3& v) {
    return v.SqrMagnitude() <= 1e-4f ? kUp : v.Normalized();
}
// Normalised, flattened to z = 0 and normalised again, each step falling back to straight up.
engine::Vector3 FlatDirectionOrUp(const engine::Vector3& v) {
    engine::Vector3 d = NormalizedOrUp(v);
    // Dropping z shortens the vector, hence the second pass: (0.6, 0, 0.8) becomes (0.6, 0, 0) and
    // then (1, 0, 0), while a vector along z is left empty and turns into straight up.
    d.z = 0.f;
    return NormalizedOrUp(d);
}

}  // namespace

engine::Camera* Hero::MainCamera() {
    if (!aim_.cachedMainCamera) aim_.cachedMainCamera = engine::Camera::Main();
    return aim_.cachedMainCamera.Get();
}

// Runs one touch as a small state machine: Began arms the aim, Moved steers it, Stationary just
// lets time pass for the slow motion, and the end of the touch launches. Only the first touch is
// read, so further fingers have no effect here.
void Hero::HandleTouch() {
    if (PlayerControlAggregator* gate = PlayerControlAggregator::Instance()) {
        if (!gate->IsControlEnabled()) return;
    } else if (!aim_.canPlayerControl) {
        return;
    }
    if (engine::Input::TouchCount() == 0) return;
    const engine::Touch touch = engine::Input::GetTouch(0);
    switch (touch.phase) {
        case engine::TouchPhase::Began:
            if (IsPointerOverUI(touch.position, touch.fingerId)) {
                // Refuses the whole touch, not just this frame: the later phases return early even
                // if the finger slides off the UI.
                aim_.isTouchValid = false;
                return;
            }
            aim_.touchStartPosition = touch.position;
            aim_.touchStartTime = engine::Time::UnscaledTime();
            aim_.slowMoPending = true;
            aim_.isTouchValid = true;
            isSelectingDirection = true;
            // The tap itself already aims, so a release without any drag launches towards the
            // touched point.
            aim_.selectedDirection = GetTapDirection(touch.position);
            if (aim_.selectedDirection.SqrMagnitude() > 0.01f && aim_.arrowInstance) {
                aim_.arrowInstance->SetActive(true);
                UpdateArrowPosition(BodyPosition());
            }
            break;
        case engine::TouchPhase::Moved:
            if (!aim_.isTouchValid || !isSelectingDirection) return;
            UpdateDirectionFromDrag(touch.position);
            if (aim_.selectedDirection.SqrMagnitude() > 0.01f) UpdateArrowPosition(BodyPosition());
            TryStartDirectionSlowMotion();
            break;
        case engine::TouchPhase::Stationary:
            if (!aim_.isTouchValid || !isSelectingDirection) return;
            TryStartDirectionSlowMotion();
            break;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Canceled:
            if (!aim_.isTouchValid) return;
            if (isSelectingDirection) {
                isSelectingDirection = false;
                HideDirectionArrow();
            }
            if (aim_.selectedDirection.SqrMagnitude() > 0.01f) {
                UpdateModelDirection(aim_.selectedDirection);
                HandleMove(aim_.selectedDirection);
            }
            EndSlowMotions(kAimingSlowMo);
            aim_.slowMoPending = false;
            aim_.isTouchValid = false;
            break;
    }
}

void Hero::TryStartDirectionSlowMotion() {
    // Measured in unscaled time, so other slow motions do not stretch the wait. For a touch begun
    // at 12.00, a call at 12.05 returns with the request still pending and one at 12.12 goes on.
    if (!aim_.slowMoPending || engine::Time::UnscaledTime() - aim_.touchStartTime < slowMoThreshold) return;
    // Cleared before the remaining tests, so a touch gets one try: a repel at that moment uses it
    // up.
    aim_.slowMoPending = false;
    // A second effect would overwrite the held id, and EndSlowMotions could no longer find the
    // first.
    if (!aim_.directionSelectEffectId.empty() || isBeingRepelled) return;
    if (SlowMotionManager* smm = SlowMotionManager::Instance())
        aim_.directionSelectEffectId = smm->ApplyDirectionSelectSlowMotion(0.2f, 2);
}

void Hero::CancelDirectionSelection() {
    // Hidden even without a running aim, because ShowDirectionArrowTowardsScreenPoint shows the
    // arrow without setting isSelectingDirection.
    HideDirectionArrow();
    if (!isSelectingDirection) return;
    isSelectingDirection = false;
    EndSlowMotions(kAimingSlowMo);
    aim_.slowMoPending = false;
    // The finger may still be down; its later phases are ignored until a new Began.
    aim_.isTouchValid = false;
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
    // Both points are unprojected at this one depth, so their difference lies in a plane facing
    // the camera and not between two depths.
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
    const engine::Vector2 drag = touchPoint - aim_.touchStartPosition;
    // 400 is 20 squared: a shorter drag, such as (12, 12) with 288, keeps the direction of the
    // tap.
    if (drag.SqrMagnitude() < 400.f) return;
    engine::Camera* cam = MainCamera();
    if (!cam) {
        aim_.selectedDirection = NormalizedOrUp(engine::Vector3(drag.x, drag.y, 0.f));
        GameDebug::LogWarning("未找到主摄像机，使用屏幕坐标计算拖拽方向");
        return;
    }
    const float depth = engine::Vector3::Distance(cam->transform()->Position(), BodyPosition());
    const engine::Vector3 startWorld =
        cam->ScreenToWorldPoint({aim_.touchStartPosition.x, aim_.touchStartPosition.y, depth});
    const engine::Vector3 touchWorld = cam->ScreenToWorldPoint({touchPoint.x, touchPoint.y, depth});
    const engine::Vector3 dragDir = FlatDirectionOrUp(touchWorld - startWorld);
    const engine::Vector3 heroScreen = cam->WorldToScreenPoint(Center());
    if (!Finite(heroScreen)) return;
    const engine::Vector3 heroWorld = cam->ScreenToWorldPoint({heroScreen.x, heroScreen.y, depth});
    const engine::Vector3 pointDir = FlatDirectionOrUp(touchWorld - heroWorld);
    // Weights the drag's own direction against the line from hero to finger: 0 at a length of 20,
    // 1 from 100 on. A drag of (30, 40) is 50 long, giving t = 0.375, so 62.5 % of pointDir and
    // 37.5 % of dragDir.
    const float t = engine::Mathf::Clamp01((drag.Magnitude() - 20.f) / 80.f);
    const engine::Vector3 blended = NormalizedOrUp(engine::Vector3::LerpUnclamped(pointDir, dragDir, t));
    // Smooths jitter between two Moved phases: from up (0, 1) towards right (1, 0) gives (0.9,
    // 0.1), normalised about (0.99, 0.11).
    if (aim_.selectedDirection.SqrMagnitude() > 0.01f)
        aim_.selectedDirection =
            NormalizedOrUp(engine::Vector3::LerpUnclamped(aim_.selectedDirection, blended, 0.9f));
    else
        aim_.selectedDirection = blended;
}

void Hero::UpdateArrowPosition(engine::Vector3 heroPosition) {
    const engine::Vector3 dir = aim_.selectedDirection;
    if (!aim_.arrowInstance || dir.SqrMagnitude() <= 0.01f) return;
    engine::Transform* t = aim_.arrowInstance->transform();
    t->SetPosition(heroPosition + centerOffset + dir * directionCircleRadius);
    // Measured from straight up, so up gives 0, right -90 and left 90 degrees; the unrotated arrow
    // is taken to point up.
    const float angle = -std::atan2(dir.x, dir.y) * engine::Mathf::Rad2Deg;
    t->SetRotation(engine::Quaternion::Euler(0.f, 0.f, angle));
}

void Hero::ShowDirectionArrowTowardsScreenPoint(engine::Vector2 screenPosition) {
    // Writes the same selectedDirection a touch aims with, even when there is no arrow to show.
    aim_.selectedDirection = GetTapDirection(screenPosition);
    if (aim_.selectedDirection.SqrMagnitude() <= 0.01f || !aim_.arrowInstance) return;
    aim_.arrowInstance->SetActive(true);
    UpdateArrowPosition(BodyPosition());
}

void Hero::HideDirectionArrowForTutorial() {
    // Unlike CancelDirectionSelection, this leaves the aim, its slow motion and the touch running.
    HideDirectionArrow();
}

void Hero::HideDirectionArrow() {
    if (aim_.arrowInstance && aim_.arrowInstance->ActiveSelf()) aim_.arrowInstance->SetActive(false);
}

// The event system's answer for this finger (hit-tested in this frame's input pass); a point
// that is not finite counts as over the UI, and without an event system nothing is.
bool Hero::IsPointerOverUI(const engine::Vector2& screenPoint, int fingerId) const {
    // Makes HandleTouch refuse such a Began before the point is stored as the start of a drag.
    if (!Finite(screenPoint)) return true;
    return engine::EventSystem::IsPointerOverUI(fingerId);
}

}  // namespace Korvane::Characters
