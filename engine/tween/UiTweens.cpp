// Tweens of UI values.
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The start position is read when the tween first applies, so changes made during a delay count.
// If the rect is gone, the getter returns zero and the setter does nothing.
Tween Tween::AnchorPos(RectTransform* t, const Vector2& end, float duration) {
    Ref<RectTransform> r(t);
    return To<Vector2>([r] { return r ? r->AnchoredPosition() : Vector2::Zero(); },
                       [r](const Vector2& v) {
                           if (r) r->SetAnchoredPosition(v);
                       },
                       end, duration)
        .SetTarget(t);
}

Tween Tween::SizeDelta(RectTransform* t, const Vector2& end, float duration) {
    Ref<RectTransform> r(t);
    return To<Vector2>([r] { return r ? r->SizeDelta() : Vector2::Zero(); },
                       [r](const Vector2& v) {
                           if (r) r->SetSizeDelta(v);
                       },
                       end, duration)
        .SetTarget(t);
}

// SetAlpha ignores a value with the same bits, so frames that leave the alpha unchanged do not
// mark the object as changed.
Tween Tween::Fade(CanvasGroup* g, float end, float duration) {
    Ref<CanvasGroup> r(g);
    return To<float>([r] { return r ? r->Alpha() : 0.f; },
                     [r](const float& v) {
                         if (r) r->SetAlpha(v);
                     },
                     end, duration)
        .SetTarget(g);
}

// Writes only the alpha channel, so red, green and blue can be changed by other code meanwhile.
Tween Tween::Fade(Graphic* g, float end, float duration) {
    Ref<Graphic> r(g);
    return To<float>([r] { return r ? r->color.a : 0.f; },
                     [r](const float& v) {
                         if (r) r->color.a = v;
                     },
                     end, duration)
        .SetTarget(g);
}

// Blends all four channels, alpha included, so running it beside a Fade on the same graphic makes
// both write the alpha, and the later one in a frame wins.
Tween Tween::ColorTo(Graphic* g, const Color& end, float duration) {
    Ref<Graphic> r(g);
    return To<Color>([r] { return r ? r->color : Color::White(); },
                     [r](const Color& v) {
                         if (r) r->color = v;
                     },
                     end, duration)
        .SetTarget(g);
}

// The value is not clamped here: an ease that overshoots, such as OutBack towards 1, briefly
// writes amounts above 1.
Tween Tween::FillAmount(Image* image, float end, float duration) {
    Ref<Image> r(image);
    return To<float>([r] { return r ? r->fillAmount : 0.f; },
                     [r](const float& v) {
                         if (r) r->fillAmount = v;
                     },
                     end, duration)
        .SetTarget(image);
}

}  // namespace engine
