/*
 * Runs a timed popup where the player watches a video to revive or skips, and running out of time
 * counts as a skip. The countdown starts once the opening has finished; Update then ticks it and
 * pulses the number whenever the displayed second changes. Either outcome closes the panel and
 * tells the game state manager from the close callback. m_Leaving lets one outcome through per
 * opening, and m_Opening numbers the openings so that a late video result cannot act on a newer
 * one.
 */
#include "game/Panels/RevivePanel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Framework/UIPanelFaderService.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/MySDKManager.h"

using ::Framework::UIPanelFaderService;
using Korvane::Framework::FindInstance;
using Korvane::Managers::GameStateManager;
using Q_GameFramework::GameDebug;

namespace Korvane::Panels {

namespace {
// Rounds up, so 4.2 shows 5 and 0.1 still shows 1. Zero appears only when the time is used up, and
// negative input is clamped to it.
int WholeSeconds(float t) {
    return static_cast<int>(std::ceil(std::max(t, 0.f)));
}
}  // namespace

void RevivePanel::OnPanelAwake() {
    ::Framework::UIPanel::OnPanelAwake();
    if (engine::Button* b = m_ReviveButton.Get()) {
        // Removing first keeps a repeated awake from subscribing twice, which would run the
        // handler twice per click.
        b->onClick.Remove(this, &RevivePanel::OnReviveClicked);
        b->onClick.Add(this, &RevivePanel::OnReviveClicked);
    }
    if (engine::Button* b = m_SkipButton.Get()) {
        b->onClick.Remove(this, &RevivePanel::OnSkipClicked);
        b->onClick.Add(this, &RevivePanel::OnSkipClicked);
    }
}

void RevivePanel::OnPanelOpen() {
    ::Framework::UIPanel::OnPanelOpen();
    // A new number makes video callbacks from earlier openings stale.
    ++m_Opening;
    m_Leaving = false;
    // Taken before any pulse of this opening starts, because StopPulse restores this value.
    // Closing stops the pulse, so a reopened panel does not pick up a half-scaled text.
    if (engine::Text* t = m_CountdownText.Get()) m_OriginalScale = t->transform()->LocalScale();
    if (engine::Button* b = m_SkipButton.Get())
        if (UIPanelFaderService* fader = UIPanelFaderService::Instance())
            fader->InitializeButtonForDelayedShow(b->gameObject());
}

void RevivePanel::OnPanelOpenComplete() {
    ::Framework::UIPanel::OnPanelOpenComplete();
    StartCountdown();
    engine::Button* skip = m_SkipButton.Get();
    if (!skip) return;
    if (UIPanelFaderService* fader = UIPanelFaderService::Instance()) {
        fader->ShowButtonAfterDelay(skip->gameObject(), skipButtonDelay, skipButtonFadeDuration);
    } else {
        // Without the fader service the button is shown and enabled at once, so the player still
        // has a way to skip.
        skip->gameObject()->SetActive(true);
        skip->interactable = true;
    }
}

void RevivePanel::OnPanelClose() {
    ::Framework::UIPanel::OnPanelClose();
    StopCountdown();
}

void RevivePanel::OnPanelCloseComplete() {
    ::Framework::UIPanel::OnPanelCloseComplete();
    if (engine::Button* b = m_SkipButton.Get())
        if (UIPanelFaderService* fader = UIPanelFaderService::Instance())
            fader->ResetButtonState(b->gameObject());
}

void RevivePanel::StartCountdown() {
    m_IsCountingDown = true;
    m_CurrentCountdown = m_CountdownDuration;
    // Recording the first number here keeps Update from treating it as a change. With a duration
    // of 5, the text stays at 5 until the time left reaches 4.
    m_LastDisplayedCountdown = WholeSeconds(m_CountdownDuration);
    UpdateCountdownUI(m_LastDisplayedCountdown);
    TriggerPulseAnimation();
}

void RevivePanel::StopCountdown() {
    m_IsCountingDown = false;
    StopPulse();
}

void RevivePanel::UpdateCountdownUI(int seconds) {
    if (engine::Text* t = m_CountdownText.Get()) t->text = std::to_string(seconds);
}

void RevivePanel::TriggerPulseAnimation() {
    if (!gameObject()->ActiveInHierarchy()) return;
    // Puts the text back to its original scale first, so a pulse that interrupts another does not
    // start from an enlarged size.
    StopPulse();
    if (!m_CountdownText) return;
    m_PulseElapsed = 0.f;
}

void RevivePanel::StopPulse() {
    // A negative value means no pulse is running; zero or more is the time since it began.
    m_PulseElapsed = -1.f;
    if (engine::Text* t = m_CountdownText.Get()) t->transform()->SetLocalScale(m_OriginalScale);
}

void RevivePanel::Update() {
    // Unscaled time keeps the countdown and pulse moving while the game's time scale is zero.
    const float dt = engine::Time::UnscaledDeltaTime();
    // The pulse is handled before the countdown check below, so it does not depend on the
    // countdown running.
    if (m_PulseElapsed >= 0.f) {
        m_PulseElapsed += dt;
        // The lower limit avoids a division by zero when the pulse duration is set to 0.
        const float half = std::max(m_PulseDuration * 0.5f, 1e-4f);
        engine::Text* t = m_CountdownText.Get();
        if (!t || m_PulseElapsed >= 2.f * half) {
            StopPulse();
        } else {
            // Scales up linearly for the first half and back down for the second. With a maximum
            // of 1.2 and a duration of 0.4, half is 0.2, and the factor is 1.1 at 0.1, 1.2 at 0.2
            // and 1.1 again at 0.3.
            const float factor =
                m_PulseElapsed < half
                    ? 1.f + std::clamp(m_PulseElapsed / half, 0.f, 1.f) * (m_PulseMaxScale - 1.f)
                    : m_PulseMaxScale +
                          std::clamp((m_PulseElapsed - half) / half, 0.f, 1.f) * (1.f - m_PulseMaxScale);
            t->transform()->SetLocalScale(m_OriginalScale * factor);
        }
    }
    if (!IsOpen() || !m_IsCountingDown) return;
    m_CurrentCountdown -= dt;
    const int shown = WholeSeconds(m_CurrentCountdown);
    // Compares whole seconds, so the text is rewritten once per new number. A long frame that
    // drops from 5 to 3 shows 3 directly, with one pulse.
    if (shown != m_LastDisplayedCountdown) {
        m_LastDisplayedCountdown = shown;
        UpdateCountdownUI(shown);
        TriggerPulseAnimation();
    }
    // OnSkipClicked stops the countdown, so the timeout does not fire again on the next frame.
    if (m_CurrentCountdown <= 0.f) OnSkipClicked();
}

void RevivePanel::OnReviveClicked() {
    if (m_Leaving || !IsOpen()) return;
    // Stopped before the video starts, so the time cannot run out and skip behind it. A failed
    // video only logs: the countdown stays stopped, and m_Leaving is still false, so either choice
    // is still accepted.
    StopCountdown();
    const uint64_t opening = m_Opening;
    engine::Ref<RevivePanel> self(this);
    MySDKManager::ShowVideo(
        "game_revive",
        [self, opening] {
            GameDebug::Log("[RevivePanel] 广告观看成功，执行复活");
            RevivePanel* p = self.Get();
            // The result may arrive after the panel was destroyed, closed or reopened. A video
            // started in opening 3 is ignored once opening 4 has begun.
            if (p && p->m_Opening == opening && p->IsOpen()) p->OnReviveSuccess();
        },
        [] { GameDebug::Log("[RevivePanel] 广告播放失败"); }, false);
}

void RevivePanel::OnReviveSuccess() {
    if (m_Leaving) return;
    // Set before closing, so a second success callback or a skip click during the close is turned
    // away.
    m_Leaving = true;
    GameDebug::Log("[RevivePanel] 复活成功");
    GameStateManager* gsm = FindInstance<GameStateManager>();
    // The play count falls back to 1 when no game state manager is found.
    MySDKManager::Track("level", Zandro::KVItems::GameItems{{"lv_action", std::string("revive_by_ad")},
                                                            {"lv_id", 0},
                                                            {"res_id", std::string("vertical_infinite")},
                                                            {"lv_num", gsm ? gsm->GetLevelPlayCount(0) : 1},
                                                            {"lv_mode", std::string("special")}});
    // The manager is looked up again inside the callback rather than captured, so no pointer has
    // to stay valid until the close ends.
    Close([] {
        if (GameStateManager* g = FindInstance<GameStateManager>()) g->OnVerticalModeReviveSuccess();
    });
}

void RevivePanel::OnSkipClicked() {
    // Comes before the guard, so even a call that is turned away ends the ticking.
    StopCountdown();
    if (m_Leaving || !IsOpen()) return;
    m_Leaving = true;
    GameDebug::Log("[RevivePanel] 跳过复活");
    Close([] {
        if (GameStateManager* g = FindInstance<GameStateManager>()) g->OnVerticalModeReviveSkipped();
    });
}

}  // namespace Korvane::Panels

// Binds the widgets and timing settings by name; the countdown, pulse and opening state is set at
// run time and not bound.
REGISTER_COMPONENT(Korvane::Panels::RevivePanel) {
    using P = Korvane::Panels::RevivePanel;
    t.Base<Framework::UIPanel>();
    t.Field("m_ReviveButton", &P::m_ReviveButton);
    t.Field("m_SkipButton", &P::m_SkipButton);
    t.Field("m_CountdownText", &P::m_CountdownText);
    t.Field("m_CountdownDuration", &P::m_CountdownDuration);
    t.Field("m_PulseDuration", &P::m_PulseDuration);
    t.Field("m_PulseMaxScale", &P::m_PulseMaxScale);
    t.Field("skipButtonDelay", &P::skipButtonDelay);
    t.Field("skipButtonFadeDuration", &P::skipButtonFadeDuration);
}
