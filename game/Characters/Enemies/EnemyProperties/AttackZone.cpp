/*
 * Connects a trigger collider to the detection strategy of the enemy above it. Binding is tried on
 * a timer and also on contact, by casting the enemy's one strategy to each supported type and
 * keeping the pointers that match. Enter and stay events then report the hero as inside, while
 * exit and disable report it as outside. strategyInitialized gates all of this, and ResetStrategy
 * clears it to bind again after the enemy's strategy was replaced.
 */
#include "game/Characters/Enemies/EnemyProperties/AttackZone.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/BrundarStrategies.h"
#include "game/Characters/Enemies/EnemyProperties/NinjaBoss1Strategies.h"
#include "game/Framework/GameDebug.h"

using Q_GameFramework::GameDebug;

namespace Korvane::Characters::Enemies {

void AttackZone::Awake() {
    if (auto* c = GetComponent<engine::Collider>()) c->isTrigger = true;
}

void AttackZone::Start() {
    StartCoroutine(BindRoutine());
}

std::string AttackZone::ParentName() const {
    engine::Transform* parent = transform()->Parent();
    return parent ? parent->gameObject()->name : "未知对象";
}

engine::Routine AttackZone::BindRoutine() {
    // The wait comes before each attempt, so ten attempts at 0.1 seconds give the enemy about one
    // second to set up its strategy. A trigger contact may bind earlier, which ends the loop as
    // well.
    while (!strategyInitialized) {
        if (retryCount >= MAX_RETRY_COUNT) {
            GameDebug::LogError("AttackZone在" + ParentName() + "上无法找到攻击策略，已重试" +
                                    std::to_string(MAX_RETRY_COUNT) + "次",
                                gameObject());
            co_return;
        }
        co_await engine::WaitForSeconds(kRetryInterval);
        InitializeStrategy();
        ++retryCount;
    }
}

void AttackZone::InitializeStrategy() {
    if (strategyInitialized) return;
    EnemyBase* enemy = GetComponentInParent<EnemyBase>(true);
    // Without an enemy the flag stays false, so a later attempt can still succeed.
    if (!enemy) return;
    const auto& strategy = enemy->attackDetectionStrategy;
    // A cast to a type the strategy doesn't have gives an empty pointer, which the handlers skip.
    // A matching one shares ownership with the enemy.
    collisionAttackStrategy = std::dynamic_pointer_cast<CollisionAttackDetectionStrategy>(strategy);
    fireAttackStrategy = std::dynamic_pointer_cast<FireAttackDetectionStrategy>(strategy);
    reboundAttackStrategy = std::dynamic_pointer_cast<ReboundAttackDetectionStrategy>(strategy);
    brundarAttackStrategy = std::dynamic_pointer_cast<BrundarAttackDetectionStrategy>(strategy);
    ninjaAttackStrategy = std::dynamic_pointer_cast<NinjaBoss1AttackDetectionStrategy>(strategy);
    if (!collisionAttackStrategy && !fireAttackStrategy && !reboundAttackStrategy && !brundarAttackStrategy &&
        !ninjaAttackStrategy) {
        GameDebug::LogError("AttackZone在" + ParentName() + "上未找到有效的攻击检测策略", gameObject());
        // Marked as done although nothing matched, which ends the retries and keeps the error from
        // repeating on each contact. ResetStrategy is the way to try again.
        strategyInitialized = true;
        return;
    }
    if (collisionAttackStrategy) collisionAttackStrategy->enemy = enemy;
    if (fireAttackStrategy) fireAttackStrategy->enemy = enemy;
    if (reboundAttackStrategy) {
        reboundAttackStrategy->enemy = enemy;
        reboundAttackStrategy->RefreshHeroReference();
    }
    if (brundarAttackStrategy) brundarAttackStrategy->Initialize(enemy);
    if (ninjaAttackStrategy) ninjaAttackStrategy->Initialize(enemy);
    strategyInitialized = true;
}

void AttackZone::HandleInZone(engine::Collider* other) {
    if (!other || !other->CompareTag("Player")) return;
    // Contact can come before the first timed attempt, so binding is tried here too and the entry
    // isn't lost.
    if (!strategyInitialized) InitializeStrategy();
    if (collisionAttackStrategy) collisionAttackStrategy->playerInAttackZone = true;
    if (fireAttackStrategy) fireAttackStrategy->SetPlayerInAttackZone(true);
    if (reboundAttackStrategy) reboundAttackStrategy->SetPlayerInAttackZone(true);
    if (brundarAttackStrategy) brundarAttackStrategy->SetPlayerInAttackZone(true);
    if (ninjaAttackStrategy) ninjaAttackStrategy->SetPlayerInAttackZone(true);
}

void AttackZone::HandleExit() {
    if (collisionAttackStrategy) collisionAttackStrategy->playerInAttackZone = false;
    // The false call also clears the fire strategy's record of whom it hit, so the next entry hits
    // again.
    if (fireAttackStrategy) fireAttackStrategy->SetPlayerInAttackZone(false);
    if (reboundAttackStrategy) reboundAttackStrategy->SetPlayerInAttackZone(false);
    if (brundarAttackStrategy) brundarAttackStrategy->playerInAttackZone = false;
    if (ninjaAttackStrategy) ninjaAttackStrategy->playerInAttackZone = false;
}

void AttackZone::OnTriggerEnter(engine::Collider* other) {
    HandleInZone(other);
}
void AttackZone::OnTriggerStay(engine::Collider* other) {
    HandleInZone(other);
}

void AttackZone::OnTriggerExit(engine::Collider* other) {
    if (!other || !other->CompareTag("Player")) return;
    if (!strategyInitialized) InitializeStrategy();
    HandleExit();
}

void AttackZone::OnDisable() {
    // Disabling counts as leaving, so that the strategy doesn't go on believing the hero is
    // inside.
    if (strategyInitialized) HandleExit();
}

void AttackZone::ResetStrategy() {
    // Must be cleared before InitializeStrategy, which returns at once while it is set.
    strategyInitialized = false;
    retryCount = 0;
    collisionAttackStrategy.reset();
    fireAttackStrategy.reset();
    reboundAttackStrategy.reset();
    brundarAttackStrategy.reset();
    ninjaAttackStrategy.reset();
    InitializeStrategy();
    engine::GameObject* player = engine::GameObject::FindWithTag("Player");
    if (!player) return;
    auto* heroCollider = player->GetComponent<engine::Collider>();
    auto* own = GetComponent<engine::Collider>();
    // A hero already inside is reported now, without waiting for a trigger event. This compares
    // bounding boxes, so it can be true slightly before the shapes themselves touch.
    if (heroCollider && own && heroCollider->GetBounds().Intersects(own->GetBounds()))
        HandleInZone(heroCollider);
}

}  // namespace Korvane::Characters::Enemies

REGISTER_COMPONENT(Korvane::Characters::Enemies::AttackZone) {}
