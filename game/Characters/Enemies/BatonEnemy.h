/*
 * Declares an enemy that supplies its own strategy pair and a logged reset.
 */
#pragma once

#include "game/Characters/Enemies/EnemyBase.h"

namespace Korvane::Characters::Enemies {

class BatonEnemy : public EnemyBase {
public:
    void ResetEnemyState();

protected:
    void InitializeStrategies() override;
};

}  // namespace Korvane::Characters::Enemies
