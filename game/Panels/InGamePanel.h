#pragma once

// The in-level HUD: the two skill buttons with counts, prices, video faces and cooldown rings,
// the quit button and the enemy icons.
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/math/Color.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Managers/GameState.h"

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

    // Countdown and glow of rescue and coin levels (not built yet): callable, no effect.
    void SetCountdownVisible(bool) {}
    void SetCountdownPanelStyle(bool) {}
    void UpdateCountdownDisplay(float) {}
    int GetCountdownCriticalThreshold() const { return 10; }
    void SetCountdownCriticalThreshold(int) {}
    void PlayCountdownPanelIntro(float = 0.6f) {}
    void SetProximityDangerWarning(bool, float = 0.5f) {}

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
    std::vector<engine::GameObject*> SkillAndQuitButtons() const;
    void BindButtons(bool bind);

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
};
