#pragma once

#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

// Build switches set on the scene object; lives for the whole run.
class ConfigManager : public Korvane::Framework::MonoSingleton<ConfigManager> {
public:
    bool enableReview = true;
    bool EnableReview() const { return enableReview; }

protected:
    // The scene is never replaced, so surviving scene loads needs no marking beyond the base step.
    void Awake() override { MonoSingleton::Awake(); }
};

}  // namespace Korvane::Managers
