#pragma once

// One web line from a palm of the hero to the wall ahead, drawn while the hero flies.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class LineRenderer;
class Transform;
}  // namespace engine

namespace Korvane::Weapons {

class SkeinWeb : public engine::Component {
public:
    static constexpr float SEGMENT_LENGTH = 0.2f;
    static constexpr int MIN_SEGMENTS = 10;
    static constexpr int MAX_SEGMENTS = 80;
    static constexpr float DOWNWARD_LIMIT = -0.9f;

    engine::Ref<engine::Transform> palmTransform;
    float maxDistance = 20.f;
    float minDistance = 2.f;
    int wallLayerMask = 0;
    float shootSpeed = 5.f;
    float bezierHeight = 2.f;

    // The hero's only call: a changed state or direction drops the current shot.
    void SetWebState(bool moving, engine::Vector3 direction);

    bool IsMoving() const { return isMoving; }
    bool IsShooting() const { return isShooting; }
    engine::Vector3 EndPoint() const { return endPoint; }
    engine::LineRenderer* Line() const { return lineRenderer.Get(); }

protected:
    void Awake() override;
    void Update() override;

private:
    void StartShoot();
    void ContinueShoot();
    void StopShoot();

    bool isMoving = false;
    engine::Vector3 moveDirection;
    engine::Ref<engine::LineRenderer> lineRenderer;
    float elapsedTime = 0.f;
    bool isShooting = false;
    engine::Vector3 endPoint;
};

}  // namespace Korvane::Weapons
