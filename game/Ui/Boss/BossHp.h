/*
 * Holds the health count and the pips that display it, with initialisation left to the first call
 * that needs it.
 */
#pragma once

// The boss widget's row of hit-point pips.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/tween/Ease.h"

namespace engine {
class CanvasGroup;
}

namespace Korvane::Ui::Boss {

class BossHpItem;

class BossHp : public engine::Component {
public:
    // Seconds between the last hit and hiding the row; longer than the default animationDuration,
    // so the last pip can finish its animation.
    static constexpr float kHideDelay = 1.f;

    // Ordered by loss: the first entry goes with the first hit.
    std::vector<engine::Ref<BossHpItem>> hpItems;
    float animationDuration = 0.5f;
    engine::Ease animationEase = engine::Ease::OutQuart;
    engine::Ref<engine::CanvasGroup> bossHpCanvasGroup;
    int maxHealth = 3;
    int currentHealth = 3;

    void ShowBossHp();
    void HideBossHp();
    void ResetHpBar();
    void OnBossHit();
    int GetCurrentHealth() const { return currentHealth; }
    int GetMaxHealth() const { return maxHealth; }
    bool IsBossDead() const { return currentHealth <= 0; }

protected:
    void Start() override;

private:
    void EnsureInitialized();
    void SetAlpha(float alpha);
    engine::Routine HideAfterDelay();
    bool initialized_ = false;
    // Set while a hide is pending, so that a refill can stop it.
    engine::Coroutine hideRoutine_;
};

}  // namespace Korvane::Ui::Boss
