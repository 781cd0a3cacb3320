/*
 * Runs two scripted player lessons as coroutines: a guided aim-and-launch lesson on level index 0,
 * and a sliding rescue panel that is shown once per saved preference. TryShowTutorial starts
 * TutorialSequence, which takes control from the player, goes through GuidedLaunch twice, gives
 * control back and leaves a closing tip up until the next release. Both lessons share the
 * Block_Tutorial entry of the PlayerControlAggregator, so an exit that skips RestorePlayerControl
 * has to remove that block itself. Tweens and coroutine handles are kept in members so that a
 * level change, a cancel or destruction can stop them midway. Awake has to run first, because it
 * caches the canvas groups, the panel's rest position and the move directions.
 */
#include "game/Managers/TutorialManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/platform/Preferences.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/UIShowManager.h"

using Korvane::Characters::Hero;
using Q_GameFramework::GameDebug;

namespace Korvane::Managers {

namespace {
// Turns a 2D direction into a unit vector with z = 0, so the configured length has no effect: (1,
// 1) has length 1.414 and becomes about (0.707, 0.707, 0). A length of 1e-5 or less gives the zero
// vector instead of a division by almost nothing.
engine::Vector3 Flat(engine::Vector2 v) {
    engine::Vector3 d(v.x, v.y, 0.f);
    const float len = d.Magnitude();
    return len <= 1e-5f ? engine::Vector3::Zero() : d / len;
}

// Yields null when TryGet finds no aggregator, so callers test the result before using it.
PlayerControlAggregator* Gate() {
    PlayerControlAggregator* g = nullptr;
    PlayerControlAggregator::TryGet(g);
    return g;
}

// Returns the component's own canvas group and adds one if there is none, so for a non-null
// component the fades have a group to work on. Null input gives null.
engine::CanvasGroup* GroupOf(engine::Component* c) {
    if (!c) return nullptr;
    engine::CanvasGroup* cg = c->GetComponent<engine::CanvasGroup>();
    return cg ? cg : c->gameObject()->AddComponent<engine::CanvasGroup>();
}

// A tween of a transform's horizontal scale.
engine::Tween ScaleX(engine::Transform* t, float end, float duration) {
    // Getter and setter hold a Ref instead of the raw pointer, because the tween can outlive the
    // transform: the getter then reports 1 and the setter does nothing. The setter rewrites x only
    // and keeps the current y and z.
    engine::Ref<engine::Transform> ref(t);
    return engine::Tween::To<float>([ref] { return ref ? ref->LocalScale().x : 1.f; },
                                    [ref](const float& x) {
                                        if (engine::Transform* tr = ref.Get()) {
                                            engine::Vector3 s = tr->LocalScale();
                                            s.x = x;
                                            tr->SetLocalScale(s);
                                        }
                                    },
                                    end, duration)
        .SetTarget(t);
}
}  // namespace

// Reports the aim lesson only. It is already false while the closing tip is up, and the rescue
// panel never sets the flag.
bool TutorialManager::IsTutorialPlaying() {
    TutorialManager* tm = nullptr;
    return TryGet(tm) && tm->isTutorialPlaying;
}

// The object is activated before it is handed to UIShowManager, so it becomes visible even when no
// such manager exists.
void TutorialManager::Show(engine::GameObject* go) {
    if (!go) return;
    if (!go->ActiveSelf()) go->SetActive(true);
    if (UIShowManager* show = UIShowManager::Instance()) show->ShowUI(go, -1.f);
}

// Without a UIShowManager the object is simply deactivated, so hiding works either way.
void TutorialManager::Hide(engine::GameObject* go) {
    if (!go) return;
    if (UIShowManager* show = UIShowManager::Instance())
        show->HideUI(go, -1.f);
    else
        go->SetActive(false);
}

// ---------------------------------------------------------------- life cycle

void TutorialManager::Awake() {
    MonoSingleton::Awake();
    if (tutorialPanel) tutorialPanel->SetActive(false);
    if (finalTipText) finalTipText->gameObject()->SetActive(false);
    // The anchored position is recorded here, before any slide has moved the panel. It is the rest
    // position that later slides start from, end at or return to.
    if (engine::GameObject* panel = specialRescueTutorialPanel.Get()) {
        if (auto* rt = dynamic_cast<engine::RectTransform*>(panel->transform())) {
            cachedSpecialPanelRectTransform = rt;
            specialPanelOriginalAnchoredPos = rt->AnchoredPosition();
        }
        panel->SetActive(false);
    }
    // A missing preference reads as 0, meaning the rescue panel has not been shown yet.
    hasShownSpecialRescueTutorial = engine::Preferences::GetInt(SPECIAL_RESCUE_TUTORIAL_SHOWN_KEY, 0) == 1;
    // The finger is only a visual hint, so its group neither takes input nor blocks raycasts;
    // otherwise it could catch the very press it is asking for. It stays inactive until
    // CreateFingerLoopSequence turns it on.
    if (engine::RectTransform* finger = fingerIcon.Get()) {
        engine::CanvasGroup* cg = GroupOf(finger);
        cg->SetAlpha(0.f);
        cg->SetInteractable(false);
        cg->SetBlocksRaycasts(false);
        cachedFingerCanvasGroup = cg;
        finger->gameObject()->SetActive(false);
        if (engine::Canvas* c = finger->GetComponentInParent<engine::Canvas>(true)) cachedFingerCanvas = c;
    }
    if (engine::Text* tip = finalTipText.Get()) {
        engine::CanvasGroup* cg = GroupOf(tip);
        cg->SetAlpha(1.f);
        cachedFinalTipCanvasGroup = cg;
    }
    cachedFirstMoveDir = Flat(firstMoveDirection);
    cachedSecondMoveDir = Flat(secondMoveDirection);
    // Removing before adding keeps a single subscription even if Awake runs more than once for
    // this object.
    LevelManager::OnLevelChanged.Remove(this, &TutorialManager::OnLevelChanged);
    LevelManager::OnLevelChanged.Add(this, &TutorialManager::OnLevelChanged);
}

void TutorialManager::OnLevelChanged(int) {
    // A level loaded while the move tutorial runs ends it: its block must not outlive the level
    // it was guiding (the new level's start hands control out as usual).
    const bool running = tutorialCo.IsRunning() || closingTipCo.IsRunning();
    // Both conditions are needed: during the closing tip isTutorialPlaying is already false, but
    // closingTipCo still runs and its text has to be cleared away.
    if (!running && !isTutorialPlaying) return;
    // (A rescue tip never runs on the tutorial's level; its timers are left alone.)
    if (!specialTutorialAutoCloseCoroutine.IsRunning()) StopAllCoroutines();
    // The arrow routines are started without a kept handle, so these flags are what ends them when
    // StopAllCoroutines was not called.
    firstArrowStop = secondArrowStop = true;
    tutorialCo = closingTipCo = {};
    waitingForPress = false;
    // Tweens are killed before the scale is reset below; a wobble still running would overwrite
    // the restored value.
    if (currentFingerLoopSeq.IsActive()) currentFingerLoopSeq.Kill();
    for (engine::Tween* t : {&currentTipShakeSeq, &finalTipShakeSeq})
        if (t->IsActive()) t->Kill();
    if (engine::RectTransform* f = fingerIcon.Get()) f->gameObject()->SetActive(false);
    if (engine::Text* t = tipText.Get()) t->transform()->SetLocalScale(tipOriginalScale);
    if (engine::Text* t = finalTipText.Get()) t->gameObject()->SetActive(false);
    if (tutorialPanel) tutorialPanel->SetActive(false);
    if (Hero* h = cachedHero.Get()) h->HideDirectionArrowForTutorial();
    isTutorialPlaying = false;
    // Only the block is lifted. Unlike RestorePlayerControl, this neither sets the UI permission
    // nor raises the control event.
    if (PlayerControlAggregator* gate = Gate()) gate->RemoveBlock(PlayerControlAggregator::Block_Tutorial);
}

void TutorialManager::OnDestroy() {
    MonoSingleton::OnDestroy();
    // The event is static and outlives this object, so the subscription must go before the object
    // does.
    LevelManager::OnLevelChanged.Remove(this, &TutorialManager::OnLevelChanged);
    for (engine::Tween* t :
         {&currentFingerLoopSeq, &currentTipShakeSeq, &finalTipShakeSeq, &currentSpecialPanelTweener})
        if (t->IsActive()) t->Kill();
    // KillAll looks tweens up by target, and one element can be targeted as component, transform
    // or game object, so all three are cleared. The canvas groups, which the fades use as target,
    // follow in the next loop.
    for (engine::Component* c :
         {static_cast<engine::Component*>(fingerIcon.Get()), static_cast<engine::Component*>(tipText.Get()),
          static_cast<engine::Component*>(finalTipText.Get())})
        if (c) {
            engine::Tween::KillAll(c, false);
            engine::Tween::KillAll(c->transform(), false);
            engine::Tween::KillAll(c->gameObject(), false);
        }
    for (engine::CanvasGroup* cg : {cachedFingerCanvasGroup.Get(), cachedFinalTipCanvasGroup.Get()})
        if (cg) engine::Tween::KillAll(cg, false);
    if (engine::GameObject* p = specialRescueTutorialPanel.Get()) {
        engine::Tween::KillAll(p, false);
        engine::Tween::KillAll(p->transform(), false);
    }
}

// Forgets the hero so that the next sequence looks up the current one, and allows TryShowTutorial
// to run again. It does not stop a sequence in progress.
void TutorialManager::ResetTutorialForNewLevel() {
    cachedHero.Reset();
    hasShownTutorialThisLevel = false;
}

void TutorialManager::CloseTutorial() {
    if (tutorialPanel) tutorialPanel->SetActive(false);
}

// ---------------------------------------------------------------- control

void TutorialManager::WithdrawPlayerControl() {
    // Control depends on two separate settings in the aggregator, the UI permission and the
    // tutorial block, and both are changed here. RestorePlayerControl undoes both, and opens the
    // gate before raising the event so that listeners told "true" find control already available.
    HomePanel::OnPlayerControlStateChanged.Invoke(false);
    if (PlayerControlAggregator* gate = Gate()) {
        gate->SetAllowFromUI(false);
        gate->AddBlock(PlayerControlAggregator::Block_Tutorial);
    }
}

void TutorialManager::RestorePlayerControl() {
    if (PlayerControlAggregator* gate = Gate()) {
        gate->RemoveBlock(PlayerControlAggregator::Block_Tutorial);
        gate->SetAllowFromUI(true);
    }
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
}

// Accepts the mouse button or the first touch, so the lesson works with either input. Further
// fingers are ignored.
bool TutorialManager::CheckForPressDown() {
    if (engine::Input::GetMouseButtonDown(0)) return true;
    return engine::Input::TouchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Began;
}

bool TutorialManager::CheckForTouch() {
    if (engine::Input::GetMouseButtonUp(0)) return true;
    return engine::Input::TouchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Ended;
}

// ---------------------------------------------------------------- move tutorial

bool TutorialManager::TryShowTutorial(int levelIndex) {
    // Shows only on index 0 and only once until ResetTutorialForNewLevel clears the flag. A
    // missing panel returns before any state changes, so a later call can still succeed.
    if (levelIndex != 0 || hasShownTutorialThisLevel) return false;
    if (!tutorialPanel) {
        GameDebug::LogWarning("[TutorialManager] 新手教程面板未设置", this);
        return false;
    }
    // Set before the coroutine starts, because a sequence that finds no hero clears the flag
    // itself and must have the last word.
    isTutorialPlaying = true;
    Show(tutorialPanel.Get());
    if (tutorialCo.IsRunning()) StopCoroutine(tutorialCo);
    hasShownTutorialThisLevel = true;
    tutorialCo = StartCoroutine(TutorialSequence());
    return true;
}

// Endless horizontal stretch around scale 1, which is why callers first set the scale to 1. With
// amplitude 0.06 it swings between 1.06 and 0.94, and the absolute value makes a negative setting
// behave the same. Speed divides the duration: 0.4 s at speed 1, 0.4 / 1.6 = 0.25 s for the second
// tip. The floor of 0.01 prevents division by zero.
engine::Tween TutorialManager::StartWobble(engine::Transform* t, float speed) {
    const float a = std::fabs(tipShakeAmplitudeX);
    const float half = tipShakeHalfDuration / std::max(speed, 0.01f);
    engine::Sequence seq;
    seq.Append(ScaleX(t, 1.f + a, half).SetEase(engine::Ease::InOutSine))
        .Append(ScaleX(t, 1.f - a, half).SetEase(engine::Ease::InOutSine));
    seq.SetLoops(-1, engine::LoopType::Yoyo).SetTarget(t);
    return seq;
}

engine::Routine TutorialManager::TutorialSequence() {
    WithdrawPlayerControl();
    if (!cachedHero) cachedHero = Hero::Instance();
    // With no hero to launch, the lesson ends here, and control has to be handed back because it
    // was withdrawn on the first line.
    if (!cachedHero) {
        GameDebug::LogWarning("[TutorialManager] 未找到主角，教程无法进行", this);
        isTutorialPlaying = false;
        RestorePlayerControl();
        co_return;
    }
    engine::Text* tip = tipText.Get();
    if (tip) {
        tip->text = tipContent;
        Show(tip->gameObject());
        engine::Transform* tt = tip->transform();
        // The authored scale is saved before the wobble replaces it; the end of the sequence and
        // OnLevelChanged both restore it.
        tipOriginalScale = tt->LocalScale();
        engine::Tween::KillAll(tt, false);
        tt->SetLocalScale(engine::Vector3(1.f, 1.f, 1.f));
        currentTipShakeSeq = StartWobble(tt, 1.f);
    }
    co_await engine::WaitForSeconds(preDelay);
    co_await GuidedLaunch(fingerTargetAnchoredPos, cachedFirstMoveDir, &firstArrowStop);
    // Lets the launched hero come to rest before the next step. The 2 s limit, summed from frame
    // times, keeps a hero that never reports a stop from holding up the lesson, and a destroyed
    // hero ends the wait at once.
    for (float waited = 0.f; cachedHero && cachedHero->IsMovingForTutorial() && waited < 2.f;
         waited += engine::Time::DeltaTime())
        co_await engine::NextFrame{};
    co_await engine::WaitForSeconds(postDelay);

    // GuidedLaunch left the release prompt in this text, so it is replaced for the second round.
    // The old wobble is killed first, or two tweens would write the same scale.
    if (engine::Text* t = tipText.Get()) {
        t->text = secondTipContent;
        if (currentTipShakeSeq.IsActive()) currentTipShakeSeq.Kill();
        t->transform()->SetLocalScale(engine::Vector3(1.f, 1.f, 1.f));
        currentTipShakeSeq = StartWobble(t->transform(), secondTipShakeSpeedMultiplier);
    }
    co_await GuidedLaunch(fingerSecondTargetAnchoredPos, cachedSecondMoveDir, &secondArrowStop);
    for (float waited = 0.f; cachedHero && cachedHero->IsMovingForTutorial() && waited < 2.5f;
         waited += engine::Time::DeltaTime())
        co_await engine::NextFrame{};
    co_await engine::WaitForSeconds(postDelay);

    if (engine::Text* t = tipText.Get()) {
        Hide(t->gameObject());
        if (currentTipShakeSeq.IsActive()) currentTipShakeSeq.Kill();
        t->transform()->SetLocalScale(tipOriginalScale);
    }
    if (engine::Text* fin = finalTipText.Get()) {
        fin->text = finalTipContent;
        // The closing tip's fade leaves this group at alpha 0, so it has to be opaque again before
        // the tip can be seen another time.
        if (engine::CanvasGroup* cg = cachedFinalTipCanvasGroup.Get()) cg->SetAlpha(1.f);
        fin->gameObject()->SetActive(true);
        Show(fin->gameObject());
        engine::Transform* ft = fin->transform();
        engine::Tween::KillAll(ft, false);
        finalTipOriginalScale = ft->LocalScale();
        ft->SetLocalScale(engine::Vector3(1.f, 1.f, 1.f));
        finalTipShakeSeq = StartWobble(ft, 1.f);
    }
    // Control returns before the closing tip goes away, so the player can already act while it is
    // showing. The tip waits in its own coroutine, whose handle is what IsClosingTipShown reads.
    isTutorialPlaying = false;
    RestorePlayerControl();
    tutorialCo = {};
    closingTipCo = StartCoroutine(WaitForFirstTouchToHideTip());
}

// One guided round: finger and arrow play until a press, the text then asks for a release, and the
// release launches the hero. The launch uses the given direction, not the player's actual drag, so
// the outcome is the same for each player. It returns right after the launch; the caller waits for
// the movement to end. The stopArrow pointer must stay valid while the arrow routine runs, which
// is why the caller passes members, one per round.
engine::Routine TutorialManager::GuidedLaunch(engine::Vector2 fingerTarget, engine::Vector3 direction,
                                              bool* stopArrow) {
    CreateFingerLoopSequence(fingerTarget);
    *stopArrow = false;
    StartCoroutine(UpdateArrowContinuously(fingerTarget, stopArrow));
    waitingForPress = true;
    while (!CheckForPressDown()) co_await engine::NextFrame{};
    waitingForPress = false;
    StopFingerAnimation();
    if (engine::Text* t = tipText.Get()) t->text = kReleaseTip;
    // The release is looked for from the next frame on; a pointer no longer held counts as
    // released, so a release missed in the press's own frame cannot leave the player stuck.
    co_await engine::NextFrame{};
    while (!CheckForTouch() && (engine::Input::TouchCount() > 0 || engine::Input::GetMouseButton(0)))
        co_await engine::NextFrame{};
    *stopArrow = true;
    if (Hero* hero = cachedHero.Get()) {
        hero->HideDirectionArrowForTutorial();
        hero->PerformMoveForTutorial(direction);
    }
}

// Redraws the hero's arrow each frame until the flag is set or the hero or finger is gone. The
// screen point is computed anew each time because the finger it is measured from is being
// animated.
engine::Routine TutorialManager::UpdateArrowContinuously(engine::Vector2 targetAnchoredPos,
                                                         bool* shouldStop) {
    engine::Ref<Hero> hero = cachedHero;
    engine::Ref<engine::RectTransform> finger = fingerIcon;
    if (!hero || !finger) co_return;
    while (!*shouldStop) {
        Hero* h = hero.Get();
        engine::RectTransform* f = finger.Get();
        if (!h || !f) co_return;
        const engine::Vector3 world =
            f->TransformPoint(engine::Vector3(targetAnchoredPos.x, targetAnchoredPos.y, 0.f));
        // An overlay canvas is laid out directly in screen pixels, so it converts with a null
        // camera; other render modes need the canvas's event camera.
        const engine::Canvas* canvas = cachedFingerCanvas ? cachedFingerCanvas->RootCanvas() : nullptr;
        const engine::Camera* cam = canvas && canvas->renderMode != engine::RenderMode::ScreenSpaceOverlay
                                        ? canvas->EventCamera()
                                        : nullptr;
        h->ShowDirectionArrowTowardsScreenPoint(engine::RectTransformUtility::WorldToScreenPoint(cam, world));
        co_await engine::NextFrame{};
    }
}

void TutorialManager::CreateFingerLoopSequence(engine::Vector2 targetPos) {
    engine::RectTransform* finger = fingerIcon.Get();
    engine::CanvasGroup* cg = cachedFingerCanvasGroup.Get();
    if (!finger || !cg) return;
    if (currentFingerLoopSeq.IsActive()) currentFingerLoopSeq.Kill();
    // Made transparent and moved to the start before activation, so the finger never flashes at
    // its previous place.
    cg->SetAlpha(0.f);
    finger->SetAnchoredPosition(fingerStartAnchoredPos);
    finger->gameObject()->SetActive(true);
    engine::Ref<engine::RectTransform> ref(finger);
    const engine::Vector2 start = fingerStartAnchoredPos;
    // One loop with the default settings takes 0.3 s fade in + 2 s move + 0.2 s fade out + 0.3 s
    // pause = 2.8 s. The callback returns the finger to the start after the fade out, so the jump
    // back is not seen.
    engine::Sequence seq;
    seq.Append(engine::Tween::Fade(cg, 1.f, fingerFadeDuration).SetEase(engine::Ease::OutQuad))
        .Append(
            engine::Tween::AnchorPos(finger, targetPos, fingerMoveDuration).SetEase(engine::Ease::OutQuad))
        .Append(engine::Tween::Fade(cg, 0.f, 0.2f).SetEase(engine::Ease::InQuad))
        .AppendCallback([ref, start] {
            if (engine::RectTransform* f = ref.Get()) f->SetAnchoredPosition(start);
        })
        .AppendInterval(0.3f);
    seq.SetLoops(-1, engine::LoopType::Restart).SetTarget(finger);
    currentFingerLoopSeq = seq;
}

void TutorialManager::StopFingerAnimation() {
    if (currentFingerLoopSeq.IsActive()) currentFingerLoopSeq.Kill();
    currentFingerLoopSeq = {};
    engine::RectTransform* finger = fingerIcon.Get();
    engine::CanvasGroup* cg = cachedFingerCanvasGroup.Get();
    if (!finger || !cg) return;
    // Whatever still animates the finger or its group is removed first, since it would compete
    // with the fade out below. The object is deactivated only once that fade completes.
    engine::Tween::KillAll(finger, false);
    engine::Tween::KillAll(cg, false);
    engine::Ref<engine::RectTransform> ref(finger);
    engine::Tween::Fade(cg, 0.f, 0.2f).SetEase(engine::Ease::InQuad).SetTarget(cg).OnComplete([ref] {
        if (engine::RectTransform* f = ref.Get()) f->gameObject()->SetActive(false);
    });
}

engine::Routine TutorialManager::WaitForFirstTouchToHideTip() {
    while (!CheckForTouch()) co_await engine::NextFrame{};
    if (finalTipShakeSeq.IsActive()) finalTipShakeSeq.Kill();
    // The press and release land anywhere on the screen; no button is involved. If text or canvas
    // group is missing, the fade is skipped and only the panel is hidden.
    engine::Text* fin = finalTipText.Get();
    if (fin) fin->transform()->SetLocalScale(finalTipOriginalScale);
    if (engine::CanvasGroup* cg = cachedFinalTipCanvasGroup.Get(); fin && cg) {
        engine::Tween::KillAll(cg, false);
        engine::Tween fade = engine::Tween::Fade(cg, 0.f, 0.5f).SetEase(engine::Ease::OutQuad).SetTarget(cg);
        co_await fade;
        // The text is fetched again because it may have been destroyed while the fade was awaited.
        // It is already transparent, so it is hidden without a further transition.
        if (engine::Text* f = finalTipText.Get()) {
            if (UIShowManager* show = UIShowManager::Instance())
                show->HideUIImmediate(f->gameObject());
            else
                f->gameObject()->SetActive(false);
        }
    }
    Hide(tutorialPanel.Get());
    closingTipCo = {};
}

// ---------------------------------------------------------------- rescue-level tip

engine::Routine TutorialManager::TryShowSpecialRescueTutorial() {
    // Ending at once when the panel was shown before means a caller awaiting this routine goes on
    // without delay and control is never withdrawn.
    if (hasShownSpecialRescueTutorial) co_return;
    engine::GameObject* panel = specialRescueTutorialPanel.Get();
    if (!panel) {
        GameDebug::LogWarning("[TutorialManager] 特殊拯救关卡教程面板未设置", this);
        co_return;
    }
    WithdrawPlayerControl();
    if (currentSpecialPanelTweener.IsActive()) currentSpecialPanelTweener.Kill();
    // The panel is placed off screen before it is shown, so it does not appear at rest for a
    // moment: with rest (0, 0) and offset 1500 it starts at (0, 1500) and slides down.
    if (engine::RectTransform* rt = cachedSpecialPanelRectTransform.Get()) {
        rt->SetAnchoredPosition(specialPanelOriginalAnchoredPos +
                                engine::Vector2(0.f, specialPanelOffScreenOffset));
        Show(panel);
        currentSpecialPanelTweener =
            engine::Tween::AnchorPos(rt, specialPanelOriginalAnchoredPos, specialPanelSlideInDuration)
                .SetEase(engine::Ease::OutBack)
                .SetUpdate(true)
                .SetTarget(rt);
    } else {
        Show(panel);
    }
    // Recorded and saved as soon as the panel opens, so leaving the level during the tip still
    // counts as having seen it.
    hasShownSpecialRescueTutorial = true;
    engine::Preferences::SetInt(SPECIAL_RESCUE_TUTORIAL_SHOWN_KEY, 1);
    engine::Preferences::Save();
    if (specialTutorialAutoCloseCoroutine.IsRunning()) StopCoroutine(specialTutorialAutoCloseCoroutine);
    specialTutorialAutoCloseCoroutine = StartCoroutine(AutoCloseSpecialPanel());
    // These waits run beside AutoCloseSpecialPanel, whose delay starts at the same moment as the
    // slide in. With the defaults the panel begins to close at 3 s and is gone at about 3.4 s,
    // while control returns at 0.6 + 3 + 0.4 = 4 s, after the panel has left.
    co_await engine::WaitForSeconds(specialPanelSlideInDuration);
    co_await engine::WaitForSeconds(specialTutorialAutoCloseDelay);
    co_await engine::WaitForSeconds(specialPanelSlideOutDuration);
    RestorePlayerControl();
}

engine::Routine TutorialManager::AutoCloseSpecialPanel() {
    co_await engine::WaitForSeconds(specialTutorialAutoCloseDelay);
    // The handle is cleared before the call because CloseSpecialPanel stops a running auto-close
    // coroutine, which would be this one.
    specialTutorialAutoCloseCoroutine = {};
    CloseSpecialPanel();
}

void TutorialManager::CancelSpecialRescueTutorial() {
    if (specialTutorialAutoCloseCoroutine.IsRunning()) StopCoroutine(specialTutorialAutoCloseCoroutine);
    specialTutorialAutoCloseCoroutine = {};
    if (currentSpecialPanelTweener.IsActive()) currentSpecialPanelTweener.Kill();
    if (engine::GameObject* panel = specialRescueTutorialPanel.Get()) panel->SetActive(false);
    // A killed slide leaves the panel partway, so its rest position is put back.
    if (engine::RectTransform* rt = cachedSpecialPanelRectTransform.Get())
        rt->SetAnchoredPosition(specialPanelOriginalAnchoredPos);
    if (PlayerControlAggregator* gate = Gate()) gate->RemoveBlock(PlayerControlAggregator::Block_Tutorial);
}

// Slides the panel back out the way it came. Without a RectTransform there is nothing to slide, so
// it is switched off directly. Control is not returned here; TryShowSpecialRescueTutorial does
// that when its waits are over.
void TutorialManager::CloseSpecialPanel() {
    if (specialTutorialAutoCloseCoroutine.IsRunning()) StopCoroutine(specialTutorialAutoCloseCoroutine);
    specialTutorialAutoCloseCoroutine = {};
    if (currentSpecialPanelTweener.IsActive()) currentSpecialPanelTweener.Kill();
    engine::GameObject* panel = specialRescueTutorialPanel.Get();
    engine::RectTransform* rt = cachedSpecialPanelRectTransform.Get();
    if (!panel) return;
    if (!rt) {
        panel->SetActive(false);
        return;
    }
    engine::Ref<engine::GameObject> pref(panel);
    engine::Ref<engine::RectTransform> rref(rt);
    const engine::Vector2 rest = specialPanelOriginalAnchoredPos;
    currentSpecialPanelTweener =
        engine::Tween::AnchorPos(rt, rest + engine::Vector2(0.f, specialPanelOffScreenOffset),
                                 specialPanelSlideOutDuration)
            .SetEase(engine::Ease::InBack)
            .SetUpdate(true)
            .SetTarget(rt)
            .OnComplete([pref, rref, rest] {
                // Deactivated first and moved back to rest second, so the panel is not seen
                // jumping back into view.
                if (engine::GameObject* p = pref.Get()) p->SetActive(false);
                if (engine::RectTransform* r = rref.Get()) r->SetAnchoredPosition(rest);
            });
}

}  // namespace Korvane::Managers

// Makes the public settings and scene references known to the type registry under these names.
// Flags, caches, coroutine handles and tweens are left out because they are built at run time.
REGISTER_COMPONENT(Korvane::Managers::TutorialManager) {
    using M = Korvane::Managers::TutorialManager;
    t.Base<engine::Component>();
    t.Field("tutorialPanel", &M::tutorialPanel);
    t.Field("fingerIcon", &M::fingerIcon);
    t.Field("tipText", &M::tipText);
    t.Field("tipContent", &M::tipContent);
    t.Field("secondTipContent", &M::secondTipContent);
    t.Field("finalTipText", &M::finalTipText);
    t.Field("finalTipContent", &M::finalTipContent);
    t.Field("specialRescueTutorialPanel", &M::specialRescueTutorialPanel);
    t.Field("specialTutorialAutoCloseDelay", &M::specialTutorialAutoCloseDelay);
    t.Field("specialPanelSlideInDuration", &M::specialPanelSlideInDuration);
    t.Field("specialPanelSlideOutDuration", &M::specialPanelSlideOutDuration);
    t.Field("specialPanelOffScreenOffset", &M::specialPanelOffScreenOffset);
    t.Field("tipShakeHalfDuration", &M::tipShakeHalfDuration);
    t.Field("tipShakeAmplitudeX", &M::tipShakeAmplitudeX);
    t.Field("secondTipShakeSpeedMultiplier", &M::secondTipShakeSpeedMultiplier);
    t.Field("fingerFadeDuration", &M::fingerFadeDuration);
    t.Field("fingerMoveDuration", &M::fingerMoveDuration);
    t.Field("preDelay", &M::preDelay);
    t.Field("postDelay", &M::postDelay);
    t.Field("fingerStartAnchoredPos", &M::fingerStartAnchoredPos);
    t.Field("fingerTargetAnchoredPos", &M::fingerTargetAnchoredPos);
    t.Field("fingerSecondTargetAnchoredPos", &M::fingerSecondTargetAnchoredPos);
    t.Field("firstMoveDirection", &M::firstMoveDirection);
    t.Field("secondMoveDirection", &M::secondMoveDirection);
}
