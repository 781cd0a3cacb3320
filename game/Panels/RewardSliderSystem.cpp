/*
 * Runs a timing game in which a marker sweeps back and forth over a bar and its place picks a
 * multiplier for a base reward. StartRewardGame resets one round; SliderMovement then moves the
 * marker each frame and refreshes the multiplier and the shown amount. A confirm freezes that
 * amount and either pays it at once, when ads are blocked, or waits for a video's answer. Both
 * paths end in ConfirmReward, which raises the events. The bar's limits must be measured before
 * the marker is placed, since placement and zone lookup both read them.
 */
#include "game/Panels/RewardSliderSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/MySDKManager.h"

namespace Korvane::Panels {

namespace {
// In the default rounding mode ties go to the even neighbour: 7.5 becomes 8, but 2.5 becomes 2.
int RoundHalfEven(float v) {
    return static_cast<int>(std::nearbyint(v));
}
}  // namespace

void RewardSliderSystem::Start() {
    InitializeSliderDimensions();
    ResetSliderPosition();
    SetupButtonEvents();
}

void RewardSliderSystem::OnDestroy() {
    isSliding = false;
    StopAllCoroutines();
    motion = {};
    if (engine::Button* b = confirmSliderButton.Get()) b->onClick.Clear();
}

void RewardSliderSystem::SetupButtonEvents() {
    engine::Button* b = confirmSliderButton.Get();
    if (!b) return;
    // Removing first keeps a single registration if this runs again, so one tap cannot call the
    // handler twice.
    b->onClick.Remove(this, &RewardSliderSystem::OnConfirmSliderButtonClicked);
    b->onClick.Add(this, &RewardSliderSystem::OnConfirmSliderButtonClicked);
}

void RewardSliderSystem::InitializeSliderSystem() {
    InitializeSliderDimensions();
    ResetSliderPosition();
}

// The limits keep the whole marker inside the bar, measured from the bar's centre. A bar 400 wide
// and a marker 40 wide give minX = 20 - 200 = -180 and maxX = 180. With either reference missing,
// the earlier limits stay.
void RewardSliderSystem::InitializeSliderDimensions() {
    engine::RectTransform* bar = rewardBar.Get();
    engine::RectTransform* marker = slider.Get();
    if (!bar || !marker) return;
    rewardBarWidth = bar->GetRect().width;
    sliderWidth = marker->GetRect().width;
    minX = sliderWidth / 2.f - rewardBarWidth / 2.f;
    maxX = rewardBarWidth / 2.f - sliderWidth / 2.f;
}

void RewardSliderSystem::ResetSliderPosition() {
    engine::RectTransform* marker = slider.Get();
    if (!marker) return;
    marker->SetAnchoredPosition({minX, marker->AnchoredPosition().y});
    movingRight = true;
    UpdateCurrentMultiplier();
}

float RewardSliderSystem::Progress(float x) const {
    const float travel = maxX - minX;
    // No travel (layout not measured): the left end, never the top zone.
    if (!(travel > 0.f)) return 0.f;
    // With limits -180 and 180, x = 0 gives 180 / 360 = 0.5.
    return (x - minX) / travel;
}

// Adds up the zone widths from the left until the sum reaches the marker's progress. With widths
// 0.4, 0.3, 0.2, 0.1 and progress 0.5, the sums are 0.4 and then 0.7, so the second multiplier
// applies. Widths are fractions of the marker's travel, not of the bar.
void RewardSliderSystem::UpdateCurrentMultiplier() {
    if (multiplierZones.empty()) return;
    engine::RectTransform* marker = slider.Get();
    const float t = Progress(marker ? marker->AnchoredPosition().x : minX);
    // The two lists are paired by index; the shorter one bounds the search.
    const size_t zones = std::min(multiplierZones.size(), zoneWidthPercentages.size());
    float sum = 0.f;
    for (size_t i = 0; i < zones; ++i) {
        sum += zoneWidthPercentages[i];
        if (sum >= t) {
            currentMultiplier = multiplierZones[i];
            return;
        }
    }
    // Reached when the widths add up to less than the progress, for instance through rounding at
    // the right end.
    currentMultiplier = multiplierZones.back();
}

int RewardSliderSystem::CurrentRewardAmount() const {
    return RoundHalfEven(currentMultiplier * static_cast<float>(baseRewardAmount));
}

void RewardSliderSystem::UpdateAwardText() {
    if (engine::Text* t = awardCoinText.Get()) t->text = std::to_string(CurrentRewardAmount());
}

void RewardSliderSystem::StartRewardGame(int baseAmount) {
    StopSliding();
    // Advancing the number makes the callbacks of an earlier request fail their comparison.
    ++videoRequest;  // an answer to an earlier game's video no longer counts
    InitializeSliderDimensions();
    baseRewardAmount = baseAmount;
    hasConfirmedReward = false;
    ResetSliderPosition();
    if (engine::Button* b = confirmSliderButton.Get()) b->SetInteractable(true);
    adBlockedThisSession = false;
    if (AdBlockManager::IsInitialized())
        if (AdBlockManager* ab = AdBlockManager::Instance()) adBlockedThisSession = ab->IsAdBlocked();
    if (engine::GameObject* badge = adsImage.Get()) badge->SetActive(!adBlockedThisSession);
    if (autoStart) StartSliding();
    UpdateAwardText();
}

void RewardSliderSystem::StartSliding() {
    if (isSliding) return;
    isSliding = true;
    if (!gameObject()->ActiveInHierarchy()) return;
    // The flag is already true here because the coroutine's loop tests it.
    motion = StartCoroutine(SliderMovement());
}

void RewardSliderSystem::StopSliding() {
    isSliding = false;
    StopAllCoroutines();
    motion = {};
}

engine::Routine RewardSliderSystem::SliderMovement() {
    while (isSliding) {
        engine::RectTransform* marker = slider.Get();
        if (!marker) co_return;
        float x = marker->AnchoredPosition().x;
        // The sine is 0 at both ends and 1 in the middle. With edge 0.4, centre 1.6 and speed 160,
        // the marker moves at 64 units per second at the ends and 256 at the centre. The edge
        // factor must stay above zero, or the marker could not leave minX. The clamp removes tiny
        // negative sines near the right end.
        const float s = std::sin(Progress(x) * 3.1415927f);
        float f = 1.f;
        if (accelerateTowardsCenter)
            f = edgeSpeedMultiplier + std::clamp(s, 0.f, 1.f) * (centerSpeedMultiplier - edgeSpeedMultiplier);
        const float distance = (f * sliderSpeed) * engine::Time::UnscaledDeltaTime();
        if (movingRight) {
            x += distance;
            if (x >= maxX) {
                // Overshoot is cut off at the limit, so a long frame cannot carry the marker off
                // the bar.
                x = maxX;
                movingRight = false;
            }
        } else {
            x -= distance;
            if (x <= minX) {
                x = minX;
                movingRight = true;
            }
        }
        marker->SetAnchoredPosition({x, marker->AnchoredPosition().y});
        UpdateCurrentMultiplier();
        UpdateAwardText();
        co_await engine::NextFrame{};
    }
}

void RewardSliderSystem::OnConfirmSliderButtonClicked() {
    if (!isSliding || hasConfirmedReward) return;
    StopSliding();
    // Locked before the video starts, so the payout is the amount at the tap.
    lockedRewardAmount = CurrentRewardAmount();
    if (engine::Button* b = confirmSliderButton.Get()) b->SetInteractable(false);
    if (adBlockedThisSession) {
        ConfirmReward(lockedRewardAmount);
        return;
    }
    const uint64_t request = ++videoRequest;
    // The callbacks may arrive after this component is gone, so they hold a reference and check it
    // instead of using a raw pointer.
    engine::Ref<RewardSliderSystem> self(this);
    MySDKManager::ShowVideo(
        "double_coins",
        [self, request] {
            RewardSliderSystem* s = self.Get();
            if (s && s->videoRequest == request) s->ConfirmReward(s->lockedRewardAmount);
        },
        [self, request] {
            RewardSliderSystem* s = self.Get();
            if (!s || s->videoRequest != request) return;
            // No reward was earned: the marker goes on from where it stopped, and the next confirm
            // locks a new amount.
            s->StartSliding();
            if (engine::Button* b = s->confirmSliderButton.Get()) b->SetInteractable(true);
        },
        false);
}

void RewardSliderSystem::ConfirmReward(int finalReward) {
    isSliding = false;
    hasConfirmedReward = true;
    StopAllCoroutines();
    motion = {};
    if (engine::Button* b = confirmSliderButton.Get()) b->SetInteractable(false);
    // The amount goes out before the close request, so listeners can pay it before the panel goes.
    OnRewardConfirmed.Invoke(finalReward);
    OnPanelShouldClose.Invoke();
}

}  // namespace Korvane::Panels

REGISTER_COMPONENT(Korvane::Panels::RewardSliderSystem) {
    using R = Korvane::Panels::RewardSliderSystem;
    // Only references and tuning values are registered; round state such as the limits and the
    // locked amount is rebuilt at run time.
    t.Field("rewardBar", &R::rewardBar);
    t.Field("slider", &R::slider);
    t.Field("awardCoinText", &R::awardCoinText);
    t.Field("confirmSliderButton", &R::confirmSliderButton);
    t.Field("adsImage", &R::adsImage);
    t.Field("multiplierZones", &R::multiplierZones);
    t.Field("zoneWidthPercentages", &R::zoneWidthPercentages);
    t.Field("sliderSpeed", &R::sliderSpeed);
    t.Field("autoStart", &R::autoStart);
    t.Field("accelerateTowardsCenter", &R::accelerateTowardsCenter);
    t.Field("edgeSpeedMultiplier", &R::edgeSpeedMultiplier);
    t.Field("centerSpeedMultiplier", &R::centerSpeedMultiplier);
}
