/*
 * Registers the enemy components with the type registry, giving their fields and methods string
 * names to be found by. Enemies built on EnemyBase take its fields through Base instead of listing
 * them again.
 */
#include "engine/anim/ParticleSystem.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/Characters/Enemies/BatonEnemy.h"
#include "game/Characters/Enemies/EnemyProperties/AttackAnimationListener.h"
#include "game/Characters/Enemies/EnemyProperties/AttackZone.h"
#include "game/Characters/Enemies/EnemyProperties/ThrowableProperty.h"
#include "game/Characters/Enemies/FireEnemy.h"
#include "game/Characters/Enemies/HarmlessEnemy.h"
#include "game/Characters/Enemies/ShieldEnemy.h"

namespace E = Korvane::Characters::Enemies;

REGISTER_COMPONENT(E::EnemyBase) {
    // The strings stand apart from the C++ names: renaming a member does not change them, and
    // lookups by name depend on them.
    t.Field("moveSpeed", &E::EnemyBase::moveSpeed);
    t.Field("initialMoveDir", &E::EnemyBase::initialMoveDir);
    t.Field("moveRange", &E::EnemyBase::moveRange);
}
REGISTER_COMPONENT(E::BatonEnemy) {
    t.Base<E::EnemyBase>();
}
REGISTER_COMPONENT(E::ShieldEnemy) {
    t.Base<E::EnemyBase>();
}
REGISTER_COMPONENT(E::HarmlessEnemy) {
    t.Base<E::EnemyBase>();
}
REGISTER_COMPONENT(E::FireEnemy) {
    t.Base<E::EnemyBase>();
    // FireEnemy adds these two to the fields it takes from EnemyBase.
    t.Field("fireEffect", &E::FireEnemy::fireEffect);
    t.Field("fireAttackZone", &E::FireEnemy::fireAttackZone);
}
REGISTER_COMPONENT(E::AttackZone) {}
REGISTER_COMPONENT(E::EnemyProperties::ThrowableProperty) {}
REGISTER_COMPONENT(AttackAnimationListener) {
    t.Field("attackRadius", &AttackAnimationListener::attackRadius);
    t.Field("playerLayer", &AttackAnimationListener::playerLayer);
    t.Field("attackPoint", &AttackAnimationListener::attackPoint);
    // Registered by name, so a call may arrive through the string and not show up as a C++ call.
    t.Method("Raise1", &AttackAnimationListener::Raise1);
    t.Method("Raise2", &AttackAnimationListener::Raise2);
}
