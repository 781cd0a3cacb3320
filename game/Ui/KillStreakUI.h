#pragma once

// The HUD's kill-streak widget: the count sprite, a bar shrinking with the streak's time while
// the widget fades towards translucency, a pop at every new count, pooled "+N" coin labels that
// fly into the coin counter, and a victory freeze.
#include <deque>
#include <memory>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Korvane::Ui {

class KillStreakRewardItem;

class KillStreakUI : public engine::Component {
public:
    engine::Ref<engine::GameObject> streakPanel;
    engine::Ref<engine::Image> killCountImage;
    engine::Ref<engine::Image> progressFill;
    std::vector<std::shared_ptr<engine::Sprite>> killCountSprites;
    engine::Ref<engine::GameObject> rewardPopup;
    engine::Ref<engine::Transform> coinTarget;
    engine::Vector3 rewardOffset{0.f, 80.f, 0.f};
    float flyDuration = 0.5f;
    engine::Ease flyEase = engine::Ease::InQuint;
    float popScale = 1.3f;
    float popDuration = 0.2f;
    float fadeOutDuration = 0.3f;
    engine::Ref<engine::CanvasGroup> canvasGroup;

    static constexpr int MAX_POOL_SIZE = 4;
    // Seconds a won streak stays on screen.
    static constexpr float kVictoryHoldSeconds = 2.f;
    // Seconds between a streak's end and the start of the fade.
    static constexpr float kHideDelaySeconds = 0.2f;

    void EnterVictoryMode();
    void HideImmediate();

    // State for the HUD and tests.
    bool IsVictoryFrozen() const { return isVictoryFrozen; }
    bool IsHidePending() const { return hideRoutine.IsRunning(); }
    int LastKillCount() const { return lastKillCount; }
    size_t PooledLabelCount() const { return rewardPool.size(); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    void OnStreakStarted();
    void OnStreakUpdated(int killCount, float remainingTime);
    void OnStreakEnded(int finalKillCount);
    void OnCoinRewardTriggered(int amount);
    void Show();
    void Hide();
    void UpdateProgressBar(float remainingTime);
    void UpdateKillCountDisplay(int killCount);
    void PlayPopAnimation();
    void CleanupTweens();
    void StopPendingHide();
    void ReturnLabel(KillStreakRewardItem* item);
    engine::Routine DelayedHide();
    engine::Routine DelayedHideAfterVictory(float delay);
    engine::GameObject* PanelObject() const;

    engine::Vector3 originalScale{1.f, 1.f, 1.f};
    engine::Ref<engine::RectTransform> streakPanelRT;
    engine::Tween popTween, fadeTween;
    engine::Coroutine hideRoutine;
    int lastKillCount = -1;
    bool isVictoryFrozen = false;
    std::deque<engine::Ref<KillStreakRewardItem>> rewardPool;
};

}  // namespace Korvane::Ui
