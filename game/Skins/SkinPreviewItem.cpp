/*
 * Draws one skin's state into the cell's widgets and forwards clicks as events that carry the skin
 * index. SetSprite binds the cell to a skin and resets its look; ConfigureAcquisitionVisuals then
 * sets the corner icon and price. That order matters, because SetSkinStatus, which SetSprite
 * calls, hides the label for a skin that is not Locked, and a price shown earlier would vanish.
 * Scale and border follow the proximity value separately.
 */
#include "game/Skins/SkinPreviewItem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/Skins/SkinSave.h"

using Status = SkinOwnership::SkinStatus;

namespace {
// Switches the whole game object, not just the component, and calls SetActive only on a real
// change. A null widget is skipped.
void Show(engine::Component* c, bool on) {
    if (c && c->gameObject()->ActiveSelf() != on) c->gameObject()->SetActive(on);
}
}  // namespace

void SkinPreviewItem::Awake() {
    if (engine::Button* b = actionButton.Get()) {
        // Removing first keeps the handler registered once; a second copy would raise the action
        // event twice per click.
        b->onClick.Remove(this, &SkinPreviewItem::HandleActionButtonClicked);
        b->onClick.Add(this, &SkinPreviewItem::HandleActionButtonClicked);
    }
    ResetHighlight();
}

// The button must not keep a handler that points to a destroyed cell.
void SkinPreviewItem::OnDestroy() {
    if (engine::Button* b = actionButton.Get())
        b->onClick.Remove(this, &SkinPreviewItem::HandleActionButtonClicked);
}

// Looked up on first use and cached. Null if the transform is not a RectTransform, in which case
// scaling is skipped.
engine::RectTransform* SkinPreviewItem::Rect() {
    if (!rect_) rect_ = dynamic_cast<engine::RectTransform*>(transform());
    return rect_.Get();
}

void SkinPreviewItem::SetSprite(std::shared_ptr<engine::Sprite> sprite, Status status, int skinIndex,
                                bool isHeadSkin) {
    if (engine::Image* icon = iconImage.Get()) {
        icon->sprite = sprite;
        Show(icon, sprite != nullptr);
    }
    // Index and head flag are set before UpdateEquippedState, which reads both.
    _skinIndex = skinIndex;
    _isHeadSkin = isHeadSkin;
    SetSkinStatus(status);
    ResetHighlight();
    UpdateEquippedState();
}

void SkinPreviewItem::SetSkinStatus(Status status) {
    const int v = static_cast<int>(status);
    // Unlocked gets the owned tint as well; only Locked is dimmed. A value outside 0 to 2 keeps
    // the previous look.
    if (v >= 0 && v <= 2) _isOwned = status != Status::Locked;
    if (engine::Image* icon = iconImage.Get()) icon->color = _isOwned ? ownedColor : unownedColor;
    engine::Text* label = sourceText.Get();
    // The label is shown here only for a locked skin that already has text; an Unlocked price is
    // switched on later by ConfigureAcquisitionVisuals.
    const bool showLabel = status == Status::Locked && label && !label->text.empty();
    Show(label, showLabel);
    Show(sourceTextBackground.Get(), showLabel);
}

// Body skins do not get the badge. The saved head is read at the time of the call, so call this
// again after the equipped head changes.
void SkinPreviewItem::UpdateEquippedState() {
    Show(equippedIcon.Get(), _isHeadSkin && _skinIndex >= 0 && SkinSave::IsHeadEquipped(_skinIndex));
}

void SkinPreviewItem::ConfigureAcquisitionVisuals(Status status, SkinCatalog::SkinAcquisitionType type,
                                                  int cost, const std::shared_ptr<engine::Sprite>& coinSprite,
                                                  const std::shared_ptr<engine::Sprite>& adSprite,
                                                  const std::shared_ptr<engine::Sprite>& lockedSprite) {
    // The button stays clickable in every status, so listeners receive clicks on locked cells too.
    if (engine::Button* b = actionButton.Get()) b->SetInteractable(true);
    // A null sprite hides the corner icon, which is how an owned skin loses it.
    auto corner = [this](const std::shared_ptr<engine::Sprite>& sprite) {
        engine::Image* icon = acquisitionIcon.Get();
        if (!icon) return;
        icon->sprite = sprite;
        Show(icon, sprite != nullptr);
    };
    switch (status) {
        case Status::Owned:
            corner(nullptr);
            HideUnlockSourceText();
            break;
        case Status::Unlocked:
            if (type == SkinCatalog::SkinAcquisitionType::AdReward) {
                corner(adSprite);
                HideUnlockSourceText();
            } else {
                corner(coinSprite);
                // A cost of 250 shows "250"; zero or less leaves the text empty.
                if (engine::Text* label = sourceText.Get())
                    label->text = cost > 0 ? std::to_string(cost) : "";
                Show(sourceText.Get(), true);
                Show(sourceTextBackground.Get(), true);
            }
            break;
        // Only the icon is set here; the unlock-source label is left to SetSkinStatus and
        // SetUnlockSourceText.
        case Status::Locked:
            corner(lockedSprite);
            break;
    }
}

// Null hides the background but keeps its last sprite assigned.
void SkinPreviewItem::SetBackgroundSprite(const std::shared_ptr<engine::Sprite>& sprite) {
    engine::Image* bg = backgroundImage.Get();
    if (!bg) return;
    Show(bg, sprite != nullptr);
    if (sprite) bg->sprite = sprite;
}

// Empty text hides the label without erasing its old string; HideUnlockSourceText does erase it.
void SkinPreviewItem::SetUnlockSourceText(const std::string& text) {
    const bool show = !text.empty();
    if (engine::Text* label = sourceText.Get(); label && show) label->text = text;
    Show(sourceText.Get(), show);
    Show(sourceTextBackground.Get(), show);
}

void SkinPreviewItem::HideUnlockSourceText() {
    // The text goes too: a reused cell must not show an old price for a locked skin.
    if (engine::Text* label = sourceText.Get()) label->text.clear();
    Show(sourceText.Get(), false);
    Show(sourceTextBackground.Get(), false);
}

// With scales 1 and 1.1, proximity 0.5 gives 1.05, and 2 is clamped to 1 and gives 1.1. The border
// appears only above 0.95, so near the full scale.
void SkinPreviewItem::UpdateVisualByProximity(float proximity) {
    const float t = std::clamp(proximity, 0.f, 1.f);
    _currentLerpFactor = t;
    const float s = minScale + t * (maxScale - minScale);
    if (engine::RectTransform* r = Rect()) r->SetLocalScale({s, s, 1.f});
    Show(highlightBorder.Get(), t > 0.95f);
}

// Same result as proximity 0.
void SkinPreviewItem::ResetHighlight() {
    _currentLerpFactor = 0.f;
    if (engine::RectTransform* r = Rect()) r->SetLocalScale({minScale, minScale, 1.f});
    Show(highlightBorder.Get(), false);
}

// An unbound cell has index -1 and raises no event.
void SkinPreviewItem::OnPointerClick(engine::PointerEventData&) {
    if (_skinIndex >= 0) OnItemClicked.Invoke(_skinIndex);
}

void SkinPreviewItem::HandleActionButtonClicked() {
    if (_skinIndex >= 0) OnActionButtonClicked.Invoke(_skinIndex);
}

// Only widgets, scales and colors are registered; index, status look and lerp factor are set at
// run time.
REGISTER_COMPONENT(SkinPreviewItem) {
    using P = SkinPreviewItem;
    t.Field("iconImage", &P::iconImage);
    t.Field("highlightBorder", &P::highlightBorder);
    t.Field("backgroundImage", &P::backgroundImage);
    t.Field("sourceText", &P::sourceText);
    t.Field("sourceTextBackground", &P::sourceTextBackground);
    t.Field("actionButton", &P::actionButton);
    t.Field("acquisitionIcon", &P::acquisitionIcon);
    t.Field("equippedIcon", &P::equippedIcon);
    t.Field("minScale", &P::minScale);
    t.Field("maxScale", &P::maxScale);
    t.Field("ownedColor", &P::ownedColor);
    t.Field("unownedColor", &P::unownedColor);
}
