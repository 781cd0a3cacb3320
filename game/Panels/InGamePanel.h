#pragma once

// The in-level HUD: the two skill buttons with counts, prices, video faces and cooldown rings,
// the quit button, the enemy icons, the kill-streak widget, the countdown of timed levels and
// the red warning glow.
#include <memory>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Managers/GameState.h"
#include "game/Ui/KillStreakUI.h"

class InGamePanel : public Korvane::Framework::MonoSingleton<InGamePanel> {
public:
    engine::Ref<engine::Transform> enemyCountPanel;
    engine::Ref<engine::Button> buffSpeedHeroSkillButton;
    engine::Ref<engine::Button> buffStrengthHeroSkillButton;
    engine::Ref<engine::Text> buffSpeedSkillCountText;
    engine::Ref<engine::Text> buffStrengthSkillCountText;
    engine::Ref<engine::Button> quitButton;
    engine::Ref<engine::GameObject> buffSpeedAdImagePanel;
    engine::Ref<engine::GameObject> buffSpeedCoinPanel;
    engine::Ref<engine::Text> buffSpeedCoinPriceText;
    engine::Ref<engine::Text> buffSpeedRewardCountText;
    engine::Ref<engine::GameObject> buffStrengthAdImagePanel;
    engine::Ref<engine::GameObject> buffStrengthCoinPanel;
    engine::Ref<engine::Text> buffStrengthCoinPriceText;
    engine::Ref<engine::Text> buffStrengthRewardCountText;
    engine::Ref<engine::Image> buffSpeedCooldownFill;
    engine::Ref<engine::Image> buffStrengthCooldownFill;
    // The enemy icon cloned for each enemy; must carry an image.
    engine::Ref<engine::GameObject> enemyIconPrefab;
    // Icons are centred in a row this far apart (canvas units).
    float enemyIconSpacing = 84.f;
    engine::Color defeatedEnemyColor{0.23529412f, 0.23529412f, 0.23529412f, 1.f};
    engine::Ref<engine::CanvasGroup> rootCanvasGroup;
    engine::Ref<Korvane::Ui::KillStreakUI> killStreakUI;

    // Countdown of rescue and coin levels, and the glow shared with the danger pulse.
    engine::Ref<engine::Text> countdownText;
    engine::Ref<engine::GameObject> countdownPanel;
    engine::Ref<engine::Text> countdownBonusText;
    int countdownCriticalThresholdSeconds = 10;
    engine::Ref<engine::Image> redGlowOverlay;
    float redGlowMaxAlpha = 0.35f;
    float redGlowPulseDuration = 0.8f;
    float proximityPulseDuration = 0.8f;
    std::vector<std::shared_ptr<engine::Sprite>> coinCountdownSprites;
    std::vector<std::shared_ptr<engine::Sprite>> rescueCountdownSprites;

    // Greys out the next enemy icon on the HUD, when there is one.
    static void OnEnemyDefeated();
    // Defeat notices received since the icons were last reset.
    int defeatedEnemyIcons = 0;

    void CreateEnemyIcons(int targetCount);
    void SetEnemyIconsVisible(bool visible);
    void MarkEnemyDefeated(int enemyIndex);
    int GetRemainingEnemyCount() const;
    bool AreAllEnemiesDefeated() const { return GetRemainingEnemyCount() == 0; }
    int GetCurrentEnemyCount() const { return totalEnemyCount; }
    std::vector<engine::GameObject*> GetEnemyIcons() const;
    void ShowPanel();
    void HidePanel();
    void SetSkillButtonsEnabled(bool speedSkillEnabled, bool strengthSkillEnabled);
    void RefreshSkillButtonsInteractable();

    void SetCountdownVisible(bool visible);
    // Coin-level (true) or rescue-level (false) art on the countdown panel.
    void SetCountdownPanelStyle(bool isCoinLevel);
    // Shows the remainder rounded up to whole seconds ("{0}s"), never below 0.
    void UpdateCountdownDisplay(float remainingSeconds);
    int GetCountdownCriticalThreshold() const { return countdownCriticalThresholdSeconds; }
    void SetCountdownCriticalThreshold(int seconds);
    // A floating "+{0}s".
    void ShowCountdownBonus(int seconds);
    void PlayCountdownPanelIntro(float duration = 0.6f);
    // The endless red pulse of the vertical mode's danger zone; the intensity has no effect.
    void SetProximityDangerWarning(bool _active, float _intensity = 0.5f);

    bool IsCountdownInCritical() const { return isCountdownInCritical; }
    bool IsProximityDangerActive() const { return isProximityDangerActive; }
    int LastDisplayedSeconds() const { return lastDisplayedSeconds; }
    bool IsRedGlowPulsing() const { return redGlowPulseSequence.IsActive(); }

    // The HUD is scene data: a lookup never makes an empty one.
    static bool AutoCreateIfMissing() { return false; }

    bool IsGameStarted() const { return isGameStarted; }
    bool HasShownInGameUI() const { return hasShownInGameUI; }
    bool IsInEndGameState() const { return isInEndGameState; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    struct SkillView;
    SkillView View(bool speed);
    void RefreshSkillButton(bool speed);
    void OnSkillButtonClicked(bool speed);
    void OnBuffSpeedSkillButtonClicked() { OnSkillButtonClicked(true); }
    void OnBuffStrengthSkillButtonClicked() { OnSkillButtonClicked(false); }
    void OnQuitButtonClicked();
    void SetPanelInteractable(bool enabled, bool keepAlpha);
    void ShowAllGameUIElements();
    void HideAllGameUIElements();
    void OnGameStateChanged(bool canControl);
    void StartGame();
    void ResetGame();
    void OnGlobalGameStateChanged(Korvane::Managers::GameState state);
    void OnEffectiveControlChanged(bool enabled);
    void OnLevelChanged(int levelIndex);
    void OnCoinsChanged(int) { RefreshSkillButtonsInteractable(); }
    void OnSpeedSkillStarted(float duration) { StartRing(true, duration); }
    void OnSpeedSkillEnded() { StopRing(true); }
    void OnStrengthSkillStarted(float duration) { StartRing(false, duration); }
    void OnStrengthSkillEnded() { StopRing(false); }
    void StartRing(bool speed, float duration);
    void StopRing(bool speed);
    void PrepareRing(engine::Image* ring);
    engine::Routine RingRoutine(bool speed, float duration);
    void DetectAndCreateEnemyIcons();
    engine::Routine DetectEnemies();
    engine::Routine FadeInIconsLater();
    void ClearAllIcons();
    void ResetIconStates();
    void ColorIcon(int index, const engine::Color& color);
    // The skill and quit buttons that exist, in a list kept by the panel (refilled per call).
    const std::vector<engine::GameObject*>& SkillAndQuitButtons() const;
    void BindButtons(bool bind);
    void SetUpCountdown();
    void EnterCountdownCritical();
    void ExitCountdownCritical();
    void PulseRedGlowOnce();
    // One fade of the red glow up and down over `duration`, or such fades for ever.
    void StartRedGlowPulse(float duration, bool loop);
    engine::CanvasGroup* EnsureRedGlowCanvasGroup();
    void EnsureRedGlowHidden();
    void StartProximityDangerPulse();
    void StopProximityDangerPulse();
    void KillRedGlowSequence();

    std::vector<engine::Ref<engine::GameObject>> enemyIcons;
    std::vector<bool> enemyDefeatedStates;
    std::vector<engine::Ref<engine::GameObject>> gameUIElements;
    bool isGameStarted = false;
    int totalEnemyCount = 0;
    int cachedEnemyCountForCurrentLevel = -1;
    bool isCurrentLevelTutorial = false;
    int playingLevelIndex = -1;
    bool isInEndGameState = false;
    bool needsRestoreOnControl = false;
    bool hasShownInGameUI = false;
    bool subscribedToGate = false;
    engine::Coroutine speedFillCo, strengthFillCo, detectCo, iconFadeCo;

    int lastDisplayedSeconds = -1;
    bool isCountdownInCritical = false;
    engine::Tween redGlowPulseSequence;
    engine::Ref<engine::CanvasGroup> redGlowCanvasGroup;
    engine::Color initialCountdownTextColor = engine::Color::White();
    bool initialCountdownTextColorCaptured = false;
    bool isProximityDangerActive = false;
    engine::Vector2 bonusTextRestPosition;
    bool bonusTextMoving = false;
    mutable std::vector<engine::GameObject*> buttonList_;
};
