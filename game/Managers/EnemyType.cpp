/*
 * Fills the type registry's entry for the EnemyType enum during static initialization, from the
 * kEnemyKinds table; old values are cleared first so names are not listed twice.
 */
#include "game/Managers/EnemyType.h"

#include "engine/core/TypeRegistry.h"

namespace {
// The enum's names for templates, from the table.
[[maybe_unused]] const bool kEnemyTypeRegistered = [] {
    engine::TypeDesc* d = engine::MutableTypeOf<Korvane::Managers::EnemyType>();
    d->name = "Korvane::Managers::EnemyType";
    d->enumValues.clear();
    for (const Korvane::Managers::EnemyKind& k : Korvane::Managers::kEnemyKinds)
        d->enumValues.emplace_back(k.name, static_cast<int64_t>(k.type));
    d->registered = true;
    return true;
}();
}  // namespace
