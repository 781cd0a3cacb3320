#pragma once

// The seven-day check-in dialog: one slot per day with its reward, a claim button on the day that
// can be claimed now, a tick over claimed days; it redraws from the check-in manager's events.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/math/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Data/CheckInData.h"

namespace engine {
class Sprite;
}

// One day's slot: its parts are looked up under the container when it is bound.
struct DailyRewardUI {
    engine::Ref<engine::GameObject> rewardContainer;
    engine::Color normalColor{1.f, 1.f, 1.f, 1.f};
    engine::Color claimedColor{0.5f, 0.5f, 0.5f, 1.f};
    engine::Ref<engine::Image> rewardImage;
    engine::Ref<engine::Text> rewardText;
    engine::Ref<engine::Button> claimButton;
    engine::Ref<engine::Image> claimedOverlayImage;
    int dayIndex = 0;

    void Initialize(int day, std::function<void(int)> onClaimClicked,
                    const std::shared_ptr<engine::Sprite>& claimedOverlaySprite);
    void UpdateDisplay(const Korvane::Data::DailyReward& reward, bool isClaimed, bool canClaim,
                       int bonusCoins);
    void Unbind();

private:
    engine::EventToken claimToken{};
};

class CheckInPanel : public engine::Component {
public:
    engine::Ref<engine::GameObject> panelRoot;
    engine::Ref<engine::Button> backButton;
    engine::Ref<engine::Button> debugNextDayButton;  // development builds only
    std::vector<DailyRewardUI> dailyRewardUIs = std::vector<DailyRewardUI>(7);
    std::shared_ptr<engine::Sprite> claimedOverlaySprite;
    Korvane::Data::CheckInStatus currentStatus;

    void ShowPanel();
    void HidePanel();
    bool IsShown() const { return shown; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void RefreshUI();
    void OnClaimClicked(int day);
    void OnBackClicked();
    void OnDebugNextDayClicked();
    void OnStatusChanged(const Korvane::Data::CheckInStatus& status);
    void OnDayCheckedIn(int day, const Korvane::Data::DailyReward& reward);
    void OnCycleCompleted() {}

    bool hasStatus = false;
    bool shown = false;
};
