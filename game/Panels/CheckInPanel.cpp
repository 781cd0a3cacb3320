/*
 * Shows the check-in rewards as day slots and passes claims on to CheckInManager. Start binds each
 * slot to its position in the list and subscribes to the manager's events. The status arrives
 * through ShowPanel or the status event, is kept in currentStatus and is painted slot by slot by
 * RefreshUI. A click on a claim button asks the manager to check in and repaints nothing itself.
 * Days count from 0 in the code and from 1 in tracking and log texts.
 */
#include "game/Panels/CheckInPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/CheckInManager.h"
#include "game/Managers/MySDKManager.h"
#include "game/Panels/SkinPanel.h"
#include "game/Panels/UIShowManager.h"

using Korvane::Data::CheckInStatus;
using Korvane::Data::DailyReward;
using Korvane::Data::RewardType;
using Korvane::Framework::FindInstance;
using Korvane::Managers::CheckInManager;
using Q_GameFramework::GameDebug;
using Items = Zandro::KVItems::GameItems;

namespace {
// The first component of the type on the container's active descendants (or on it, when allowed).
template <typename T>
T* FirstBelow(engine::GameObject* container, bool includeSelf) {
    for (T* c : container->GetComponentsInChildren<T>(false))
        if (includeSelf || c->gameObject() != container) return c;
    return nullptr;
}
}  // namespace

// ---------------------------------------------------------------- slot

void DailyRewardUI::Initialize(int day, std::function<void(int)> onClaimClicked,
                               const std::shared_ptr<engine::Sprite>& claimedOverlaySprite) {
    dayIndex = day;
    if (engine::GameObject* container = rewardContainer.Get()) {
        // A child named RewardImage is preferred. Otherwise the first image below the container is
        // taken, leaving out one on the container itself; text and button, in contrast, may sit on
        // the container.
        engine::Transform* named = container->transform()->Find("RewardImage");
        engine::Image* image = named ? named->gameObject()->GetComponent<engine::Image>() : nullptr;
        rewardImage = image ? image : FirstBelow<engine::Image>(container, false);
        rewardText = FirstBelow<engine::Text>(container, true);
        claimButton = FirstBelow<engine::Button>(container, true);
        // Runs only when no overlay is assigned yet and a sprite is available. An existing child
        // named ClaimedOverlay is reused before a new one is created.
        if (!claimedOverlayImage && claimedOverlaySprite) {
            engine::Transform* overlay = container->transform()->Find("ClaimedOverlay");
            engine::Image* tick = overlay ? overlay->gameObject()->GetComponent<engine::Image>() : nullptr;
            if (!tick) {
                engine::GameObject* go = engine::CreateGameObject("ClaimedOverlay", container->transform());
                auto* rt = go->UseTransform<engine::RectTransform>();
                // Equal anchors at the centre with no offset give a fixed 90 by 90 mark in the
                // middle of the slot, whatever the container's size.
                rt->SetAnchorMin(engine::Vector2{0.5f, 0.5f});
                rt->SetAnchorMax(engine::Vector2{0.5f, 0.5f});
                rt->SetSizeDelta(engine::Vector2{90.f, 90.f});
                rt->SetAnchoredPosition(engine::Vector2{0.f, 0.f});
                tick = go->AddComponent<engine::Image>();
                tick->sprite = claimedOverlaySprite;
                tick->preserveAspect = true;
                // The mark lies above its siblings, so it must not catch the clicks meant for what
                // is below it.
                tick->raycastTarget = false;
                go->transform()->SetAsLastSibling();
            }
            claimedOverlayImage = tick;
            // Stays hidden until UpdateDisplay learns whether the day is claimed.
            tick->gameObject()->SetActive(false);
        }
    }
    if (engine::Button* b = claimButton.Get()) {
        // The handler captures a copy of the day, not the slot, so it does not depend on the
        // slot's address in the panel's vector.
        const int boundDay = dayIndex;
        claimToken = b->onClick.Add([onClaimClicked, boundDay] {
            if (onClaimClicked) onClaimClicked(boundDay);
        });
    }
}

void DailyRewardUI::Unbind() {
    if (engine::Button* b = claimButton.Get()) b->onClick.Clear();
}

void DailyRewardUI::UpdateDisplay(const DailyReward& reward, bool isClaimed, bool canClaim, int bonusCoins) {
    engine::Image* image = rewardImage.Get();
    // A reward without an icon leaves the current picture in place.
    if (image && reward.rewardIcon) image->sprite = reward.rewardIcon;
    engine::Text* text = rewardText.Get();
    if (text) {
        if (reward.rewardType == RewardType::Skin) {
            // A skin reward shows its name only when there is no coin bonus; with a bonus of 300
            // the label reads "300".
            text->text = bonusCoins <= 0 ? std::string("Skin") : std::to_string(bonusCoins);
            text->gameObject()->SetActive(true);
        } else if (reward.rewardType == RewardType::Coin) {
            text->text = std::to_string(reward.rewardAmount);
            text->gameObject()->SetActive(true);
        }
    }
    // Claiming hides the button and shows the mark, so the two are not visible together; a day
    // that is neither claimed nor claimable shows neither.
    if (engine::Button* b = claimButton.Get()) b->gameObject()->SetActive(canClaim && !isClaimed);
    if (engine::Image* tick = claimedOverlayImage.Get()) tick->gameObject()->SetActive(isClaimed);
    const engine::Color& tint = isClaimed ? claimedColor : normalColor;
    if (image) image->color = tint;
    if (text) text->color = tint;
}

// ---------------------------------------------------------------- panel

void CheckInPanel::Start() {
    if (engine::Button* b = backButton.Get()) {
        // Remove before add keeps one handler per click even if it was already bound; the
        // subscriptions below follow the same pattern.
        b->onClick.Remove(this, &CheckInPanel::OnBackClicked);
        b->onClick.Add(this, &CheckInPanel::OnBackClicked);
    }
#ifdef KORVANE_DEV_TOOLS
    if (engine::Button* b = debugNextDayButton.Get()) {
        b->onClick.Remove(this, &CheckInPanel::OnDebugNextDayClicked);
        b->onClick.Add(this, &CheckInPanel::OnDebugNextDayClicked);
    }
#else
    // Builds without the developer tools hide the button instead of leaving it visible with no
    // handler.
    if (engine::Button* b = debugNextDayButton.Get()) b->gameObject()->SetActive(false);
#endif
    // The slot handlers hold this reference rather than a bare pointer, so a click that arrives
    // after the panel is gone finds null and does nothing.
    engine::Ref<CheckInPanel> self(this);
    for (size_t i = 0; i < dailyRewardUIs.size(); ++i) {
        // Slots without a container are skipped but still use up their index, so the slots after
        // them keep the right day.
        if (!dailyRewardUIs[i].rewardContainer) continue;
        dailyRewardUIs[i].Initialize(
            static_cast<int>(i),
            [self](int day) {
                if (CheckInPanel* p = self.Get()) p->OnClaimClicked(day);
            },
            claimedOverlaySprite);
    }
    if (engine::GameObject* root = panelRoot.Get())
        if (!root->ActiveSelf()) root->SetActive(true);
    HidePanel();
    CheckInManager::OnCheckInStatusChanged.Remove(this, &CheckInPanel::OnStatusChanged);
    CheckInManager::OnCheckInStatusChanged.Add(this, &CheckInPanel::OnStatusChanged);
    CheckInManager::OnDayCheckedIn.Remove(this, &CheckInPanel::OnDayCheckedIn);
    CheckInManager::OnDayCheckedIn.Add(this, &CheckInPanel::OnDayCheckedIn);
    CheckInManager::OnCycleCompleted.Remove(this, &CheckInPanel::OnCycleCompleted);
    CheckInManager::OnCycleCompleted.Add(this, &CheckInPanel::OnCycleCompleted);
}

void CheckInPanel::OnDestroy() {
    // These events are static and outlive the panel; a handler left behind would be called on a
    // destroyed object.
    CheckInManager::OnCheckInStatusChanged.Remove(this, &CheckInPanel::OnStatusChanged);
    CheckInManager::OnDayCheckedIn.Remove(this, &CheckInPanel::OnDayCheckedIn);
    CheckInManager::OnCycleCompleted.Remove(this, &CheckInPanel::OnCycleCompleted);
    if (engine::Button* b = backButton.Get()) b->onClick.Remove(this, &CheckInPanel::OnBackClicked);
    if (engine::Button* b = debugNextDayButton.Get())
        b->onClick.Remove(this, &CheckInPanel::OnDebugNextDayClicked);
    for (DailyRewardUI& slot : dailyRewardUIs) slot.Unbind();
}

void CheckInPanel::ShowPanel() {
    engine::GameObject* root = panelRoot.Get();
    if (root) {
        root->SetActive(true);
        if (UIShowManager* show = UIShowManager::Instance()) show->ShowUIImmediate(root);
    }
    shown = true;
    // Fetches the status directly, since the panel may be opened before any status event has
    // reached it.
    if (CheckInManager* m = FindInstance<CheckInManager>()) {
        currentStatus = m->CurrentStatus();
        hasStatus = true;
        RefreshUI();
    }
}

void CheckInPanel::HidePanel() {
    shown = false;
    engine::GameObject* root = panelRoot.Get();
    if (!root) return;
    if (UIShowManager* show = UIShowManager::Instance())
        show->HideUIImmediate(root);
    else
        root->SetActive(false);
}

void CheckInPanel::RefreshUI() {
    CheckInManager* m = FindInstance<CheckInManager>();
    // hasStatus tells a status that was received from the default value currentStatus starts with.
    if (!m || !hasStatus) {
        GameDebug::LogWarning("[CheckInPanel] CheckInManager 或 currentStatus 为空，无法刷新UI", this);
        return;
    }
    const auto& rewards = m->DailyRewards();
    const bool canToday = m->CanCheckInToday();
    // Index 6 is the seventh day; the size check comes first so that a shorter list is not read
    // past its end.
    const bool day7Skin = rewards.size() > 6 && rewards[6].rewardType == RewardType::Skin;
    // Stops at the shorter of the two lists: with 7 slots and 5 rewards, the last two slots are
    // not repainted.
    for (size_t d = 0; d < dailyRewardUIs.size() && d < rewards.size(); ++d) {
        DailyRewardUI& slot = dailyRewardUIs[d];
        if (!slot.rewardContainer) continue;
        const int day = static_cast<int>(d);
        const bool claimed = currentStatus.IsDayClaimed(day);
        // Only the current day can be claimed, and only while the manager still allows a check-in
        // today.
        const bool canClaim = day == currentStatus.currentDay && canToday;
        // Other slots get 0, which makes a skin reward there show the text "Skin".
        const int bonus = (d == 6 && day7Skin) ? m->Day7BonusCoins() : 0;
        slot.UpdateDisplay(rewards[d], claimed, canClaim, bonus);
    }
}

void CheckInPanel::OnClaimClicked(int day) {
    CheckInManager* m = FindInstance<CheckInManager>();
    if (!m) {
        GameDebug::LogError("[CheckInPanel] CheckInManager 实例未找到", this);
        return;
    }
    // CheckIn takes no day, so without this test a click on another slot would claim the current
    // day.
    if (day != currentStatus.currentDay) return;
    // Only a successful check-in is tracked, with the day counted from 1: slot 0 is sent as 1.
    if (m->CheckIn())
        MySDKManager::Track("ue", Items{{"ue_click", std::string("click_sign")},
                                        {"ue_scene", std::string("dailyPanel")},
                                        {"sign_day", day + 1}});
    else
        GameDebug::LogWarning("[CheckInPanel] 第" + std::to_string(day + 1) + "天签到失败", this);
}

void CheckInPanel::OnBackClicked() {
    MySDKManager::Track(
        "ue", Items{{"ue_click", std::string("click_home")}, {"ue_scene", std::string("dailyPanel")}});
    HidePanel();
}

void CheckInPanel::OnDebugNextDayClicked() {
    if (CheckInManager* m = FindInstance<CheckInManager>()) m->GoToNextDay();
}

void CheckInPanel::OnStatusChanged(const CheckInStatus& status) {
    // The copy is replaced and the slots repainted even while the panel is hidden.
    currentStatus = status;
    hasStatus = true;
    RefreshUI();
}

void CheckInPanel::OnDayCheckedIn(int, const DailyReward&) {
    // Day and reward are ignored, so the gallery's ownership display is refreshed after coin
    // rewards too.
    if (SkinPanel* gallery = engine::FindObjectOfType<SkinPanel>()) gallery->RefreshSkinOwnershipDisplay();
}

REGISTER_RECORD(DailyRewardUI) {
    t.Field("rewardContainer", &DailyRewardUI::rewardContainer);
    t.Field("normalColor", &DailyRewardUI::normalColor);
    t.Field("claimedColor", &DailyRewardUI::claimedColor);
    t.Field("rewardImage", &DailyRewardUI::rewardImage);
    t.Field("rewardText", &DailyRewardUI::rewardText);
    t.Field("claimButton", &DailyRewardUI::claimButton);
    t.Field("claimedOverlayImage", &DailyRewardUI::claimedOverlayImage);
    // Start overwrites a loaded value with the slot's position in the list, provided the slot has
    // a container.
    t.Field("dayIndex", &DailyRewardUI::dayIndex);
}

REGISTER_COMPONENT(CheckInPanel) {
    t.Field("panelRoot", &CheckInPanel::panelRoot);
    t.Field("backButton", &CheckInPanel::backButton);
    t.Field("debugNextDayButton", &CheckInPanel::debugNextDayButton);
    t.Field("dailyRewardUIs", &CheckInPanel::dailyRewardUIs);
    t.Field("claimedOverlaySprite", &CheckInPanel::claimedOverlaySprite);
}
