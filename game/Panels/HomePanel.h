#pragma once

// The home screen over the loaded level: start, vertical mode and its unlock, the level name;
// it owns the moment play begins and hands control to the player.
#include <optional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/math/Vector3.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Data/CheckInData.h"
#include "game/Framework/MonoSingleton.h"

class HomePanel : public Korvane::Framework::MonoSingleton<HomePanel> {
public:
    engine::Ref<engine::Button> startGameButton;
    engine::Ref<engine::Button> settingsButton;
    engine::Ref<engine::Button> skinButton;
    engine::Ref<engine::Button> checkInButton;
    engine::Ref<engine::GameObject> checkInRedDot;
    engine::Ref<engine::Button> verticalModeButton;
    engine::Ref<engine::GameObject> verticalModeLockMask;
    engine::Ref<engine::Button> verticalModeUnlockButton;
    engine::Ref<engine::Text> verticalModeUnlockLevelText;
    engine::Ref<engine::Text> verticalModeBestHeightText;
    engine::Ref<engine::Text> levelNameText;
    engine::Ref<engine::GameObject> gameStartPanel;
    bool canControlPlayer = false;
    // The start batch: settings, start, skin, check-in, vertical-mode buttons, game-start panel.
    std::vector<engine::Ref<engine::GameObject>> uiElementsToHide;

    // Player control granted (true) or withdrawn (false); the value is not remembered.
    static inline engine::Event<bool> OnPlayerControlStateChanged;

    static constexpr float RED_DOT_MIN_SCALE = 0.9f;
    static constexpr float RED_DOT_MAX_SCALE = 1.1f;
    static constexpr float RED_DOT_BREATH_DURATION = 0.5f;

    float specialHintScaleMultiplier = 1.15f;
    float specialHintPulseDuration = 0.8f;
    engine::Ease specialHintEase = engine::Ease::InOutSine;

    void SetLevelName(const std::string& levelName);
    void PlaySpecialLevelNameHint();
    void StopSpecialLevelNameHint();
    void ResetHomePanel();
    void TriggerStartGame();
    // The start of a play that a restart already counted and reported: hands control over only.
    void TriggerStartGameAfterRestart();
    void StartVerticalModeDirectly();

    bool IsRedDotBreathing() const { return redDotBreathTween.IsActive(); }
    bool IsLevelNamePulsing() const { return levelNamePulseSequence.IsActive(); }

    // A home screen is scene data: a lookup never makes an empty one.
    static bool AutoCreateIfMissing() { return false; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void InitializeHomePanel();
    void ShowAllHomeUIElements();
    void SetHomeButtonsInteractable(bool interactable);
    void OnStartGameButtonClicked();
    void BeginStart(bool countPlay);
    void OnGameStartUIHidden(bool countPlay);
    void HandOverControl(bool canControl);
    void OnVerticalModeButtonClicked();
    void OnVerticalModeUnlockButtonClicked();
    void OnSkinButtonClicked();
    void OnCheckInButtonClicked();
    void OnSettingsButtonClicked();
    void OnCheckInStatusChanged(const Korvane::Data::CheckInStatus& status);
    void UpdateCheckInRedDot();
    void PlayRedDotBreathAnimation();
    void StopRedDotBreathAnimation();
    void HandleVerticalModeStart();
    void StartVerticalMode();
    void OnVerticalModeUIHidden();
    void UpdateVerticalModeLockState();
    void UpdateVerticalModeBestHeightDisplay(std::optional<int> overrideHeight = std::nullopt);
    void UpdateVerticalModeUnlockLevelDisplay();
    void OnLevelChanged(int levelIndex);
    void OnVerticalHeightChanged(int height);
    void OnBestHeightRecordUpdated(int newBestHeight);
    void OnAdBlockStateChanged();
    void BindButton(engine::Button* button, void (HomePanel::*handler)(), bool bind);
    std::vector<engine::GameObject*> StartBatch() const;

    engine::Tween levelNamePulseSequence;
    engine::Tween redDotBreathTween;
    engine::Vector3 originalLevelNameScale{1.f, 1.f, 1.f};
    bool originalLevelNameScaleCaptured = false;
    uint64_t startRequest = 0;
};
