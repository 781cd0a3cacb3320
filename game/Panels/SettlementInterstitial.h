#pragma once

// The interstitial a settlement panel requests a while after its exit button appears: the
// button's delayed reveal, then one request on game time, cancelled when the panel hides.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"

namespace engine {
class Button;
}

namespace Korvane::Panels {

class SettlementInterstitial {
public:
    // `delay` becomes the remote "inter_delay" (milliseconds) / 1000 when that is at least 1;
    // otherwise it keeps its value.
    static void ApplyRemoteDelay(float& delay);

    // Fades `button` in after `delay` over `fade` through the fader service, then runs `then`.
    // Without the fader the button is usable at once and `then` runs at once.
    static void RevealButton(engine::Button* button, float delay, float fade, std::function<void()> then);

    // Replaces a pending request: `request` runs `seconds` of game time from now, as a sequence of
    // `owner` (none is started while `owner` is inactive).
    void Schedule(engine::Component& owner, float seconds, std::function<void()> request);
    void Cancel(engine::Component& owner);

private:
    static engine::Routine Delayed(SettlementInterstitial* self, float seconds,
                                   std::function<void()> request);
    engine::Coroutine co_;
};

}  // namespace Korvane::Panels
