/*
 * Turns shake requests into a random XY offset that is redrawn once a frame and falls back to zero
 * when the shake ends. ShakeCamera filters the request and starts the coroutine, which alone
 * writes non-zero offsets; switching vibration off cuts it short.
 */
#include "game/Managers/CameraShakeManager.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/Managers/SettingsManager.h"

namespace Korvane::Managers {

void CameraShakeManager::Start() {
    SettingsManager::OnVibrationToggled.Add(this, &CameraShakeManager::OnVibrationToggled);
    subscribed = true;
}

void CameraShakeManager::OnDestroy() {
    MonoSingleton::OnDestroy();
    if (subscribed) SettingsManager::OnVibrationToggled.Remove(this, &CameraShakeManager::OnVibrationToggled);
    subscribed = false;
}

void CameraShakeManager::ShakeCamera(float duration, float magnitude) {
    if (SettingsManager* settings = SettingsManager::Instance(); settings && !settings->vibrationEnabled)
        return;
    if (duration <= 0.f) duration = defaultDuration;
    if (magnitude <= 0.f) magnitude = defaultMagnitude;
    if (shakeCoroutine.IsRunning()) {
        // A weaker request cannot replace a stronger running shake, while an equal one restarts
        // the time: during a shake of 0.1, a request of 0.05 is dropped and another of 0.1 begins
        // afresh.
        if (magnitude < currentActiveMagnitude) return;
        StopCoroutine(shakeCoroutine);
        shakeCoroutine = {};
        currentShakeOffset = engine::Vector3::Zero();
    }
    currentActiveMagnitude = magnitude;
    shakeCoroutine = StartCoroutine(Shake(duration, magnitude));
}

engine::Routine CameraShakeManager::Shake(float duration, float magnitude) {
    float elapsed = 0.f;
    while (elapsed < duration) {
        currentShakeOffset = engine::Vector3(engine::Random::Range(-1.f, 1.f) * magnitude,
                                             engine::Random::Range(-1.f, 1.f) * magnitude, 0.f);
        // Unscaled time lets the shake run out even while the game's time scale is zero.
        elapsed += engine::Time::UnscaledDeltaTime();
        co_await engine::NextFrame();
    }
    currentShakeOffset = engine::Vector3::Zero();
    shakeCoroutine = {};
    currentActiveMagnitude = 0.f;
}

void CameraShakeManager::OnVibrationToggled(bool isEnabled) {
    // currentActiveMagnitude may keep its old value here, because ShakeCamera compares it only
    // while a shake is running.
    if (isEnabled || !shakeCoroutine.IsRunning()) return;
    StopCoroutine(shakeCoroutine);
    shakeCoroutine = {};
    currentShakeOffset = engine::Vector3::Zero();
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::CameraShakeManager) {
    using M = Korvane::Managers::CameraShakeManager;
    t.Base<engine::Component>();
    t.Field("defaultDuration", &M::defaultDuration);
    t.Field("defaultMagnitude", &M::defaultMagnitude);
}
