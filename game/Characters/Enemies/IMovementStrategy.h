#pragma once

namespace Korvane::Characters::Enemies {

class EnemyBase;

// How an enemy moves. Main thread only.
class IMovementStrategy {
public:
    virtual ~IMovementStrategy() = default;
    // Binds and (re)starts the movement from the enemy's current position.
    virtual void Initialize(EnemyBase* enemy) = 0;
    virtual void Update() = 0;
    virtual void OnDisable() = 0;
    virtual bool ShouldMove() = 0;
    // One physics step of motion.
    virtual void Move() = 0;
    virtual void StopMoving() = 0;
    virtual void OnAttackStart() = 0;
    virtual void OnAttackEnd() = 0;
};

}  // namespace Korvane::Characters::Enemies
