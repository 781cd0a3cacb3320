#pragma once

// The rating popup: five stars preset to four, the store review above three stars, and a
// once-only coin reward for five stars. The rules that open it live in the level manager.
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/math/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Framework/UIPanel.h"

namespace engine {
class Sprite;
}

class ReviewPanel : public ::Framework::UIPanel {
public:
    static constexpr int DEFAULT_RATING = 4;
    static constexpr const char* REWARD_CLAIMED_KEY = "ReviewRewardClaimed";

    engine::Ref<engine::Button> submitButton;
    engine::Ref<engine::Button> closeButton;
    std::vector<engine::Ref<engine::Image>> starImages;
    engine::Ref<engine::Image> rewardBgImage;
    engine::Ref<engine::Image> rewardImage;
    engine::Ref<engine::Text> rewardText;
    engine::Ref<engine::Image> claimedOverlayImage;
    std::shared_ptr<engine::Sprite> normalBgSprite;
    std::shared_ptr<engine::Sprite> fiveStarBgSprite;
    engine::Color normalColor{1.f, 1.f, 1.f, 1.f};
    engine::Color dimmedColor{1.f, 1.f, 1.f, 0.4f};
    engine::Color claimedColor{0.5f, 0.5f, 0.5f, 1.f};
    int fiveStarRewardCoins = 500;

    engine::Event<int> OnRatingSubmitted;

    // Asks the rules in order and opens the popup when one says yes.
    static bool TryShowReviewPanel();
    static bool ShouldShowReviewPanel();
    static bool ShouldShowReviewPanelForVertical();
    // One settlement towards the repeat prompt (counted only after the first prompt).
    static void OnLevelSettlement();

    void ShowPanel() { Open(); }
    void HidePanel() { CloseInstant(); }
    int CurrentRating() const { return currentRating; }
    bool HasClaimedReward() const { return hasClaimedReward; }
    void OnStarClicked(int index);

protected:
    void OnPanelAwake() override;
    void OnPanelOpen() override;
    void OnPanelClose() override;
    void OnPanelDestroy() override;

private:
    void UpdateStarDisplay();
    void UpdateRewardBg();
    void ResetRewardBg();
    void UpdateRewardUI();
    void OnSubmitClicked();
    void OnCloseClicked();

    int currentRating = 0;
    bool hasClaimedReward = false;
    bool isFiveStarBg = false;
};
