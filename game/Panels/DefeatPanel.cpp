/*
 * Shows the level-failed panel and times what follows it. ShowPanel saves the coins, puts the root
 * on screen and starts the delayed reveal of the confirm button; when that reveal reports back, a
 * second wait begins, and its end requests the interstitial. Both showing and hiding raise the
 * `showing` count, so a callback from an earlier showing recognises that it is out of date. The
 * callback finds its panel by id in a file-wide list, which ShowPanel fills and OnDestroy cleans.
 */
#include "game/Panels/DefeatPanel.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Framework/UIPanelFaderService.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/MySDKManager.h"
#include "game/Panels/UIShowManager.h"

using Framework::UIPanelFaderService;
using Korvane::Framework::FindInstance;
using Korvane::Managers::CoinManager;
using Korvane::Managers::GameStateManager;
using Korvane::Panels::SettlementInterstitial;
using Q_GameFramework::GameDebug;

namespace {
// The panels that have shown, so that a reveal's callback holds only numbers (the panel's id and
// its showing count), which fit a callback's own room. Room for a few panels from the start.
struct ShownPanel {
    // The id is kept beside the handle so that an entry can still be matched by number.
    uint64_t id;
    engine::Ref<DefeatPanel> panel;
};
std::vector<ShownPanel>* const g_shownPanels = [] {
    auto* v = new std::vector<ShownPanel>();  // never destroyed: its handles outlive scenes
    v->reserve(8);
    return v;
}();
std::vector<ShownPanel>& ShownPanels() {
    return *g_shownPanels;
}
// The live panel of that id, or null.
DefeatPanel* ShownPanelOf(uint64_t id) {
    // An entry whose panel is gone gives null, the same answer as no entry, so callers need a
    // single test.
    for (const ShownPanel& s : ShownPanels())
        if (s.id == id) return s.panel.Get();
    return nullptr;
}
void RememberShown(DefeatPanel* panel) {
    auto& shown = ShownPanels();
    // Dead entries go first; the lookup below then adds the panel only when it is not listed, so
    // showing it again makes no second entry.
    std::erase_if(shown, [](const ShownPanel& s) { return !s.panel; });
    if (!ShownPanelOf(panel->GetInstanceID())) shown.push_back({panel->GetInstanceID(), panel});
}

void SetGroup(engine::GameObject* go, bool visible) {
    auto* cg = go->GetComponent<engine::CanvasGroup>();
    // The group is added on first use, so the root needs no prepared CanvasGroup. Hidden this way,
    // the object stays active but is neither drawn nor clickable.
    if (!cg) cg = go->AddComponent<engine::CanvasGroup>();
    cg->SetAlpha(visible ? 1.f : 0.f);
    cg->SetInteractable(visible);
    cg->SetBlocksRaycasts(visible);
}
}  // namespace

void DefeatPanel::Start() {
    InitializePanel();
}

void DefeatPanel::InitializePanel() {
    // With no root assigned, the component's own object becomes the root; HidePanel treats that
    // case separately.
    if (!defeatPanel) defeatPanel = gameObject();
    HidePanel();
    if (engine::Button* b = confirmButton.Get())
        if (UIPanelFaderService* fader = UIPanelFaderService::Instance())
            fader->InitializeButtonForDelayedShow(b->gameObject());
    SetupButtonEvents();
}

void DefeatPanel::SetupButtonEvents() {
    if (engine::Button* b = confirmButton.Get()) {
        // Remove before Add keeps one subscription per button if the setup runs again.
        b->onClick.Remove(this, &DefeatPanel::OnConfirmButtonClicked);
        b->onClick.Add(this, &DefeatPanel::OnConfirmButtonClicked);
    }
    if (engine::Button* b = adButton.Get()) {
        b->onClick.Remove(this, &DefeatPanel::OnAdButtonClicked);
        b->onClick.Add(this, &DefeatPanel::OnAdButtonClicked);
    }
}

void DefeatPanel::OnDestroy() {
    // Once the entry is gone, a reveal that ends later finds no panel for its id.
    std::erase_if(ShownPanels(), [this](const ShownPanel& s) { return s.panel.Get() == this; });
    if (engine::Button* b = confirmButton.Get()) b->onClick.Clear();
    if (engine::Button* b = adButton.Get()) b->onClick.Clear();
}

void DefeatPanel::ShowPanel() {
    // This runs before the reveal starts, because ScheduleInters reads intersShowDelay only when
    // the reveal has ended.
    SettlementInterstitial::ApplyRemoteDelay(intersShowDelay);
    if (CoinManager* wallet = FindInstance<CoinManager>()) wallet->SaveCoinsToStorage();
    engine::GameObject* root = defeatPanel.Get();
    if (!root) {
        GameDebug::LogError("[DefeatPanel] defeatPanel 未设置！", this);
        return;
    }
    // Each showing gets its own number. Start's hide makes the count 1, the first show makes it 2
    // and the next hide 3, so a callback holding 2 no longer matches.
    ++showing;
    shown = true;
    if (UIShowManager* show = UIShowManager::Instance()) {
        show->ShowUIImmediate(root);
    } else {
        root->SetActive(true);
        SetGroup(root, true);
    }
    MySDKManager::Track("ue", {{"ue_action", "show"}, {"ue_scene", "failPanel"}});
    const uint64_t current = showing;
    const uint64_t id = GetInstanceID();
    RememberShown(this);
    SettlementInterstitial::RevealButton(confirmButton.Get(), confirmButtonDelay, confirmButtonFadeDuration,
                                         [id, current] {
                                             DefeatPanel* p = ShownPanelOf(id);
                                             if (p && p->showing == current && p->shown) p->ScheduleInters();
                                         });
}

// Hiding also cancels the pending reveal and the pending interstitial request.
void DefeatPanel::HidePanel() {
    // The `shown` flag alone could not stop an old callback: after a hide and a quick new show it
    // is true again, while the count has moved on by two.
    ++showing;
    shown = false;
    inters.Cancel(*this);
    if (engine::GameObject* root = defeatPanel.Get()) {
        if (UIShowManager* show = UIShowManager::Instance()) {
            show->HideUIImmediate(root);
        } else {
            // The panel's own object stays active so its lookups and timers keep working.
            if (root == gameObject())
                SetGroup(root, false);
            else
                root->SetActive(false);
            GameDebug::Log("[DefeatPanel] 尝试使用UIShowManager隐藏失败面板失败，已使用备用方案", this);
        }
    }
    if (engine::Button* b = confirmButton.Get())
        if (UIPanelFaderService* fader = UIPanelFaderService::Instance())
            fader->ResetButtonState(b->gameObject());
}

void DefeatPanel::ScheduleInters() {
    // HidePanel cancels this wait, so the request goes out only if the panel stays up for the
    // whole delay.
    inters.Schedule(*this, intersShowDelay, [this] { ShowIntersAd(); });
}

void DefeatPanel::ShowIntersAd() {
    MySDKManager::ShowInters("endPanel_inter");
}

void DefeatPanel::OnConfirmButtonClicked() {
    // Hiding comes first so that a pending interstitial is cancelled before the game goes home.
    HidePanel();
    if (GameStateManager* gsm = FindInstance<GameStateManager>()) gsm->ReturnToHome();
    MySDKManager::Track("ue", {{"ue_click", "click_home"}, {"ue_scene", "failPanel"}});
}

// The ad button leads here too, and no video is played on the way: the level simply restarts.
void DefeatPanel::Retry() {
    HidePanel();
    if (GameStateManager* gsm = FindInstance<GameStateManager>()) {
        // The one-time request is placed before the restart it is meant for.
        gsm->RequestAutoStartAfterRestartOnce();
        gsm->RestartGame();
    }
}

// The references and the three timings are registered by name; `shown`, the count and the pending
// interstitial are run-time state and stay out.
REGISTER_COMPONENT(DefeatPanel) {
    t.Field("confirmButton", &DefeatPanel::confirmButton);
    t.Field("defeatPanel", &DefeatPanel::defeatPanel);
    t.Field("adButton", &DefeatPanel::adButton);
    t.Field("confirmButtonDelay", &DefeatPanel::confirmButtonDelay);
    t.Field("confirmButtonFadeDuration", &DefeatPanel::confirmButtonFadeDuration);
    t.Field("intersShowDelay", &DefeatPanel::intersShowDelay);
}
