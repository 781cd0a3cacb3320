#pragma once

#include <string>
#include <vector>

#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

// The only writer of the time scale and the physics step: of the active effects the one with
// the highest priority wins (the earliest added on a tie). Lifetimes count real time.
class SlowMotionManager : public Korvane::Framework::MonoSingleton<SlowMotionManager> {
public:
    class SlowMotionEffect {
    public:
        std::string id;
        float timeScale = 1.f;
        float duration = 0.f;
        float startTime = 0.f;
        bool isPersistent = false;
        int priority = 0;
        SlowMotionEffect(std::string id, float timeScale, float duration, bool isPersistent = false,
                         int priority = 0);
        bool IsExpired() const;
    };

    std::string ApplyAttackSlowMotion(float duration = 0.5f, float timeScale = 0.2f, int priority = 1);
    std::string ApplyDirectionSelectSlowMotion(float timeScale = 0.2f, int priority = 2);
    std::string PauseGame();
    void ResumeGame();
    void RemoveSlowMotionEffect(const std::string& effectId);
    void RemoveAllSlowMotionEffects();
    void RestoreOriginalTime();

    const std::vector<SlowMotionEffect>& ActiveEffects() const { return activeEffects; }

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;

private:
    float originalTimeScale = 1.f;
    float originalFixedDeltaTime = 0.02f;
    std::vector<SlowMotionEffect> activeEffects;
};

}  // namespace Korvane::Managers
