/*
 * Plays one shot as a coroutine: the line grows, holds and retracts, then StopShooting resets the
 * state. Both fire methods fix startPoint and endPoint by raycast and hand over to StartShooting,
 * and the later phases read those two points without changing them. In the main tentacle the
 * growing and holding phases also test the drawn line against the player. Firing does not end a
 * shot already running, so callers check IsShooting first, as the tentacle manager does.
 */
#include "game/Weapons/Tentacle.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/LineRenderer.h"
#include "game/Characters/Hero.h"

namespace Korvane::Weapons {

namespace {

// A vector shorter than 0.00001 gives zero instead of a division by almost nothing.
engine::Vector3 Direction(engine::Vector3 v) {
    const float mag = v.Magnitude();
    return mag < 1e-5f ? engine::Vector3::Zero() : v / mag;
}

bool IsNan(const engine::Vector3& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

// Distance in the X-Y plane from p to the segment ab.
float DistanceXY(const engine::Vector3& p, const engine::Vector3& a, const engine::Vector3& b) {
    // Projects p onto the line through a and b and clamps t to the segment. For a = (0, 0), b =
    // (10, 0) and p = (2, 3), t is 20 / 100 = 0.2, the nearest point is (2, 0) and the distance 3.
    // For p = (12, 0), t is 1.2, clamped to 1, and the distance is 2.
    const float abx = b.x - a.x, aby = b.y - a.y;
    const float len2 = abx * abx + aby * aby;
    float cx = a.x, cy = a.y;
    // A segment with no extent in X and Y, such as two equal points, would divide by zero; it is
    // measured as the point a.
    if (len2 >= std::numeric_limits<float>::min()) {
        float t = ((p.x - a.x) * abx + (p.y - a.y) * aby) / len2;
        t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
        cx = a.x + abx * t;
        cy = a.y + aby * t;
    }
    const float dx = p.x - cx, dy = p.y - cy;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void Tentacle::Awake() {
    if (!lineRenderer) lineRenderer = GetComponent<engine::LineRenderer>();
    if (engine::LineRenderer* line = lineRenderer.Get()) line->SetEnabled(false);
    // A mask of 0 selects no layer, so it is taken as unset. The wall layer alone is used if the
    // project has one.
    if (wallLayerMask == 0) {
        const int wall = engine::LayerMask::NameToLayer("Wall");
        if (wall >= 0) {
            wallLayerMask = 1 << wall;
        } else {
            // With no wall layer, everything counts as a wall except the raycast-ignoring layer
            // and the hero's own layers, so that the hero does not stop the ray.
            int mask = ~(1 << engine::Physics::kIgnoreRaycastLayer);
            for (const char* name : {"Player", "Hero"})
                if (const int layer = engine::LayerMask::NameToLayer(name); layer >= 0) mask &= ~(1 << layer);
            wallLayerMask = mask;
        }
    }
}

engine::Vector3 Tentacle::RaycastEndPoint(engine::Vector3 start, engine::Vector3 direction, float maxDist,
                                          int layerMask) {
    // With a zero direction and no hit, the end point is the start itself.
    const engine::Vector3 dir = Direction(direction);
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(start, dir, hit, maxDist, layerMask)) return hit.point - dir * 0.01f;
    return start + dir * maxDist;
}

int Tentacle::SegmentCountFor(float length) {
    // Single precision on purpose: 1.575f / 0.15f is exactly 10.5 and rounds to 10.
    const float byLength = length / SEGMENT_LENGTH;
    // A length of 3 gives 20 segments; 0.5 gives about 3, raised to 8; 15 gives 100, cut to 60.
    int n = static_cast<int>(std::nearbyint(byLength));
    if (n > MAX_SEGMENTS) n = MAX_SEGMENTS;
    if (n < MIN_SEGMENTS) n = MIN_SEGMENTS;
    return n;
}

void Tentacle::FireTentacle(engine::Vector3 startPos, engine::Vector3 direction) {
    if (!lineRenderer) return;
    startPoint = startPos;
    endPoint = RaycastEndPoint(startPos, direction, maxDistance, wallLayerMask);
    StartShooting();
}

void Tentacle::FireMainTentacleToTarget(engine::Vector3 startPos, engine::Vector3 targetPos) {
    // A decorative tentacle refuses an aimed shot.
    if (!lineRenderer || !isMainTentacle) return;
    startPoint = startPos;
    hasDealtDamage = false;
    // The target sets only the direction: the tentacle runs on past it to the wall or to
    // maxDistance.
    endPoint = RaycastEndPoint(startPos, Direction(targetPos - startPos), maxDistance, wallLayerMask);
    StartShooting();
}

void Tentacle::StartShooting() {
    elapsedTime = 0.f;
    // Set before the coroutine starts, so a caller asking again in the same frame already sees the
    // tentacle as busy.
    isShooting = true;
    if (engine::LineRenderer* line = lineRenderer.Get()) {
        line->SetEnabled(true);
        line->SetPositionCount(2);
        line->SetPosition(0, startPoint);
        line->SetPosition(1, startPoint);
    }
    StartCoroutine(TentacleAnimation());
}

void Tentacle::StopShooting() {
    if (engine::LineRenderer* line = lineRenderer.Get()) {
        line->SetEnabled(false);
        line->SetPositionCount(2);
    }
    isShooting = isRetracting = hasDealtDamage = false;
    elapsedTime = 0.f;
}

void Tentacle::ForceStop() {
    // The coroutine has to end first, or it would go on writing points and flags after the reset.
    StopAllCoroutines();
    StopShooting();
}

void Tentacle::UpdateTentacle(float p, int n) {
    engine::LineRenderer* line = lineRenderer.Get();
    // n divides below, so zero or less is turned away.
    if (!line || n <= 0) return;
    const engine::Vector3 span = endPoint - startPoint;
    const engine::Vector3 d = Direction(span);
    // The cross product is zero for a vertical shot; the control points then lie on the line's own
    // axis and no bend shows.
    const engine::Vector3 side = engine::Vector3::Cross(d, engine::Vector3::Up()) * 0.3f;
    const engine::Vector3 mid = startPoint + span * 0.5f;
    const engine::Vector3 c1 = mid + engine::Vector3::Up() * bezierHeight + side;
    const engine::Vector3 c2 = mid + engine::Vector3::Down() * bezierHeight - side;
    line->SetPositionCount(n + 1);
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1.f - t;
        const engine::Vector3 b = startPoint * (u * u * u) + c1 * (3.f * u * u * t) + c2 * (3.f * u * t * t) +
                                  endPoint * (t * t * t);
        const engine::Vector3 s = startPoint + span * t;
        // Growth here is straightening: the line spans its full length from the first drawn frame,
        // p = 0.5 halves the bend and p = 1 removes it.
        engine::Vector3 point = b + (s - b) * p;
        if (IsNan(point)) point = startPoint;
        line->SetPosition(i, point);
    }
}

// Tests the points last written to the line, so during growth the bent shape is what hits. Depth
// is ignored, as the distance is taken in X and Y only.
void Tentacle::CheckMainTentacleDamageAlongPath() {
    engine::LineRenderer* line = lineRenderer.Get();
    if (hasDealtDamage || !line || line->PositionCount() < 2) return;
    engine::GameObject* player = engine::GameObject::FindWithTag("Player");
    if (!player) return;
    const engine::Vector3 p = player->transform()->Position();
    for (int i = 0; i + 1 < line->PositionCount(); ++i) {
        if (DistanceXY(p, line->GetPosition(i), line->GetPosition(i + 1)) > kKillDistance) continue;
        if (auto* hero = player->GetComponent<Korvane::Characters::Hero>()) {
            hero->OnAttackedByEnemy();
            // Set only when a hero was really struck; otherwise the next frame tests again.
            hasDealtDamage = true;
        }
        return;
    }
}

engine::Routine Tentacle::TentacleAnimation() {
    const float length = engine::Vector3::Distance(startPoint, endPoint);
    // A length of 12 takes 0.5 s at the main tentacle's default speed of 24, and 1.5 s at the
    // decorative 8.
    const float duration = length / (isMainTentacle ? mainTentacleSpeed : shootSpeed);
    const int n = SegmentCountFor(length);
    // A shot of zero length skips the growth loop, so the count must be right here for the
    // straight line written after it.
    if (engine::LineRenderer* line = lineRenderer.Get()) line->SetPositionCount(n + 1);
    elapsedTime = 0.f;
    while (elapsedTime < duration) {
        elapsedTime += engine::Time::DeltaTime();
        float p = duration > 0.f ? elapsedTime / duration : 1.f;
        p = p < 0.f ? 0.f : (p > 1.f ? 1.f : p);
        UpdateTentacle(p, n);
        if (isMainTentacle && !hasDealtDamage) CheckMainTentacleDamageAlongPath();
        co_await engine::NextFrame();
    }
    if (engine::LineRenderer* line = lineRenderer.Get())
        for (int i = 0; i <= n; ++i)
            line->SetPosition(i, startPoint + (endPoint - startPoint) * (static_cast<float>(i) / n));
    // The hold still tests for contact, so a hero who walks into the resting tentacle is hit. The
    // retraction does not.
    float shown = 0.f;
    while (shown < displayDuration) {
        shown += engine::Time::DeltaTime();
        if (isMainTentacle && !hasDealtDamage) CheckMainTentacleDamageAlongPath();
        co_await engine::NextFrame();
    }
    co_await RetractTentacle(n);
    StopShooting();
}

engine::Routine Tentacle::RetractTentacle(int n) {
    // isShooting stays true as well until StopShooting, so the tentacle cannot be taken for free
    // while it retracts.
    isRetracting = true;
    float time = 0.f;
    do {
        time += engine::Time::DeltaTime();
        const float r = time / kRetractDuration;
        if (engine::LineRenderer* line = lineRenderer.Get())
            for (int i = 0; i <= n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(n);
                // Points beyond the remaining length jump to the start. At r = 0.25 with 8
                // segments, points 7 and 8 (t = 0.875 and 1) collapse while 0 to 6 stay. Once r
                // reaches 1, every point is at the start.
                line->SetPosition(i, t > 1.f - r ? startPoint : startPoint + (endPoint - startPoint) * t);
            }
        co_await engine::NextFrame();
    } while (time < kRetractDuration);
    isRetracting = false;
}

}  // namespace Korvane::Weapons

REGISTER_COMPONENT(Korvane::Weapons::Tentacle) {
    using Korvane::Weapons::Tentacle;
    t.Field("isMainTentacle", &Tentacle::isMainTentacle);
    t.Field("maxDistance", &Tentacle::maxDistance);
    t.Field("wallLayerMask", &Tentacle::wallLayerMask);
    t.Field("shootSpeed", &Tentacle::shootSpeed);
    t.Field("mainTentacleSpeed", &Tentacle::mainTentacleSpeed);
    t.Field("bezierHeight", &Tentacle::bezierHeight);
    t.Field("displayDuration", &Tentacle::displayDuration);
    t.Field("lineRenderer", &Tentacle::lineRenderer);
}
