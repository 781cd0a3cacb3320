#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RectTransform;

struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.f;
};

enum class SelectableTransition { None, ColorTint };

// A control with a normal / highlighted / pressed / disabled look tinting its target graphic.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable = true;
    SelectableTransition transition = SelectableTransition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;

    // interactable and every canvas group above allows interaction.
    bool IsInteractable() const;
    State CurrentState() const;
    void SetInteractable(bool v) {
        interactable = v;
        ApplyState();
    }

    void Awake() override;
    void OnEnable() override { ApplyState(); }
    void OnDisable() override;
    void Update() override { ApplyState(); }
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

protected:
    void ApplyState();
    // A click counts only for a press that began on the control while it was interactable (a
    // control revealed during a press does not take it).
    bool TakeClick();
    bool pressed_ = false;
    bool hovered_ = false;
    bool clickArmed_ = false;

private:
    mutable ui_detail::GroupChainMemo groups_;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;
    void OnPointerClick(PointerEventData& e) override;
};

class Toggle;

// At most one toggle of the group is on (none only if allowSwitchOff).
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    // Turns the group's other toggles off.
    void NotifyToggleOn(Toggle* t);
    bool AnyTogglesOn() const;
    // The active toggles whose group is this one.
    std::vector<Toggle*> Toggles() const;
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    bool isOn = true;
    Ref<Graphic> graphic;  // shown while on
    Ref<ToggleGroup> group;
    Event<bool> onValueChanged;

    // Sets the value; listeners hear it only when it changes and `notify` is set.
    void SetIsOn(bool value, bool notify = true);
    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override;
    void Update() override;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between min and max set by dragging; the fill and the handle follow the value.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    float minValue = 0.f;
    float maxValue = 1.f;
    float value = 0.f;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;

    void SetValue(float v, bool notify = true);
    float NormalizedValue() const;
    void SetNormalizedValue(float n);
    // Applies the value to the fill and handle rects.
    void UpdateVisuals();

    void OnEnable() override;
    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.Use(); }

private:
    void UpdateDrag(const PointerEventData& e);
    float shown_ = -1e30f;
};

}  // namespace engine
