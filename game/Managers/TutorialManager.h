#pragma once

// The first level's move tutorial (two guided launches, then a closing tip) and the one-time
// tip panel of the first rescue level. While either runs the player has no control.
#include <string>

#include "engine/core/Coroutine.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Framework/MonoSingleton.h"

namespace Korvane::Characters {
class Hero;
}

namespace Korvane::Managers {

class TutorialManager : public Korvane::Framework::MonoSingleton<TutorialManager> {
public:
    engine::Ref<engine::GameObject> tutorialPanel;
    engine::Ref<engine::RectTransform> fingerIcon;
    engine::Ref<engine::Text> tipText;
    std::string tipContent = "DRAG TO AIM";
    std::string secondTipContent = "TRY AGAIN";
    engine::Ref<engine::Text> finalTipText;
    std::string finalTipContent = "START TRYING TO PLAY";
    engine::Ref<engine::GameObject> specialRescueTutorialPanel;
    float specialTutorialAutoCloseDelay = 3.f;
    float specialPanelSlideInDuration = 0.6f;
    float specialPanelSlideOutDuration = 0.4f;
    float specialPanelOffScreenOffset = 1500.f;
    float tipShakeHalfDuration = 0.4f;
    float tipShakeAmplitudeX = 0.06f;
    float secondTipShakeSpeedMultiplier = 1.6f;
    float fingerFadeDuration = 0.3f;
    float fingerMoveDuration = 2.f;
    float preDelay = 0.2f;
    float postDelay = 0.2f;
    engine::Vector2 fingerStartAnchoredPos{0.f, 0.f};
    engine::Vector2 fingerTargetAnchoredPos{220.f, 220.f};
    engine::Vector2 fingerSecondTargetAnchoredPos{320.f, 120.f};
    engine::Vector2 firstMoveDirection{1.f, 1.f};
    engine::Vector2 secondMoveDirection{1.f, 1.f};

    static constexpr const char* SPECIAL_RESCUE_TUTORIAL_SHOWN_KEY = "SpecialRescueTutorialShown";
    static constexpr const char* kReleaseTip = "RELEASE TO LAUNCH";

    // The move tutorial runs (read without creating the manager).
    static bool IsTutorialPlaying();
    bool TryShowTutorial(int levelIndex);
    void ResetTutorialForNewLevel();
    // A timed sequence the rescue-level intro runs and waits for.
    engine::Routine TryShowSpecialRescueTutorial();
    // The rescue level was left during its tip: the tip's panel goes at once and its block with it
    // (the caller stops the tip's sequence; the screens own the permission from here on).
    void CancelSpecialRescueTutorial();
    void CloseTutorial();

    // State for the automatic player and tests.
    bool HasShownTutorialThisLevel() const { return hasShownTutorialThisLevel; }
    bool HasShownSpecialRescueTutorial() const { return hasShownSpecialRescueTutorial; }
    // The move tutorial waits for the player's press (of either launch).
    bool IsWaitingForPress() const { return waitingForPress; }
    bool IsClosingTipShown() const { return closingTipCo.IsRunning(); }
    // The scene has the UI, so a lookup never makes an empty manager.
    static bool AutoCreateIfMissing() { return false; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnLevelChanged(int levelIndex);
    engine::Routine TutorialSequence();
    engine::Routine GuidedLaunch(engine::Vector2 fingerTarget, engine::Vector3 direction, bool* stopArrow);
    engine::Routine UpdateArrowContinuously(engine::Vector2 targetAnchoredPos, bool* shouldStop);
    engine::Routine WaitForFirstTouchToHideTip();
    engine::Routine AutoCloseSpecialPanel();
    void RestorePlayerControl();
    void WithdrawPlayerControl();
    void CreateFingerLoopSequence(engine::Vector2 targetPos);
    void StopFingerAnimation();
    engine::Tween StartWobble(engine::Transform* t, float speed);
    void CloseSpecialPanel();
    static bool CheckForPressDown();
    static bool CheckForTouch();
    static void Show(engine::GameObject* go);
    static void Hide(engine::GameObject* go);

    bool isTutorialPlaying = false;
    bool hasShownTutorialThisLevel = false;
    bool hasShownSpecialRescueTutorial = false;
    bool waitingForPress = false;
    engine::Coroutine tutorialCo, closingTipCo, specialTutorialAutoCloseCoroutine;
    engine::Ref<engine::RectTransform> cachedSpecialPanelRectTransform;
    engine::Vector2 specialPanelOriginalAnchoredPos;
    engine::Tween currentSpecialPanelTweener;
    engine::Ref<engine::CanvasGroup> cachedFingerCanvasGroup, cachedFinalTipCanvasGroup;
    engine::Ref<engine::Canvas> cachedFingerCanvas;
    engine::Ref<Korvane::Characters::Hero> cachedHero;
    engine::Vector3 cachedFirstMoveDir, cachedSecondMoveDir;
    engine::Tween currentFingerLoopSeq, currentTipShakeSeq, finalTipShakeSeq;
    engine::Vector3 tipOriginalScale{1.f, 1.f, 1.f}, finalTipOriginalScale{1.f, 1.f, 1.f};
    bool firstArrowStop = false, secondArrowStop = false;
};

}  // namespace Korvane::Managers
