#pragma once

// One of a pair of linked portals: the hero (and darts) entering it come out at the other one,
// flying on in a direction turned by the exit's rotation.
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class BoxCollider;
class Collider;
class ParticleSystem;
class Transform;
}  // namespace engine

namespace Korvane::Characters {
class Hero;
}

namespace Korvane::Blocks {

class Dart;

class Portal : public engine::Component {
public:
    engine::Ref<Portal> targetPortal;
    engine::Ref<engine::Transform> spawnPoint;
    float cooldown = 1.f;
    engine::Ref<engine::ParticleSystem> portalEffect;
    engine::Ref<engine::ParticleSystem> teleportEffect;
    float cameraPanDuration = 0.8f;
    float lastTeleportTime = -999.f;
    engine::Ref<engine::BoxCollider> m_BoxCollider;

    bool TryTeleportDart(Dart* dart);
    // Where travellers appear when this portal is the exit.
    engine::Vector3 ArrivalPoint() const;
    float ExitRotationZ() const;

protected:
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    engine::Routine TeleportSequence(engine::Ref<Korvane::Characters::Hero> hero);
};

}  // namespace Korvane::Blocks
