#pragma once

#include "game/Framework/MonoSingleton.h"

namespace engine {
class GameObject;
}

// Turns every enemy death into a 60 ms phone vibration while vibration is on.
class VibrationManager : public Korvane::Framework::MonoSingleton<VibrationManager> {
public:
    bool isVibrationEnabled = true;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    void OnVibrationToggled(bool enabled);
    void OnEnemyDeath(engine::GameObject* enemy);
};
