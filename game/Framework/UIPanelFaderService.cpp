/*
 * Fades the alpha of an object's canvas group over several frames and switches its input to match.
 * The state kept per object holds its group, the running fade and a pending delayed reveal. Show
 * and Hide stop the current fade and start a coroutine from the alpha the group has now, while the
 * instant forms write the end values directly. Delayed buttons wait in a second coroutine, then
 * enter the same fade with the reveal flag set. Tokens from one counter tell a coroutine and its
 * starter whether the state still belongs to them.
 */
#include "game/Framework/UIPanelFaderService.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Selectable.h"

namespace Framework {

namespace {
void SetInput(engine::CanvasGroup* cg, bool on) {
    cg->SetInteractable(on);
    cg->SetBlocksRaycasts(on);
}

void SetButtonInteractable(engine::GameObject* go, bool on) {
    if (auto* b = go->GetComponent<engine::Button>()) b->SetInteractable(on);
}

engine::CanvasGroup* GetOrAddGroup(engine::GameObject* go) {
    auto* cg = go->GetComponent<engine::CanvasGroup>();
    return cg ? cg : go->AddComponent<engine::CanvasGroup>();
}
}  // namespace

// Unscaled time lets fades and button delays advance even while the time scale is zero.
float UIPanelFaderService::FrameTime() const {
    return useUnscaledTime ? engine::Time::UnscaledDeltaTime() : engine::Time::DeltaTime();
}

UIPanelFaderService::FadeState& UIPanelFaderService::EnsureState(engine::GameObject* panel) {
    FadeState& s = targetToState[panel->GetInstanceID()];
    s.target = panel;
    if (!s.canvasGroup) {
        engine::CanvasGroup* cg = GetOrAddGroup(panel);
        s.canvasGroup = cg;
        // Runs on first use, or when the group is gone. An inactive object starts from alpha 0, so
        // its first Show fades in from nothing instead of from whatever alpha the group had.
        if (!panel->ActiveSelf()) {
            cg->SetAlpha(0.f);
            SetInput(cg, false);
        }
    }
    return s;
}

void UIPanelFaderService::StopFade(FadeState& state) {
    // Zero means no fade; issued tokens start at 1, so none can match it. A fade stopped here
    // never reaches its end, and its onComplete is not called.
    state.routineToken = 0;
    if (state.routine.IsRunning()) StopCoroutine(state.routine);
    state.routine = {};
}

void UIPanelFaderService::StopWait(FadeState& state) {
    // A cancelled wait drops its callback too. Show, Hide and the instant forms do not come here,
    // so they leave a pending reveal in place.
    state.waitToken = 0;
    if (state.pendingWait.IsRunning()) StopCoroutine(state.pendingWait);
    state.pendingWait = {};
}

void UIPanelFaderService::StartFade(FadeState& state, float target, float duration,
                                    std::function<void()> onComplete, bool reveal) {
    const uint64_t key = state.target ? state.target->GetInstanceID() : 0;
    const uint64_t token = nextToken_++;
    // Stored before the coroutine starts, because FadeTo compares it at its end and may get there
    // inside StartCoroutine. With duration 0 it has already reset the token to 0 by the time the
    // call returns, and the check below then leaves the finished handle out of the state.
    state.routineToken = token;
    engine::Coroutine c = StartCoroutine(
        FadeTo(state.canvasGroup, target, duration, std::move(onComplete), key, token, reveal));
    // A zero-length fade may have finished (and started another) inside the call.
    auto it = targetToState.find(key);
    if (it != targetToState.end() && it->second.routineToken == token) it->second.routine = c;
}

void UIPanelFaderService::Show(engine::GameObject* panel, float duration, std::function<void()> onComplete) {
    ShowFade(panel, duration, std::move(onComplete), false);
}

void UIPanelFaderService::ShowFade(engine::GameObject* panel, float duration,
                                   std::function<void()> onComplete, bool reveal) {
    if (!panel) return;
    FadeState& s = EnsureState(panel);
    // Written as a negated test so that NaN takes the default as well as negatives: -1 becomes
    // defaultShowDuration, while 0 stays 0 and completes without waiting a frame.
    if (!(duration >= 0.f)) duration = defaultShowDuration;
    StopFade(s);
    if (!panel->ActiveSelf()) panel->SetActive(true);
    StartFade(s, 1.f, duration, std::move(onComplete), reveal);
}

void UIPanelFaderService::Hide(engine::GameObject* panel, float duration, std::function<void()> onComplete) {
    if (!panel) return;
    FadeState& s = EnsureState(panel);
    if (!(duration >= 0.f)) duration = defaultHideDuration;
    StopFade(s);
    StartFade(s, 0.f, duration, std::move(onComplete));
}

engine::Routine UIPanelFaderService::FadeTo(engine::Ref<engine::CanvasGroup> cg, float target, float duration,
                                            std::function<void()> onComplete, uint64_t stateKey,
                                            uint64_t token, bool reveal) {
    engine::CanvasGroup* g = cg.Get();
    // When the group has been destroyed the fade just ends, here and at the later checks, without
    // calling onComplete.
    if (!g) co_return;
    const float start = g->Alpha();
    float t = 0.f;
    const bool visible = target >= 0.999f;
    // Input is off at the start of both directions: a fade-out keeps it off, and a fade-in gets it
    // back at the threshold below.
    SetInput(g, false);
    bool interactableEnabled = false;
    if (duration != 0.f) {
        while (t < duration) {
            // Time is added before the alpha is written, so the first pass already moves it.
            // Fading from 0 to 1 over 0.15 s with 0.05 s frames gives about 0.33, then 0.67, then
            // 1; with a threshold of 0.5, input comes on at the second step.
            t += FrameTime();
            // Fetched again on each pass, since the group can be destroyed while the coroutine is
            // suspended.
            g = cg.Get();
            if (!g) co_return;
            g->SetAlpha(start + (target - start) * std::clamp(t / duration, 0.f, 1.f));
            if (visible && !interactableEnabled && g->Alpha() >= interactableEnableThreshold) {
                SetInput(g, true);
                interactableEnabled = true;
            }
            co_await engine::NextFrame{};
        }
    }
    g = cg.Get();
    if (!g) co_return;
    // Lands exactly on the target, and is the one alpha write when the duration is 0.
    g->SetAlpha(target);
    if (!visible) {
        if (g->gameObject()->ActiveSelf()) g->gameObject()->SetActive(false);
        SetInput(g, false);
    } else if (!interactableEnabled) {
        // Reached when the loop did not enable input, as with a zero duration.
        SetInput(g, true);
    }
    // Finished: forget the handle so a fade started by the callback is not mistaken for this one.
    auto it = targetToState.find(stateKey);
    if (it != targetToState.end() && it->second.routineToken == token) {
        it->second.routineToken = 0;
        it->second.routine = {};
    }
    // The fade itself touches the group alone, so the button's own interactable flag, cleared by
    // InitializeButtonForDelayedShow, has to be restored separately.
    if (reveal)
        if (auto r = targetToState.find(stateKey); r != targetToState.end())
            if (engine::GameObject* b = r->second.target.Get()) {
                if (engine::CanvasGroup* rg = r->second.canvasGroup.Get()) SetInput(rg, true);
                SetButtonInteractable(b, true);
            }
    // Runs last, with the state already released, so the callback can start a new fade on the same
    // object.
    if (onComplete) onComplete();
}

void UIPanelFaderService::ShowInstant(engine::GameObject* panel, std::function<void()> onComplete) {
    if (!panel) return;
    FadeState& s = EnsureState(panel);
    if (!panel->ActiveSelf()) panel->SetActive(true);
    if (engine::CanvasGroup* cg = s.canvasGroup.Get()) {
        cg->SetAlpha(1.f);
        SetInput(cg, true);
    }
    // No frame passes between the writes above and this stop, so the old fade cannot overwrite
    // them. The callback then runs before this method returns.
    StopFade(s);
    if (onComplete) onComplete();
}

void UIPanelFaderService::HideInstant(engine::GameObject* panel, std::function<void()> onComplete) {
    if (!panel) return;
    FadeState& s = EnsureState(panel);
    if (engine::CanvasGroup* cg = s.canvasGroup.Get()) {
        cg->SetAlpha(0.f);
        SetInput(cg, false);
    }
    if (panel->ActiveSelf()) panel->SetActive(false);
    StopFade(s);
    if (onComplete) onComplete();
}

void UIPanelFaderService::InitializeButtonForDelayedShow(engine::GameObject* button) {
    if (!button) return;
    FadeState& s = EnsureState(button);
    if (engine::CanvasGroup* cg = s.canvasGroup.Get()) {
        cg->SetAlpha(0.f);
        SetInput(cg, false);
    }
    // Blocks the button itself as well as its group; the end of a reveal fade lifts both.
    SetButtonInteractable(button, false);
}

void UIPanelFaderService::Reveal(engine::GameObject* button, float fadeDuration,
                                 std::function<void()> onComplete) {
    // The reveal is a flag of the fade (a callback capturing the button and `onComplete` took the
    // heap on every delayed button).
    ShowFade(button, fadeDuration, std::move(onComplete), true);
}

void UIPanelFaderService::ShowButtonAfterDelay(engine::GameObject* button, float delay, float fadeDuration,
                                               std::function<void()> onComplete) {
    if (!button) return;
    InitializeButtonForDelayedShow(button);
    FadeState& s = EnsureState(button);
    // A repeated request replaces the earlier wait, so the delay counts again from zero.
    StopWait(s);
    if (delay <= 0.f) {
        Reveal(button, fadeDuration, std::move(onComplete));
        return;
    }
    const uint64_t key = button->GetInstanceID();
    const uint64_t token = nextToken_++;
    // Stored first for the same reason as in StartFade: a delay no longer than the current frame
    // time finishes inside StartCoroutine, and the handle must then not be kept.
    s.waitToken = token;
    engine::Coroutine c =
        StartCoroutine(WaitThenReveal(button, delay, fadeDuration, std::move(onComplete), key, token));
    auto it = targetToState.find(key);
    if (it != targetToState.end() && it->second.waitToken == token) it->second.pendingWait = c;
}

engine::Routine UIPanelFaderService::WaitThenReveal(engine::Ref<engine::GameObject> button, float delay,
                                                    float fadeDuration, std::function<void()> onComplete,
                                                    uint64_t stateKey, uint64_t token) {
    float waited = 0.f;
    for (;;) {
        // The current frame counts towards the delay. A delay of 0.1 s with 0.04 s frames gives
        // 0.04, 0.08 and 0.12, so the reveal starts on the third pass, after two waits.
        waited += FrameTime();
        if (waited >= delay) break;
        co_await engine::NextFrame{};
    }
    auto it = targetToState.find(stateKey);
    // A different token means this wait was cancelled or replaced, so it leaves the state alone.
    if (it == targetToState.end() || it->second.waitToken != token) co_return;
    // Cleared before Reveal, so the state shows no pending wait by the time the fade starts.
    it->second.waitToken = 0;
    it->second.pendingWait = {};
    if (engine::GameObject* b = button.Get()) Reveal(b, fadeDuration, std::move(onComplete));
}

void UIPanelFaderService::ResetButtonState(engine::GameObject* button) {
    if (!button) return;
    FadeState& s = EnsureState(button);
    if (engine::CanvasGroup* cg = s.canvasGroup.Get()) {
        cg->SetAlpha(0.f);
        SetInput(cg, false);
    }
    SetButtonInteractable(button, false);
    // Stops both the fade and the wait, so neither can bring the button back later, and their
    // callbacks are dropped.
    StopFade(s);
    StopWait(s);
}

}  // namespace Framework

REGISTER_COMPONENT(Framework::UIPanelFaderService) {
    using F = Framework::UIPanelFaderService;
    t.Field("defaultShowDuration", &F::defaultShowDuration);
    t.Field("defaultHideDuration", &F::defaultHideDuration);
    t.Field("useUnscaledTime", &F::useUnscaledTime);
    t.Field("interactableEnableThreshold", &F::interactableEnableThreshold);
}
