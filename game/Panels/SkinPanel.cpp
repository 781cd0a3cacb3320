/*
 * Shows the skin catalog in three groups, previews the selected item on a hero model, and lets the
 * player get and equip skins. BuildGroupData filters the catalog into parallel lists, which
 * RefreshSkinDisplay hands to the grid; the grid's events come back as previews or actions. An
 * action buys with coins, asks for a video or equips, then updates the save, the preview and the
 * hero in the scene. Body and head choices are saved separately and combined for the preview. A
 * request number ties each video answer to the request and opening that asked for it.
 */
#include "game/Panels/SkinPanel.h"

#include <algorithm>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/UIPanelManager.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/MySDKManager.h"
#include "game/Runtime/Sdk/ZandroSdk.h"
#include "game/Skins/SkinOwnership.h"
#include "game/Skins/SkinSave.h"

using Q_GameFramework::GameDebug;
using Item = SkinCatalog::SkinItem;
using Acq = SkinCatalog::SkinAcquisitionType;
using Status = SkinOwnership::SkinStatus;
using Items = Zandro::KVItems::GameItems;

namespace {
bool AdsSuppressed() {
    // Before the manager is initialized, ads count as not blocked and Instance is not called.
    if (!AdBlockManager::IsInitialized()) return false;
    AdBlockManager* ab = AdBlockManager::Instance();
    return ab && ab->IsAdBlocked();
}
void Rebind(engine::Button* b, SkinPanel* panel, void (SkinPanel::*handler)()) {
    if (!b) return;
    // Clears every listener on the button, not just this panel's, so a group button has exactly
    // one handler afterwards.
    b->onClick.Clear();
    b->onClick.Add(panel, handler);
}
}  // namespace

// ---------------------------------------------------------------- opening and closing

void SkinPanel::ShowPanel() {
    // Opens through the panel manager when it is reachable; otherwise the panel opens itself.
    if (Framework::UIPanelManager::CanAccess())
        Framework::UIPanelManager::Instance()->OpenPanel(PanelId(), true, true);
    else
        Open();
}

void SkinPanel::HidePanel() {
    if (Framework::UIPanelManager::CanAccess())
        Framework::UIPanelManager::Instance()->ClosePanel(PanelId());
    else
        Close();
}

void SkinPanel::OnPanelAwake() {
    SetupButtonEvents();
    UpdateGroupButtonVisuals();
}

void SkinPanel::OnPanelOpen() {
    // The flag starts clear at each opening; the grid is then filled before the saved skin is put
    // on the model.
    _isProcessingPurchase = false;
    RefreshSkinDisplay();
    InitializePreviewWithSavedSkin();
}

void SkinPanel::OnPanelOpenComplete() {
    if (HeroModelViewer* v = heroModelViewer.Get()) v->ShowViewer();
    // RefreshSkinDisplay already snapped once while the panel was opening. The snap is repeated
    // when opening is complete, and -1 marks it as done.
    if (_pendingInitialLocalIndex >= 0) {
        if (SkinScrollSnap* grid = scrollSnap.Get()) grid->SnapTo(_pendingInitialLocalIndex);
        _pendingInitialLocalIndex = -1;
    }
}

void SkinPanel::OnPanelClose() {
    if (HeroModelViewer* v = heroModelViewer.Get()) v->HideViewer();
    // A video still outstanding must not keep coin purchases blocked at the next opening.
    ++videoRequest_;
    _isProcessingPurchase = false;
}

// Detaches only this panel's handlers from the back button and the grid; the group buttons are
// cleared entirely, matching how Rebind set them up.
void SkinPanel::OnPanelDestroy() {
    if (engine::Button* b = backButton.Get()) b->onClick.Remove(this, &SkinPanel::OnBackButtonClicked);
    if (SkinScrollSnap* grid = scrollSnap.Get()) {
        grid->OnSelectedIndexChanged.Remove(this, &SkinPanel::HandleSkinIndexChanged);
        grid->OnItemActionRequested.Remove(this, &SkinPanel::HandleSkinActionRequested);
    }
    for (auto* b : {group1Button.Get(), group2Button.Get(), group3Button.Get()})
        if (b) b->onClick.Clear();
}

void SkinPanel::SetupButtonEvents() {
    if (engine::Button* b = backButton.Get()) {
        b->onClick.Remove(this, &SkinPanel::OnBackButtonClicked);
        b->onClick.Add(this, &SkinPanel::OnBackButtonClicked);
    }
    Rebind(group1Button.Get(), this, &SkinPanel::OnGroup1);
    Rebind(group2Button.Get(), this, &SkinPanel::OnGroup2);
    Rebind(group3Button.Get(), this, &SkinPanel::OnGroup3);
}

void SkinPanel::UpdateGroupButtonVisuals() {
    const engine::Button* tabs[] = {group1Button.Get(), group2Button.Get(), group3Button.Get()};
    for (int g = 0; g < 3; ++g) {
        if (!tabs[g]) continue;
        // The tab's position in the array is its group number, so the order here must match the
        // handlers bound in SetupButtonEvents.
        if (auto* image = tabs[g]->GetComponent<engine::Image>())
            image->sprite = g == _currentGroup ? groupButtonSelectedSprite : groupButtonNormalSprite;
    }
}

void SkinPanel::OnBackButtonClicked() {
    MySDKManager::Track(
        "ue", Items{{"ue_click", std::string("click_home")}, {"ue_scene", std::string("skinPanel")}});
    Close();
}

// ---------------------------------------------------------------- groups and redraw

int SkinPanel::GetGroupByAcquisitionType(int skinIndex) const {
    // Group 0 holds coin skins, 1 the other non-emoji skins and 2 emojis; -1 means no catalog or
    // no such item. The category is tested first, so an emoji belongs to group 2 however it is
    // acquired.
    if (!skinCatalog || skinIndex < 0 || skinIndex >= skinCatalog->Count()) return -1;
    const Item* item = skinCatalog->GetItem(skinIndex);
    if (!item) return -1;
    if (item->category == SkinCatalog::SkinCategory::Emoji) return 2;
    return item->acquisitionType == Acq::CoinPurchase ? 0 : 1;
}

int SkinPanel::CostOf(int skinIndex) const {
    // Both ends are included: indices 7 and 13 cost midGroupCost, 6 and 14 cost defaultSkinCost.
    // The price follows the place in the catalog, so reordering items changes what they cost.
    return skinIndex >= 7 && skinIndex <= 13 ? midGroupCost : defaultSkinCost;
}

// Fills five lists that share one local position. If items 0 and 2 cost coins and item 1 needs an
// ad, group 0 gets globalIndices {0, 2}, so local 1 means catalog index 2. Every push must stay
// together, or the lists fall out of step.
SkinPanel::GroupData SkinPanel::BuildGroupData(int group) const {
    GroupData d;
    if (group < 0 || group > 2 || !skinCatalog) return d;
    const bool noAds = AdsSuppressed();
    for (int i = 0; i < skinCatalog->Count(); ++i) {
        const Item& item = skinCatalog->items[static_cast<size_t>(i)];
        const bool emoji = item.category == SkinCatalog::SkinCategory::Emoji;
        const bool matches =
            group == 2 ? emoji
                       : !emoji && item.acquisitionType == (group == 0 ? Acq::CoinPurchase : Acq::AdReward);
        // Ad skins are left out while ads are blocked, emojis included, and so are items without
        // an icon. Local and catalog positions can therefore differ even within one group.
        if (!matches || (noAds && item.acquisitionType == Acq::AdReward) || !item.icon) continue;
        d.icons.push_back(item.icon);
        d.globalIndices.push_back(i);
        d.acquisitionTypes.push_back(item.acquisitionType);
        d.costs.push_back(item.acquisitionType == Acq::AdReward ? 0 : CostOf(i));
        d.isHeadSkins.push_back(SkinCatalog::IsHeadSkin(&item));
    }
    return d;
}

// Rebuilds the grid for the current group and snaps it to the saved body skin, or to the first
// entry if that skin is not in this group.
void SkinPanel::RefreshSkinDisplay() {
    SkinScrollSnap* grid = scrollSnap.Get();
    if (!grid) return;
    // Emojis are unlocked once per panel instance, before the grid is built, so its items already
    // see the new state.
    if (!_emojiUnlockInitialized && skinCatalog) {
        for (int i = 0; i < skinCatalog->Count(); ++i)
            if (skinCatalog->items[static_cast<size_t>(i)].category == SkinCatalog::SkinCategory::Emoji &&
                !SkinOwnership::IsUnlocked(i))
                SkinOwnership::SetUnlocked(i, true);
        _emojiUnlockInitialized = true;
    }
    if (!skinCatalog || skinCatalog->Count() == 0) {
        GameDebug::LogError("SkinPanel: SkinCatalog 未配置或为空", this);
        return;
    }
    GroupData d = BuildGroupData(_currentGroup);
    const std::shared_ptr<engine::Sprite> backgrounds[] = {
        group0ItemBackgroundSprite, group1ItemBackgroundSprite, group2ItemBackgroundSprite};
    std::shared_ptr<engine::Sprite> background =
        _currentGroup >= 0 && _currentGroup <= 2 ? backgrounds[_currentGroup] : nullptr;
    // The lists are passed as pointers to locals, which are valid only until this method returns.
    grid->SetGroup(&d.icons, &d.globalIndices, &d.acquisitionTypes, &d.costs, background, &d.isHeadSkins);
    int selected = SkinSave::LoadSelectedIndex(0);
    // A saved index past the end, as after the catalog shrinks, is replaced by 0 in the save as
    // well. With 10 items, a saved 12 becomes 0.
    if (selected >= skinCatalog->Count()) {
        SkinSave::SaveSelectedIndex(0);
        selected = 0;
    }
    int local = 0;
    if (GetGroupByAcquisitionType(selected) == _currentGroup && !d.globalIndices.empty()) {
        // Translates the catalog index to a local one: with globalIndices {0, 2, 5} and 5
        // selected, local is 2. A skin that was filtered out is not found and falls back to 0.
        auto it = std::find(d.globalIndices.begin(), d.globalIndices.end(), selected);
        local = it == d.globalIndices.end() ? 0 : static_cast<int>(it - d.globalIndices.begin());
    }
    // Kept so that OnPanelOpenComplete can repeat the snap.
    _pendingInitialLocalIndex = local;
    grid->RebuildItemsAndSnapTo(local);
    // This method runs on each opening and group change; removing first keeps one registration per
    // event.
    grid->OnSelectedIndexChanged.Remove(this, &SkinPanel::HandleSkinIndexChanged);
    grid->OnSelectedIndexChanged.Add(this, &SkinPanel::HandleSkinIndexChanged);
    grid->OnItemActionRequested.Remove(this, &SkinPanel::HandleSkinActionRequested);
    grid->OnItemActionRequested.Add(this, &SkinPanel::HandleSkinActionRequested);
}

void SkinPanel::RefreshSkinOwnershipDisplay() {
    SkinScrollSnap* grid = scrollSnap.Get();
    if (!grid) return;
    // Read before the refresh, which moves the grid to the saved skin; the snap afterwards returns
    // the player to the item being viewed.
    const int index = grid->CurrentIndex();
    RefreshSkinDisplay();
    grid->SnapTo(index);
    grid->RefreshItemStates();
}

void SkinPanel::SwitchGroup(int group) {
    if (group == _currentGroup) return;
    // Set before the two calls below, since both read the current group.
    _currentGroup = std::clamp(group, 0, 2);
    UpdateGroupButtonVisuals();
    RefreshSkinDisplay();
}

// ---------------------------------------------------------------- preview

const Item* SkinPanel::GetEquippedHeadItem() const {
    // Null means no head of its own is worn: nothing saved, an unknown index, or an item with the
    // default head mesh. The preview then takes the head from the body item.
    if (!skinCatalog) return nullptr;
    const int head = SkinSave::LoadHeadIndex(-1);
    if (head < 0) return nullptr;
    const Item* item = skinCatalog->GetItem(head);
    return item && item->headMeshType != SkinCatalog::HeadMeshType::Default ? item : nullptr;
}

// Takes the body texture from one item and the head, helmet texture and helmet material from
// another. Without a head item the body item supplies both; without a body item the viewer is left
// as it is.
void SkinPanel::ApplyMixedSkinToViewer(const Item* bodyItem, const Item* headItem) {
    HeroModelViewer* viewer = heroModelViewer.Get();
    if (!viewer || !skinCatalog || !bodyItem) return;
    const Item* head = headItem ? headItem : bodyItem;
    viewer->ApplySkin(head, skinCatalog->sharedBodyMaterial, bodyItem->bodyTexture,
                      skinCatalog->GetHelmetTexture(head), skinCatalog->GetHelmetMaterial(head),
                      skinCatalog.get());
}

void SkinPanel::InitializePreviewWithSavedSkin() {
    if (!skinCatalog) return;
    ApplyMixedSkinToViewer(skinCatalog->GetItem(SkinSave::LoadSelectedIndex(0)), GetEquippedHeadItem());
}

void SkinPanel::PreviewHeadSkinOnly(const Item* headItem) {
    // Uses the catalog unchecked, so the caller must have tested it, as HandleSkinIndexChanged
    // does.
    ApplyMixedSkinToViewer(skinCatalog->GetItem(SkinSave::LoadSelectedIndex(0)), headItem);
}

void SkinPanel::PreviewBodySkinWithEquippedHead(const Item* bodyItem) {
    ApplyMixedSkinToViewer(bodyItem, GetEquippedHeadItem());
}

// Receives a catalog index, not a local one. It changes only the model in the panel; the save and
// the hero in the scene stay as they are until an action.
void SkinPanel::HandleSkinIndexChanged(int globalIndex) {
    if (!heroModelViewer || !skinCatalog) return;
    const Item* item = skinCatalog->GetItem(globalIndex);
    if (!item) return;
    if (SkinCatalog::IsHeadSkin(item))
        PreviewHeadSkinOnly(item);
    else
        PreviewBodySkinWithEquippedHead(item);
}

// ---------------------------------------------------------------- actions

PlayerSkinController* SkinPanel::Hero() {
    // Searches the scene only while the reference is empty, then keeps the result. It can still
    // return null, so callers check.
    if (!playerSkinController) playerSkinController = engine::FindObjectOfType<PlayerSkinController>();
    return playerSkinController.Get();
}

// Unlocked means obtainable but not yet owned, so it leads to a purchase or a video. Owned leads
// to equipping, where a head toggles on and off while a body skin is only ever replaced. Locked
// does nothing.
void SkinPanel::HandleSkinActionRequested(SkinScrollSnap::ItemActionContext context) {
    switch (context.Status) {
        case Status::Unlocked:
            if (context.AcquisitionType == Acq::AdReward)
                RequestAdForSkin(context.GlobalIndex);
            else
                TryAcquireSkinByCoins(context.GlobalIndex, context.Cost);
            break;
        case Status::Owned:
            if (context.IsHeadSkin)
                ToggleHeadSkinEquipped(context.GlobalIndex);
            else
                ApplySkinInstantly(context.GlobalIndex);
            break;
        case Status::Locked:
            break;
    }
}

void SkinPanel::TryAcquireSkinByCoins(int skinIndex, int costHint) {
    // The flag is also set while a video is outstanding, so a coin purchase is refused until that
    // video is answered or the panel closes.
    if (_isProcessingPurchase) return;
    _isProcessingPurchase = true;
    // A hint of 0 or less falls back to the price by index.
    const int cost = costHint > 0 ? costHint : CostOf(skinIndex);
    if (SkinOwnership::TryPurchaseSkin(skinIndex, cost)) {
        AfterAcquire(skinIndex);
    } else {
        GameDebug::LogWarning("[SkinPanel] 购买皮肤失败: " + std::to_string(skinIndex), this);
        try {
            // The toast may throw; catching it here lets the flag below be cleared.
            Zandro::ZandroSdk::Instance()->ShowToast("NEED MORE COINS", false, 1.5f);
        } catch (const std::exception&) {
            // No platform layer: the warning above is all there is.
        }
    }
    _isProcessingPurchase = false;
}

// Marks a request as outstanding and gives the skin only if its own answer arrives while it is
// still the latest one.
void SkinPanel::RequestAdForSkin(int skinIndex) {
    _isProcessingPurchase = true;
    const uint64_t request = ++videoRequest_;
    engine::Ref<SkinPanel> self(this);
    // Shared by both answers: returns the panel and releases the flag only if the panel still
    // exists and the number matches. Closing the panel or starting another request advances the
    // number, so after a close request 4 finds 5 and does nothing.
    auto settle = [self, request]() -> SkinPanel* {
        SkinPanel* panel = self.Get();
        if (!panel || panel->videoRequest_ != request) return nullptr;
        panel->_isProcessingPurchase = false;
        return panel;
    };
    MySDKManager::ShowVideo(
        "skin_get",
        [settle, skinIndex] {
            if (SkinPanel* panel = settle()) panel->TryAcquireSkinByAd(skinIndex);
        },
        [settle] { settle(); }, false);
}

void SkinPanel::TryAcquireSkinByAd(int skinIndex) {
    if (SkinOwnership::TryGetSkinByAd(skinIndex))
        AfterAcquire(skinIndex);
    else
        GameDebug::LogWarning("[SkinPanel] 通过广告获取皮肤失败: " + std::to_string(skinIndex), this);
}

// Equips a skin as soon as it is obtained, as head or body, and then refreshes the grid's states.
// An item that cannot be looked up is treated as a body skin.
void SkinPanel::AfterAcquire(int skinIndex) {
    const Item* item = skinCatalog ? skinCatalog->GetItem(skinIndex) : nullptr;
    if (item && SkinCatalog::IsHeadSkin(item))
        EquipHeadSkinAfterAcquire(skinIndex);
    else
        ApplySkinAfterPurchase(skinIndex);
    if (SkinScrollSnap* grid = scrollSnap.Get()) grid->RefreshItemStates();
}

void SkinPanel::EquipHeadSkinAfterAcquire(int headIndex) {
    // Saved before the grid refreshes its equipped marks, so the new head is already the stored
    // one.
    SkinSave::SaveHeadIndex(headIndex);
    if (SkinScrollSnap* grid = scrollSnap.Get()) grid->RefreshEquippedStates();
    if (skinCatalog)
        ApplyMixedSkinToViewer(skinCatalog->GetItem(SkinSave::LoadSelectedIndex(0)),
                               skinCatalog->GetItem(headIndex));
    if (PlayerSkinController* hero = Hero()) hero->ApplyHeadSkinOnly(headIndex);
}

// Unlike ApplySkinInstantly it has no early return, so a newly obtained skin is applied even if
// its index was already the saved one.
void SkinPanel::ApplySkinAfterPurchase(int skinIndex) {
    SkinSave::SaveSelectedIndex(skinIndex);
    if (PlayerSkinController* hero = Hero()) hero->ApplySkinByIndex(skinIndex);
    if (skinCatalog) ApplyMixedSkinToViewer(skinCatalog->GetItem(skinIndex), GetEquippedHeadItem());
}

void SkinPanel::ApplySkinInstantly(int skinIndex) {
    // The skin already worn needs no save or redraw; an index never saved counts as 0.
    if (skinIndex == SkinSave::LoadSelectedIndex(0)) return;
    SkinSave::SaveSelectedIndex(skinIndex);
    if (PlayerSkinController* hero = Hero()) hero->ApplySkinByIndex(skinIndex);
    if (skinCatalog) ApplyMixedSkinToViewer(skinCatalog->GetItem(skinIndex), GetEquippedHeadItem());
}

void SkinPanel::ToggleHeadSkinEquipped(int headIndex) {
    // The result tells whether the head is worn after the toggle, and the preview and the hero
    // below both follow it.
    const bool equipped = SkinSave::ToggleHeadEquipped(headIndex);
    if (SkinScrollSnap* grid = scrollSnap.Get()) grid->RefreshEquippedStates();
    if (skinCatalog) {
        const Item* body = skinCatalog->GetItem(SkinSave::LoadSelectedIndex(0));
        // When the head is taken off, null makes the preview use the body item's own head.
        ApplyMixedSkinToViewer(body, equipped ? skinCatalog->GetItem(headIndex) : nullptr);
    }
    // The value -1 stands for no separate head, the same value LoadHeadIndex is given as its
    // default.
    if (PlayerSkinController* hero = Hero()) hero->ApplyHeadSkinOnly(equipped ? headIndex : -1);
}

REGISTER_COMPONENT(SkinPanel) {
    // Registers the base panel's fields too; the current group, the purchase flag and the request
    // number are runtime state and stay out.
    t.Base<Framework::UIPanel>();
    t.Field("backButton", &SkinPanel::backButton);
    t.Field("defaultSkinCost", &SkinPanel::defaultSkinCost);
    t.Field("midGroupCost", &SkinPanel::midGroupCost);
    t.Field("heroModelViewer", &SkinPanel::heroModelViewer);
    t.Field("scrollSnap", &SkinPanel::scrollSnap);
    t.Field("skinCatalog", &SkinPanel::skinCatalog);
    t.Field("group1Button", &SkinPanel::group1Button);
    t.Field("group2Button", &SkinPanel::group2Button);
    t.Field("group3Button", &SkinPanel::group3Button);
    t.Field("groupButtonNormalSprite", &SkinPanel::groupButtonNormalSprite);
    t.Field("groupButtonSelectedSprite", &SkinPanel::groupButtonSelectedSprite);
    t.Field("group0ItemBackgroundSprite", &SkinPanel::group0ItemBackgroundSprite);
    t.Field("group1ItemBackgroundSprite", &SkinPanel::group1ItemBackgroundSprite);
    t.Field("group2ItemBackgroundSprite", &SkinPanel::group2ItemBackgroundSprite);
    t.Field("playerSkinController", &SkinPanel::playerSkinController);
}
