// Template registrations of the UI components.
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace engine {
// The UI's private fields, for templates (they write them only while objects are made).
struct UiFieldAccess {
    // Access to a private member is checked where its name is written, not where the resulting
    // pointer is used, so the pointers are formed inside this struct and the registrations below
    // can pass them on. A write through such a pointer runs no setter. UISystem learns of changes
    // from the transforms it watches, not by comparing every node, so these pointers suit objects
    // still being made, not ones already laid out.
    static constexpr auto anchorMin = &RectTransform::anchorMin_;
    static constexpr auto anchorMax = &RectTransform::anchorMax_;
    static constexpr auto anchoredPosition = &RectTransform::anchoredPosition_;
    static constexpr auto sizeDelta = &RectTransform::sizeDelta_;
    static constexpr auto pivot = &RectTransform::pivot_;
    static constexpr auto interactable = &CanvasGroup::interactable_;
    static constexpr auto alpha = &CanvasGroup::alpha_;
    static constexpr auto blocksRaycasts = &CanvasGroup::blocksRaycasts_;
    static constexpr auto ignoreParentGroups = &CanvasGroup::ignoreParentGroups_;
    static constexpr auto showMaskGraphic = &Mask::showMaskGraphic_;
};
}  // namespace engine

// Each enumerator is paired with its own text, so the names depend neither on the numeric values
// nor on the order of the list. A new enumerator needs a pair of its own here before it has a
// name.
REGISTER_ENUM(RenderMode, {"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
              {"WorldSpace", RenderMode::WorldSpace});
REGISTER_ENUM(ScaleMode, {"ConstantPixelSize", ScaleMode::ConstantPixelSize},
              {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize});
REGISTER_ENUM(ImageType, {"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced},
              {"Filled", ImageType::Filled});
REGISTER_ENUM(FillMethod, {"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical},
              {"Radial90", FillMethod::Radial90}, {"Radial180", FillMethod::Radial180},
              {"Radial360", FillMethod::Radial360});
REGISTER_ENUM(TextAnchor, {"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
              {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
              {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
              {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
              {"LowerRight", TextAnchor::LowerRight});
REGISTER_ENUM(HorizontalWrapMode, {"Wrap", HorizontalWrapMode::Wrap},
              {"Overflow", HorizontalWrapMode::Overflow});
// Overflow is also a HorizontalWrapMode name. Each list belongs to one enum, so the repeat does
// not clash.
REGISTER_ENUM(VerticalWrapMode, {"Truncate", VerticalWrapMode::Truncate},
              {"Overflow", VerticalWrapMode::Overflow});
REGISTER_ENUM(SelectableTransition, {"None", SelectableTransition::None},
              {"ColorTint", SelectableTransition::ColorTint});
REGISTER_ENUM(SliderDirection, {"LeftToRight", SliderDirection::LeftToRight},
              {"RightToLeft", SliderDirection::RightToLeft}, {"BottomToTop", SliderDirection::BottomToTop},
              {"TopToBottom", SliderDirection::TopToBottom});
REGISTER_ENUM(MovementType, {"Unrestricted", MovementType::Unrestricted}, {"Elastic", MovementType::Elastic},
              {"Clamped", MovementType::Clamped});

// A record is a plain value held in a field of its owner, so it has no t.Base. Only these lines
// tie a string to its member: renaming a member stops the build, while changing a string changes
// what a template has to write.
REGISTER_RECORD(ColorBlock) {
    t.Field("normalColor", &ColorBlock::normalColor);
    t.Field("highlightedColor", &ColorBlock::highlightedColor);
    t.Field("pressedColor", &ColorBlock::pressedColor);
    t.Field("disabledColor", &ColorBlock::disabledColor);
    t.Field("colorMultiplier", &ColorBlock::colorMultiplier);
}

// The Transform part is registered with that type, so only the rectangle's own fields are listed.
// They are the same five values that UISystem keeps in NodeSeen.
REGISTER_COMPONENT(engine::RectTransform) {
    t.Base<engine::Transform>();
    t.Field("anchorMin", UiFieldAccess::anchorMin);
    t.Field("anchorMax", UiFieldAccess::anchorMax);
    t.Field("anchoredPosition", UiFieldAccess::anchoredPosition);
    t.Field("sizeDelta", UiFieldAccess::sizeDelta);
    t.Field("pivot", UiFieldAccess::pivot);
}

// These members are named directly, so they must stay accessible from here; one that becomes
// private has to go through UiFieldAccess. Between root canvases with equal sortingOrder,
// hierarchy order decides which draws first.
REGISTER_COMPONENT(engine::Canvas) {
    t.Base<engine::Component>();
    t.Field("renderMode", &Canvas::renderMode);
    t.Field("sortingOrder", &Canvas::sortingOrder);
    t.Field("worldCamera", &Canvas::worldCamera);
}

REGISTER_COMPONENT(engine::CanvasScaler) {
    t.Base<engine::Component>();
    t.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
    t.Field("scaleFactor", &CanvasScaler::scaleFactor);
    t.Field("referenceResolution", &CanvasScaler::referenceResolution);
    t.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

// UISystem hands alpha and raycast blocking from parent to child as it visits the tree, so values
// set here reach beyond the group's own object.
REGISTER_COMPONENT(engine::CanvasGroup) {
    t.Base<engine::Component>();
    t.Field("alpha", UiFieldAccess::alpha);
    t.Field("interactable", UiFieldAccess::interactable);
    t.Field("blocksRaycasts", UiFieldAccess::blocksRaycasts);
    t.Field("ignoreParentGroups", UiFieldAccess::ignoreParentGroups);
}

// There is nothing to set, but the component still needs its registration to be a known type.
REGISTER_COMPONENT(engine::RectMask2D) {
    t.Base<engine::Component>();
}

// When the mask graphic is hidden, its entry stays in UISystem's list with visible set to false.
REGISTER_COMPONENT(engine::Mask) {
    t.Base<engine::Component>();
    t.Field("showMaskGraphic", UiFieldAccess::showMaskGraphic);
}

// The fields shared by Image, RawImage and Text are registered once here; those types reach them
// through Base<engine::Graphic>.
REGISTER_COMPONENT(engine::Graphic) {
    t.Base<engine::Component>();
    t.Field("color", &Graphic::color);
    t.Field("raycastTarget", &Graphic::raycastTarget);
}

// With the two fields from Graphic, an Image has 8 + 2 = 10 to set.
REGISTER_COMPONENT(engine::Image) {
    t.Base<engine::Graphic>();
    t.Field("sprite", &Image::sprite);
    t.Field("type", &Image::type);
    t.Field("fillMethod", &Image::fillMethod);
    t.Field("fillOrigin", &Image::fillOrigin);
    t.Field("fillAmount", &Image::fillAmount);
    t.Field("fillClockwise", &Image::fillClockwise);
    t.Field("fillCenter", &Image::fillCenter);
    t.Field("preserveAspect", &Image::preserveAspect);
}

REGISTER_COMPONENT(engine::RawImage) {
    t.Base<engine::Graphic>();
    t.Field("texture", &RawImage::texture);
    t.Field("uvRect", &RawImage::uvRect);
}

REGISTER_RECORD(engine::Rect) {
    t.Field("x", &Rect::x);
    t.Field("y", &Rect::y);
    t.Field("width", &Rect::width);
    t.Field("height", &Rect::height);
}

REGISTER_COMPONENT(engine::Text) {
    t.Base<engine::Graphic>();
    t.Field("text", &Text::text);
    t.Field("font", &Text::font);
    t.Field("fontSize", &Text::fontSize);
    t.Field("alignment", &Text::alignment);
    t.Field("horizontalOverflow", &Text::horizontalOverflow);
    t.Field("verticalOverflow", &Text::verticalOverflow);
    t.Field("lineSpacing", &Text::lineSpacing);
    t.Field("resizeTextForBestFit", &Text::resizeTextForBestFit);
}

// Button, Toggle and Slider build on these four fields. This interactable belongs to one control
// and is separate from the CanvasGroup field of the same name.
REGISTER_COMPONENT(engine::Selectable) {
    t.Base<engine::Component>();
    t.Field("interactable", &Selectable::interactable);
    t.Field("transition", &Selectable::transition);
    t.Field("colors", &Selectable::colors);
    t.Field("targetGraphic", &Selectable::targetGraphic);
}

REGISTER_COMPONENT(engine::Button) {
    t.Base<engine::Selectable>();
}

REGISTER_COMPONENT(engine::ToggleGroup) {
    t.Base<engine::Component>();
    t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

// Seven fields in all: four from Selectable and three here. Writing isOn through its member
// pointer runs no Toggle function, so the write itself leaves other toggles of the group as they
// are.
REGISTER_COMPONENT(engine::Toggle) {
    t.Base<engine::Selectable>();
    t.Field("isOn", &Toggle::isOn);
    t.Field("graphic", &Toggle::graphic);
    t.Field("group", &Toggle::group);
}

// The write to value runs no Slider function either, so a template should give a number that
// already lies between its minValue and maxValue.
REGISTER_COMPONENT(engine::Slider) {
    t.Base<engine::Selectable>();
    t.Field("minValue", &Slider::minValue);
    t.Field("maxValue", &Slider::maxValue);
    t.Field("value", &Slider::value);
    t.Field("wholeNumbers", &Slider::wholeNumbers);
    t.Field("direction", &Slider::direction);
    t.Field("fillRect", &Slider::fillRect);
    t.Field("handleRect", &Slider::handleRect);
}

// This derives from Component, not Selectable, so it has no interactable, transition or colors
// field.
REGISTER_COMPONENT(engine::ScrollRect) {
    t.Base<engine::Component>();
    t.Field("content", &ScrollRect::content);
    t.Field("viewport", &ScrollRect::viewport);
    t.Field("horizontal", &ScrollRect::horizontal);
    t.Field("vertical", &ScrollRect::vertical);
    t.Field("movementType", &ScrollRect::movementType);
    t.Field("elasticity", &ScrollRect::elasticity);
    t.Field("inertia", &ScrollRect::inertia);
    t.Field("decelerationRate", &ScrollRect::decelerationRate);
}
