#pragma once

// The popup after a level that rewards a skin: the skin on the 3D preview and, by skin, only
// closing (skin 0), a free apply (skin 1) or a get button (a rewarded video, or none while ads
// are suppressed). Every end of a showing raises OnCollectPanelClosed exactly once.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "game/Skins/HeroModelViewer.h"
#include "game/Skins/SkinCatalog.h"

class CollectPanel : public engine::Component {
public:
    static inline engine::Event<> OnCollectPanelClosed;

    engine::Ref<engine::GameObject> collectPanel;
    engine::Ref<engine::Button> confirmButton;
    engine::Ref<engine::Button> applyButton;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::GameObject> adsImage;
    engine::Ref<HeroModelViewer> heroModelViewer;
    std::shared_ptr<SkinCatalog> skinCatalog;

    // Opens the popup for a catalogue index; when it cannot show, it reports closing at once.
    void ShowSkinReward(int skinIndex);
    // The catalogue holds an item at `skinIndex`, so ShowSkinReward would show it.
    bool CanShowSkinReward(int skinIndex) const;
    void ShowPanel();
    void HidePanel();
    void ApplySkin(const SkinCatalog::SkinItem* item);
    void ApplySkinMaterial(std::shared_ptr<engine::Material> material);

    int CurrentRewardSkinIndex() const { return currentRewardSkinIndex; }
    bool AdBlockedThisSession() const { return adBlockedThisSession; }
    bool IsShown() const;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void UpdateButtonsVisibility(int skinIndex);
    void OnWatchAdButtonClicked();
    void TryGetSkinByAdAndApply();
    void OnApplyButtonClicked();
    void OnCloseButtonClicked();
    void ApplySkinToCurrentHero();
    void RaiseClosed();
    void Bind(engine::Button* b, void (CollectPanel::*handler)(), bool bind);

    int currentRewardSkinIndex = -1;
    const SkinCatalog::SkinItem* currentRewardSkin = nullptr;
    bool adBlockedThisSession = false;
    bool showing_ = false;
};
