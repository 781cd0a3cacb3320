/*
 * Turns pointer events into the look and behavior of buttons, toggles and sliders. The handlers in
 * Selectable set the pressed, hovered and armed flags, and ApplyState maps them to a tint, again
 * on each Update so that direct field writes and canvas group changes show. Button and Toggle act
 * on a click only after TakeClick accepts it, while Slider converts the pointer's place on its
 * track into a value. Toggle and ToggleGroup call each other to keep a single toggle on.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable && gameObject() && ui_detail::EffectiveInteractable(gameObject(), groups_);
}

// The order is the priority: disabled hides a press, and a press hides the hover that usually
// comes with it.
Selectable::State Selectable::CurrentState() const {
    if (!IsInteractable()) return State::Disabled;
    if (pressed_) return State::Pressed;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

void Selectable::Awake() {
    gameObject()->UseTransform<RectTransform>();
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    // A control hidden in mid-press may miss its up and exit events, so stale flags would
    // otherwise survive until it is shown again.
    pressed_ = hovered_ = clickArmed_ = false;
    if (Graphic* g = targetGraphic.Get()) g->SetTint(Color::White());
}

void Selectable::ApplyState() {
    Graphic* g = targetGraphic.Get();
    if (!g || transition != SelectableTransition::ColorTint) return;
    Color c = colors.normalColor;
    switch (CurrentState()) {
        case State::Normal:
            break;
        case State::Highlighted:
            c = colors.highlightedColor;
            break;
        case State::Pressed:
            c = colors.pressedColor;
            break;
        case State::Disabled:
            c = colors.disabledColor;
            break;
    }
    g->SetTint(c * colors.colorMultiplier);
}

void Selectable::OnPointerDown(PointerEventData&) {
    // Recorded even when false, so a refused press also clears an arm left by an earlier press
    // that never became a click.
    clickArmed_ = IsInteractable();
    if (!clickArmed_) return;
    pressed_ = true;
    ApplyState();
}

void Selectable::OnPointerUp(PointerEventData&) {
    // clickArmed_ stays set, because TakeClick still needs it for a click that follows the
    // release.
    pressed_ = false;
    ApplyState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    // Tracked while not interactable too, so the highlight appears at once if the control becomes
    // interactable under the pointer.
    hovered_ = true;
    ApplyState();
}

void Selectable::OnPointerExit(PointerEventData&) {
    hovered_ = false;
    ApplyState();
}

// Uses up the arm, so one press gives at most one click, and checks again that the control is
// still usable at that moment.
bool Selectable::TakeClick() {
    const bool armed = clickArmed_;
    clickArmed_ = false;
    return armed && IsActiveAndEnabled() && IsInteractable();
}

void Button::OnPointerClick(PointerEventData&) {
    if (!TakeClick()) return;
    onClick.Invoke();
}

// ToggleGroup

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    // Searches the objects anew on each call, so there is no member list to keep in step when
    // toggles change group.
    for (Toggle* t : FindObjectsOfType<Toggle>())
        if (t->group.Get() == this && t->IsActiveAndEnabled()) out.push_back(t);
    return out;
}

// `t` must already be on: SetIsOn(false) refuses to turn off the last toggle of a group without
// allowSwitchOff, and finds `t` as the other one.
void ToggleGroup::NotifyToggleOn(Toggle* t) {
    for (Toggle* o : Toggles())
        if (o != t && o->isOn) o->SetIsOn(false);
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : Toggles())
        if (t->isOn) return true;
    return false;
}

// Toggle

void Toggle::SetIsOn(bool v, bool notify) {
    if (ToggleGroup* g = group.Get(); g && !v && isOn && !g->allowSwitchOff && IsActiveAndEnabled()) {
        // The last one on in a group that needs one stays on.
        bool other = false;
        for (Toggle* t : g->Toggles()) other = other || (t != this && t->isOn);
        if (!other) return;
    }
    if (isOn == v) return;
    // Set before the group is told, which lets the others switch off, and before the event, so
    // listeners find the group settled.
    isOn = v;
    if (Graphic* gr = graphic.Get()) gr->gameObject()->SetActive(isOn);
    if (isOn)
        if (ToggleGroup* g = group.Get()) g->NotifyToggleOn(this);
    if (notify) onValueChanged.Invoke(isOn);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!TakeClick()) return;
    SetIsOn(!isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    // Settles several toggles that start out on: each one enabled turns off the others.
    if (ToggleGroup* g = group.Get(); g && isOn) g->NotifyToggleOn(this);
    if (Graphic* gr = graphic.Get()) gr->gameObject()->SetActive(isOn);
}

void Toggle::Update() {
    Selectable::Update();
    // Catches direct writes to isOn. Only the graphic follows; no event is raised and the group is
    // not told.
    if (Graphic* gr = graphic.Get(); gr && gr->gameObject()->ActiveSelf() != isOn)
        gr->gameObject()->SetActive(isOn);
}

// Slider

float Slider::NormalizedValue() const {
    if (maxValue == minValue) return 0.f;
    // Also works with swapped limits: min 10, max 0 and value 2.5 give 0.75.
    return std::clamp((value - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetValue(float v, bool notify) {
    // std::clamp needs its limits in order, and minValue may be the larger one.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == value) {
        // The limits or the direction may have changed although the value did not.
        UpdateVisuals();
        return;
    }
    value = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value);
}

void Slider::SetNormalizedValue(float n) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(n, 0.f, 1.f));
}

void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    shown_ = value;
    const bool vertical =
        direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const int axis = vertical ? 1 : 0;
    if (RectTransform* f = fillRect.Get()) {
        Vector2 mn = f->AnchorMin(), mx = f->AnchorMax();
        // Anchors are fractions of the parent, so they carry the value directly. At 0.25 the fill
        // spans 0..0.25, or 0.75..1 when reversed; the other axis keeps its anchors.
        mn[axis] = reversed ? 1.f - n : 0.f;
        mx[axis] = reversed ? 1.f : n;
        f->SetAnchorMin(mn);
        f->SetAnchorMax(mx);
    }
    if (RectTransform* h = handleRect.Get()) {
        Vector2 mn = h->AnchorMin(), mx = h->AnchorMax();
        mn[axis] = mx[axis] = reversed ? 1.f - n : n;
        h->SetAnchorMin(mn);
        h->SetAnchorMax(mx);
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    SetValue(value, false);
    UpdateVisuals();
}

void Slider::Update() {
    Selectable::Update();
    // Catches direct writes to `value`, limiting and showing them without an event.
    if (shown_ != value) SetValue(value, false), UpdateVisuals();
}

void Slider::UpdateDrag(const PointerEventData& e) {
    // The track is the fill's or the handle's parent, else the slider itself.
    RectTransform* track = nullptr;
    if (RectTransform* f = fillRect.Get()) track = f->ParentRect();
    if (!track)
        if (RectTransform* h = handleRect.Get()) track = h->ParentRect();
    if (!track) track = dynamic_cast<RectTransform*>(transform());
    if (!track) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(track, e.position, nullptr, local)) return;
    const Rect r = track->GetRect();
    const bool vertical =
        direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    // The rect is relative to its pivot, hence the subtraction. On a centered track 200 wide, x =
    // -50 gives (-50 + 100) / 200 = 0.25, which right-to-left turns into 0.75.
    float n = vertical ? (r.height != 0.f ? (local.y - r.y) / r.height : 0.f)
                       : (r.width != 0.f ? (local.x - r.x) / r.width : 0.f);
    n = std::clamp(n, 0.f, 1.f);
    SetNormalizedValue(reversed ? 1.f - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    // A press moves the value at once, without waiting for a drag.
    if (IsInteractable()) UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) UpdateDrag(e);
}

}  // namespace engine
