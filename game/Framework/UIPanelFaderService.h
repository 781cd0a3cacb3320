/*
 * Declares a singleton that owns the fade state of the objects it is asked to show or hide.
 * Callers pass an object, a duration and a callback; the private part turns these into coroutines
 * and keeps their handles, so that a later request can stop an earlier one. A null object is
 * ignored, and its callback is not called.
 */
#pragma once

// Alpha fades of UI objects on the fader's own per-frame routines.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "game/Framework/MonoSingleton.h"

namespace Framework {

class UIPanelFaderService : public Korvane::Framework::MonoSingleton<UIPanelFaderService> {
public:
    // Seconds, used when a caller passes a negative duration.
    float defaultShowDuration = 0.15f;
    float defaultHideDuration = 0.12f;
    bool useUnscaledTime = true;
    // Alpha at which a fade-in starts to accept input, before the fade is complete.
    float interactableEnableThreshold = 0.5f;

    class FadeState {
    public:
        engine::Ref<engine::CanvasGroup> canvasGroup;
        engine::Coroutine routine;
        engine::Coroutine pendingWait;  // delayed button reveal not yet started
        engine::Ref<engine::GameObject> target;
        // Token of the fade that owns this state, or 0 for none; waitToken does the same for the
        // pending reveal.
        uint64_t routineToken = 0;
        uint64_t waitToken = 0;
    };

    UIPanelFaderService() { targetToState.reserve(64); }

    void Show(engine::GameObject* panel, float duration = -1.f, std::function<void()> onComplete = nullptr);
    void Hide(engine::GameObject* panel, float duration = -1.f, std::function<void()> onComplete = nullptr);
    void ShowInstant(engine::GameObject* panel, std::function<void()> onComplete = nullptr);
    void HideInstant(engine::GameObject* panel, std::function<void()> onComplete = nullptr);

    void ShowButtonAfterDelay(engine::GameObject* button, float delay, float fadeDuration = -1.f,
                              std::function<void()> onComplete = nullptr);
    void InitializeButtonForDelayedShow(engine::GameObject* button);
    void ResetButtonState(engine::GameObject* button);

private:
    // Creates the entry on first use. The reference stays valid while other entries are added,
    // because an unordered_map does not move its elements on a rehash.
    FadeState& EnsureState(engine::GameObject* panel);
    void StopFade(FadeState& state);
    void StopWait(FadeState& state);
    // `reveal`: at the end, the object's group takes input and its button is made interactable
    // (before `onComplete`).
    void StartFade(FadeState& state, float target, float duration, std::function<void()> onComplete,
                   bool reveal = false);
    void ShowFade(engine::GameObject* panel, float duration, std::function<void()> onComplete, bool reveal);
    // Parameters are taken by value because the coroutine outlives the call; a reference could
    // dangle after the first wait.
    engine::Routine FadeTo(engine::Ref<engine::CanvasGroup> cg, float target, float duration,
                           std::function<void()> onComplete, uint64_t stateKey, uint64_t token, bool reveal);
    engine::Routine WaitThenReveal(engine::Ref<engine::GameObject> button, float delay, float fadeDuration,
                                   std::function<void()> onComplete, uint64_t stateKey, uint64_t token);
    void Reveal(engine::GameObject* button, float fadeDuration, std::function<void()> onComplete);
    float FrameTime() const;

    // Keyed by the object's instance id; one state per object for the run.
    std::unordered_map<uint64_t, FadeState> targetToState;
    // Shared by fades and waits and only ever increased, so a token is not handed out twice.
    uint64_t nextToken_ = 1;
};

}  // namespace Framework
