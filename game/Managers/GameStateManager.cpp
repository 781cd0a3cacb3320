/*
 * Moves the game between play, victory, defeat and vertical settlement, and reports these steps to
 * analytics. TriggerVictory and TriggerDefeat act only while the state is Playing; SetGameState
 * then blocks player control and starts the delayed sequence that shows the matching panel, or
 * opens the settlement panel at once. The restart, next-level, home and revive methods lead back
 * to Playing, most of them by way of a level load. The level timer and the saved play counts are
 * shared by all these paths, so the order of reports, resets and count changes matters.
 */
#include "game/Managers/GameStateManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/math/Mathf.h"
#include "engine/platform/Preferences.h"
#include "game/Audio/AudioManager.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/UIPanelManager.h"
#include "game/Managers/AdBlockManager.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/EnemyPoolManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/MySDKManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/VerticalLevelManager.h"
#include "game/Managers/VerticalModeController.h"
#include "game/Panels/DefeatPanel.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/VictoryPanel.h"

using engine::Preferences;
using engine::Time;
using Korvane::Audio::SoundType;
using Korvane::Characters::Hero;
using Q_GameFramework::GameDebug;

namespace Korvane::Managers {

namespace {
// Sent as res_id in vertical mode, where no level cloud name is looked up.
constexpr const char* kVerticalResId = "vertical_infinite";
}

// ---------------------------------------------------------------- life cycle

void GameStateManager::Awake() {
    MonoSingleton::Awake();
    MySDKManager::RegisterErrorListener();
    AdBlockManager::Instance();
    Track("load", {{"load_action", std::string("load_start")}});
    // Read before plays are counted: SaveTotalPlayCount writes the whole number back, so counting
    // from an unread total would overwrite the stored one.
    LoadTotalPlayCount();
}

void GameStateManager::Start() {
    Track("load",
          {{"load_action", std::string("load_end")},
           {"load_time_sec",
            static_cast<float>(static_cast<int64_t>(Time::RealtimeSinceStartupAsDouble() * 1000.0))}});
    // Panels that are already set win; the search only fills the empty ones.
    if (!victoryPanel) victoryPanel = engine::FindObjectOfType<VictoryPanel>();
    if (!defeatPanel) defeatPanel = engine::FindObjectOfType<DefeatPanel>();
    SetGameState(GameState::Playing);
    StartCoroutine(DelayedSDKInit());
}

void GameStateManager::OnDestroy() {
    // Ends pending panel sequences before the base class tears the singleton down.
    StopStateSequences();
    MonoSingleton::OnDestroy();
}

// ---------------------------------------------------------------- lookups

CameraManager* GameStateManager::Camera() {
    // The instance is asked for only while the cached reference is empty. Home and HeroRef work
    // the same way.
    if (!cachedCameraManager) cachedCameraManager = CameraManager::Instance();
    return cachedCameraManager.Get();
}

HomePanel* GameStateManager::Home() {
    if (!cachedHomePanel) cachedHomePanel = HomePanel::Instance();
    return cachedHomePanel.Get();
}

Hero* GameStateManager::HeroRef() {
    if (!cachedHero) cachedHero = Hero::Instance();
    return cachedHero.Get();
}

// Either manager is enough: the level manager reporting the mode active, or the controller's own
// flag.
bool GameStateManager::IsVerticalModeContextActive() const {
    VerticalLevelManager* vlm = nullptr;
    if (VerticalLevelManager::TryGet(vlm) && vlm->IsVerticalModeActive()) return true;
    VerticalModeController* vmc = nullptr;
    return VerticalModeController::TryGet(vmc) && vmc->m_IsInVerticalMode;
}

int GameStateManager::GetCurrentVerticalHeight() const {
    VerticalLevelManager* vlm = nullptr;
    return VerticalLevelManager::TryGet(vlm) ? vlm->CurrentHeight() : 0;
}

// ---------------------------------------------------------------- states

void GameStateManager::SetGameState(GameState newState) {
    // Setting the current state again does nothing: no sequence restarts and no event fires.
    // Callers that need a side effect of Playing while already in it must do it themselves, as
    // QuitToHome does.
    if (newState == currentGameState) return;
    currentGameState = newState;
    // Cancels the panel still pending from the previous state, so a defeat panel cannot open after
    // play has resumed. It must come before the switch, which stores the new sequence's handle.
    StopStateSequences();
    PlayerControlAggregator* gate = PlayerControlAggregator::Instance();
    switch (newState) {
        case GameState::Playing:
            HidePanels();
            SetHeroInvincible(false);
            if (gate) gate->RemoveBlock(PlayerControlAggregator::Block_GameOver);
            break;
        case GameState::Victory:
            SetHeroInvincible(true);
            if (gate) gate->AddBlock(PlayerControlAggregator::Block_GameOver);
            victorySequenceCoroutine = StartCoroutine(HandleVictorySequence());
            break;
        case GameState::Defeat:
            if (gate) gate->AddBlock(PlayerControlAggregator::Block_GameOver);
            defeatPanelCoroutine = StartCoroutine(DelayedShowDefeatPanel());
            break;
        case GameState::VerticalSettlement:
            if (gate) gate->AddBlock(PlayerControlAggregator::Block_GameOver);
            // One revive per run: the first end offers the revive panel after a delay, and an end
            // after a revive goes straight to the settlement.
            if (hasRevivedInVerticalMode)
                ShowVerticalSettlementPanel();
            else
                revivePanelCoroutine = StartCoroutine(DelayedShowRevivePanel());
            break;
    }
    // Fired last, so listeners find the control block and the panel sequence already in place.
    OnGameStateChanged.Invoke(newState);
}

void GameStateManager::StopStateSequences() {
    StopCoroutine(victorySequenceCoroutine);
    StopCoroutine(defeatPanelCoroutine);
    StopCoroutine(revivePanelCoroutine);
    // Handles are emptied so that the next call does not stop a sequence that ended long ago.
    victorySequenceCoroutine = {};
    defeatPanelCoroutine = {};
    revivePanelCoroutine = {};
}

void GameStateManager::HidePanels() {
    if (victoryPanel) victoryPanel->HidePanel();
    if (defeatPanel) defeatPanel->HidePanel();
}

void GameStateManager::SetHeroInvincible(bool value) {
    // Without a hero the request is only logged; it is not remembered for a hero that appears
    // later.
    Hero* hero = HeroRef();
    if (!hero) {
        GameDebug::LogWarning("[GameStateManager] 未找到主角，无法设置无敌状态！");
        return;
    }
    hero->isInvincible = value;
}

void GameStateManager::PlaySound(int soundType) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(static_cast<SoundType>(soundType));
}

// The order matters. The win is reported and the won index recorded before AdvanceLevelIndex moves
// on; otherwise the report would carry the next level's id. GoToNextLevel later reads
// lastWonLevelIndex.
void GameStateManager::TriggerVictory() {
    if (currentGameState != GameState::Playing) return;
    TrackGameAction("win");
    PlaySound(static_cast<int>(SoundType::Victory));
    if (LevelManager* lm = LevelManager::Instance()) {
        lastWonLevelIndex = lm->CurrentLevelIndex();
        lm->CheckAndUnlockVerticalMode(lm->CurrentLevelIndex());
        lm->AdvanceLevelIndex();
    }
    SetGameState(GameState::Victory);
}

void GameStateManager::TriggerDefeat() {
    // A defeat is ignored while the UI withholds control. If there is no gate object, the check is
    // passed.
    PlayerControlAggregator* gate = nullptr;
    if (PlayerControlAggregator::TryGet(gate) && !gate->IsAllowedFromUI()) return;
    if (currentGameState != GameState::Playing) return;
    VerticalLevelManager* vlm = nullptr;
    if (VerticalLevelManager::TryGet(vlm) && vlm->IsVerticalModeActive()) {
        PlaySound(static_cast<int>(SoundType::Defeat));
        // Vertical mode pauses the timer instead of reporting, because a revive may continue the
        // run. The end is reported when the settlement panel opens.
        PauseLevelTimeTracking();
        SetGameState(GameState::VerticalSettlement);
        return;
    }
    // TrackGameAction also reads and resets the level timer, so the time of this attempt goes out
    // here, once.
    TrackGameAction("fail");
    PlaySound(static_cast<int>(SoundType::Defeat));
    SetGameState(GameState::Defeat);
}

engine::Routine GameStateManager::HandleVictorySequence() {
    // With the closeup, the panel waits for victoryCloseupDelay, the camera's own duration and 0.3
    // s more. Without a camera manager the duration is 1.2, so 1.5 s pass after the delay. Without
    // the closeup only victoryPanelDelay counts.
    if (enableVictoryCloseup) {
        co_await engine::WaitForSeconds(victoryCloseupDelay);
        CameraManager* cam = Camera();
        float duration = 1.2f;
        if (cam) {
            cam->StartVictoryCloseup();
            duration = cam->victoryCloseupDuration;
        }
        co_await engine::WaitForSeconds(duration + 0.3f);
    } else {
        co_await engine::WaitForSeconds(victoryPanelDelay);
    }
    if (victoryPanel)
        victoryPanel->ShowPanel();
    else
        GameDebug::LogWarning("[GameStateManager] 胜利面板未找到！");
}

engine::Routine GameStateManager::DelayedShowDefeatPanel() {
    // A state change during this wait stops the routine through defeatPanelCoroutine, so the panel
    // stays closed.
    co_await engine::WaitForSeconds(defeatPanelDelay);
    if (defeatPanel)
        defeatPanel->ShowPanel();
    else
        GameDebug::LogWarning("[GameStateManager] 失败面板未找到！");
}

engine::Routine GameStateManager::DelayedShowRevivePanel() {
    // The handle in revivePanelCoroutine lets a state change cancel this wait. The panel is opened
    // by name through the panel manager, not through a stored reference as the other two are.
    co_await engine::WaitForSeconds(revivePanelDelay);
    if (auto* pm = ::Framework::UIPanelManager::Instance())
        pm->OpenPanel("RevivePanel", true, false, nullptr);
    else
        GameDebug::LogError("[GameStateManager] UIPanelManager instance is null, cannot open RevivePanel");
}

void GameStateManager::ShowVerticalSettlementPanel() {
    // Reported before the panel opens, and even if no panel manager exists. A repeated call
    // reports nothing more.
    TrackVerticalModeEndIfNeeded();
    if (auto* pm = ::Framework::UIPanelManager::Instance())
        pm->OpenPanel("VerticalSettlementPanel", true, false, nullptr);
    else
        GameDebug::LogError(
            "[GameStateManager] UIPanelManager instance is null, cannot open VerticalSettlementPanel");
}

void GameStateManager::OnVerticalModeReviveSuccess() {
    // Set before play resumes, so that the next defeat leads to the settlement and not to a second
    // offer.
    hasRevivedInVerticalMode = true;
    ResumeLevelTimeTracking();
    // Entering Playing turns the hero's invincibility off, so the hero's reset has to follow it
    // and not precede it.
    SetGameState(GameState::Playing);
    EnemyPoolManager* pool = nullptr;
    if (EnemyPoolManager::TryGet(pool)) pool->NotifyAllEnemiesHeroRevived();
    if (Hero* hero = HeroRef()) {
        hero->ResetHeroState(true);
        hero->PlayIdleOnCurrentSurface();
        hero->SetStrengthSkillEffectActive(true);
        StartCoroutine(RemoveInvincibilityAfterDelay(3.f));
    } else if (LevelManager* lm = LevelManager::Instance()) {
        // With no hero left to reset, the level manager is asked to revive one; the three-second
        // effect is not started on this path.
        lm->ReviveHeroInCurrentLevel();
    }
}

engine::Routine GameStateManager::RemoveInvincibilityAfterDelay(float seconds) {
    // The hero is looked up after the wait, not captured before it, so a hero replaced meanwhile
    // is no problem.
    co_await engine::WaitForSeconds(seconds);
    SetHeroInvincible(false);
    if (Hero* hero = HeroRef()) hero->SetStrengthSkillEffectActive(false);
}

void GameStateManager::OnVerticalModeReviveSkipped() {
    GameDebug::Log("[GameStateManager] 玩家放弃复活，显示最终结算面板");
    // The state is already VerticalSettlement, so SetGameState would return early; the panel is
    // opened directly.
    ShowVerticalSettlementPanel();
}

void GameStateManager::ResetVerticalReviveState() {
    // The two flags go together: a new run gets its one revive and its one end report back.
    hasRevivedInVerticalMode = false;
    hasLoggedVerticalModeEnd = false;
}

// ---------------------------------------------------------------- player choices

void GameStateManager::RestartGame() {
    // StartLevelTimeTracking returns early while the timer runs, so without this reset the new
    // attempt would inherit the old start time.
    ResetLevelTimeTracking();
    LevelManager* lm = LevelManager::Instance();
    TrackLevelReport("fail_replay", false, lm ? lm->CurrentLevelIndex() : 0, true);
    // Counted between the two reports on purpose of their numbers: in a normal level played 4
    // times, fail_replay carries lv_num 4 and start carries 5.
    IncrementPlayCount(false);
    TrackLevelReport("start", false, lm ? lm->CurrentLevelIndex() : 0, true);
    if (lm) {
        lm->hasLevelIndexAdvanced = false;
        lm->StartLoadLevel(lm->CurrentLevelIndex());
    } else {
        GameDebug::LogError("[GameStateManager] LevelManager实例未找到！");
    }
    StartLevelTimeTracking();
    SetGameState(GameState::Playing);
    NotifyCameraManagerForNewLevel();
    if (autoStartAfterRestartOnce) {
        // Cleared before the routine starts, so the request serves one restart only.
        autoStartAfterRestartOnce = false;
        StartCoroutine(DelayedAutoStartGame());
    }
}

void GameStateManager::NotifyCameraManagerForNewLevel() {
    if (!Camera()) {
        GameDebug::LogWarning("[GameStateManager] 未找到CameraManager组件！");
        return;
    }
    StartCoroutine(DelayedNotifyCamera());
}

engine::Routine GameStateManager::DelayedNotifyCamera() {
    co_await engine::WaitForSeconds(0.5f);
    // Replaces the cached hero without testing it, since HeroRef would keep returning the one from
    // before the load.
    cachedHero = Hero::Instance();
    Hero* hero = cachedHero.Get();
    if (!hero) {
        GameDebug::LogWarning("[GameStateManager] 延迟查找仍未找到新主角！");
        co_return;
    }
    if (CameraManager* cam = Camera()) cam->SetPlayerTransform(hero->transform());
}

engine::Routine GameStateManager::DelayedAutoStartGame() {
    const float timeout = 3.f;
    float elapsed = 0.f;
    // Waits up to 3 s of summed frame time for both the home panel and a hero. After the timeout
    // only a missing panel ends the routine; a missing hero does not.
    while (elapsed < timeout) {
        if (Home() && Hero::Instance()) break;
        elapsed += Time::DeltaTime();
        co_await engine::NextFrame();
    }
    HomePanel* home = Home();
    if (!home) {
        GameDebug::LogWarning("[GameStateManager] 未找到HomePanel，无法自动开始游戏！");
        co_return;
    }
    co_await engine::NextFrame();
    // RestartGame counted and reported this play already.
    home->TriggerStartGameAfterRestart();
    co_await engine::WaitForSeconds(0.1f);
    // Control is allowed only after the start was triggered and 0.1 s has passed; the listeners
    // hear of it before the gate is opened.
    HomePanel::OnPlayerControlStateChanged.Invoke(true);
    if (PlayerControlAggregator* gate = PlayerControlAggregator::Instance()) gate->SetAllowFromUI(true);
}

void GameStateManager::GoToNextLevel() {
    LevelManager* lm = LevelManager::Instance();
    // The level won, recorded at the victory (the index has advanced since, possibly to a
    // random endless level).
    const int reported = lastWonLevelIndex >= 0 ? lastWonLevelIndex
                         : lm                   ? std::max(lm->CurrentLevelIndex() - 1, 0)
                                                : 0;
    // If level index 4 was won, the report names id 5 even though the current index has moved.
    // With no recorded win the index before the current one is used, but not below 0.
    TrackLevelReport("win_next_normal", false, reported, false);
    ResetLevelTimeTracking();
    if (!lm) {
        GameDebug::LogError("[GameStateManager] LevelManager实例未找到！");
        return;
    }
    lm->GoToNextLevel();
    // Camera and home panel are reset after the level manager's call and before the state change
    // tells the listeners.
    ResetToHomeState();
    SetGameState(GameState::Playing);
    NotifyCameraManagerForNewLevel();
}

void GameStateManager::ResetToHomeState() {
    if (CameraManager* cam = Camera()) cam->ResetCameraToNormal();
    if (HomePanel* home = Home())
        home->ResetHomePanel();
    else
        GameDebug::LogWarning("[GameStateManager] 未找到HomePanel组件！");
}

void GameStateManager::ReturnToHome() {
    ResetLevelTimeTracking();
    LevelManager* lm = LevelManager::Instance();
    // Sent before the reload, while the current index still names the level that was left.
    TrackLevelReport("fail_home", false, lm ? lm->CurrentLevelIndex() : 0, false);
    HidePanels();
    if (lm) {
        lm->hasLevelIndexAdvanced = false;
        lm->StartLoadLevel(lm->CurrentLevelIndex());
    } else {
        GameDebug::LogError("[GameStateManager] LevelManager实例未找到，无法重置关卡！");
    }
    ResetToHomeState();
    SetGameState(GameState::Playing);
    NotifyCameraManagerForNewLevel();
}

void GameStateManager::QuitToHome() {
    // Meant for leaving in the middle of play; once an end state is reached, this method refuses
    // and only logs.
    if (currentGameState != GameState::Playing) {
        GameDebug::LogWarning("[GameStateManager] 当前不在游戏进行中状态，无法中途退出！");
        return;
    }
    ResetLevelTimeTracking();
    HidePanels();
    VerticalModeController* vmc = nullptr;
    if (IsVerticalModeContextActive() && VerticalModeController::TryGet(vmc)) {
        vmc->ExitVerticalMode();
    } else if (LevelManager* lm = LevelManager::Instance()) {
        lm->hasLevelIndexAdvanced = false;
        lm->StartLoadLevel(lm->CurrentLevelIndex());
    } else {
        GameDebug::LogError("[GameStateManager] LevelManager实例未找到，无法重置关卡！");
    }
    ResetToHomeState();
    // The state is Playing throughout, so SetGameState would skip its work. Hence the block is
    // lifted here, and the panels were hidden by hand above.
    if (PlayerControlAggregator* gate = PlayerControlAggregator::Instance())
        gate->RemoveBlock(PlayerControlAggregator::Block_GameOver);
    NotifyCameraManagerForNewLevel();
}

void GameStateManager::RestartVerticalModeGame() {
    ResetLevelTimeTracking();
    TrackLevelReport("fail_replay", true, 0, false);
    // Passing true books the play under id 0 even if no manager reports vertical mode as active.
    // As in RestartGame, it stands between the two reports so that start carries the raised count.
    IncrementPlayCount(true);
    TrackLevelReport("start", true, 0, false);
    StartLevelTimeTracking();
    // Cleared before play resumes, so the new run can offer a revive and report its end again.
    hasRevivedInVerticalMode = false;
    hasLoggedVerticalModeEnd = false;
    SetGameState(GameState::Playing);
    if (VerticalModeController* vmc = VerticalModeController::Instance())
        vmc->RestartVerticalMode();
    else
        GameDebug::LogError(
            "[GameStateManager] VerticalModeController instance is null, cannot restart vertical mode!");
}

bool GameStateManager::JumpToLevelForDebug(int levelIndex) {
    LevelManager* lm = LevelManager::Instance();
    // A refused jump leaves the timer, state, panels and camera untouched.
    if (!lm || !lm->JumpToLevelForDebug(levelIndex)) return false;
    ResetLevelTimeTracking();
    ResetToHomeState();
    SetGameState(GameState::Playing);
    NotifyCameraManagerForNewLevel();
    return true;
}

engine::Routine GameStateManager::DelayedSDKInit() {
    // Runs 1.5 s after Start launches it, so both load events have been passed to Track before the
    // SDK is initialized.
    co_await engine::WaitForSeconds(1.5f);
    MySDKManager::SDKInitialize();
}

// ---------------------------------------------------------------- counters and timer

int GameStateManager::GetLevelPlayCount(int levelId) const {
    // Each level id has its own preference key, such as LvPlayCount_3 for level index 2; an id
    // never played reads as 0.
    return Preferences::GetInt("LvPlayCount_" + std::to_string(levelId), 0);
}

void GameStateManager::IncrementLevelPlayCount(int levelId) {
    Preferences::SetInt("LvPlayCount_" + std::to_string(levelId), GetLevelPlayCount(levelId) + 1);
    Preferences::Save();
}

void GameStateManager::IncrementPlayCount(bool forceVerticalMode) {
    ++totalPlayCount;
    SaveTotalPlayCount();
    // Id 0 belongs to vertical mode, and normal levels use index + 1, so index 0 is stored under
    // id 1 and the two never share a counter. Without a level manager only the total goes up.
    if (forceVerticalMode || IsVerticalModeContextActive()) {
        IncrementLevelPlayCount(0);
    } else if (LevelManager* lm = LevelManager::Instance()) {
        IncrementLevelPlayCount(lm->CurrentLevelIndex() + 1);
    }
}

void GameStateManager::LoadTotalPlayCount() {
    totalPlayCount = Preferences::GetInt(TOTAL_PLAY_COUNT_KEY, 0);
}

void GameStateManager::SaveTotalPlayCount() {
    Preferences::SetInt(TOTAL_PLAY_COUNT_KEY, totalPlayCount);
    Preferences::Save();
}

void GameStateManager::StartLevelTimeTracking() {
    // A call while the timer runs is ignored and keeps the first start time. Starting clears the
    // accumulated time, unlike ResumeLevelTimeTracking.
    if (isLevelTimeTracking) return;
    levelStartTime = Time::CurrentTime();
    isLevelTimeTracking = true;
    accumulatedLevelTime = 0.f;
}

void GameStateManager::PauseLevelTimeTracking() {
    if (!isLevelTimeTracking) return;
    // Banks the stretch just played. Started at 10, paused at 25, resumed at 40 and read at 50,
    // the timer gives 15 + 10 = 25 seconds; the pause is left out.
    accumulatedLevelTime += Time::CurrentTime() - levelStartTime;
    isLevelTimeTracking = false;
}

void GameStateManager::ResumeLevelTimeTracking() {
    if (isLevelTimeTracking) return;
    // Only the start time moves; accumulatedLevelTime keeps the stretches before the pause.
    levelStartTime = Time::CurrentTime();
    isLevelTimeTracking = true;
}

void GameStateManager::ResetLevelTimeTracking() {
    levelStartTime = 0.f;
    isLevelTimeTracking = false;
    accumulatedLevelTime = 0.f;
}

float GameStateManager::GetAndResetLevelDuration() {
    // A paused timer gives just the banked time, a running one adds the current stretch. Reading
    // also resets, so a second read gives 0 unless tracking has started again.
    const float duration = isLevelTimeTracking ? accumulatedLevelTime + (Time::CurrentTime() - levelStartTime)
                                               : accumulatedLevelTime;
    ResetLevelTimeTracking();
    return duration;
}

// ---------------------------------------------------------------- analytics

void GameStateManager::Track(const std::string& eventName, AnalyticsItems items) {
    MySDKManager::Track(eventName, std::move(items));
}

void GameStateManager::TrackGameAction(const std::string& action) {
    // Has a side effect: the level timer is stopped and zeroed, so callers must not need the
    // duration afterwards.
    const float duration = GetAndResetLevelDuration();
    const int seconds = engine::Mathf::RoundToInt(duration);
    const bool vertical = IsVerticalModeContextActive();
    LevelManager* lm = LevelManager::Instance();
    const int levelId = vertical ? 0 : lm ? lm->CurrentLevelIndex() + 1 : 1;
    // Kept in a local string because resId only views it; a view of the temporary result would
    // dangle by the time of the call below.
    const std::string cloudName = !vertical && lm ? lm->GetLevelCloudName(lm->CurrentLevelIndex()) : "";
    const std::string_view resId = vertical ? kVerticalResId : lm ? std::string_view(cloudName) : "unknown";
    // Win and fail become end_win and end_fail; another action is passed on unchanged.
    const std::string_view status = action == "win"    ? "end_win"
                                    : action == "fail" ? "end_fail"
                                                       : std::string_view(action);
    MySDKManager::Track("level", {{"lv_status", status},
                                  {"end_time_sec", seconds},
                                  {"lv_num", GetLevelPlayCount(levelId)},
                                  {"lv_id", levelId},
                                  {"res_id", resId},
                                  {"lv_mode", vertical ? "special" : "normal"}});
}

void GameStateManager::TrackVerticalModeEndIfNeeded() {
    if (hasLoggedVerticalModeEnd) return;
    // Goes out as end_win with id 0 and the run's time. The flag matters because this call empties
    // the timer: a second report would show 0 seconds.
    TrackGameAction("win");
    hasLoggedVerticalModeEnd = true;
}

void GameStateManager::ReportLevelProgress(int levelIndex, int defeatedCount, int totalCount) {
    if (IsVerticalModeContextActive()) return;
    LevelManager* lm = LevelManager::Instance();
    // Rescue and coin levels send no defeat-based progress. Here levelIndex serves only this test;
    // the id reported comes from the current level.
    if (lm && (lm->IsSpecialRescueLevel(levelIndex) || lm->IsCoinCollectLevel(levelIndex))) return;
    // Also keeps the division below from dividing by zero.
    if (totalCount <= 0) return;
    // Whole percent, rounded down: 3 of 7 defeated gives 300 / 7 = 42.
    const int progress = defeatedCount * 100 / totalCount;
    const int levelId = lm ? lm->CurrentLevelIndex() + 1 : 1;
    const std::string resId = lm ? lm->GetLevelCloudName(lm->CurrentLevelIndex()) : "unknown";
    Track("level", {{"lv_status", std::string("lv_progress")},
                    {"lv_progress", progress},
                    {"lv_mode", std::string("normal")},
                    {"lv_id", levelId},
                    {"res_id", resId},
                    {"lv_num", GetLevelPlayCount(levelId)}});
}

void GameStateManager::ReportSpecialLevelProgress(int progressValue) {
    // The value is sent as given, with no scaling or range check, so the caller must supply it in
    // the unit it wants reported.
    if (IsVerticalModeContextActive()) return;
    LevelManager* lm = LevelManager::Instance();
    const int levelId = lm ? lm->CurrentLevelIndex() + 1 : 1;
    const std::string resId = lm ? lm->GetLevelCloudName(lm->CurrentLevelIndex()) : "unknown";
    Track("level", {{"lv_status", std::string("lv_progress")},
                    {"lv_progress", progressValue},
                    {"lv_mode", std::string("normal")},
                    {"lv_id", levelId},
                    {"res_id", resId},
                    {"lv_num", GetLevelPlayCount(levelId)}});
}

// numFirst: the key order "lv_num, res_id, lv_id" of the normal start and retry reports;
// otherwise "lv_num, lv_id, res_id".
void GameStateManager::TrackLevelReport(const std::string& status, bool vertical, int levelIndex,
                                        bool numFirst) {
    LevelManager* lm = LevelManager::Instance();
    // Takes a zero-based index and reports index + 1; vertical mode reports 0 whatever index is
    // passed. Without a level manager the id falls back to 1 and res_id to unknown.
    const int levelId = vertical ? 0 : lm ? levelIndex + 1 : 1;
    const std::string resId = vertical ? kVerticalResId : lm ? lm->GetLevelCloudName(levelIndex) : "unknown";
    const std::string mode = vertical ? "special" : "normal";
    AnalyticsItems items;
    items.emplace_back("lv_status", status);
    // Reads the stored count as it is now, so callers choose the number by reporting before or
    // after IncrementPlayCount.
    items.emplace_back("lv_num", GetLevelPlayCount(levelId));
    if (numFirst) {
        items.emplace_back("res_id", resId);
        items.emplace_back("lv_id", levelId);
    } else {
        items.emplace_back("lv_id", levelId);
        items.emplace_back("res_id", resId);
    }
    items.emplace_back("lv_mode", mode);
    Track("level", std::move(items));
}

}  // namespace Korvane::Managers

REGISTER_ENUM(Korvane::Managers::GameStateManager::GameState,
              {"Playing", Korvane::Managers::GameStateManager::GameState::Playing},
              {"Victory", Korvane::Managers::GameStateManager::GameState::Victory},
              {"Defeat", Korvane::Managers::GameStateManager::GameState::Defeat},
              {"VerticalSettlement", Korvane::Managers::GameStateManager::GameState::VerticalSettlement});

REGISTER_COMPONENT(Korvane::Managers::GameStateManager) {
    using Korvane::Managers::GameStateManager;
    // Registers the panels and timings only; run state such as the current state, the timer and
    // the revive flags is left out.
    t.Field("victoryPanel", &GameStateManager::victoryPanel);
    t.Field("defeatPanel", &GameStateManager::defeatPanel);
    t.Field("victoryPanelDelay", &GameStateManager::victoryPanelDelay);
    t.Field("defeatPanelDelay", &GameStateManager::defeatPanelDelay);
    t.Field("revivePanelDelay", &GameStateManager::revivePanelDelay);
    t.Field("enableVictoryCloseup", &GameStateManager::enableVictoryCloseup);
    t.Field("victoryCloseupDelay", &GameStateManager::victoryCloseupDelay);
}
