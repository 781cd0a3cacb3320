/*
 * Turns two animation callbacks into combat effects. Raise1 runs an overlap sphere against
 * playerLayer and tells the hero it finds that it was attacked. Raise2 climbs to the parent
 * ShieldEnemy and triggers the repel held by its detection strategy. Both are registered by name
 * at the end, next to the fields that tune the hit.
 */
#include "game/Characters/Enemies/EnemyProperties/AttackAnimationListener.h"

#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/Characters/Enemies/EnemyProperties/AttackDetectionStrategies.h"
#include "game/Characters/Enemies/ShieldEnemy.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"

using Korvane::Characters::Hero;
using Korvane::Characters::Enemies::ReboundAttackDetectionStrategy;
using Korvane::Characters::Enemies::ShieldEnemy;
using Q_GameFramework::GameDebug;

void AttackAnimationListener::Awake() {
    // A point assigned beforehand wins over the child lookup. If neither gives one, Raise1 centres
    // its sphere on this object.
    if (!attackPoint) attackPoint = transform()->Find("DamagePoint");
}

void AttackAnimationListener::Raise1() {
    const engine::Vector3 centre = attackPoint ? attackPoint->Position() : transform()->Position();
    // The array's size caps one query at three colliders.
    std::array<engine::Collider*, 3> hits{};
    const int n = engine::Physics::OverlapSphereNonAlloc(centre, attackRadius, hits, playerLayer);
    for (int i = 0; i < n; ++i) {
        engine::Collider* c = hits[static_cast<size_t>(i)];
        if (!c || !c->CompareTag("Player")) continue;
        if (Hero* hero = c->GetComponent<Hero>()) hero->OnAttackedByEnemy();
    }
}

void AttackAnimationListener::Raise2() {
    ShieldEnemy* shield = GetComponentInParent<ShieldEnemy>();
    if (!shield) {
        GameDebug::LogWarning("未找到ShieldEnemy组件", gameObject());
        return;
    }
    // The cast gives null for a missing strategy as well as for one of another type, so both cases
    // end in the warning.
    if (auto* rebound = dynamic_cast<ReboundAttackDetectionStrategy*>(shield->GetAttackDetectionStrategy()))
        rebound->TriggerRepelEffect();
    else
        GameDebug::LogWarning("ShieldEnemy的攻击策略不是ReboundAttackDetectionStrategy类型", gameObject());
}

REGISTER_COMPONENT(AttackAnimationListener) {
    t.Field("attackRadius", &AttackAnimationListener::attackRadius);
    t.Field("playerLayer", &AttackAnimationListener::playerLayer);
    t.Field("attackPoint", &AttackAnimationListener::attackPoint);
    t.Method("Raise1", &AttackAnimationListener::Raise1);
    t.Method("Raise2", &AttackAnimationListener::Raise2);
}
