#pragma once

// The enemy kinds the enemy pool knows by type, and the one table that names them. A new pooled
// kind adds its value to the enum and its row to kEnemyKinds; the pool's log lines, the enum's
// names in templates and the template check all read the table.
namespace Korvane::Managers {

enum class EnemyType : int {
    None = 0,
    BatonEnemy = 1,
    BombEnemy = 2,
    FireEnemy = 3,
    ShieldEnemy = 5,
    Boss = 6
};

struct EnemyKind {
    EnemyType type;
    const char* name;           // the value's name in templates and logs
    const char* enemyTemplate;  // its template under assets/ ("" while the kind has none)
};

inline constexpr EnemyKind kEnemyKinds[] = {
    {EnemyType::None, "None", ""},
    {EnemyType::BatonEnemy, "BatonEnemy", "enemies/BatonEnemy"},
    {EnemyType::BombEnemy, "BombEnemy", "enemies/BombEnemy"},
    {EnemyType::FireEnemy, "FireEnemy", "enemies/FireEnemy"},
    {EnemyType::ShieldEnemy, "ShieldEnemy", "enemies/ShieldEnemy"},
    {EnemyType::Boss, "Boss", ""},
};

// The table's row for `type`, or nullptr for a value outside it.
constexpr const EnemyKind* FindEnemyKind(EnemyType type) {
    for (const EnemyKind& k : kEnemyKinds)
        if (k.type == type) return &k;
    return nullptr;
}

// The table's name for `type`; "Unknown" for a value outside it.
constexpr const char* EnemyTypeName(EnemyType type) {
    const EnemyKind* k = FindEnemyKind(type);
    return k ? k->name : "Unknown";
}

}  // namespace Korvane::Managers
