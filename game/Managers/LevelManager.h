#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Managers/LevelOrderConfig.h"
#include "game/Managers/SpecialLevelMode.h"

namespace engine {
class Template;
}
class InGamePanel;
class HomePanel;
class CollectPanel;
namespace Korvane::Characters {
class Hero;
}
namespace Korvane::Characters::Enemies {
class Girl;
}

namespace Korvane::Managers {

class Level;
class CameraManager;

// The player's place in the level sequence: current and unlocked indices, the endless mode
// after the last level, the vertical-mode unlock, the rating-prompt rules and level names.
class LevelManager : public Korvane::Framework::MonoSingleton<LevelManager> {
public:
    static constexpr const char* CURRENT_LEVEL_KEY = "CurrentLevel";
    static constexpr const char* CURRENT_LEVEL_PREFAB_KEY = "CurrentLevelPrefab";
    static constexpr const char* UNLOCKED_MAX_LEVEL_KEY = "UnlockedMaxLevel";
    static constexpr const char* ENDLESS_MODE_KEY = "EndlessMode";
    static constexpr const char* ENDLESS_PLAYED_LEVELS_KEY = "EndlessPlayedLevels";
    static constexpr const char* ENDLESS_NORMAL_LEVEL_COUNT_KEY = "EndlessNormalLevelCount";
    static constexpr const char* VERTICAL_MODE_UNLOCKED_KEY = "VerticalModeUnlocked";
    static constexpr const char* REVIEW_COMPLETED_KEY = "ReviewCompleted";
    static constexpr const char* REVIEW_FIRST_SHOWN_KEY = "ReviewFirstShown";
    static constexpr const char* REVIEW_SETTLEMENT_COUNT_KEY = "ReviewSettlement";
    static constexpr const char* VERTICAL_FIRST_COMPLETED_KEY = "VerticalFirstCompleted";
    static constexpr const char* ControlBlock_SpecialIntroHold = "Block_SpecialRescueIntroHold";
    static constexpr const char* ControlBlock_SpecialFailCutscene = "Block_SpecialRescueFailCutscene";
    static constexpr int ENDLESS_POOL_SIZE = 50;

    std::shared_ptr<LevelOrderConfig> levelOrderConfig;
    bool isConfigValid = false;
    int currentLevelIndex = 0;
    int unlockedMaxLevelIndex = 0;
    bool hasLevelIndexAdvanced = false;
    bool isEndlessMode = false;
    std::set<int> endlessPlayedLevels;
    int endlessNormalLevelCount = 0;
    int verticalModeUnlockLevel = 10;
    int reviewPanelShowLevel = 0;
    int reviewPanelInterval = 10;
    int reviewPanelFallbackLevel = 15;
    std::optional<std::vector<std::string>> remoteCloudOrder;

    int CurrentLevelIndex() const { return currentLevelIndex; }
    int UnlockedMaxLevelIndex() const { return unlockedMaxLevelIndex; }
    int TotalLevels() const;
    int CurrentLevelId() const { return currentLevelIndex + 1; }
    bool IsEndlessMode() const { return isEndlessMode; }
    bool IsVerticalModeUnlocked() const;
    int VerticalModeUnlockLevel() const { return verticalModeUnlockLevel; }
    int ReviewPanelShowLevel() const { return reviewPanelShowLevel; }
    bool IsReviewFirstShown() const;
    bool IsReviewCompleted() const;
    bool IsVerticalFirstCompleted() const;
    std::string CurrentLevelPrefabName() const { return GetLevelPrefabName(currentLevelIndex); }
    std::string CurrentLevelCloudName() const { return GetLevelCloudName(currentLevelIndex); }

    LevelInfo* GetLevelInfo(int index) const;
    bool IsSpecialRescueLevel(int index) const;
    bool IsCoinCollectLevel(int index) const;
    std::string GetLevelPrefabName(int index) const;
    int GetLevelId(int index) const { return index + 1; }
    int GetMaxLevelIndex() const { return TotalLevels() - 1; }
    bool IsLevelUnlocked(int index) const { return index >= 0 && index <= unlockedMaxLevelIndex; }

    void CheckAndUnlockVerticalMode(int levelIndex);
    void AdvanceLevelIndex();
    // The index that follows the current one (enters endless mode after the last level).
    int NextLevelIndex();
    void UnlockVerticalMode();
    void SetVerticalModeUnlockLevel(int levelNumber);

    std::string GetLevelCloudName(int index) const;
    std::string GetLevelDisplayName(int index) const;
    std::string GetHomeLevelDisplayName(int index) const;
    static std::string FormatLevelDisplayName(int levelId);
    static std::string FormatHomeLevelDisplayName(int levelId);

    bool ShouldShowReviewPanel(int levelIndex);
    bool ShouldShowReviewPanelForVertical();
    bool ShouldShowReviewPanelBySettlement();
    void MarkReviewFirstShown();
    void MarkReviewCompleted();
    void MarkVerticalFirstCompleted();
    void IncrementSettlementCount();
    void ResetSettlementCount();
    void SetReviewPanelConfig(const std::string& text);

    void ApplyRemoteLevelOrder(const std::vector<std::string>* prefabOrder,
                               const std::vector<std::string>* cloudOrder);

    void LoadLevelProgress();
    void SaveLevelProgress();
    void LoadEndlessModeProgress();
    void SaveEndlessModeProgress();
    void EnterEndlessMode();
    int SelectNextEndlessLevel();
    void ResetEndlessMode();
    void ResetLevelProgress();
    void UnlockSkinRewardForCurrentLevel();

    // ---- loading and level flow
    engine::Ref<engine::GameObject> currentLevelInstance;
    engine::Ref<Level> currentLevelComponent;
    // The parsed template of the level instantiated last: held so that a retry, and the
    // release of unused assets before the next load, keep it (and what it uses) in the cache.
    std::shared_ptr<engine::Template> currentLevelTemplate;
    // Raised after each level is initialised (level index).
    static inline engine::Event<int> OnLevelChanged;
    // Raised after OnLevelChanged (current, total).
    static inline engine::Event<int, int> OnLevelProgress;

    Level* CurrentLevel() const { return currentLevelComponent.Get(); }
    engine::Routine LoadLevelCoroutine(int levelIndex);
    // Starts LoadLevelCoroutine on this object.
    void StartLoadLevel(int levelIndex);
    void LoadCurrentLevel() { StartLoadLevel(currentLevelIndex); }
    void RestartCurrentLevel();
    void GoToNextLevel();
    bool JumpToLevelForDebug(int levelIndex);
    void UnloadCurrentLevel();
    bool CheckAndShowSkinReward(int levelIndex);
    void OnCollectPanelClosed();
    void ReviveHeroInCurrentLevel();
    void TryShowTutorialForFirstLevel(int levelIndex);
    engine::Routine AutoStartFirstLevel();

    InGamePanel* GetInGamePanel();
    CameraManager* GetCameraManager();
    HomePanel* GetHomePanel();
    Korvane::Characters::Hero* GetHero();
    CollectPanel* GetCollectPanel();

    // ---- the rescue and coin-collection modes (one skeleton, SpecialLevelMode)
    // Extra hold after the rescue tip, before the count.
    float specialIntroGirlHoldDelay = 0.3f;
    RescueLevelMode rescueMode{*this};
    CoinLevelMode coinMode{*this};

    void StartSpecialRescueMode(int levelIndex);
    void StopSpecialRescueMode() { rescueMode.Stop(); }
    // Starts the rescue intro as a sequence of the current rescue mode.
    void RunSpecialRescueIntro() { rescueMode.BeginIntro(); }
    void StartCoinCollectMode(int levelIndex);
    void StopCoinCollectMode() { coinMode.Stop(); }
    void RunCoinCollectIntro() { coinMode.BeginIntro(); }
    // The girl was reached: the countdown stops, the rescue mode stays on.
    void StopSpecialCountdownIfAny() { rescueMode.StopCountdown(); }
    float GetRescueCountdownSeconds(int levelIndex) const;
    float GetCoinCountdownSeconds(int levelIndex) const;
    // CoinTrigger components in the level instance, inactive ones included.
    int CountCoinsInCurrentLevel() const;
    // The first Girl in the level instance (inactive included), else the first active one.
    Korvane::Characters::Enemies::Girl* FindSpecialGirl();
    void OnPlayerControlStateChangedForSpecial(bool canControl) { rescueMode.OnControlChanged(canControl); }
    void OnGlobalGameStateChangedForSpecial(GameState state) { rescueMode.OnStateChanged(state); }
    void OnPlayerControlStateChangedForCoin(bool canControl) { coinMode.OnControlChanged(canControl); }
    void OnGlobalGameStateChangedForCoin(GameState state) { coinMode.OnStateChanged(state); }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    int ShownLevelId(int index) const;
    engine::Routine RemoveHeroInvincibilityFallback();

    engine::Ref<InGamePanel> cachedInGamePanel;
    engine::Ref<CameraManager> cachedCameraManager;
    engine::Ref<HomePanel> cachedHomePanel;
    engine::Ref<Korvane::Characters::Hero> cachedHero;
    engine::Ref<CollectPanel> cachedCollectPanel;
    engine::Ref<Korvane::Characters::Enemies::Girl> cachedGirl;
    engine::EventToken collectClosedToken = 0;
    engine::Coroutine loadCoroutine;
};

}  // namespace Korvane::Managers
