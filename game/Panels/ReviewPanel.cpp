/*
 * Runs a star-rating popup, from the rules that decide whether it opens to the coin payout on
 * submit. The static methods ask the level manager and open the panel by name through the panel
 * manager. Once open, star clicks only change currentRating and redraw; nothing is reported or
 * paid until submit reads that rating. hasClaimedReward is loaded from preferences on awake and
 * written back with the payout, so the reward stays claimed after a restart.
 */
#include "game/Panels/ReviewPanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Sprite.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Framework/UIPanelManager.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/ConfigManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/MySDKManager.h"
#include "game/Runtime/Sdk/ZandroSdk.h"

using Korvane::Framework::FindInstance;
using Korvane::Managers::CoinManager;
using Korvane::Managers::ConfigManager;
using Korvane::Managers::LevelManager;
using Items = Zandro::KVItems::GameItems;

// ---------------------------------------------------------------- rules

bool ReviewPanel::ShouldShowReviewPanel() {
    LevelManager* lm = FindInstance<LevelManager>();
    // Asks about the level below the highest unlocked one: an unlocked index of 5 gives 4. An
    // index of 0 would give -1, which max lifts back to 0.
    return lm && lm->ShouldShowReviewPanel(std::max(lm->UnlockedMaxLevelIndex() - 1, 0));
}

bool ReviewPanel::ShouldShowReviewPanelForVertical() {
    LevelManager* lm = FindInstance<LevelManager>();
    return lm && lm->ShouldShowReviewPanelForVertical();
}

bool ReviewPanel::TryShowReviewPanel() {
    // Only a config that is present and has reviews turned off blocks the popup; without a config
    // manager the rules are still asked.
    if (ConfigManager* config = FindInstance<ConfigManager>(); config && !config->EnableReview())
        return false;
    LevelManager* lm = FindInstance<LevelManager>();
    // The || chain stops at the first yes, so later rules are not asked. That matters because
    // asking a rule can leave a mark behind.
    const bool due = ShouldShowReviewPanel() || ShouldShowReviewPanelForVertical() ||
                     (lm && lm->ShouldShowReviewPanelBySettlement());
    if (!due) return false;
    ::Framework::UIPanelManager* pm = ::Framework::UIPanelManager::Instance();
    if (!pm) return false;  // the rule's mark stays recorded
    pm->OpenPanel("ReviewPanel", true, false);
    return true;
}

void ReviewPanel::OnLevelSettlement() {
    LevelManager* lm = FindInstance<LevelManager>();
    // A completed review also stops the count, not just a first prompt that is still to come.
    if (lm && !lm->IsReviewCompleted() && lm->IsReviewFirstShown()) lm->IncrementSettlementCount();
}

// ---------------------------------------------------------------- panel

void ReviewPanel::OnPanelAwake() {
    UIPanel::OnPanelAwake();
    // A key that was never saved reads as 0, which means unclaimed.
    hasClaimedReward = engine::Preferences::GetInt(REWARD_CLAIMED_KEY, 0) == 1;
    if (engine::Button* b = submitButton.Get()) b->onClick.Add(this, &ReviewPanel::OnSubmitClicked);
    if (engine::Button* b = closeButton.Get()) b->onClick.Add(this, &ReviewPanel::OnCloseClicked);
    // The star handlers hold a Ref instead of a raw this, and check it on each click, so a click
    // that comes after the panel is gone does nothing.
    engine::Ref<ReviewPanel> self(this);
    for (size_t i = 0; i < starImages.size(); ++i) {
        engine::Image* star = starImages[i].Get();
        if (!star) continue;
        engine::Button* b = star->gameObject()->GetComponent<engine::Button>();
        // A star image may come without a button, so one is added to make it clickable.
        if (!b) b = star->gameObject()->AddComponent<engine::Button>();
        // Each handler captures its own copy of the index, since i moves on with the loop.
        const int index = static_cast<int>(i);
        b->onClick.Add([self, index] {
            if (ReviewPanel* p = self.Get()) p->OnStarClicked(index);
        });
    }
}

void ReviewPanel::OnPanelOpen() {
    UIPanel::OnPanelOpen();
    // Each opening starts from the preset again, whatever was picked last time. It has to be set
    // before UpdateStarDisplay, which reads it.
    currentRating = DEFAULT_RATING;
    UpdateStarDisplay();
    UpdateRewardUI();
    // UpdateRewardBg would not do here: closing clears isFiveStarBg but leaves the five-star
    // sprite in place, so it would see no change and return. The reset assigns the normal sprite
    // unconditionally.
    ResetRewardBg();
    MySDKManager::Track("ue",
                        Items{{"ue_action", std::string("show")}, {"ue_scene", std::string("rate_Panel")}});
}

void ReviewPanel::OnPanelClose() {
    UIPanel::OnPanelClose();
    isFiveStarBg = false;
}

void ReviewPanel::OnPanelDestroy() {
    UIPanel::OnPanelDestroy();
    // Clear drops every listener on the button, not only the ones added in OnPanelAwake.
    if (engine::Button* b = submitButton.Get()) b->onClick.Clear();
    if (engine::Button* b = closeButton.Get()) b->onClick.Clear();
    for (auto& ref : starImages)
        if (engine::Image* star = ref.Get())
            if (auto* b = star->gameObject()->GetComponent<engine::Button>()) b->onClick.Clear();
}

void ReviewPanel::OnStarClicked(int index) {
    // Stars are indexed from 0 and ratings start at 1, so clicking index 2 gives a rating of 3.
    currentRating = index + 1;
    UpdateStarDisplay();
    UpdateRewardBg();
}

void ReviewPanel::UpdateStarDisplay() {
    // With a rating of 3, indices 0 to 2 get the normal colour and the rest are dimmed.
    for (size_t i = 0; i < starImages.size(); ++i)
        if (engine::Image* star = starImages[i].Get())
            star->color = static_cast<int>(i) < currentRating ? normalColor : dimmedColor;
}

void ReviewPanel::UpdateRewardBg() {
    engine::Image* bg = rewardBgImage.Get();
    const bool five = currentRating == 5;
    // Returns before touching the flag when there is no image, so isFiveStarBg does not record a
    // swap that never happened. It also skips the assignment when moving between two ratings below
    // five.
    if (!bg || five == isFiveStarBg) return;
    isFiveStarBg = five;
    bg->sprite = five ? fiveStarBgSprite : normalBgSprite;
}

void ReviewPanel::ResetRewardBg() {
    isFiveStarBg = false;
    if (engine::Image* bg = rewardBgImage.Get()) bg->sprite = normalBgSprite;
}

void ReviewPanel::UpdateRewardUI() {
    const engine::Color& tint = hasClaimedReward ? claimedColor : normalColor;
    if (engine::Image* icon = rewardImage.Get()) icon->color = tint;
    if (engine::Text* label = rewardText.Get()) label->color = tint;
    if (engine::Image* overlay = claimedOverlayImage.Get())
        overlay->gameObject()->SetActive(hasClaimedReward);
}

void ReviewPanel::OnSubmitClicked() {
    if (currentRating > 0) {
        if (Zandro::ZandroSdk* sdk = Zandro::ZandroSdk::Instance())
            sdk->TrackUserProperty("score", currentRating);
        // Ratings of 4 and 5 go on to the review, while 3 and below are only reported as a score.
        if (currentRating > 3) MySDKManager::OpenReview();
        // Any submitted rating completes the review, even a single star.
        if (LevelManager* lm = FindInstance<LevelManager>()) lm->MarkReviewCompleted();
        // The reward counts as claimed only once it has been paid.
        if (currentRating == 5 && !hasClaimedReward)
            if (CoinManager* wallet = FindInstance<CoinManager>()) {
                // The coins go in first so that CurrentCoins already includes them when the
                // balance is stored: 1200 coins plus the default 500 saves 1700. The balance and
                // the claimed mark are both set before the one Save call. Without a wallet neither
                // is written, and a later five-star submit can still pay.
                wallet->AddCoins(fiveStarRewardCoins, "ReviewPanel_FiveStar_reward");
                hasClaimedReward = true;
                engine::Preferences::SetInt(CoinManager::COIN_SAVE_KEY, wallet->CurrentCoins());
                engine::Preferences::SetInt(REWARD_CLAIMED_KEY, 1);
                engine::Preferences::Save();
            }
        // Listeners run before Close, while the panel has not yet been told to close.
        OnRatingSubmitted.Invoke(currentRating);
    }
    Close();
}

// Backing out does not mark the review completed, so settlements can still count towards another
// prompt.
void ReviewPanel::OnCloseClicked() {
    MySDKManager::Track(
        "ue", Items{{"ue_click", std::string("click_back")}, {"ue_scene", std::string("rate_Panel")}});
    Close();
}

// Binds the widgets, sprites, colours and coin amount by name. The current rating and the two
// flags are runtime state and are left out.
REGISTER_COMPONENT(ReviewPanel) {
    t.Base<::Framework::UIPanel>();
    t.Field("submitButton", &ReviewPanel::submitButton);
    t.Field("closeButton", &ReviewPanel::closeButton);
    t.Field("starImages", &ReviewPanel::starImages);
    t.Field("rewardBgImage", &ReviewPanel::rewardBgImage);
    t.Field("rewardImage", &ReviewPanel::rewardImage);
    t.Field("rewardText", &ReviewPanel::rewardText);
    t.Field("claimedOverlayImage", &ReviewPanel::claimedOverlayImage);
    t.Field("normalBgSprite", &ReviewPanel::normalBgSprite);
    t.Field("fiveStarBgSprite", &ReviewPanel::fiveStarBgSprite);
    t.Field("normalColor", &ReviewPanel::normalColor);
    t.Field("dimmedColor", &ReviewPanel::dimmedColor);
    t.Field("claimedColor", &ReviewPanel::claimedColor);
    t.Field("fiveStarRewardCoins", &ReviewPanel::fiveStarRewardCoins);
}
