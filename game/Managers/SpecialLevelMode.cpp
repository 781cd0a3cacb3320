/*
 * Runs the timed special levels: a shared base drives the intro, the countdown and the stop, and
 * the rescue and coin classes fill in the steps that differ. Start resets the state and subscribes
 * to control and game-state events, BeginIntro plays the intro, and the intro's end starts the
 * countdown, which runs TimeUp at zero. In between, those events can stop and restart the
 * countdown without losing the remaining time. A generation number, raised by both Start and Stop,
 * lets a waiting sequence find out that it is outdated.
 */
#include "game/Managers/SpecialLevelMode.h"

#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/Blocks/BreakableBox.h"
#include "game/Characters/Enemies/Girl.h"
#include "game/Characters/Hero.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/CoinRewardManager.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/TutorialManager.h"
#include "game/Managers/VerticalModeController.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/InGamePanel.h"
#include "game/Weapons/FlyBomb.h"

using Korvane::Blocks::BreakableBox;
using Korvane::Characters::Enemies::Girl;

namespace Korvane::Managers {

namespace {
constexpr float kPanToGirlSeconds = 1.f;
constexpr float kPanToHeroSeconds = 2.4f;
constexpr float kCountdownIntroSeconds = 0.6f;
constexpr float kFailAfterBreakSeconds = 1.2f;

// Where a pan to `at` rests: on the level's follow axis and inside its bounds, as the follow
// camera would show it, so a pan never shows past the level's walls.
engine::Vector3 PanTarget(CameraManager* cam, engine::Vector3 at) {
    if (cam->CurrentFollowMode() == CameraFollowMode::Vertical) at.x = 0.f;
    if (cam->CurrentFollowMode() == CameraFollowMode::Horizontal) at.y = 0.f;
    return cam->ClampTargetPosition(at);
}

// Null when there is no aggregator, so callers test the result before they add or remove a block.
PlayerControlAggregator* Gate() {
    PlayerControlAggregator* gate = nullptr;
    return PlayerControlAggregator::TryGet(gate) ? gate : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- the skeleton

bool SpecialLevelMode::IsPlaying() {
    // A missing state manager counts as not playing, which keeps the countdown from running or
    // reaching its ending.
    GameStateManager* gsm = nullptr;
    return GameStateManager::TryGet(gsm) && gsm->CurrentGameState() == GameState::Playing;
}

bool SpecialLevelMode::InVerticalMode() {
    VerticalModeController* vmc = nullptr;
    return VerticalModeController::TryGet(vmc) && vmc->IsInVerticalMode();
}

void SpecialLevelMode::Start(float seconds) {
    // Raised before anything else, so a sequence left from an earlier start fails its next Live
    // check even though the mode is active again.
    ++generation_;
    active = true;
    countdownTotal = countdownRemaining = std::max(seconds, 0.f);
    // Makes the first Countdown of this start load the full time; later ones go on from what is
    // left.
    countdownInitialized = false;
    introRunning = false;
    // OnStarted runs only when there is a HUD, so overrides may use the pointer without a test.
    // OnStopped has no such guarantee.
    if (InGamePanel* hud = owner_.GetInGamePanel()) {
        hud->SetEnemyIconsVisible(false);
        hud->SetCountdownVisible(false);
        hud->SetCountdownPanelStyle(IsCoinLook());
        OnStarted(hud);
    }
    if (HomePanel* home = owner_.GetHomePanel()) home->PlaySpecialLevelNameHint();
    Subscribe();
    GameStateManager* gsm = nullptr;
    if (GameStateManager::TryGet(gsm)) gsm->ReportSpecialLevelProgress(0);
}

void SpecialLevelMode::BeginIntro() {
    introCoroutine = owner_.StartCoroutine(Intro());
}

void SpecialLevelMode::Stop() {
    // A second Stop does nothing, so the blocks, subscriptions and HUD values are given back once
    // per start.
    if (!active) return;
    // A new generation ends every sequence of this start at its next step, nested ones included.
    ++generation_;
    active = false;
    countdownTotal = countdownRemaining = 0.f;
    countdownInitialized = false;
    introRunning = false;
    for (engine::Coroutine* c : {&countdownCoroutine, &introCoroutine, &endingCoroutine}) {
        if (c->IsRunning()) owner_.StopCoroutine(*c);
        *c = {};
    }
    InGamePanel* hud = owner_.GetInGamePanel();
    if (hud) hud->SetCountdownVisible(false);
    Unsubscribe();
    if (HomePanel* home = owner_.GetHomePanel()) home->StopSpecialLevelNameHint();
    // Both intros hold this block while they count.
    if (PlayerControlAggregator* gate = Gate())
        gate->RemoveBlock(LevelManager::ControlBlock_SpecialIntroHold);
    // Runs last, after the sequences are stopped and the events unsubscribed, so a mode's own
    // cleanup triggers no countdown through them.
    OnStopped(hud);
}

engine::Routine SpecialLevelMode::Intro() {
    // Taken once at the start: reading the member again after a wait would give the newer number
    // and the Live checks would pass for the wrong start.
    const uint64_t gen = generation_;
    introRunning = true;
    co_await engine::NextFrame();
    if (!Live(gen)) co_return;
    co_await BeforeStartTap(gen);
    if (!Live(gen)) co_return;
    // Behind the home screen until the player taps start.
    while (PlayerControlAggregator* gate = Gate()) {
        // Polls once a frame until control is enabled. Without an aggregator the loop ends at once
        // and the intro goes on as if start had been tapped.
        if (gate->IsControlEnabled()) break;
        co_await engine::NextFrame();
        if (!Live(gen)) co_return;
    }
    // In vertical mode the count is skipped and this intro starts no countdown. The flag is
    // cleared here as well, because a waiting Countdown would otherwise stay held by it.
    if (InVerticalMode()) {
        introRunning = false;
        OnIntroAbandoned();
        co_return;
    }
    co_await AfterStartTap(gen);
    if (!Live(gen)) co_return;
    // The returned list lives as long as the loop, across the waits, so the text pointers stay
    // usable at each step.
    for (const IntroBeat& beat : CountBeats()) {
        if (HomePanel* home = owner_.GetHomePanel()) home->SetLevelName(beat.text);
        co_await engine::WaitForSeconds(beat.wait);
        if (!Live(gen)) co_return;
    }
    if (const char* text = FinalText())
        if (HomePanel* home = owner_.GetHomePanel()) home->SetLevelName(text);
    if (InGamePanel* hud = owner_.GetInGamePanel()) {
        hud->SetCountdownVisible(true);
        hud->PlayCountdownPanelIntro(kCountdownIntroSeconds);
        hud->UpdateCountdownDisplay(countdownRemaining);
    }
    // Has to be cleared before the countdown starts, since Countdown idles while it is set. A
    // rescue countdown that control already started leaves its waiting loop at its next frame.
    introRunning = false;
    OnIntroEnded();
    StartCountdownIfNone();
}

void SpecialLevelMode::StartCountdownIfNone() {
    // Control, game state and the intro's end can all ask for a countdown; this test keeps a
    // second one from taking time off the same remainder.
    if (countdownCoroutine.IsRunning()) return;
    countdownCoroutine = {};
    engine::Coroutine started = owner_.StartCoroutine(Countdown(generation_));
    // A countdown that ended inside its start keeps no handle.
    countdownCoroutine = started.IsRunning() ? started : engine::Coroutine{};
}

void SpecialLevelMode::StopCountdown() {
    if (countdownCoroutine.IsRunning()) owner_.StopCoroutine(countdownCoroutine);
    countdownCoroutine = {};
    if (InGamePanel* hud = owner_.GetInGamePanel()) hud->SetCountdownVisible(false);
}

engine::Routine SpecialLevelMode::Countdown(uint64_t gen) {
    // Happens once per start. If a 30-second countdown is stopped with 12.5 left, the next one
    // skips this and goes on from 12.5.
    if (!countdownInitialized) {
        countdownRemaining = countdownTotal;
        countdownInitialized = true;
    }
    // A countdown started during the intro waits here without using up time. Leaving the playing
    // state also ends the wait, and the loop below then breaks off without an ending.
    while (Live(gen) && introRunning && IsPlaying()) {
        co_await engine::NextFrame();
    }
    if (!Live(gen)) co_return;
    if (InGamePanel* hud = owner_.GetInGamePanel()) {
        hud->SetCountdownVisible(true);
        hud->UpdateCountdownDisplay(countdownRemaining);
    }
    while (true) {
        if (!Live(gen)) co_return;
        if (!IsPlaying()) break;
        if (InGamePanel* hud = owner_.GetInGamePanel()) hud->UpdateCountdownDisplay(countdownRemaining);
        // Tested after the display update, so the last value is shown first. The remainder can end
        // slightly below zero: 0.010 left minus a 0.016 frame gives -0.006, which also counts as
        // time-up.
        if (countdownRemaining <= 0.f) break;
        co_await engine::NextFrame();
        // Game time: the time-scale effects (the aiming slow motion too) slow the countdown down.
        if (Live(gen)) countdownRemaining -= engine::Time::DeltaTime();
    }
    // The loop also breaks when play stops, so the state is tested again: only a countdown that
    // ran out during play gets the ending.
    if (Live(gen) && IsPlaying()) {
        // The ending outlives the countdown's handle (the girl's contact stops the countdown
        // only), so it runs as its own sequence of this start.
        endingCoroutine = owner_.StartCoroutine(TimeUp(gen));
        // Waiting keeps the countdown handle running while the ending plays, so unless it is
        // stopped, StartCountdownIfNone adds no second countdown.
        co_await endingCoroutine;
    }
}

void SpecialLevelMode::OnControlChanged(bool canControl) {
    if (InVerticalMode() || !active) return;
    if (canControl) {
        OnControlOn();
        // Rescue lets control start the countdown during the intro, where it waits for the intro's
        // end. The coin mode refuses it until introRunning is cleared.
        if (ControlStartsCountdownDuringIntro() || !introRunning) StartCountdownIfNone();
    } else {
        StopCountdown();
    }
}

void SpecialLevelMode::OnStateChanged(GameState state) {
    if (!active) return;
    if (state != GameState::Playing)
        StopCountdown();
    else
        StartCountdownIfNone();
}

// ---------------------------------------------------------------- rescue

std::vector<SpecialLevelMode::IntroBeat> RescueLevelMode::CountBeats() const {
    // The count lasts 0.8 + 0.8 + 0.6 + 0.5 = 2.7 seconds, so the 2.4-second pan back to the hero,
    // begun just before it, ends within the count.
    return {{"3", 0.8f}, {"2", 0.8f}, {"1", 0.6f}, {"GO!", 0.5f}};
}

void RescueLevelMode::Subscribe() {
    // Removing before adding keeps one registration per event if Start runs twice without a Stop;
    // two would handle each change twice.
    HomePanel::OnPlayerControlStateChanged.Remove(this, &RescueLevelMode::OnControl);
    HomePanel::OnPlayerControlStateChanged.Add(this, &RescueLevelMode::OnControl);
    GameStateManager::OnGameStateChanged.Remove(this, &RescueLevelMode::OnState);
    GameStateManager::OnGameStateChanged.Add(this, &RescueLevelMode::OnState);
}

void RescueLevelMode::Unsubscribe() {
    HomePanel::OnPlayerControlStateChanged.Remove(this, &RescueLevelMode::OnControl);
    GameStateManager::OnGameStateChanged.Remove(this, &RescueLevelMode::OnState);
}

void RescueLevelMode::OnStopped(InGamePanel*) {
    // A tip or cut-scene cut short gives back what it held.
    if (tipCoroutine.IsRunning()) {
        TutorialManager* tm = nullptr;
        if (TutorialManager::TryGet(tm)) {
            // A copy: stopping it resumes the intro step that waits on it, which forgets the member.
            const engine::Coroutine tip = tipCoroutine;
            tm->StopCoroutine(tip);
            tm->CancelSpecialRescueTutorial();
        }
    }
    tipCoroutine = {};
    // The flag tells whether TimeUp still holds its control block; once the cut-scene has finished
    // there is nothing to give back.
    if (failCutsceneRunning)
        if (PlayerControlAggregator* gate = Gate())
            gate->RemoveBlock(LevelManager::ControlBlock_SpecialFailCutscene);
    failCutsceneRunning = false;
    ReleaseCamera();
    cachedSpecialGirl.Reset();
    cachedSpecialCage.Reset();
}

void RescueLevelMode::LockCamera() {
    if (CameraManager* cam = owner_.GetCameraManager()) {
        cam->SetFollowLocked(true);
        // Records that this mode took the lock, so ReleaseCamera leaves the camera alone when the
        // mode holds none.
        cameraLockedByMode = true;
    }
}

void RescueLevelMode::ReleaseCamera() {
    if (!cameraLockedByMode) return;
    cameraLockedByMode = false;
    if (CameraManager* cam = owner_.GetCameraManager()) cam->SetFollowLocked(false);
}

void RescueLevelMode::OnControlOn() {
    if (InGamePanel* hud = owner_.GetInGamePanel()) hud->SetEnemyIconsVisible(false);
}

// Shows the girl while the home screen is up. Without a camera or a girl it ends at once and takes
// no lock. Otherwise the lock outlasts this step and is given back when the intro ends, is
// abandoned or is stopped.
engine::Routine RescueLevelMode::BeforeStartTap(uint64_t gen) {
    CameraManager* cam = owner_.GetCameraManager();
    Girl* girl = owner_.FindSpecialGirl();
    if (!cam || !girl) co_return;
    LockCamera();
    cam->SmoothMoveToPosition(PanTarget(cam, girl->transform()->Position()), kPanToGirlSeconds, true);
    co_await engine::WaitForSeconds(kPanToGirlSeconds);
    (void)gen;
}

engine::Routine RescueLevelMode::AfterStartTap(uint64_t gen) {
    TutorialManager* tm = nullptr;
    if (TutorialManager::TryGet(tm)) {
        // The tip runs on the tutorial manager, not on the level manager, so OnStopped has to stop
        // it there; the member keeps the handle for that.
        tipCoroutine = tm->StartCoroutine(tm->TryShowSpecialRescueTutorial());
        co_await tipCoroutine;
        tipCoroutine = {};
        if (!Live(gen)) co_return;
    }
    const float hold = owner_.specialIntroGirlHoldDelay;
    // A delay of zero or less skips both the block and the wait.
    if (hold > 0.f) {
        if (PlayerControlAggregator* gate = Gate())
            gate->AddBlock(LevelManager::ControlBlock_SpecialIntroHold);
        co_await engine::WaitForSeconds(hold);
        // Returning here leaves no block behind, because Stop removes the intro hold itself.
        if (!Live(gen)) co_return;
        if (PlayerControlAggregator* gate = Gate())
            gate->RemoveBlock(LevelManager::ControlBlock_SpecialIntroHold);
    }
    CameraManager* cam = owner_.GetCameraManager();
    Korvane::Characters::Hero* hero = owner_.GetHero();
    // Not waited for: the pan holds the player still through most of the count.
    if (cam && hero)
        cam->SmoothMoveToPosition(PanTarget(cam, hero->transform()->Position()), kPanToHeroSeconds, true);
}

BreakableBox* RescueLevelMode::FindNearestCage(Girl* girl) const {
    if (!girl) return nullptr;
    std::vector<BreakableBox*> boxes;
    // With a level loaded only its own boxes are candidates; the search over all objects is the
    // fallback when there is none.
    if (engine::GameObject* level = owner_.currentLevelInstance.Get())
        boxes = level->GetComponentsInChildren<BreakableBox>(true);
    else
        boxes = engine::FindObjectsOfType<BreakableBox>(true);
    const engine::Vector3 at = girl->transform()->Position();
    BreakableBox* best = nullptr;
    // Starting from infinity lets the first box win. Squared distances sort like real ones: boxes
    // 3 and 4 units away compare as 9 and 16. A tie keeps the earlier box, and no boxes gives
    // null.
    float bestDistance = std::numeric_limits<float>::infinity();
    for (BreakableBox* box : boxes) {
        const float d = (box->transform()->Position() - at).SqrMagnitude();
        if (d < bestDistance) {
            bestDistance = d;
            best = box;
        }
    }
    return best;
}

engine::Routine RescueLevelMode::TimeUp(uint64_t gen) {
    // Set together with the block, so a Stop during any of the waits below knows that it has to
    // remove it.
    failCutsceneRunning = true;
    if (PlayerControlAggregator* gate = Gate())
        gate->AddBlock(LevelManager::ControlBlock_SpecialFailCutscene);
    if (InGamePanel* hud = owner_.GetInGamePanel()) hud->SetCountdownVisible(false);
    if (!cachedSpecialGirl) cachedSpecialGirl = owner_.FindSpecialGirl();
    CameraManager* cam = owner_.GetCameraManager();
    if (cam && cachedSpecialGirl) {
        LockCamera();
        cam->SmoothMoveToPosition(PanTarget(cam, cachedSpecialGirl->transform()->Position()),
                                  kPanToGirlSeconds, true);
        co_await engine::WaitForSeconds(kPanToGirlSeconds);
        if (!Live(gen)) co_return;
    }
    Girl* girl = cachedSpecialGirl.Get();
    // The girl's own cage is preferred and the nearest box is the fallback. Without a girl and
    // with nothing cached the result is null and no crate breaks.
    if (!cachedSpecialCage)
        cachedSpecialCage = girl && girl->RescueCage() ? girl->RescueCage() : FindNearestCage(girl);
    if (BreakableBox* cage = cachedSpecialCage.Get()) {
        if (auto* bomb = cage->GetComponentInChildren<Korvane::Weapons::FlyBomb>(true))
            bomb->PlayEffectOnly();
        engine::Vector3 dir = engine::Vector3::Up();
        if (girl) {
            const engine::Vector3 d = girl->transform()->Position() - cage->transform()->Position();
            // Points from the crate to the girl: a girl 2 units to the right gives (1, 0, 0).
            // Almost equal positions give a zero vector, as there is no direction to normalize.
            dir = d.Magnitude() > 1e-5f ? d.Normalized() : engine::Vector3::Zero();
        }
        cage->Break(dir);
    }
    if (girl) girl->PlayHit();
    co_await engine::WaitForSeconds(kFailAfterBreakSeconds);
    if (!Live(gen)) co_return;
    // Cleared along with the block, so a later OnStopped does not remove it again.
    failCutsceneRunning = false;
    if (PlayerControlAggregator* gate = Gate())
        gate->RemoveBlock(LevelManager::ControlBlock_SpecialFailCutscene);
    // The camera stays on the girl until the next level load.
    cameraLockedByMode = false;
    GameStateManager* gsm = nullptr;
    // Comes last, when the block and flags are already settled, so whatever reacts to the defeat
    // finds no cut-scene in progress.
    if (GameStateManager::TryGet(gsm)) gsm->TriggerDefeat();
}

// ---------------------------------------------------------------- coins

std::vector<SpecialLevelMode::IntroBeat> CoinLevelMode::CountBeats() const {
    // Four beats of 0.6 make a count of 2.4 seconds.
    return {{"3", 0.6f}, {"2", 0.6f}, {"1", 0.6f}, {"GO!", 0.6f}};
}

void CoinLevelMode::Subscribe() {
    GameStateManager::OnGameStateChanged.Remove(this, &CoinLevelMode::OnState);
    GameStateManager::OnGameStateChanged.Add(this, &CoinLevelMode::OnState);
    HomePanel::OnPlayerControlStateChanged.Remove(this, &CoinLevelMode::OnControl);
    HomePanel::OnPlayerControlStateChanged.Add(this, &CoinLevelMode::OnControl);
}

void CoinLevelMode::Unsubscribe() {
    GameStateManager::OnGameStateChanged.Remove(this, &CoinLevelMode::OnState);
    HomePanel::OnPlayerControlStateChanged.Remove(this, &CoinLevelMode::OnControl);
}

void CoinLevelMode::OnStarted(InGamePanel* hud) {
    // The HUD's own threshold is kept so that OnStopped can put it back; -1 marks that nothing is
    // stored.
    coinOriginalCriticalThreshold = hud->GetCountdownCriticalThreshold();
    hud->SetCountdownCriticalThreshold(kCriticalThresholdSeconds);
}

void CoinLevelMode::OnStopped(InGamePanel* hud) {
    if (hud && coinOriginalCriticalThreshold >= 0)
        hud->SetCountdownCriticalThreshold(coinOriginalCriticalThreshold);
    coinOriginalCriticalThreshold = -1;
}

engine::Routine CoinLevelMode::AfterStartTap(uint64_t) {
    // Control stays blocked through the count. OnIntroEnded lifts the block, or Stop does if the
    // intro is cut short.
    if (PlayerControlAggregator* gate = Gate()) gate->AddBlock(LevelManager::ControlBlock_SpecialIntroHold);
    co_return;
}

void CoinLevelMode::OnIntroEnded() {
    // Intro has cleared introRunning by now, so a control event caused by lifting the block may
    // start the countdown; Intro's own start call then finds it running and does nothing.
    if (PlayerControlAggregator* gate = Gate())
        gate->RemoveBlock(LevelManager::ControlBlock_SpecialIntroHold);
    CoinRewardManager* rewards = nullptr;
    if (CoinRewardManager::TryGet(rewards)) rewards->StartCoinSession(owner_.CountCoinsInCurrentLevel());
}

engine::Routine CoinLevelMode::TimeUp(uint64_t) {
    GameStateManager* gsm = nullptr;
    if (GameStateManager::TryGet(gsm)) {
        // Full progress is reported before the victory, while the level has not yet been ended.
        gsm->ReportSpecialLevelProgress(100);
        gsm->TriggerVictory();
    }
    co_return;
}

}  // namespace Korvane::Managers
