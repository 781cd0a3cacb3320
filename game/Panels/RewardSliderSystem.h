#pragma once

// The multiplier slider of the victory panel: a marker sweeping over zones of multipliers;
// a confirm locks the amount under it and collects it through a rewarded video.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Korvane::Panels {

class RewardSliderSystem : public engine::Component {
public:
    engine::Ref<engine::RectTransform> rewardBar;
    engine::Ref<engine::RectTransform> slider;
    engine::Ref<engine::Text> awardCoinText;
    engine::Ref<engine::Button> confirmSliderButton;
    engine::Ref<engine::GameObject> adsImage;
    std::vector<float> multiplierZones{1.f, 2.f, 3.f, 5.f};
    std::vector<float> zoneWidthPercentages{0.4f, 0.3f, 0.2f, 0.1f};
    float sliderSpeed = 160.f;
    bool autoStart = true;
    bool accelerateTowardsCenter = true;
    float edgeSpeedMultiplier = 0.4f;
    float centerSpeedMultiplier = 1.6f;

    // Raised with the amount to pay, then the close request.
    engine::Event<int> OnRewardConfirmed;
    engine::Event<> OnPanelShouldClose;

    void StartRewardGame(int baseAmount);
    void StartSliding();
    void StopSliding();

    bool IsSliding() const { return isSliding; }
    bool HasConfirmedReward() const { return hasConfirmedReward; }
    float CurrentMultiplier() const { return currentMultiplier; }
    int LockedRewardAmount() const { return lockedRewardAmount; }
    float MinX() const { return minX; }
    float MaxX() const { return maxX; }
    // The amount the zone under the marker pays now.
    int CurrentRewardAmount() const;
    // The zone and the shown amount for the marker's current place.
    void UpdateCurrentMultiplier();
    void UpdateAwardText();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void InitializeSliderDimensions();
    void ResetSliderPosition();
    void OnConfirmSliderButtonClicked();
    void ConfirmReward(int finalReward);
    void SetupButtonEvents();
    void InitializeSliderSystem();
    float Progress(float x) const;
    engine::Routine SliderMovement();

    bool isSliding = false;
    bool hasConfirmedReward = false;
    bool movingRight = true;
    float rewardBarWidth = 0.f;
    float sliderWidth = 0.f;
    float minX = 0.f;
    float maxX = 0.f;
    int baseRewardAmount = 0;
    float currentMultiplier = 1.f;
    int lockedRewardAmount = 0;
    bool adBlockedThisSession = false;
    engine::Coroutine motion;
    uint64_t videoRequest = 0;
};

}  // namespace Korvane::Panels
