/*
 * Draws a web line that springs from the palm as an S-curve and pulls straight. SetWebState only
 * stores the flight state; Update reads it each frame and picks between starting, continuing and
 * stopping a shot. StartShoot fixes the end point with one raycast, and ContinueShoot then redraws
 * the whole curve from wherever the palm is now. Clearing isShooting is what makes the next
 * qualifying frame cast a new ray.
 */
#include "game/Weapons/SkeinWeb.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/LineRenderer.h"
#include "game/Audio/AudioManager.h"

namespace Korvane::Weapons {

namespace {
// One NaN or infinite part makes the whole point unusable for the line.
bool Finite(const engine::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

void SkeinWeb::Awake() {
    lineRenderer = GetComponent<engine::LineRenderer>();
    if (lineRenderer) lineRenderer->SetEnabled(false);
}

void SkeinWeb::SetWebState(bool moving, engine::Vector3 direction) {
    // The squared limit 1e-10 means a change of about 0.00001 in length, so rounding noise does
    // not restart the shot.
    if (moving != isMoving || (direction - moveDirection).SqrMagnitude() >= 1e-10f) {
        isShooting = false;
        elapsedTime = 0.f;
    }
    isMoving = moving;
    moveDirection = direction;
}

void SkeinWeb::Update() {
    if (!lineRenderer || !palmTransform) return;
    // The squared length must pass 0.01, so a direction of length 0.1 or less draws nothing. The y
    // test uses the stored direction before it is normalized.
    if (isMoving && moveDirection.SqrMagnitude() > 0.01f && moveDirection.y >= DOWNWARD_LIMIT) {
        if (isShooting)
            ContinueShoot();
        else
            StartShoot();
    } else {
        StopShoot();
    }
}

void SkeinWeb::StartShoot() {
    const engine::Vector3 dir = moveDirection.Normalized();
    const engine::Vector3 palm = palmTransform->Position();
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(palm, dir, hit, maxDistance, wallLayerMask))
        endPoint = hit.point - dir * 0.01f;
    else
        endPoint = palm + dir * maxDistance;
    // With the default minimum of 2, a wall 1.5 away gives no web, and the ray is cast again next
    // frame.
    if (engine::Vector3::Distance(palm, endPoint) < minDistance) {
        StopShoot();
        return;
    }
    isShooting = true;
    elapsedTime = 0.f;
    lineRenderer->SetEnabled(true);
    lineRenderer->SetPositionCount(2);
    // Both points start on the palm, so the line has no length until the next Update draws the
    // curve.
    lineRenderer->SetPosition(0, palm);
    lineRenderer->SetPosition(1, palm);
    AudioManager* audio = nullptr;
    if (AudioManager::TryGet(audio)) audio->PlaySound(Korvane::Audio::SoundType::SkeinWebShoot);
}

void SkeinWeb::ContinueShoot() {
    elapsedTime += engine::Time::DeltaTime();
    const engine::Vector3 start = palmTransform->Position();
    const float dist = engine::Vector3::Distance(start, endPoint);
    // The palm has nearly reached the end point. Stopping here also keeps dist at 1 or more for
    // the divisions below.
    if (dist < 1.f) {
        StopShoot();
        return;
    }
    // A distance of 10 gives 50 segments; 1 gives 5, raised to 10; 20 gives 100, cut to 80.
    const int segments =
        std::clamp(static_cast<int>(std::nearbyint(dist / SEGMENT_LENGTH)), MIN_SEGMENTS, MAX_SEGMENTS);
    // At the default speed, a distance of 10 takes 10 / 20 = 0.5 s to straighten. The time is
    // worked out anew each frame, as the palm moves.
    const float progress = std::clamp(elapsedTime / (dist / (shootSpeed * 4.f)), 0.f, 1.f);
    const engine::Vector3 end = endPoint;
    const engine::Vector3 diff = end - start;
    const engine::Vector3 n = diff.Normalized();
    const engine::Vector3 up = engine::Vector3::Up();
    const engine::Vector3 side = engine::Vector3::Cross(n, up) / 2.f;
    // The two control points lie on opposite sides of the midpoint, which gives the S shape.
    const engine::Vector3 p1 = start + diff / 2.f + up * bezierHeight + side;
    const engine::Vector3 p2 = start + diff / 2.f - up * bezierHeight - side;
    lineRenderer->SetEnabled(true);
    lineRenderer->SetPositionCount(segments + 1);
    for (int i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        const float u = 1.f - t;
        const engine::Vector3 curve =
            u * u * u * start + 3.f * u * u * t * p1 + 3.f * u * t * t * p2 + t * t * t * end;
        const engine::Vector3 straight = start + diff * t;
        // Progress 0 is the full curve and 1 the straight line; the ends stay on the palm and the
        // end point throughout.
        const engine::Vector3 point = curve + (straight - curve) * progress;
        lineRenderer->SetPosition(i, Finite(point) ? point : start);
    }
}

void SkeinWeb::StopShoot() {
    // A stopped web stays hidden with its two points where it stopped (they are written again
    // when the next shot starts), so an idle frame writes nothing.
    if (lineRenderer && (isShooting || lineRenderer->Enabled() || lineRenderer->PositionCount() != 2)) {
        lineRenderer->SetEnabled(false);
        lineRenderer->SetPositionCount(2);
        const engine::Vector3 palm = palmTransform ? palmTransform->Position() : transform()->Position();
        lineRenderer->SetPosition(0, palm);
        lineRenderer->SetPosition(1, palm);
    }
    isShooting = false;
}

}  // namespace Korvane::Weapons

REGISTER_COMPONENT(Korvane::Weapons::SkeinWeb) {
    using W = Korvane::Weapons::SkeinWeb;
    t.Base<engine::Component>();
    t.Field("palmTransform", &W::palmTransform);
    t.Field("maxDistance", &W::maxDistance);
    t.Field("minDistance", &W::minDistance);
    t.Field("wallLayerMask", &W::wallLayerMask);
    t.Field("shootSpeed", &W::shootSpeed);
    t.Field("bezierHeight", &W::bezierHeight);
}
