#pragma once

// The player character. Only the members the game flow calls so far.
#include "engine/core/Component.h"

namespace Korvane::Characters {

class Hero : public engine::Component {
public:
    static Hero* Instance() { return s_instance.Get(); }

    bool isInvincible = false;

    void ResetHeroState(bool invincible) { isInvincible = invincible; }
    void PlayIdleOnCurrentSurface() {}
    void SetStrengthSkillEffectActive(bool) {}

protected:
    void Awake() override { s_instance = this; }
    void OnDestroy() override {
        if (s_instance.Get() == this) s_instance.Reset();
    }

private:
    static inline engine::Ref<Hero> s_instance;
};

}  // namespace Korvane::Characters
