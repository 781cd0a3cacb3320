#pragma once

// Base of every enemy: drives its two strategies, attacks, dies from one hit, freezes while the
// hero is dead and resets for reuse.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "game/Characters/Enemies/IAttackDetectionStrategy.h"
#include "game/Characters/Enemies/IEnemyAttackable.h"
#include "game/Characters/Enemies/IMovementStrategy.h"

namespace engine {
class Animator;
class Collider;
class GameObject;
class Rigidbody;
class Transform;
}  // namespace engine

namespace Korvane::Characters {
class Hero;
}

namespace Korvane::Characters::Enemies {

class EnemyBase : public engine::Component, public IEnemyAttackable {
public:
    static constexpr const char* ANIM_PARAM_IS_MOVING = "isMoving";
    static constexpr const char* ANIM_PARAM_IS_ATTACKING = "isAttacking";
    static constexpr const char* ANIM_CLIP_ATTACK = "Attack";
    static constexpr float kDestroyDelay = 2.f;
    // Every boss's hit rule: a hit counts only this long (game time) after the last counted one.
    static constexpr float HIT_COOLDOWN = 0.1f;

    // The dead enemy's scene object; raised once per death.
    static inline engine::Event<engine::GameObject*> OnEnemyDeath;
    // The hero, remembered by the first enemy that starts.
    static inline engine::Ref<Korvane::Characters::Hero> cachedHeroReference;

    float moveSpeed = 1.f;
    int initialMoveDir = 1;
    float moveRange = 0.5f;
    bool isAttacking = false;
    bool isHit = false;
    bool isInvincible = false;
    bool playerInAttackZone = false;
    bool isHeroDeath = false;
    engine::Ref<engine::Animator> childAnimator;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Collider> selfCollider;
    engine::Ref<engine::Transform> chestTransform;
    std::shared_ptr<IAttackDetectionStrategy> attackDetectionStrategy;
    std::shared_ptr<IMovementStrategy> movementStrategy;
    std::string attackSlowMotionEffectId;
    std::vector<engine::Ref<engine::Collider>> ragdollColliders;
    std::vector<engine::Ref<engine::Rigidbody>> ragdollRigidbodies;
    engine::Coroutine attackCoroutine;

    // IEnemyAttackable
    bool CanBeAttacked() const override { return !isInvincible; }
    void PlayHit() override;
    void ResetState() override;

    // Detection strategy's OnDisable, then the hero counts as alive again.
    void NotifyHeroRevived();
    bool IsAttacking() const { return isAttacking; }

    engine::Transform* GetTransform() const { return transform(); }
    engine::Animator* GetAnimator() const { return childAnimator.Get(); }
    engine::Rigidbody* GetRigidbody() const { return rb.Get(); }
    float GetMoveSpeed() const { return moveSpeed; }
    float GetMoveRange() const { return moveRange; }
    int GetInitialMoveDir() const { return initialMoveDir; }
    IAttackDetectionStrategy* GetAttackDetectionStrategy() const { return attackDetectionStrategy.get(); }
    void SetMovingState(bool moving) { SetIsMoving(moving); }
    // Room in the ragdoll lists for every collider and body of the subtree, so the first
    // activation of a pooled instance fills them without the heap.
    void ReserveRagdoll();

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;

    virtual void InitializeComponents();
    virtual void InitializeRagdollSystem();
    virtual void InitializeStrategies() = 0;
    virtual void InitializeChestTransform();
    virtual void StartMovementIfEnabled();
    virtual void HandleAttackLogic();
    virtual void StartAttack();
    virtual engine::Routine AttackRoutine();
    virtual void EnableRagdoll();
    virtual void ApplyHitForce();
    virtual void OnPlayerAttackEnemyHandler(engine::GameObject* enemyObj);
    virtual void OnHeroDeathHandler();
    virtual void ApplyAttackSlowMotion(float duration);
    virtual float GetAnimationClipLength(const std::string& clipName);
    virtual engine::Routine DelayedDestroy();
    virtual void ResetAttackZone();

    void SetIsMoving(bool moving);
    void SetRagdollCollidersActive(bool active);

    // Makes the kind's strategy pair, detection first, and returns the movement strategy (each
    // in a block of the engine's pool: a pooled enemy makes them again on every reuse).
    template <typename Detection, typename Movement>
    std::shared_ptr<Movement> UseStrategies() {
        attackDetectionStrategy = std::allocate_shared<Detection>(engine::pool::Allocator<Detection>());
        attackDetectionStrategy->Initialize(this);
        auto movement = std::allocate_shared<Movement>(engine::pool::Allocator<Movement>());
        movementStrategy = movement;
        movement->Initialize(this);
        return movement;
    }

private:
    engine::EventToken attackToken_ = 0;
    engine::EventToken deathToken_ = 0;
};

}  // namespace Korvane::Characters::Enemies
