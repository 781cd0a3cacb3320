/*
 * Holds one typed pointer per strategy kind the zone can feed, so that its trigger handlers can
 * call each kind's own interface without casting on each event. The strategies belong jointly to
 * the enemy and the zone, and forward declarations suffice because only shared pointers to them
 * are stored.
 */
#pragma once

// Trigger volume inside an enemy that feeds its zone-based detection strategy.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"

namespace engine {
class Collider;
}

namespace Korvane::Characters::Enemies {

class CollisionAttackDetectionStrategy;
class FireAttackDetectionStrategy;
class ReboundAttackDetectionStrategy;
class BrundarAttackDetectionStrategy;
class NinjaBoss1AttackDetectionStrategy;

class AttackZone : public engine::Component {
public:
    // Multiplied by kRetryInterval this gives the binding window: 10 times 0.1, about one second.
    static constexpr int MAX_RETRY_COUNT = 10;
    static constexpr float kRetryInterval = 0.1f;

    std::shared_ptr<CollisionAttackDetectionStrategy> collisionAttackStrategy;
    std::shared_ptr<FireAttackDetectionStrategy> fireAttackStrategy;
    std::shared_ptr<ReboundAttackDetectionStrategy> reboundAttackStrategy;
    std::shared_ptr<BrundarAttackDetectionStrategy> brundarAttackStrategy;
    std::shared_ptr<NinjaBoss1AttackDetectionStrategy> ninjaAttackStrategy;
    // True means that binding has finished, not that it found a strategy: after a failed match all
    // five pointers are empty.
    bool strategyInitialized = false;
    int retryCount = 0;

    // Forget the bound strategy, bind again at once and report a hero already inside.
    void ResetStrategy();
    void InitializeStrategy();

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

private:
    engine::Routine BindRoutine();
    void HandleInZone(engine::Collider* other);
    void HandleExit();
    std::string ParentName() const;
};

}  // namespace Korvane::Characters::Enemies
