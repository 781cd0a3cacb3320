/*
 * Declares a component that shows three stages of a longer milestone list on one slider, with
 * coroutine handles for the fill and for a pulse on each stage icon. Callers enter through one of
 * two refresh methods, one taking a cleared level index and the other a pair of height totals.
 * Both modes have a single milestone list and a single trio of current stage values to work from.
 * State kept per stage sits in three-element arrays, so a stage number anywhere in this class has
 * to be 0, 1 or 2.
 */
#pragma once

// The three-stage milestone bar of the end-of-level panels. Level mode: the levels that reward
// a skin, three at a time, filled up to the level just won. Vertical mode: the total-height
// milestones, paid once per install as the stored total passes them (and one every 500 m past
// the table), three at a time.
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/math/Vector3.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Managers/VerticalRewardConfig.h"
#include "game/Skins/SkinCatalog.h"

// A forward declaration is enough because this header only holds a Ref to the class.
class VictoryPanel;

class LoopSkinRewardPanel : public engine::Component {
public:
    // The numbers are written out, so reordering the names does not change the integer behind a
    // mode.
    enum class RewardPanelMode : int { LevelSequence = 0, VerticalTotalHeight = 1 };

    // Three equal stages end at 1/3, 2/3 and 1 of the bar. The float literals matter: 1 / 3 in
    // integers would be 0.
    static constexpr float c_Threshold1 = 1.f / 3.f;
    static constexpr float c_Threshold2 = 2.f / 3.f;
    static constexpr float c_Threshold3 = 1.f;

    engine::Ref<engine::Slider> m_FillSlider;
    engine::Ref<engine::Image> m_Stage1Icon, m_Stage2Icon, m_Stage3Icon;
    engine::Ref<engine::Image> m_Stage1BackgroundIcon, m_Stage2BackgroundIcon, m_Stage3BackgroundIcon;
    engine::Ref<engine::Text> m_Stage1Text, m_Stage2Text, m_Stage3Text;
    engine::Ref<engine::Text> m_Stage1RewardText, m_Stage2RewardText, m_Stage3RewardText;
    engine::Ref<engine::Image> m_Stage1LockIcon, m_Stage2LockIcon, m_Stage3LockIcon;
    std::shared_ptr<SkinCatalog> m_SkinCatalog;
    std::shared_ptr<engine::Sprite> m_BackgroundIconLocked;
    std::shared_ptr<engine::Sprite> m_BackgroundIconUnlocked;
    std::shared_ptr<engine::Sprite> m_CoinIcon;
    float m_FillAnimationDuration = 1.f;
    float m_IconUnlockScaleMultiplier = 1.2f;
    float m_IconUnlockAnimDuration = 0.3f;
    RewardPanelMode m_Mode = RewardPanelMode::LevelSequence;
    std::shared_ptr<Korvane::Managers::VerticalRewardConfig> m_VerticalRewardConfig;
    engine::Ref<VictoryPanel> m_VictoryPanel;

    void RefreshDisplay(int clearedLevelIndex);
    // Both totals are needed because the milestones just passed lie between them; the new total
    // alone cannot tell those from ones passed earlier.
    void RefreshDisplayForVerticalTotalHeight(int previousTotalHeight, int currentTotalHeight);

    // For tests and tools.
    const std::vector<int>& Milestones() const { return m_SkinRewardLevelIndices; }
    // Returns a reference to the live array, so a caller that keeps it sees later changes. A slot
    // holds -1 until a stage value has been put there.
    const std::array<int, 3>& CurrentStages() const { return m_CurrentStageIndices; }
    int CurrentPhaseStartLevel() const { return m_CurrentPhaseStartLevel; }
    float CalculateFillAmount(int levelIndex) const;
    bool CheckIfCycleSwitch(int previousLevel, int currentLevel) const;
    // The array index is not range-checked, and a negative stage would turn into a huge size_t, so
    // pass 0 to 2 only.
    bool IsStageTriggered(int stage) const { return triggered_[static_cast<size_t>(stage)]; }
    // Tests the coroutine handle itself rather than a separate flag.
    bool IsFilling() const { return static_cast<bool>(fill_); }
    float LastStartFill() const { return lastStartFill_; }
    float LastEndFill() const { return lastEndFill_; }

    static std::string GivenKey(int height);

protected:
    void OnDisable() override;

private:
    // Groups the five widgets of one stage so that code can work by stage number instead of by the
    // numbered fields. The pointers are borrowed, so fetch a new Stage when needed rather than
    // storing one.
    struct Stage {
        engine::Image* icon;
        engine::Image* background;
        engine::Text* text;
        engine::Text* rewardText;
        engine::Image* lock;
    };
    Stage StageParts(int stage) const;
    void InitializeSkinRewardLevelsForCurrentMode();
    void InitializeSkinRewardLevelsFromLevelConfig();
    void InitializeSkinRewardLevelsFromVerticalConfig();
    int GetCurrentClearedLevelIndex() const;
    void CalculateCurrentStages();
    void UpdateStageUI(const Stage& s, int levelIndex);
    void UpdateBackgroundIcon(engine::Image* backgroundIcon, int levelIndex, bool isUnlocked);
    void DrawAndFill(bool cycle, int previousValue);
    void PlayFillAnimation(float startFill, float endFill);
    engine::Routine FillAnimation(float startFill, float endFill);
    void TriggerIconUnlockAnimation(int stage);
    engine::Routine IconPulse(int stage);
    void StopIconScaleAnimation(int stage);
    engine::Button* GetCachedBackgroundButton(int stage);
    void OnStageBackgroundClicked();
    void DisableStageBackgroundButtons();
    void GiveVerticalRewards(int previousTotalHeight, int currentTotalHeight);
    static float EaseOutCubic(float t);
    static float Threshold(int stage);

    std::vector<int> m_SkinRewardLevelIndices;
    // Tells a list that has not been built yet from one that was built and came out empty.
    bool m_SkinRewardLevelsInitialized = false;
    std::array<engine::Vector3, 3> originalScale_{engine::Vector3{1, 1, 1}, engine::Vector3{1, 1, 1},
                                                  engine::Vector3{1, 1, 1}};
    std::array<bool, 3> triggered_{false, false, false};
    // Starts at -1 rather than 0, because 0 can itself be a level index.
    std::array<int, 3> m_CurrentStageIndices{-1, -1, -1};
    int m_CurrentClearedLevelIndex = -1;
    int m_CurrentPhaseStartLevel = -1;
    engine::Coroutine fill_;
    // One handle per stage lets a pulse be stopped without touching the other two or the fill.
    std::array<engine::Coroutine, 3> pulse_;
    std::array<engine::Ref<engine::Button>, 3> buttons_;
    std::map<int, Korvane::Managers::VerticalRewardInfo> m_VerticalRewardLookup;
    float lastStartFill_ = 0.f;
    float lastEndFill_ = 0.f;
};
