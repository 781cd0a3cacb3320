/*
 * Declares an enemy that differs from its base only in its strategies.
 */
#pragma once

#include "game/Characters/Enemies/EnemyBase.h"

namespace Korvane::Characters::Enemies {

class HarmlessEnemy : public EnemyBase {
public:
protected:
    void InitializeStrategies() override;
};

}  // namespace Korvane::Characters::Enemies
