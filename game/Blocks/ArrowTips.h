#pragma once

// A hint arrow bobbing beside a button; it fades out when the button is pressed. It is never
// reset: once faded it stays inactive.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class SpriteRenderer;
}

namespace Korvane::Blocks {
class Button;
}

class ArrowTips : public engine::Component {
public:
    enum class Direction { Left = 0, Right = 1 };

    Direction direction = Direction::Left;
    float moveDistance = 0.3f;
    float moveSpeed = 2.f;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    engine::Ref<Korvane::Blocks::Button> linkedButton;
    float fadeOutDuration = 0.3f;

    void OnButtonPressed();
    void SetDirection(Direction d);
    void ToggleDirection();
    bool IsFadingOut() const { return _isFadingOut; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void ApplyDirection();

    engine::Vector3 _startLocalPos;
    float _timer = 0.f;
    bool _isFadingOut = false;
    float _fadeTimer = 0.f;
    engine::Color _originalColor = engine::Color::White();
    engine::Ref<Korvane::Blocks::Button> _subscribedButton;
};
