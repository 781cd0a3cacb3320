#pragma once

// The skin gallery opened from the home screen: three tabs (coin skins, video skins, emoji
// skins), the grid of the current tab, the rotatable 3D preview, and the cell actions: buy
// with coins, unlock by video, equip a body skin, toggle a head skin. Every change is stored
// and put on the in-level hero at once.
#include <memory>
#include <vector>

#include "engine/ui/Selectable.h"
#include "game/Framework/UIPanel.h"
#include "game/Skins/HeroModelViewer.h"
#include "game/Skins/PlayerSkinController.h"
#include "game/Skins/SkinCatalog.h"
#include "game/Skins/SkinScrollSnap.h"

class SkinPanel : public Framework::UIPanel {
public:
    engine::Ref<engine::Button> backButton;
    int defaultSkinCost = 400;
    int midGroupCost = 600;
    engine::Ref<HeroModelViewer> heroModelViewer;
    engine::Ref<SkinScrollSnap> scrollSnap;
    std::shared_ptr<SkinCatalog> skinCatalog;
    engine::Ref<engine::Button> group1Button;
    engine::Ref<engine::Button> group2Button;
    engine::Ref<engine::Button> group3Button;
    std::shared_ptr<engine::Sprite> groupButtonNormalSprite;
    std::shared_ptr<engine::Sprite> groupButtonSelectedSprite;
    std::shared_ptr<engine::Sprite> group0ItemBackgroundSprite;
    std::shared_ptr<engine::Sprite> group1ItemBackgroundSprite;
    std::shared_ptr<engine::Sprite> group2ItemBackgroundSprite;
    engine::Ref<PlayerSkinController> playerSkinController;

    void ShowPanel();
    void HidePanel();
    // Redraws after another part changed ownership (check-in, debug window).
    void RefreshSkinOwnershipDisplay();
    void SwitchGroup(int group);

    int CurrentGroup() const { return _currentGroup; }
    bool IsProcessingPurchase() const { return _isProcessingPurchase; }
    int GetGroupByAcquisitionType(int skinIndex) const;
    int CostOf(int skinIndex) const;

    struct GroupData {
        std::vector<std::shared_ptr<engine::Sprite>> icons;
        std::vector<int> globalIndices;
        std::vector<SkinCatalog::SkinAcquisitionType> acquisitionTypes;
        std::vector<int> costs;
        std::vector<bool> isHeadSkins;
    };
    GroupData BuildGroupData(int group) const;

protected:
    void OnPanelAwake() override;
    void OnPanelOpen() override;
    void OnPanelOpenComplete() override;
    void OnPanelClose() override;
    void OnPanelDestroy() override;

private:
    void SetupButtonEvents();
    void UpdateGroupButtonVisuals();
    void RefreshSkinDisplay();
    void InitializePreviewWithSavedSkin();
    void HandleSkinIndexChanged(int globalIndex);
    void HandleSkinActionRequested(SkinScrollSnap::ItemActionContext context);
    void PreviewHeadSkinOnly(const SkinCatalog::SkinItem* headItem);
    void PreviewBodySkinWithEquippedHead(const SkinCatalog::SkinItem* bodyItem);
    const SkinCatalog::SkinItem* GetEquippedHeadItem() const;
    void ApplyMixedSkinToViewer(const SkinCatalog::SkinItem* bodyItem, const SkinCatalog::SkinItem* headItem);
    void TryAcquireSkinByCoins(int skinIndex, int costHint);
    void RequestAdForSkin(int skinIndex);
    void TryAcquireSkinByAd(int skinIndex);
    void AfterAcquire(int skinIndex);
    void EquipHeadSkinAfterAcquire(int headIndex);
    void ApplySkinAfterPurchase(int skinIndex);
    void ApplySkinInstantly(int skinIndex);
    void ToggleHeadSkinEquipped(int headIndex);
    void OnBackButtonClicked();
    void OnGroup1() { SwitchGroup(0); }
    void OnGroup2() { SwitchGroup(1); }
    void OnGroup3() { SwitchGroup(2); }
    PlayerSkinController* Hero();

    int _currentGroup = 0;
    int _pendingInitialLocalIndex = -1;
    bool _emojiUnlockInitialized = false;
    bool _isProcessingPurchase = false;
    // Bumped when the panel closes: a video answer for an earlier opening no longer counts
    // against this opening's purchase flag.
    uint64_t videoRequest_ = 0;
};
