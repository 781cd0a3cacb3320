/*
 * Runs the skin reward popup from a catalogue index to the closing event. ShowSkinReward checks
 * the index, samples the ad state, fills the 3D preview, picks the buttons and puts the root on
 * screen. A showing then ends through the get, apply or close handler, and each of these hides the
 * panel before it calls RaiseClosed. The showing_ flag ties the steps together: it is set just
 * before the panel appears and cleared just before the event, and handlers that find it false do
 * nothing.
 */
#include "game/Panels/CollectPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/MySDKManager.h"
#include "game/Panels/UIShowManager.h"
#include "game/Skins/PlayerSkinController.h"
#include "game/Skins/SkinOwnership.h"
#include "game/Skins/SkinSave.h"

using Korvane::Managers::CameraManager;
using Q_GameFramework::GameDebug;
using Items = Zandro::KVItems::GameItems;

void CollectPanel::Bind(engine::Button* b, void (CollectPanel::*handler)(), bool bind) {
    if (!b) return;
    // Removing first keeps the handler subscribed once even if the same button is bound again.
    b->onClick.Remove(this, handler);
    if (bind) b->onClick.Add(this, handler);
}

void CollectPanel::Start() {
    HidePanel();
    Bind(confirmButton.Get(), &CollectPanel::OnWatchAdButtonClicked, true);
    Bind(applyButton.Get(), &CollectPanel::OnApplyButtonClicked, true);
    Bind(closeButton.Get(), &CollectPanel::OnCloseButtonClicked, true);
    if (HeroModelViewer* v = heroModelViewer.Get()) v->Initialize();
}

void CollectPanel::OnDestroy() {
    // Clear drops every listener on these buttons, not just this panel's handlers.
    for (auto* b : {confirmButton.Get(), applyButton.Get(), closeButton.Get()})
        if (b) b->onClick.Clear();
    // The event is static, so this also drops listeners added by other objects; they must
    // subscribe again for a later panel.
    OnCollectPanelClosed.Clear();
}

bool CollectPanel::IsShown() const {
    const engine::GameObject* root = collectPanel.Get();
    // The flag alone is not enough: a root switched off from outside also counts as not shown.
    return showing_ && root && root->ActiveSelf();
}

void CollectPanel::RaiseClosed() {
    // The flag falls before the event, so a listener sees a finished showing and may open the next
    // reward at once. Cleared afterwards, it would wipe out the flag of that new showing.
    showing_ = false;
    if (!OnCollectPanelClosed.Empty()) OnCollectPanelClosed.Invoke();
}

bool CollectPanel::CanShowSkinReward(int skinIndex) const {
    return skinCatalog && skinIndex >= 0 && skinIndex < skinCatalog->Count() &&
           skinCatalog->GetItem(skinIndex);
}

void CollectPanel::ShowSkinReward(int skinIndex) {
    // Every early stop still reports closing, so a caller waiting for it goes on.
    if (!skinCatalog) {
        GameDebug::LogError("[CollectPanel] SkinCatalog 未设置！", this);
        RaiseClosed();
        return;
    }
    // Valid indexes run from 0 to Count() - 1: with 5 skins, 4 passes and 5 is refused.
    if (skinIndex < 0 || skinIndex >= skinCatalog->Count()) {
        GameDebug::LogError("[CollectPanel] 皮肤索引 " + std::to_string(skinIndex) + " 超出范围！", this);
        RaiseClosed();
        return;
    }
    currentRewardSkinIndex = skinIndex;
    currentRewardSkin = skinCatalog->GetItem(skinIndex);
    if (!currentRewardSkin) {
        GameDebug::LogError("[CollectPanel] 无法获取皮肤项目: " + std::to_string(skinIndex), this);
        RaiseClosed();
        return;
    }
    // The ad state is read once per showing. The ad mark and the get button both use this copy, so
    // they agree even if the state changes while the popup is open.
    adBlockedThisSession = AdBlockManager::IsInitialized() && AdBlockManager::Instance() &&
                           AdBlockManager::Instance()->IsAdBlocked();
    ApplySkin(currentRewardSkin);
    UpdateButtonsVisibility(skinIndex);
    showing_ = true;
    ShowPanel();
}

void CollectPanel::UpdateButtonsVisibility(int skinIndex) {
    auto show = [](engine::Component* c, bool on) {
        if (c) c->gameObject()->SetActive(on);
    };
    // Both buttons go off first, so nothing is left from the previous skin: after skin 1, showing
    // skin 4 must not keep the apply button.
    show(confirmButton.Get(), false);
    show(applyButton.Get(), false);
    if (skinIndex == 0) return;
    if (skinIndex == 1) {
        show(applyButton.Get(), true);
        return;
    }
    show(confirmButton.Get(), true);
    if (engine::GameObject* ad = adsImage.Get()) ad->SetActive(!adBlockedThisSession);
}

void CollectPanel::ApplySkin(const SkinCatalog::SkinItem* item) {
    HeroModelViewer* viewer = heroModelViewer.Get();
    if (!item || !viewer) return;
    // The shared material and the item's own textures come from the catalogue; without one the
    // viewer gets the item alone.
    if (const SkinCatalog* c = skinCatalog.get())
        viewer->ApplySkin(item, c->sharedBodyMaterial, c->GetBodyTexture(item), c->GetHelmetTexture(item),
                          c->GetHelmetMaterial(item), nullptr);
    else
        viewer->ApplySkin(item, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void CollectPanel::ApplySkinMaterial(std::shared_ptr<engine::Material> material) {
    if (HeroModelViewer* viewer = heroModelViewer.Get()) viewer->ApplySkinMaterial(std::move(material));
}

void CollectPanel::ShowPanel() {
    if (engine::GameObject* root = collectPanel.Get()) {
        if (UIShowManager* show = UIShowManager::Instance()) {
            show->ShowUIImmediate(root);
            MySDKManager::Track(
                "ue", Items{{"ue_action", std::string("show")}, {"ue_scene", std::string("collectPanel")}});
        } else {
            root->SetActive(true);
        }
    }
    if (HeroModelViewer* v = heroModelViewer.Get()) v->ShowViewer();
}

// Hides only: it neither clears showing_ nor raises the event, so a handler that ends a showing
// calls RaiseClosed after it. Start uses it too, where no closing is to be reported.
void CollectPanel::HidePanel() {
    if (engine::GameObject* root = collectPanel.Get()) {
        if (UIShowManager* show = UIShowManager::Instance())
            show->HideUIImmediate(root);
        else
            root->SetActive(false);
    }
    if (HeroModelViewer* v = heroModelViewer.Get()) v->HideViewer();
    CameraManager* cam = nullptr;
    if (CameraManager::TryGet(cam) && cam) cam->ResetCameraToNormal();
}

void CollectPanel::OnWatchAdButtonClicked() {
    if (adBlockedThisSession) {
        TryGetSkinByAdAndApply();
        return;
    }
    // The video's answer comes later, when the panel may be gone, so the callback holds a Ref and
    // asks it again instead of keeping a raw pointer.
    engine::Ref<CollectPanel> self(this);
    MySDKManager::ShowVideo(
        "skin_collection",
        [self] {
            if (CollectPanel* p = self.Get()) p->TryGetSkinByAdAndApply();
        },
        [] {}, false);
}

void CollectPanel::TryGetSkinByAdAndApply() {
    // A late video answer after the showing ended changes nothing.
    if (currentRewardSkinIndex < 0 || !showing_) return;
    // If the skin is not granted, the popup stays open and no closing is raised.
    if (SkinOwnership::TryGetSkinByAd(currentRewardSkinIndex)) {
        ApplySkinToCurrentHero();
        HidePanel();
        RaiseClosed();
    } else {
        GameDebug::LogError("[CollectPanel] 通过广告获取皮肤失败: " + std::to_string(currentRewardSkinIndex),
                            this);
    }
}

void CollectPanel::OnApplyButtonClicked() {
    // A second click after the showing ended stops here, which keeps the closing event from being
    // raised twice.
    if (!showing_) return;
    ApplySkinToCurrentHero();
    HidePanel();
    RaiseClosed();
}

void CollectPanel::OnCloseButtonClicked() {
    if (!showing_) return;
    MySDKManager::Track(
        "ue", Items{{"ue_click", std::string("click_home")}, {"ue_scene", std::string("collectPanel")}});
    HidePanel();
    RaiseClosed();
}

void CollectPanel::ApplySkinToCurrentHero() {
    if (currentRewardSkinIndex < 0) {
        GameDebug::LogWarning("[CollectPanel] 当前没有有效的奖励皮肤索引", this);
        return;
    }
    // The hero is looked up before saving: without one, the saved selection stays as it was.
    PlayerSkinController* hero = engine::FindObjectOfType<PlayerSkinController>();
    if (!hero) {
        GameDebug::LogWarning("[CollectPanel] 未找到PlayerSkinController组件！", this);
        return;
    }
    // ApplySavedSkin takes no index, so the choice has to be in the save before the call.
    SkinSave::SaveSelectedIndex(currentRewardSkinIndex);
    hero->ApplySavedSkin();
}

REGISTER_COMPONENT(CollectPanel) {
    t.Field("collectPanel", &CollectPanel::collectPanel);
    t.Field("confirmButton", &CollectPanel::confirmButton);
    t.Field("applyButton", &CollectPanel::applyButton);
    t.Field("closeButton", &CollectPanel::closeButton);
    t.Field("adsImage", &CollectPanel::adsImage);
    t.Field("heroModelViewer", &CollectPanel::heroModelViewer);
    t.Field("skinCatalog", &CollectPanel::skinCatalog);
}
