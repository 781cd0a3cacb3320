/*
 * Declares a cell that is told what to show: its owner passes in status, price and sprites, and
 * listens to the two events. The cell does not follow later changes by itself, so a purchase or
 * unlock shows only after the owner calls the setters again.
 */
#pragma once

// One cell of the skin grid: icon tinted by status, selection scale and border, price or
// unlock-source label, corner icon (coin, video, lock), equipped badge, action button.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/math/Color.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Skins/SkinCatalog.h"
#include "game/Skins/SkinOwnership.h"

// Each widget reference is checked before use, so a cell may leave some of them unassigned.
class SkinPreviewItem : public engine::Component, public engine::IPointerClickHandler {
public:
    engine::Ref<engine::Image> iconImage;
    engine::Ref<engine::Image> highlightBorder;
    engine::Ref<engine::Image> backgroundImage;
    // Shared by the coin price and the unlock-source text, so one replaces the other.
    engine::Ref<engine::Text> sourceText;
    engine::Ref<engine::Image> sourceTextBackground;
    engine::Ref<engine::Button> actionButton;
    engine::Ref<engine::Image> acquisitionIcon;
    engine::Ref<engine::Image> equippedIcon;
    // Scale at proximity 0; maxScale is reached at proximity 1.
    float minScale = 1.f;
    float maxScale = 1.1f;
    engine::Color ownedColor{1.f, 1.f, 1.f, 1.f};
    engine::Color unownedColor{0.5f, 0.5f, 0.5f, 1.f};

    // Both events carry the skin index and are not raised while it is negative.
    engine::Event<int> OnItemClicked;
    engine::Event<int> OnActionButtonClicked;

    void SetSprite(std::shared_ptr<engine::Sprite> sprite, SkinOwnership::SkinStatus status, int skinIndex,
                   bool isHeadSkin);
    void SetSkinStatus(SkinOwnership::SkinStatus status);
    void UpdateEquippedState();
    void ConfigureAcquisitionVisuals(SkinOwnership::SkinStatus status, SkinCatalog::SkinAcquisitionType type,
                                     int cost, const std::shared_ptr<engine::Sprite>& coinSprite,
                                     const std::shared_ptr<engine::Sprite>& adSprite,
                                     const std::shared_ptr<engine::Sprite>& lockedSprite);
    void SetBackgroundSprite(const std::shared_ptr<engine::Sprite>& sprite);
    void SetUnlockSourceText(const std::string& text);
    void HideUnlockSourceText();
    void UpdateVisualByProximity(float proximity);
    void ResetHighlight();

    engine::RectTransform* Rect();
    int SkinIndex() const { return _skinIndex; }
    // True for Unlocked as well as Owned, so it is no test of ownership; SkinOwnership::IsOwned
    // is.
    bool IsOwnedLook() const { return _isOwned; }
    float LerpFactor() const { return _currentLerpFactor; }

    void OnPointerClick(engine::PointerEventData& e) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void HandleActionButtonClicked();

    engine::Ref<engine::RectTransform> rect_;
    float _currentLerpFactor = 0.f;
    bool _isOwned = true;
    // -1 until SetSprite binds the cell; clicks and the equipped badge stay off until then.
    int _skinIndex = -1;
    bool _isHeadSkin = false;
};
