/*
 * Turns the static events of KillStreakManager into a HUD display. A start event shows the panel,
 * an update swaps the count sprite and pops the panel, an end event schedules a fade, and a coin
 * reward sends out a label. Between events, LateUpdate reads the remaining time and shrinks the
 * bar. hideRoutine holds whichever delayed hide is waiting, and isVictoryFrozen suspends both the
 * bar and the normal ending while a win is displayed.
 */
#include "game/Ui/KillStreakUI.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Template.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/KillStreakManager.h"
#include "game/Ui/KillStreakRewardItem.h"

using Korvane::Managers::KillStreakManager;
using Q_GameFramework::GameDebug;

namespace Korvane::Ui {

namespace {
KillStreakManager* Manager() {
    KillStreakManager* m = nullptr;
    KillStreakManager::TryGet(m);
    return m;
}
}  // namespace

// Falls back to this component's own object, so the scale and pop code works with or without a
// separate panel.
engine::GameObject* KillStreakUI::PanelObject() const {
    engine::GameObject* p = streakPanel.Get();
    return p ? p : gameObject();
}

void KillStreakUI::Awake() {
    KillStreakManager::Instance();
    if (!canvasGroup) {
        engine::CanvasGroup* cg = GetComponent<engine::CanvasGroup>();
        // An existing group on this object wins, then one on the panel; a new one is added here as
        // the last resort.
        if (!cg && streakPanel) cg = streakPanel->GetComponent<engine::CanvasGroup>();
        if (!cg) cg = gameObject()->AddComponent<engine::CanvasGroup>();
        canvasGroup = cg;
    }
    engine::Transform* pt = PanelObject()->transform();
    originalScale = pt->LocalScale();
    // The pop animation multiplies this scale and returns to it, so a panel stored at nearly zero
    // size would stay invisible. A scale of (0, 0, 0) becomes (1, 1, 1).
    if (originalScale.Magnitude() < 0.01f) originalScale = engine::Vector3(1.f, 1.f, 1.f);
    streakPanelRT = dynamic_cast<engine::RectTransform*>(pt);
    HideImmediate();
    if (engine::GameObject* t = rewardPopup.Get()) t->SetActive(false);
    if (!coinTarget) GameDebug::LogWarning("[KillStreakUI] coinTarget 未设置，奖励飞行动画没有目标", this);
}

void KillStreakUI::OnEnable() {
    // Removing before adding keeps a handler from being registered twice and run twice for one
    // event.
    KillStreakManager::OnKillStreakStarted.Remove(this, &KillStreakUI::OnStreakStarted);
    KillStreakManager::OnKillStreakStarted.Add(this, &KillStreakUI::OnStreakStarted);
    KillStreakManager::OnKillStreakUpdated.Remove(this, &KillStreakUI::OnStreakUpdated);
    KillStreakManager::OnKillStreakUpdated.Add(this, &KillStreakUI::OnStreakUpdated);
    KillStreakManager::OnKillStreakEnded.Remove(this, &KillStreakUI::OnStreakEnded);
    KillStreakManager::OnKillStreakEnded.Add(this, &KillStreakUI::OnStreakEnded);
    KillStreakManager::OnKillStreakCoinReward.Remove(this, &KillStreakUI::OnCoinRewardTriggered);
    KillStreakManager::OnKillStreakCoinReward.Add(this, &KillStreakUI::OnCoinRewardTriggered);
}

// The events are static and outlive this widget, so the handlers have to be taken off here.
void KillStreakUI::OnDisable() {
    KillStreakManager::OnKillStreakStarted.Remove(this, &KillStreakUI::OnStreakStarted);
    KillStreakManager::OnKillStreakUpdated.Remove(this, &KillStreakUI::OnStreakUpdated);
    KillStreakManager::OnKillStreakEnded.Remove(this, &KillStreakUI::OnStreakEnded);
    KillStreakManager::OnKillStreakCoinReward.Remove(this, &KillStreakUI::OnCoinRewardTriggered);
    CleanupTweens();
}

void KillStreakUI::OnDestroy() {
    CleanupTweens();
}

void KillStreakUI::LateUpdate() {
    // Without this return the next frame would overwrite the full bar set by EnterVictoryMode.
    if (isVictoryFrozen) return;
    KillStreakManager* m = Manager();
    if (m && m->IsStreakActive()) UpdateProgressBar(m->RemainingTime());
}

void KillStreakUI::UpdateProgressBar(float remainingTime) {
    engine::Image* bar = progressFill.Get();
    if (!bar) return;
    KillStreakManager* m = Manager();
    const float timeout = m ? m->StreakTimeout() : 5.f;
    // A timeout of 0 gives an empty bar instead of a division by zero. With a 5 second timeout and
    // 2 seconds left the ratio is 0.4.
    const float ratio = timeout > 0.f ? std::clamp(remainingTime / timeout, 0.f, 1.f) : 0.f;
    bar->transform()->SetLocalScale(engine::Vector3(ratio, 1.f, 1.f));
    // Full alpha down to a ratio of 0.8, then a straight line to 0.3 at zero; the two parts meet
    // at 0.8. A ratio of 0.4 gives 0.4 / 0.8 * 0.7 + 0.3 = 0.65. While a hide is waiting, the
    // alpha is left alone.
    if (engine::CanvasGroup* cg = canvasGroup.Get(); cg && !hideRoutine.IsRunning())
        cg->SetAlpha(ratio >= 0.8f ? 1.f : ratio / 0.8f * 0.7f + 0.3f);
}

void KillStreakUI::StopPendingHide() {
    if (hideRoutine.IsRunning()) StopCoroutine(hideRoutine);
    hideRoutine = {};
}

void KillStreakUI::OnStreakStarted() {
    // A new streak can begin while the last one is still being hidden. This stops a wait in
    // progress, and CleanupTweens inside Show stops a fade that has already begun.
    StopPendingHide();
    Show();
}

void KillStreakUI::Show() {
    isVictoryFrozen = false;
    if (engine::Image* bar = progressFill.Get()) bar->gameObject()->SetActive(true);
    if (engine::GameObject* p = streakPanel.Get(); p && !p->ActiveSelf()) p->SetActive(true);
    // Has to come before the alpha is set, or a running fade would pull it back towards 0.
    CleanupTweens();
    if (engine::CanvasGroup* cg = canvasGroup.Get()) {
        cg->SetAlpha(1.f);
        cg->SetInteractable(false);
        cg->SetBlocksRaycasts(false);
    }
}

void KillStreakUI::OnStreakUpdated(int killCount, float) {
    // An update that brings the same count again must not restart the pop.
    if (killCount == lastKillCount) return;
    lastKillCount = killCount;
    UpdateKillCountDisplay(killCount);
    PlayPopAnimation();
}

void KillStreakUI::UpdateKillCountDisplay(int killCount) {
    engine::Image* img = killCountImage.Get();
    if (!img || killCountSprites.empty()) return;
    // Counts start at 1 and sprites at 0, and counts past the end reuse the last sprite. With 5
    // sprites, count 3 picks index 2 and count 9 picks index 4. Count 0 gives -1 and is rejected
    // below.
    const int index = std::min(killCount - 1, static_cast<int>(killCountSprites.size()) - 1);
    if (index < 0 || !killCountSprites[index]) return;
    img->sprite = killCountSprites[index];
    img->gameObject()->SetActive(true);
}

void KillStreakUI::PlayPopAnimation() {
    engine::Transform* target = PanelObject()->transform();
    popTween.Kill();
    // A pop killed halfway leaves the panel enlarged, so the next one starts again from the stored
    // scale. With the default settings it grows to 1.3 times in 0.06 seconds and settles back in
    // 0.14.
    target->SetLocalScale(originalScale);
    engine::Sequence seq;
    seq.Append(engine::Tween::Scale(target, originalScale * popScale, popDuration * 0.3f)
                   .SetEase(engine::Ease::OutCubic))
        .Append(
            engine::Tween::Scale(target, originalScale, popDuration * 0.7f).SetEase(engine::Ease::OutBack));
    seq.SetTarget(target).SetUpdate(true);
    popTween = seq;
}

void KillStreakUI::OnStreakEnded(int) {
    // A won streak is hidden by the timer from EnterVictoryMode, so the ordinary ending must not
    // start a second one.
    if (isVictoryFrozen) return;
    StopPendingHide();
    // An inactive widget skips the delay and the fade and is reset at once.
    if (!gameObject()->ActiveInHierarchy()) {
        HideImmediate();
        return;
    }
    hideRoutine = StartCoroutine(DelayedHide());
}

engine::Routine KillStreakUI::DelayedHide() {
    co_await engine::WaitForSeconds(kHideDelaySeconds);
    Hide();
}

void KillStreakUI::Hide() {
    CleanupTweens();
    engine::CanvasGroup* cg = canvasGroup.Get();
    if (!cg) {
        hideRoutine = {};
        return;
    }
    // The callback holds a reference it can test instead of a bare this, because the widget may be
    // gone when the fade completes.
    engine::Ref<KillStreakUI> self(this);
    fadeTween = engine::Tween::Fade(cg, 0.f, fadeOutDuration)
                    .SetEase(engine::Ease::InQuad)
                    .SetUpdate(true)
                    .OnComplete([self] {
                        KillStreakUI* ui = self.Get();
                        if (!ui) return;
                        if (engine::Image* bar = ui->progressFill.Get())
                            bar->transform()->SetLocalScale(engine::Vector3(0.f, 1.f, 1.f));
                        ui->hideRoutine = {};
                    });
}

// Resets more than Hide does: it also forgets the last count, deactivates the bar's object and
// lifts the victory freeze. Show activates the bar again.
void KillStreakUI::HideImmediate() {
    CleanupTweens();
    StopPendingHide();
    lastKillCount = -1;
    if (engine::CanvasGroup* cg = canvasGroup.Get()) {
        cg->SetAlpha(0.f);
        cg->SetInteractable(false);
        cg->SetBlocksRaycasts(false);
    }
    if (engine::Image* bar = progressFill.Get()) {
        bar->transform()->SetLocalScale(engine::Vector3(0.f, 1.f, 1.f));
        bar->gameObject()->SetActive(false);
    }
    isVictoryFrozen = false;
}

// Covers just the pop and the fade. Label animations are not stored in the widget, so labels
// already in flight carry on.
void KillStreakUI::CleanupTweens() {
    popTween.Kill();
    fadeTween.Kill();
    popTween = {};
    fadeTween = {};
}

void KillStreakUI::EnterVictoryMode() {
    isVictoryFrozen = true;
    StopPendingHide();
    if (engine::CanvasGroup* cg = canvasGroup.Get()) cg->SetAlpha(1.f);
    if (engine::Image* bar = progressFill.Get()) {
        bar->gameObject()->SetActive(true);
        bar->transform()->SetLocalScale(engine::Vector3(1.f, 1.f, 1.f));
    }
    if (engine::Image* img = killCountImage.Get()) img->gameObject()->SetActive(true);
    if (!gameObject()->ActiveInHierarchy()) return;
    hideRoutine = StartCoroutine(DelayedHideAfterVictory(kVictoryHoldSeconds));
}

engine::Routine KillStreakUI::DelayedHideAfterVictory(float delay) {
    co_await engine::WaitForSeconds(delay);
    // Cleared before HideImmediate, which calls StopPendingHide and would otherwise try to stop
    // this very coroutine while it is running.
    hideRoutine = {};
    isVictoryFrozen = false;
    HideImmediate();
}

void KillStreakUI::OnCoinRewardTriggered(int amount) {
    engine::GameObject* templ = rewardPopup.Get();
    if (!templ) return;
    KillStreakRewardItem* item = nullptr;
    // A pooled reference may point to a label that has since been destroyed; such entries are
    // dropped until a live one turns up or the pool is empty.
    while (!item && !rewardPool.empty()) {
        item = rewardPool.front().Get();
        rewardPool.pop_front();
    }
    // Labels are placed beside this widget, not under it, so a canvas group on the widget itself
    // does not fade one in flight.
    engine::Transform* labelParent = transform()->Parent();
    if (item) {
        item->gameObject()->SetActive(true);
    } else {
        engine::GameObject* copy = engine::Instantiate(templ, labelParent);
        if (!copy) return;
        copy->SetActive(true);
        item = copy->GetComponent<KillStreakRewardItem>();
        if (!item) {
            GameDebug::LogWarning("[KillStreakUI] rewardPopup 模板缺少 KillStreakRewardItem 组件", this);
            engine::Destroy(copy);
            return;
        }
    }
    engine::Transform* lt = item->transform();
    auto* labelRT = dynamic_cast<engine::RectTransform*>(lt);
    // A reused label still sits where its last flight ended, so its placement is redone every
    // time. Anchors and pivot are copied first because the anchored position is measured from
    // them.
    if (engine::RectTransform* panelRT = streakPanelRT.Get(); labelRT && panelRT) {
        labelRT->SetAnchorMin(panelRT->AnchorMin());
        labelRT->SetAnchorMax(panelRT->AnchorMax());
        labelRT->SetPivot(panelRT->Pivot());
        labelRT->SetAnchoredPosition(panelRT->AnchoredPosition() +
                                     engine::Vector2(rewardOffset.x, rewardOffset.y));
        lt->SetLocalScale(engine::Vector3(0.f, 0.f, 0.f));
    }
    item->SetAmount(amount);
    engine::Transform* target = coinTarget.Get();
    engine::Vector3 destination = engine::Vector3::Zero();
    // LocalMove works in the space of the label's parent, so the world position of the target is
    // converted into it.
    if (target && lt->Parent()) destination = lt->Parent()->InverseTransformPoint(target->Position());
    engine::Sequence seq;
    // Growing, settling and pausing take 0.2 + 0.1 + 0.1 = 0.4 seconds. With a target and the
    // default flyDuration the flight adds 0.5; without one the label finishes after the pause.
    seq.Append(engine::Tween::Scale(lt, 1.2f, 0.2f).SetEase(engine::Ease::OutBack))
        .Append(engine::Tween::Scale(lt, 1.f, 0.1f))
        .AppendInterval(0.1f);
    if (target)
        seq.Append(engine::Tween::LocalMove(lt, destination, flyDuration).SetEase(flyEase))
            .Join(engine::Tween::Scale(lt, 0.6f, flyDuration).SetEase(flyEase));
    engine::Ref<KillStreakUI> self(this);
    engine::Ref<KillStreakRewardItem> label(item);
    // Either object may be gone by now. A label whose widget no longer exists has no pool to
    // return to and is destroyed.
    seq.SetTarget(lt).SetUpdate(true).OnComplete([self, label] {
        KillStreakUI* ui = self.Get();
        KillStreakRewardItem* it = label.Get();
        if (!it) return;
        if (ui)
            ui->ReturnLabel(it);
        else
            engine::Destroy(it->gameObject());
    });
}

void KillStreakUI::ReturnLabel(KillStreakRewardItem* item) {
    item->gameObject()->SetActive(false);
    // The limit applies to idle labels, not to those in flight: if five return with none reused in
    // between, four are kept and the fifth is destroyed.
    if (rewardPool.size() < static_cast<size_t>(MAX_POOL_SIZE))
        rewardPool.emplace_back(item);
    else
        engine::Destroy(item->gameObject());
}

}  // namespace Korvane::Ui

REGISTER_COMPONENT(Korvane::Ui::KillStreakUI) {
    using K = Korvane::Ui::KillStreakUI;
    t.Base<engine::Component>();
    t.Field("streakPanel", &K::streakPanel);
    t.Field("killCountImage", &K::killCountImage);
    t.Field("progressFill", &K::progressFill);
    t.Field("killCountSprites", &K::killCountSprites);
    t.Field("rewardPopup", &K::rewardPopup);
    t.Field("coinTarget", &K::coinTarget);
    t.Field("rewardOffset", &K::rewardOffset);
    t.Field("flyDuration", &K::flyDuration);
    t.Field("popScale", &K::popScale);
    t.Field("popDuration", &K::popDuration);
    t.Field("fadeOutDuration", &K::fadeOutDuration);
    t.Field("canvasGroup", &K::canvasGroup);
}
