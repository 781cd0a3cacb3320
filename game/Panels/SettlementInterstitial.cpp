/*
 * Reveals a button after a delay and runs one delayed request as a coroutine on the owning
 * component. A single handle tracks the pending request, so scheduling a new one first cancels the
 * old.
 */
#include "game/Panels/SettlementInterstitial.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "game/Framework/UIPanelFaderService.h"
#include "game/Managers/TrackPoint.h"

namespace Korvane::Panels {

void SettlementInterstitial::ApplyRemoteDelay(float& delay) {
    const auto& remote = ::TrackPoint::firebaseData;
    // Milliseconds to seconds: 1500 becomes 1.5, while 0 leaves the caller's delay alone.
    if (remote && remote->inter_delay >= 1) delay = static_cast<float>(remote->inter_delay) / 1000.f;
}

void SettlementInterstitial::RevealButton(engine::Button* button, float delay, float fade,
                                          std::function<void()> then) {
    // Without a button, `then` does not run either.
    if (!button) return;
    if (::Framework::UIPanelFaderService* fader = ::Framework::UIPanelFaderService::Instance()) {
        fader->ShowButtonAfterDelay(button->gameObject(), delay, fade, std::move(then));
        return;
    }
    button->SetInteractable(true);
    if (auto* cg = button->GetComponent<engine::CanvasGroup>()) {
        cg->SetAlpha(1.f);
        cg->SetInteractable(true);
        cg->SetBlocksRaycasts(true);
    }
    if (then) then();
}

void SettlementInterstitial::Schedule(engine::Component& owner, float seconds,
                                      std::function<void()> request) {
    // Cancels even when the inactive owner prevents a new start, so no older request survives.
    Cancel(owner);
    if (owner.gameObject()->ActiveInHierarchy())
        co_ = owner.StartCoroutine(Delayed(this, seconds, std::move(request)));
}

void SettlementInterstitial::Cancel(engine::Component& owner) {
    if (co_.IsRunning()) owner.StopCoroutine(co_);
    co_ = {};
}

// The sequence belongs to the panel that owns `self`, so `self` outlives every step.
engine::Routine SettlementInterstitial::Delayed(SettlementInterstitial* self, float seconds,
                                                std::function<void()> request) {
    co_await engine::WaitForSeconds(seconds);
    // The handle is cleared before the request runs, so a request that calls Schedule or Cancel
    // does not stop the coroutine it is running in.
    self->co_ = {};
    request();
}

}  // namespace Korvane::Panels
