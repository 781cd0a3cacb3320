/*
 * Slides a hint sprite from side to side around its starting local position until the linked
 * button's press event arrives, then fades it out and deactivates its object. Awake records the
 * position and colour that Update works from, while OnEnable and OnDisable hold the subscription
 * that leads to OnButtonPressed. That handler only raises the fading flag and zeroes the fade
 * clock; Update does the rest frame by frame.
 */
#include "game/Blocks/ArrowTips.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Blocks/Button.h"

void ArrowTips::Awake() {
    if (!spriteRenderer) spriteRenderer = GetComponent<engine::SpriteRenderer>();
    _startLocalPos = transform()->LocalPosition();
    if (engine::SpriteRenderer* r = spriteRenderer.Get()) _originalColor = r->color;
    // Called directly because SetDirection returns early when the value is unchanged, which would
    // leave the sprite's flip unset at startup.
    ApplyDirection();
}

void ArrowTips::OnEnable() {
    if (Korvane::Blocks::Button* b = linkedButton.Get()) {
        // Removing first keeps a single subscription when the component is enabled again, so one
        // press runs the handler once.
        b->OnPressed.Remove(this, &ArrowTips::OnButtonPressed);
        b->OnPressed.Add(this, &ArrowTips::OnButtonPressed);
        // Remembers the button really subscribed to, so OnDisable unsubscribes from it even if
        // linkedButton has been reassigned since.
        _subscribedButton = b;
    }
}

void ArrowTips::OnDisable() {
    if (Korvane::Blocks::Button* b = _subscribedButton.Get())
        b->OnPressed.Remove(this, &ArrowTips::OnButtonPressed);
    _subscribedButton.Reset();
}

void ArrowTips::Update() {
    const float dt = engine::Time::DeltaTime();
    if (!_isFadingOut) {
        _timer += dt * moveSpeed;
        // The sign only mirrors the swing: with moveDistance 0.3 both directions cover -0.3 to
        // 0.3, but Right sets off to the right and Left to the left.
        const float s = direction == Direction::Right ? 1.f : -1.f;
        transform()->SetLocalPosition(_startLocalPos +
                                      engine::Vector3(std::sin(_timer) * moveDistance * s, 0.f, 0.f));
        return;
    }
    _fadeTimer += dt;
    // A duration of zero or less counts as finished at once and avoids the division. With 0.3 s,
    // 0.15 s of fading gives t = 0.5 and alpha 0.5.
    const float t = fadeOutDuration > 0.f ? _fadeTimer / fadeOutDuration : 1.f;
    if (engine::SpriteRenderer* r = spriteRenderer.Get()) {
        engine::Color c = _originalColor;
        c.a = 1.f - std::clamp(t, 0.f, 1.f);
        r->color = c;
    }
    if (t >= 1.f) gameObject()->SetActive(false);
}

void ArrowTips::OnButtonPressed() {
    _isFadingOut = true;
    _fadeTimer = 0.f;
}

void ArrowTips::SetDirection(Direction d) {
    if (d == direction) return;
    direction = d;
    ApplyDirection();
}

void ArrowTips::ToggleDirection() {
    direction = direction == Direction::Left ? Direction::Right : Direction::Left;
    ApplyDirection();
}

void ArrowTips::ApplyDirection() {
    if (engine::SpriteRenderer* r = spriteRenderer.Get()) r->flipX = direction == Direction::Right;
}

REGISTER_ENUM(ArrowTips::Direction, {"Left", ArrowTips::Direction::Left},
              {"Right", ArrowTips::Direction::Right});

REGISTER_COMPONENT(ArrowTips) {
    t.Field("direction", &ArrowTips::direction);
    t.Field("moveDistance", &ArrowTips::moveDistance);
    t.Field("moveSpeed", &ArrowTips::moveSpeed);
    t.Field("spriteRenderer", &ArrowTips::spriteRenderer);
    t.Field("linkedButton", &ArrowTips::linkedButton);
    t.Field("fadeOutDuration", &ArrowTips::fadeOutDuration);
}
