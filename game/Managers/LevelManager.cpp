/*
 * Decides which level is played, keeps the player's progress in Preferences and swaps one level
 * instance for another. Awake restores the saved place and Start loads it; later, a restart, the
 * next level or a debug jump settles currentLevelIndex and hands it to StartLoadLevel. Past the
 * end of the order, levels are drawn at random from a pool of the last ones. AdvanceLevelIndex may
 * move the index before the next level is requested, and hasLevelIndexAdvanced then keeps
 * GoToNextLevel from moving it twice.
 */
#include "game/Managers/LevelManager.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "engine/core/Random.h"
#include "engine/core/Strings.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Preferences.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Characters/Enemies/Girl.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/CoinTrigger.h"
#include "game/Managers/GameStateManager.h"
#include "game/Managers/Level.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/TutorialManager.h"
#include "game/Managers/VerticalLevelManager.h"
#include "game/Managers/VerticalModeController.h"
#include "game/Panels/CollectPanel.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/InGamePanel.h"
#include "game/Skins/SkinOwnership.h"

using engine::Preferences;
using Q_GameFramework::GameDebug;

namespace Korvane::Managers {

namespace {

using engine::Split;
// A key that was not stored yet reads as false, as does a value other than 1.
bool Flag(const char* key) {
    return Preferences::GetInt(key, 0) == 1;
}

// Accepts a whole number with spaces or tabs around it and nothing else: " +7 " gives 7, while
// "7a", an empty text or a number too large for int gives no value.
std::optional<int> ParseInt(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    // std::from_chars takes a minus sign but not a plus, so the plus is dropped by hand.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

}  // namespace

// Progress is loaded here so that currentLevelIndex is settled when Start uses it. An invalid or
// unset order is logged and leaves isConfigValid false, and Start then loads no level.
void LevelManager::Awake() {
    MonoSingleton::Awake();
    if (levelOrderConfig) {
        auto [valid, message] = levelOrderConfig->ValidateConfig();
        isConfigValid = valid;
        if (!valid) GameDebug::LogError("[LevelManager] " + message);
    } else {
        isConfigValid = false;
        GameDebug::LogError("[LevelManager] levelOrderConfig 未设置");
    }
    LoadLevelProgress();
}

int LevelManager::TotalLevels() const {
    return levelOrderConfig ? levelOrderConfig->TotalLevels() : 0;
}

bool LevelManager::IsVerticalModeUnlocked() const {
    return Flag(VERTICAL_MODE_UNLOCKED_KEY);
}
bool LevelManager::IsReviewFirstShown() const {
    return Flag(REVIEW_FIRST_SHOWN_KEY);
}
bool LevelManager::IsReviewCompleted() const {
    return Flag(REVIEW_COMPLETED_KEY);
}
bool LevelManager::IsVerticalFirstCompleted() const {
    return Flag(VERTICAL_FIRST_COMPLETED_KEY);
}

// Null without a config or when the config has no entry, so callers test it before use.
LevelInfo* LevelManager::GetLevelInfo(int index) const {
    return levelOrderConfig ? levelOrderConfig->GetLevelBySequenceIndex(index) : nullptr;
}
bool LevelManager::IsSpecialRescueLevel(int index) const {
    return levelOrderConfig && levelOrderConfig->IsSpecialRescueLevel(index);
}
bool LevelManager::IsCoinCollectLevel(int index) const {
    return levelOrderConfig && levelOrderConfig->IsCoinCollectLevel(index);
}

// The text "unknown" marks a level without a template name; GetLevelCloudName tests for exactly
// this word.
std::string LevelManager::GetLevelPrefabName(int index) const {
    LevelInfo* l = GetLevelInfo(index);
    return l && !l->prefabName.empty() ? l->prefabName : "unknown";
}

// ---------------------------------------------------------------- progress

void LevelManager::LoadLevelProgress() {
    const int total = TotalLevels();
    // With no levels the method returns before the save below, so stored progress is not
    // overwritten by zeros.
    if (total <= 0) {
        currentLevelIndex = 0;
        unlockedMaxLevelIndex = 0;
        return;
    }
    const int last = total - 1;
    int saved = 0;
    const std::string prefab = Preferences::GetString(CURRENT_LEVEL_PREFAB_KEY, "");
    // The template name wins over the stored index, because a changed order moves levels: a level
    // saved at index 4 that now stands at 7 resumes at 7.
    const int byName = prefab.empty() ? -1 : levelOrderConfig->GetSequenceIndexByPrefabName(prefab);
    if (byName >= 0) {
        saved = byName;
    } else if (!prefab.empty()) {
        // The saved template no longer exists (the order changed): the saved index, clamped to
        // the order, so a shortened order resumes at its last level rather than the first.
        saved = std::clamp(Preferences::GetInt(CURRENT_LEVEL_KEY, -1), 0, last);
    } else {
        // Without a stored name there is only the index; one outside the order starts from the
        // first level.
        saved = Preferences::GetInt(CURRENT_LEVEL_KEY, -1);
        if (saved < 0 || saved > last) saved = 0;
    }
    saved = std::min(saved, last);
    const int unlocked = std::clamp(Preferences::GetInt(UNLOCKED_MAX_LEVEL_KEY, 0), 0, last);
    // The current level may not lie beyond the unlocked one: a saved 7 with 5 unlocked resumes at
    // 5.
    currentLevelIndex = std::min(saved, unlocked);
    unlockedMaxLevelIndex = unlocked;
    LoadEndlessModeProgress();
    // Writes the corrected values back, so the stored index, unlocked level and template name
    // agree again.
    SaveLevelProgress();
}

// Index and template name are stored together, since LoadLevelProgress needs the name to find the
// level after a change of order.
void LevelManager::SaveLevelProgress() {
    Preferences::SetInt(CURRENT_LEVEL_KEY, currentLevelIndex);
    Preferences::SetInt(UNLOCKED_MAX_LEVEL_KEY, unlockedMaxLevelIndex);
    if (LevelInfo* l = GetLevelInfo(currentLevelIndex); l && !l->prefabName.empty())
        Preferences::SetString(CURRENT_LEVEL_PREFAB_KEY, l->prefabName);
    Preferences::Save();
}

// Reads currentLevelIndex, so it has to run before the index moves on. A negative skin index means
// there is nothing to unlock.
void LevelManager::UnlockSkinRewardForCurrentLevel() {
    if (!levelOrderConfig || !levelOrderConfig->HasSkinReward(currentLevelIndex)) return;
    const int skin = levelOrderConfig->GetSkinRewardIndex(currentLevelIndex);
    if (skin >= 0) SkinOwnership::SetUnlocked(skin, true);
}

// Not a plain query: it may raise the unlocked level, enter endless mode or use up a draw from the
// pool, so call it once for each advance. With 20 levels, index 18 leads to 19, and 19 leads to
// endless mode.
int LevelManager::NextLevelIndex() {
    if (isEndlessMode) return SelectNextEndlessLevel();
    const int last = TotalLevels() - 1;
    const int next = currentLevelIndex + 1;
    if (next > last) {
        EnterEndlessMode();
        return SelectNextEndlessLevel();
    }
    if (unlockedMaxLevelIndex < next) unlockedMaxLevelIndex = next;
    return next;
}

// Further calls do nothing until GoToNextLevel or RestartCurrentLevel clears the flag. The skin is
// unlocked first because it belongs to the level just played.
void LevelManager::AdvanceLevelIndex() {
    if (hasLevelIndexAdvanced) return;
    UnlockSkinRewardForCurrentLevel();
    currentLevelIndex = NextLevelIndex();
    SaveLevelProgress();
    hasLevelIndexAdvanced = true;
}

// ---------------------------------------------------------------- endless mode

void LevelManager::EnterEndlessMode() {
    isEndlessMode = true;
    endlessNormalLevelCount = 0;
    endlessPlayedLevels.clear();
    SaveEndlessModeProgress();
}

void LevelManager::SaveEndlessModeProgress() {
    Preferences::SetInt(ENDLESS_MODE_KEY, isEndlessMode ? 1 : 0);
    Preferences::SetInt(ENDLESS_NORMAL_LEVEL_COUNT_KEY, endlessNormalLevelCount);
    // The played levels are stored as one text with commas, so 12 and 15 become "12,15";
    // LoadEndlessModeProgress splits it again.
    std::string joined;
    for (int i : endlessPlayedLevels) {
        if (!joined.empty()) joined += ",";
        joined += std::to_string(i);
    }
    Preferences::SetString(ENDLESS_PLAYED_LEVELS_KEY, joined);
    Preferences::Save();
}

void LevelManager::LoadEndlessModeProgress() {
    isEndlessMode = Preferences::GetInt(ENDLESS_MODE_KEY, 0) == 1;
    endlessNormalLevelCount = Preferences::GetInt(ENDLESS_NORMAL_LEVEL_COUNT_KEY, 0);
    endlessPlayedLevels.clear();
    const std::string text = Preferences::GetString(ENDLESS_PLAYED_LEVELS_KEY, "");
    // An empty text means no level has been drawn, and the set stays empty. Below, a part that is
    // not a number is left out without stopping the load.
    if (text.empty()) return;
    for (const auto& part : Split(text, ','))
        if (auto v = ParseInt(part)) endlessPlayedLevels.insert(*v);
}

// The keys are deleted rather than set to zero; the defaults in LoadEndlessModeProgress then give
// the same empty state.
void LevelManager::ResetEndlessMode() {
    isEndlessMode = false;
    endlessNormalLevelCount = 0;
    endlessPlayedLevels.clear();
    Preferences::DeleteKey(ENDLESS_MODE_KEY);
    Preferences::DeleteKey(ENDLESS_NORMAL_LEVEL_COUNT_KEY);
    Preferences::DeleteKey(ENDLESS_PLAYED_LEVELS_KEY);
    Preferences::Save();
}

// Resets and saves the progress only; the level on screen stays until the next load.
void LevelManager::ResetLevelProgress() {
    currentLevelIndex = 0;
    unlockedMaxLevelIndex = 0;
    ResetEndlessMode();
    SaveLevelProgress();
}

int LevelManager::SelectNextEndlessLevel() {
    const int length = TotalLevels();
    if (length <= 0) return 0;
    const int last = length - 1;
    // The pool is the last ENDLESS_POOL_SIZE levels, or the whole order when it has no more than
    // that. For instance, a size of 10 with 25 levels gives indices 15 to 24, and with 8 levels
    // gives 0 to 7.
    const int first = length >= ENDLESS_POOL_SIZE + 1 ? length - ENDLESS_POOL_SIZE : 0;
    const int poolSize = last - first + 1;
    // Once as many levels were drawn as the pool holds, a new round begins. Within a round a level
    // is not drawn twice, but the last of one round may open the next.
    if (static_cast<int>(endlessPlayedLevels.size()) >= poolSize) endlessPlayedLevels.clear();
    std::vector<int> candidates;
    for (int i = first; i <= last; ++i)
        if (!endlessPlayedLevels.count(i)) candidates.push_back(i);
    if (candidates.empty()) {
        endlessPlayedLevels.clear();
        for (int i = first; i <= last; ++i) candidates.push_back(i);
    }
    const int pick =
        candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
    endlessPlayedLevels.insert(pick);
    LevelInfo* l = GetLevelInfo(pick);
    // Coin and rescue levels do not raise the count, so the level number that ShownLevelId builds
    // from it stays the same for them.
    if (!l || (!l->isCoinCollectLevel && !l->isSpecialRescueLevel)) ++endlessNormalLevelCount;
    // Saved at once, so a restart of the game does not forget the draw.
    SaveEndlessModeProgress();
    return pick;
}

// ---------------------------------------------------------------- vertical mode

void LevelManager::CheckAndUnlockVerticalMode(int levelIndex) {
    // The setting counts levels from 1 and the argument from 0: a setting of 10 unlocks the mode
    // at index 9. The test is for equality, so a later level does not unlock it here.
    if (verticalModeUnlockLevel == levelIndex + 1 && !IsVerticalModeUnlocked()) {
        Preferences::SetInt(VERTICAL_MODE_UNLOCKED_KEY, 1);
        Preferences::Save();
    }
}

void LevelManager::UnlockVerticalMode() {
    Preferences::SetInt(VERTICAL_MODE_UNLOCKED_KEY, 1);
    Preferences::Save();
}

// Zero and negative numbers are ignored and the former setting stays. A mode that is already
// unlocked remains so, since that flag is stored separately.
void LevelManager::SetVerticalModeUnlockLevel(int levelNumber) {
    if (levelNumber > 0) verticalModeUnlockLevel = levelNumber;
}

// ---------------------------------------------------------------- names

std::string LevelManager::GetLevelCloudName(int index) const {
    // A name from the remote list takes priority; indices beyond its end fall through to the name
    // built from the template.
    if (index >= 0 && remoteCloudOrder && index < static_cast<int>(remoteCloudOrder->size()))
        return (*remoteCloudOrder)[static_cast<size_t>(index)];
    const std::string name = GetLevelPrefabName(index);
    if (name.empty() || name == "unknown") return "unknown";
    static const std::string kHorizontal = "Level_Horizontal_";
    // This longer prefix has to be tested before "Level", which it also begins with.
    // "Level_Horizontal_3" becomes "H_3".
    if (name.rfind(kHorizontal, 0) == 0) return "H_" + name.substr(kHorizontal.size());
    if (name.rfind("Level", 0) == 0) {
        // The coin test comes first, so a level marked as both coin and rescue gets "C_". A plain
        // "Level12" becomes "N_12".
        const char* prefix = IsCoinCollectLevel(index) ? "C_" : IsSpecialRescueLevel(index) ? "R_" : "N_";
        return prefix + name.substr(5);
    }
    return name;
}

// Numbers below 1 are shown as 1.
std::string LevelManager::FormatLevelDisplayName(int levelId) {
    return "LV " + std::to_string(std::max(levelId, 1));
}
std::string LevelManager::FormatHomeLevelDisplayName(int levelId) {
    return "LEVEL " + std::to_string(std::max(levelId, 1));
}

int LevelManager::ShownLevelId(int index) const {
    // In endless mode the current level continues the numbering after the fixed order: with 20
    // levels, the third normal draw shows 23. Other indices keep their place in the order plus
    // one.
    if (isEndlessMode && index == currentLevelIndex) return TotalLevels() + endlessNormalLevelCount;
    return std::max(index + 1, 1);
}

std::string LevelManager::GetLevelDisplayName(int index) const {
    return FormatLevelDisplayName(ShownLevelId(index));
}
std::string LevelManager::GetHomeLevelDisplayName(int index) const {
    return FormatHomeLevelDisplayName(ShownLevelId(index));
}

// ---------------------------------------------------------------- rating prompt

bool LevelManager::ShouldShowReviewPanel(int levelIndex) {
    // Serves the first rating prompt only; once that was shown or completed, this path stays
    // closed.
    if (IsReviewCompleted() || IsReviewFirstShown()) return false;
    bool show = false;
    // Both settings count levels from 1, so 5 allows the prompt from index 4 on. A show level of 0
    // switches to the fallback level, and a fallback of 0 or less then shows nothing.
    if (reviewPanelShowLevel != 0)
        show = levelIndex >= reviewPanelShowLevel - 1;
    else
        show = reviewPanelFallbackLevel > 0 && levelIndex >= reviewPanelFallbackLevel - 1;
    // Returning true already records the prompt as shown, so a caller should ask only when it can
    // open the panel.
    if (show) MarkReviewFirstShown();
    return show;
}

bool LevelManager::ShouldShowReviewPanelForVertical() {
    // The vertical route applies only when reviewPanelShowLevel is 0, and only after a first
    // vertical run was completed.
    if (IsReviewCompleted() || IsReviewFirstShown() || reviewPanelShowLevel != 0 ||
        !IsVerticalFirstCompleted())
        return false;
    MarkReviewFirstShown();
    return true;
}

// Handles repeat prompts after the first one. With an interval of 5, the call returns true once
// five settlements are stored, and the count starts again from 0.
bool LevelManager::ShouldShowReviewPanelBySettlement() {
    if (IsReviewCompleted() || !IsReviewFirstShown()) return false;
    if (Preferences::GetInt(REVIEW_SETTLEMENT_COUNT_KEY, 0) < reviewPanelInterval) return false;
    ResetSettlementCount();
    return true;
}

void LevelManager::MarkReviewFirstShown() {
    Preferences::SetInt(REVIEW_FIRST_SHOWN_KEY, 1);
    Preferences::Save();
}

void LevelManager::MarkReviewCompleted() {
    Preferences::SetInt(REVIEW_COMPLETED_KEY, 1);
    Preferences::Save();
}

void LevelManager::MarkVerticalFirstCompleted() {
    // Leaves early when already set, which saves a needless write of the preferences.
    if (IsVerticalFirstCompleted()) return;
    Preferences::SetInt(VERTICAL_FIRST_COMPLETED_KEY, 1);
    Preferences::Save();
}

void LevelManager::IncrementSettlementCount() {
    Preferences::SetInt(REVIEW_SETTLEMENT_COUNT_KEY, Preferences::GetInt(REVIEW_SETTLEMENT_COUNT_KEY, 0) + 1);
    Preferences::Save();
}

void LevelManager::ResetSettlementCount() {
    Preferences::SetInt(REVIEW_SETTLEMENT_COUNT_KEY, 0);
    Preferences::Save();
}

// Expects up to three numbers split by semicolons: show level, interval and fallback level.
// "0;5;8" turns the fixed show level off, repeats after 5 settlements and falls back to level 8. A
// part that is absent or invalid leaves its setting as it was.
void LevelManager::SetReviewPanelConfig(const std::string& text) {
    if (text.empty()) return;
    const auto parts = Split(text, ';');
    if (parts.size() > 0)
        if (auto v = ParseInt(parts[0]); v && *v >= 0) reviewPanelShowLevel = *v;
    if (parts.size() > 1)
        if (auto v = ParseInt(parts[1]); v && *v > 0) reviewPanelInterval = *v;
    if (parts.size() > 2)
        if (auto v = ParseInt(parts[2]); v && *v > 0) reviewPanelFallbackLevel = *v;
}

// ---------------------------------------------------------------- remote order

void LevelManager::ApplyRemoteLevelOrder(const std::vector<std::string>* prefabOrder,
                                         const std::vector<std::string>* cloudOrder) {
    // The cloud names are replaced even when no new level order follows; null drops them, and
    // names are built from the templates again.
    if (cloudOrder)
        remoteCloudOrder = *cloudOrder;
    else
        remoteCloudOrder.reset();
    if (!prefabOrder || prefabOrder->empty() || !levelOrderConfig) return;
    LevelInfo* current = GetLevelInfo(currentLevelIndex);
    // Copied before the order changes, because afterwards the same index may point to another
    // level. The name then leads back to the player's level.
    const std::string remembered = current ? current->prefabName : std::string();
    levelOrderConfig->ApplyRemoteOrder(prefabOrder);
    if (remembered.empty()) return;
    const int i = levelOrderConfig->GetSequenceIndexByPrefabName(remembered);
    if (i < 0) return;
    currentLevelIndex = i;
    // Keeps the unlocked level at or above the current one, as LoadLevelProgress would otherwise
    // pull the player back.
    if (unlockedMaxLevelIndex < i) unlockedMaxLevelIndex = i;
    SaveLevelProgress();
}

// ---------------------------------------------------------------- loading and level flow

void LevelManager::Start() {
    if (isConfigValid && TotalLevels() > 0) StartLoadLevel(currentLevelIndex);
}

// The unload comes before the events are cleared, so the level's own cleanup still runs as usual.
void LevelManager::OnDestroy() {
    MonoSingleton::OnDestroy();
    UnloadCurrentLevel();
    OnLevelChanged.Clear();
    OnLevelProgress.Clear();
}

void LevelManager::OnApplicationQuit() {
    MonoSingleton::OnApplicationQuit();
    UnloadCurrentLevel();
}

// A new load stops one still running, so exactly one level instance exists afterwards.
void LevelManager::StartLoadLevel(int levelIndex) {
    StopCoroutine(loadCoroutine);
    loadCoroutine = StartCoroutine(LoadLevelCoroutine(levelIndex));
}

// Replaces the current level in stages with frames in between, which spreads the work out. The
// stage text names the step in error messages. A failure before the events are raised is logged
// and ends the routine; since the old level is unloaded early, a later failure leaves no ready
// level behind.
engine::Routine LevelManager::LoadLevelCoroutine(int levelIndex) {
    std::string stage = "Init";
    std::string prefabName = "Unknown";
    std::string path = "Unknown";
    // Used while the template name is not settled yet; messageB adds that name for the later
    // stages.
    auto messageA = [&](const std::string& what) {
        GameDebug::LogError("[LevelManager] LoadLevelCoroutine 异常 - 阶段: " + stage +
                            ", levelIndex: " + std::to_string(levelIndex) + ", 错误: " + what);
    };
    auto messageB = [&](const std::string& what) {
        GameDebug::LogError("[LevelManager] LoadLevelCoroutine 异常 - 阶段: " + stage + ", levelIndex: " +
                            std::to_string(levelIndex) + ", prefab: " + prefabName + ", 错误: " + what);
    };

    // UnloadCurrentLevel stops both modes too, but only a frame later; stopping them here keeps a
    // countdown from running on during the wait.
    StopSpecialRescueMode();
    StopCoinCollectMode();
    if (PlayerControlAggregator* gate = PlayerControlAggregator::Instance()) gate->ClearAll();

    stage = "StopVerticalMode";
    try {
        VerticalLevelManager* vlm = nullptr;
        if (VerticalLevelManager::TryGet(vlm) && vlm->IsVerticalModeActive()) {
            // The controller keeps its own flag for the mode, so it is cleared along with the
            // stop.
            vlm->StopVerticalMode();
            VerticalModeController* vmc = nullptr;
            if (VerticalModeController::TryGet(vmc)) vmc->m_IsInVerticalMode = false;
        }
    } catch (const std::exception& e) {
        messageA(e.what());
        co_return;
    }
    co_await engine::NextFrame();

    stage = "UnloadCurrentLevel";
    try {
        UnloadCurrentLevel();
    } catch (const std::exception& e) {
        messageA(e.what());
        co_return;
    }
    co_await engine::NextFrame();
    co_await engine::NextFrame();

    {
        // The level left (currentLevelTemplate) and the one about to load, when it is still
        // cached, survive the release: a retry or a repeated load is not read again, and the
        // assets the two share stay loaded.
        std::shared_ptr<engine::Template> next;
        if (LevelInfo* info =
                levelOrderConfig ? levelOrderConfig->GetLevelBySequenceIndex(levelIndex) : nullptr;
            info && !info->prefabName.empty()) {
            const std::string nextPath = levelOrderConfig->GetLevelPrefabPath(*info);
            // Load is called only for a cached template, so no blocking read happens here. One
            // that is not cached is read by LoadAsync further down.
            if (engine::Resources::IsCached(nextPath, typeid(engine::Template)))
                next = engine::Resources::Load<engine::Template>(nextPath);
        }
        // The variable next must stay alive until the release is done, since its shared pointer
        // holds the template; the enclosing block ends only after the wait.
        auto release = engine::Resources::UnloadUnusedAssets();
        while (release && !release->IsDone()) co_await engine::NextFrame();
    }
    co_await engine::NextFrame();

    stage = "GetLevelConfig";
    std::shared_ptr<engine::ResourceRequest> request;
    try {
        if (!levelOrderConfig) {
            GameDebug::LogError("[LevelManager] LoadLevelCoroutine 异常 - 阶段: " + stage +
                                ", levelOrderConfig 为空");
            co_return;
        }
        LevelInfo* info = levelOrderConfig->GetLevelBySequenceIndex(levelIndex);
        if (!info) {
            GameDebug::LogError("[LevelManager] LoadLevelCoroutine 异常 - 阶段: " + stage +
                                ", levelInfo 为空, levelIndex: " + std::to_string(levelIndex));
            co_return;
        }
        prefabName = info->prefabName.empty() ? "NullPrefabName" : info->prefabName;
        path = info->prefabName.empty() ? "NullPath" : levelOrderConfig->GetLevelPrefabPath(*info);
        if (path.empty() || path == "NullPath") {
            GameDebug::LogError("[LevelManager] LoadLevelCoroutine 异常 - 阶段: " + stage +
                                ", 路径为空, levelIndex: " + std::to_string(levelIndex) +
                                ", prefabName: " + prefabName);
            co_return;
        }
        request = engine::Resources::LoadAsync<engine::Template>(path);
    } catch (const std::exception& e) {
        messageA(e.what());
        co_return;
    }
    while (request && !request->IsDone()) co_await engine::NextFrame();

    stage = "LoadPrefab";
    std::shared_ptr<engine::Template> prefab;
    try {
        // An absent request and a failed load both end up as a null template and share one error.
        prefab = request ? request->Get<engine::Template>() : nullptr;
        if (!prefab) {
            GameDebug::LogError("[LevelManager] LoadLevelCoroutine 异常 - 阶段: " + stage +
                                ", 预制体加载失败, 路径: " + path);
            co_return;
        }
    } catch (const std::exception& e) {
        messageB(e.what());
        co_return;
    }
    co_await engine::NextFrame();

    stage = "InstantiateLevel";
    try {
        engine::GameObject* instance = engine::Instantiate(prefab, nullptr);
        if (!instance) {
            GameDebug::LogError("[LevelManager] LoadLevelCoroutine 异常 - 阶段: " + stage +
                                ", 实例化失败, prefab: " + prefabName);
            co_return;
        }
        instance->name = prefabName;
        // Stored as soon as the instance exists, so UnloadCurrentLevel can destroy it even if a
        // later stage fails.
        currentLevelInstance = instance;
        // Holding the template keeps it loaded through the next release of unused assets.
        currentLevelTemplate = prefab;
    } catch (const std::exception& e) {
        messageB(e.what());
        co_return;
    }
    co_await engine::NextFrame();

    stage = "InitializeLevel";
    try {
        engine::GameObject* instance = currentLevelInstance.Get();
        // Frames have passed since the instance was made, so it may be gone by now. The exception
        // goes to the handler below, which logs it.
        if (!instance) throw std::runtime_error("level instance destroyed");
        Level* level = instance->GetComponent<Level>();
        // A template without a Level still gets enemy counting and default camera settings.
        if (!level) level = instance->AddComponent<Level>();
        currentLevelComponent = level;
        level->InitializeLevel(levelIndex, GetLevelDisplayName(levelIndex));
        if (CameraManager* cam = GetCameraManager()) {
            cam->SetCameraFollowMode(level->FollowMode());
            cam->SetCameraBounds(level->UseCameraBounds(), level->WorldMinBounds(), level->WorldMaxBounds());
        }
    } catch (const std::exception& e) {
        messageB(e.what());
        co_return;
    }
    co_await engine::NextFrame();

    try {
        stage = "TriggerEvents";
        // Raised only after InitializeLevel and the camera setup, so listeners find the new level
        // ready. KillStreakManager ends its streak on this event.
        OnLevelChanged.Invoke(levelIndex);
        if (isEndlessMode)
            OnLevelProgress.Invoke(TotalLevels() + endlessNormalLevelCount, 2147483647);
        else
            OnLevelProgress.Invoke(levelIndex + 1, TotalLevels());
        stage = "TutorialCheck";
        TryShowTutorialForFirstLevel(levelIndex);
        stage = "SpecialLevelCheck";
        // Rescue is tested first, so a level marked as both runs as a rescue level.
        if (IsSpecialRescueLevel(levelIndex)) {
            StartSpecialRescueMode(levelIndex);
            RunSpecialRescueIntro();
        } else if (IsCoinCollectLevel(levelIndex)) {
            StartCoinCollectMode(levelIndex);
            RunCoinCollectIntro();
        }
    } catch (const std::exception& e) {
        // The level is already in place here, so an error is logged and the level stays loaded.
        messageB(e.what());
    }
}

void LevelManager::RestartCurrentLevel() {
    // Clearing the flag lets the next call of AdvanceLevelIndex take effect again.
    hasLevelIndexAdvanced = false;
    StartLoadLevel(currentLevelIndex);
}

void LevelManager::GoToNextLevel() {
    // The index was already moved and saved by AdvanceLevelIndex, so only the flag is used up.
    // Otherwise the move happens here.
    if (hasLevelIndexAdvanced) {
        hasLevelIndexAdvanced = false;
    } else {
        currentLevelIndex = NextLevelIndex();
        SaveLevelProgress();
    }
    StartLoadLevel(currentLevelIndex);
}

bool LevelManager::JumpToLevelForDebug(int levelIndex) {
    if (levelIndex < 0 || levelIndex > GetMaxLevelIndex()) return false;
    currentLevelIndex = levelIndex;
    // Without this, LoadLevelProgress would limit the saved index to the old unlocked level at the
    // next start.
    if (unlockedMaxLevelIndex < levelIndex) unlockedMaxLevelIndex = levelIndex;
    SaveLevelProgress();
    StartLoadLevel(levelIndex);
    return true;
}

void LevelManager::UnloadCurrentLevel() {
    if (engine::GameObject* instance = currentLevelInstance.Get()) {
        // Cleanup comes before Destroy, so the level stops reacting to enemy deaths at once.
        if (Level* level = currentLevelComponent.Get()) level->CleanupLevel();
        currentLevelComponent.Reset();
        engine::Destroy(instance);
        currentLevelInstance.Reset();
    }
    StopSpecialRescueMode();
    StopCoinCollectMode();
    // Both references point into the old level and must be found anew in the next one. This part
    // runs even when no level was loaded.
    cachedHero.Reset();
    cachedGirl.Reset();
}

// ---------------------------------------------------------------- rescue and coin levels

void LevelManager::StartSpecialRescueMode(int levelIndex) {
    rescueMode.Start(GetRescueCountdownSeconds(levelIndex));
}

void LevelManager::StartCoinCollectMode(int levelIndex) {
    coinMode.Start(GetCoinCountdownSeconds(levelIndex));
}

float LevelManager::GetRescueCountdownSeconds(int levelIndex) const {
    // A negative time from the config becomes 0, as does an absent config.
    return levelOrderConfig ? std::max(0.f, levelOrderConfig->GetRescueCountdownSeconds(levelIndex)) : 0.f;
}

float LevelManager::GetCoinCountdownSeconds(int levelIndex) const {
    return levelOrderConfig ? std::max(0.f, levelOrderConfig->GetCoinCountdownSeconds(levelIndex)) : 0.f;
}

int LevelManager::CountCoinsInCurrentLevel() const {
    engine::GameObject* instance = currentLevelInstance.Get();
    // Counts inactive coins as well, so the result covers coins that are not switched on yet.
    return instance ? static_cast<int>(instance->GetComponentsInChildren<CoinTrigger>(true).size()) : 0;
}

Korvane::Characters::Enemies::Girl* LevelManager::FindSpecialGirl() {
    using Korvane::Characters::Enemies::Girl;
    if (!cachedGirl) {
        // The current level is searched first and the whole scene only if it holds none. The
        // result is kept until the level is unloaded.
        if (engine::GameObject* instance = currentLevelInstance.Get())
            cachedGirl = instance->GetComponentInChildren<Girl>(true);
        if (!cachedGirl) cachedGirl = engine::FindObjectOfType<Girl>(false);
    }
    return cachedGirl.Get();
}

// True means the panel is open and closing it leads on to the next level; on false nothing was
// shown.
bool LevelManager::CheckAndShowSkinReward(int levelIndex) {
    if (!levelOrderConfig || !levelOrderConfig->HasSkinReward(levelIndex)) return false;
    const int skin = levelOrderConfig->GetSkinRewardIndex(levelIndex);
    if (skin < 0) return false;
    CollectPanel* panel = GetCollectPanel();
    if (!panel || !panel->CanShowSkinReward(skin)) return false;
    // Removed before it is added, because two subscriptions would move on by two levels when the
    // panel closes.
    CollectPanel::OnCollectPanelClosed.Remove(this, &LevelManager::OnCollectPanelClosed);
    CollectPanel::OnCollectPanelClosed.Add(this, &LevelManager::OnCollectPanelClosed);
    panel->ShowSkinReward(skin);
    return true;
}

void LevelManager::OnCollectPanelClosed() {
    // The subscription serves one closing only, so a panel opened for another purpose does not
    // change the level.
    CollectPanel::OnCollectPanelClosed.Remove(this, &LevelManager::OnCollectPanelClosed);
    GameStateManager* gsm = nullptr;
    // The game state manager takes the step when it exists; otherwise the level is changed
    // directly.
    if (GameStateManager::TryGet(gsm))
        gsm->GoToNextLevel();
    else
        GoToNextLevel();
}

void LevelManager::ReviveHeroInCurrentLevel() {
    if (Level* level = currentLevelComponent.Get()) {
        level->ReviveHeroAtInitialPosition();
        return;
    }
    if (Korvane::Characters::Hero* hero = GetHero()) {
        // Without a Level there is no recorded start pose, so the hero is reset where it stands
        // and the timed routine below ends its invincibility.
        hero->ResetHeroState(true);
        StartCoroutine(RemoveHeroInvincibilityFallback());
    }
}

engine::Routine LevelManager::RemoveHeroInvincibilityFallback() {
    co_await engine::WaitForSeconds(1.5f);
    // The hero is looked up after the wait, since the level may have changed during it.
    if (Korvane::Characters::Hero* hero = GetHero()) hero->isInvincible = false;
}

void LevelManager::TryShowTutorialForFirstLevel(int levelIndex) {
    if (levelIndex != 0) return;
    TutorialManager* tm = nullptr;
    // The tutorial is reset before the delayed start, which asks for it again.
    if (TutorialManager::TryGet(tm)) tm->ResetTutorialForNewLevel();
    StartCoroutine(AutoStartFirstLevel());
}

// Starts the game half a second after the first level is ready and the tutorial half a second
// later. Each object is looked up after its wait, so one that does not exist then is skipped.
engine::Routine LevelManager::AutoStartFirstLevel() {
    co_await engine::WaitForSeconds(0.5f);
    if (HomePanel* home = GetHomePanel()) home->TriggerStartGame();
    co_await engine::WaitForSeconds(0.5f);
    TutorialManager* tm = nullptr;
    if (TutorialManager::TryGet(tm)) tm->TryShowTutorial(0);
}

// The lookup is repeated as long as the cached reference is empty, so a panel created later is
// still found. The result may be null.
InGamePanel* LevelManager::GetInGamePanel() {
    if (!cachedInGamePanel) cachedInGamePanel = InGamePanel::Instance();
    return cachedInGamePanel.Get();
}

CameraManager* LevelManager::GetCameraManager() {
    if (!cachedCameraManager) cachedCameraManager = CameraManager::Instance();
    return cachedCameraManager.Get();
}

HomePanel* LevelManager::GetHomePanel() {
    if (!cachedHomePanel) cachedHomePanel = HomePanel::Instance();
    return cachedHomePanel.Get();
}

Korvane::Characters::Hero* LevelManager::GetHero() {
    if (!cachedHero) {
        // The hero inside the current level takes priority over the global instance.
        if (engine::GameObject* instance = currentLevelInstance.Get())
            cachedHero = instance->GetComponentInChildren<Korvane::Characters::Hero>(true);
        if (!cachedHero) cachedHero = Korvane::Characters::Hero::Instance();
    }
    return cachedHero.Get();
}

CollectPanel* LevelManager::GetCollectPanel() {
    if (!cachedCollectPanel) cachedCollectPanel = engine::FindObjectOfType<CollectPanel>();
    return cachedCollectPanel.Get();
}

}  // namespace Korvane::Managers

REGISTER_CONFIG(Korvane::Managers::LevelOrderConfig);

// Registers the level order and the tuning values; progress is not among them, as it comes from
// Preferences.
REGISTER_COMPONENT(Korvane::Managers::LevelManager) {
    using Korvane::Managers::LevelManager;
    t.Field("levelOrderConfig", &LevelManager::levelOrderConfig);
    t.Field("verticalModeUnlockLevel", &LevelManager::verticalModeUnlockLevel);
    t.Field("specialIntroGirlHoldDelay", &LevelManager::specialIntroGirlHoldDelay);
    t.Field("reviewPanelShowLevel", &LevelManager::reviewPanelShowLevel);
    t.Field("reviewPanelInterval", &LevelManager::reviewPanelInterval);
    t.Field("reviewPanelFallbackLevel", &LevelManager::reviewPanelFallbackLevel);
}
