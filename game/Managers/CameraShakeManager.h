#pragma once

// A random, non-decaying camera offset for a short time; the follow camera adds it.
#include "engine/core/Coroutine.h"
#include "engine/core/math/Vector3.h"
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Managers {

class CameraShakeManager : public Korvane::Framework::MonoSingleton<CameraShakeManager> {
public:
    float defaultDuration = 0.05f;
    float defaultMagnitude = 0.05f;

    float DefaultDuration() const { return defaultDuration; }
    float DefaultMagnitude() const { return defaultMagnitude; }
    engine::Vector3 CurrentShakeOffset() const { return currentShakeOffset; }
    bool IsShaking() const { return shakeCoroutine.IsRunning(); }

    // A value of 0 or less takes the default.
    void ShakeCamera(float duration = -1.f, float magnitude = -1.f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine Shake(float duration, float magnitude);
    void OnVibrationToggled(bool isEnabled);

    engine::Coroutine shakeCoroutine;
    engine::Vector3 currentShakeOffset;
    float currentActiveMagnitude = 0.f;
    bool subscribed = false;
};

}  // namespace Korvane::Managers
