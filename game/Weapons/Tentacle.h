#pragma once

// One tentacle of the boss's tentacle attack: a line that shoots from an origin to the first wall
// along its direction as a straightening S-curve, stays out a moment and retracts. The main
// tentacle is aimed at the hero and kills it on contact; the others are decoration.
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class LineRenderer;
}

namespace Korvane::Weapons {

class Tentacle : public engine::Component {
public:
    static constexpr float SEGMENT_LENGTH = 0.15f;
    static constexpr int MIN_SEGMENTS = 8;
    static constexpr int MAX_SEGMENTS = 60;
    static constexpr float kRetractDuration = 0.3f;
    static constexpr float kKillDistance = 1.f;

    bool isMainTentacle = false;
    float maxDistance = 15.f;
    int wallLayerMask = 0;
    float shootSpeed = 8.f;
    float mainTentacleSpeed = 24.f;
    float bezierHeight = 1.5f;
    float displayDuration = 0.5f;
    engine::Ref<engine::LineRenderer> lineRenderer;
    bool isShooting = false;
    bool isRetracting = false;
    engine::Vector3 startPoint;
    engine::Vector3 endPoint;
    float elapsedTime = 0.f;
    bool hasDealtDamage = false;

    void FireTentacle(engine::Vector3 startPos, engine::Vector3 direction);
    void FireMainTentacleToTarget(engine::Vector3 startPos, engine::Vector3 targetPos);
    // The first wall along the direction, 0.01 short of it, else the point maxDist away.
    static engine::Vector3 RaycastEndPoint(engine::Vector3 startPoint, engine::Vector3 direction,
                                           float maxDist, int layerMask);
    // length / SEGMENT_LENGTH rounded half to even in single precision, within 8 ... 60.
    static int SegmentCountFor(float length);
    void StartShooting();
    void StopShooting();
    void ForceStop();
    bool IsShooting() const { return isShooting; }
    bool IsActive() const { return isShooting || isRetracting; }

    // The drawn curve at growth progress p (0 ... 1) with n segments.
    void UpdateTentacle(float progress, int segments);
    void CheckMainTentacleDamageAlongPath();

protected:
    void Awake() override;

private:
    engine::Routine TentacleAnimation();
    engine::Routine RetractTentacle(int segments);
};

}  // namespace Korvane::Weapons
