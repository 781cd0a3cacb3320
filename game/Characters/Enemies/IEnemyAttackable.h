#pragma once

namespace Korvane::Characters::Enemies {

// What the hero tests on an object tagged "Enemy".
class IEnemyAttackable {
public:
    virtual ~IEnemyAttackable() = default;
    // Whether a contact by the hero may kill the object now.
    virtual bool CanBeAttacked() const = 0;
    virtual void PlayHit() = 0;
    // Back to the initial state for reuse.
    virtual void ResetState() = 0;
};

}  // namespace Korvane::Characters::Enemies
