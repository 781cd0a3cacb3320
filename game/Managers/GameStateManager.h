/*
 * Declares the one object through which a level's outcome becomes a change of game state. Other
 * managers feed it and read from it: Level reports each counted kill and calls TriggerVictory,
 * LevelManager calls GoToNextLevel when the skin reward panel closes, and KillStreakManager counts
 * kills only while CurrentGameState is Playing. The waiting parts are coroutines, and three of
 * their handles are kept as members. Lookups of the camera, home panel and hero go through cached
 * references.
 */
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Managers/GameState.h"

// Names alone are enough here, since the header holds these types through engine::Ref and
// pointers; code that uses their members has to include their headers itself.
class VictoryPanel;
class DefeatPanel;
class HomePanel;
namespace Korvane::Characters {
class Hero;
}

namespace Korvane::Managers {

class CameraManager;

// The one current game state, its entry actions and end-of-level sequences, the player's
// choices after a level, the play counters, the level timer and the level analytics.
class GameStateManager : public Korvane::Framework::MonoSingleton<GameStateManager> {
public:
    using GameState = Korvane::Managers::GameState;

    static constexpr const char* TOTAL_PLAY_COUNT_KEY = "TotalPlayCount";

    engine::Ref<VictoryPanel> victoryPanel;
    engine::Ref<DefeatPanel> defeatPanel;
    float victoryPanelDelay = 0.6f;
    float defeatPanelDelay = 0.6f;
    float revivePanelDelay = 1.0f;
    bool enableVictoryCloseup = true;
    float victoryCloseupDelay = 0.2f;

    // Static, so one listener list serves the class whatever instance exists. A listener with a
    // shorter life must remove itself before it goes.
    static inline engine::Event<GameState> OnGameStateChanged;

    GameState CurrentGameState() const { return currentGameState; }
    // Index of the level whose victory was declared last (-1 before any victory).
    int LastWonLevelIndex() const { return lastWonLevelIndex; }
    void SetGameState(GameState newState);
    void TriggerVictory();
    void TriggerDefeat();
    void RestartGame();
    // Only sets the flag; nothing starts at the time of the call.
    void RequestAutoStartAfterRestartOnce() { autoStartAfterRestartOnce = true; }
    void GoToNextLevel();
    void ReturnToHome();
    void QuitToHome();
    void RestartVerticalModeGame();
    void ResetVerticalReviveState();
    void OnVerticalModeReviveSuccess();
    void OnVerticalModeReviveSkipped();
    bool JumpToLevelForDebug(int levelIndex);
    bool IsVerticalModeContextActive() const;
    int GetCurrentVerticalHeight() const;

    // Play counters and the level timer.
    int TotalPlayCount() const { return totalPlayCount; }
    int GetLevelPlayCount(int levelId) const;
    void IncrementLevelPlayCount(int levelId);
    void IncrementPlayCount(bool forceVerticalMode);
    void LoadTotalPlayCount();
    void SaveTotalPlayCount();
    void StartLevelTimeTracking();
    void PauseLevelTimeTracking();
    void ResumeLevelTimeTracking();
    void ResetLevelTimeTracking();
    float GetAndResetLevelDuration();

    // Level analytics.
    void TrackGameAction(const std::string& action);
    void TrackVerticalModeEndIfNeeded();
    // Level calls this after raising its count, so defeatedCount includes the kill just made:
    // three enemies give 1 of 3, 2 of 3 and 3 of 3. levelIndex counts from zero.
    void ReportLevelProgress(int levelIndex, int defeatedCount, int totalCount);
    void ReportSpecialLevelProgress(int progressValue);

    using AnalyticsValue = std::variant<std::string, int, float>;
    using AnalyticsItems = std::vector<std::pair<std::string, AnalyticsValue>>;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void SetHeroInvincible(bool value);
    void StopStateSequences();
    void ShowVerticalSettlementPanel();
    void NotifyCameraManagerForNewLevel();
    void ResetToHomeState();
    void HidePanels();
    void PlaySound(int soundType);
    // The items are a vector of pairs rather than a map, so they keep the order in which the
    // caller lists them.
    void Track(const std::string& eventName, AnalyticsItems items);
    void TrackLevelReport(const std::string& status, bool vertical, int levelIndex, bool numFirst);

    engine::Routine HandleVictorySequence();
    engine::Routine DelayedShowDefeatPanel();
    engine::Routine DelayedShowRevivePanel();
    engine::Routine DelayedNotifyCamera();
    engine::Routine DelayedAutoStartGame();
    engine::Routine DelayedSDKInit();
    engine::Routine RemoveInvincibilityAfterDelay(float seconds);

    CameraManager* Camera();
    HomePanel* Home();
    Korvane::Characters::Hero* HeroRef();

    engine::Coroutine victorySequenceCoroutine, defeatPanelCoroutine, revivePanelCoroutine;
    engine::Ref<CameraManager> cachedCameraManager;
    engine::Ref<HomePanel> cachedHomePanel;
    engine::Ref<Korvane::Characters::Hero> cachedHero;
    bool autoStartAfterRestartOnce = false;
    bool hasRevivedInVerticalMode = false;
    bool hasLoggedVerticalModeEnd = false;
    // Starts as Playing, so code that tests the state before the first SetGameState call already
    // sees a running game.
    GameState currentGameState = GameState::Playing;
    // Level indices start at 0, so -1 cannot be mistaken for a won first level.
    int lastWonLevelIndex = -1;

    int totalPlayCount = 0;
    float levelStartTime = 0.f;
    bool isLevelTimeTracking = false;
    float accumulatedLevelTime = 0.f;
};

}  // namespace Korvane::Managers
