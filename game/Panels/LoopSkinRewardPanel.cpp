/*
 * Drives a three-stage reward bar that shows milestones in groups of three, either level indices
 * that unlock skins or total heights that pay coins. A refresh sets the mode, loads the milestone
 * list and stores the current value; in height mode it also pays out what is newly reached.
 * DrawAndFill then picks the group, draws the slots and starts a coroutine that moves the slider
 * and pulses each icon as its threshold is crossed. Both modes share the list and
 * m_CurrentClearedLevelIndex, so these numbers are indices or heights depending on m_Mode. A click
 * on a newly reached stage's background closes the victory panel and moves on.
 */
#include "game/Panels/LoopSkinRewardPanel.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Preferences.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/VictoryPanel.h"
#include "game/Skins/SkinOwnership.h"

using Korvane::Managers::CoinManager;
using Korvane::Managers::LevelManager;
using Korvane::Managers::VerticalRewardInfo;
using Q_GameFramework::GameDebug;

namespace {
// Past the highest configured height, a milestone falls on each multiple of this step, and its
// payout grows by kBeyondTableGrowth coins per whole step.
constexpr int kBeyondTableStep = 500;
constexpr int kBeyondTableGrowth = 200;
const engine::Color kDimmed{0.5f, 0.5f, 0.5f, 1.f};

// Accepts null, so callers can pass optional scene references unchecked, and skips SetActive when
// the object is already in the wanted state.
void Show(engine::Component* c, bool on) {
    if (c && c->gameObject()->ActiveSelf() != on) c->gameObject()->SetActive(on);
}
LevelManager* Levels() {
    LevelManager* lm = nullptr;
    return LevelManager::TryGet(lm) ? lm : nullptr;
}
}  // namespace

// This is the saved mark that a height has been paid. Configured and beyond-table milestones share
// it, so changing the format would make heights already paid count as unpaid.
std::string LoopSkinRewardPanel::GivenKey(int height) {
    return "VerticalReward_Given_" + std::to_string(height);
}

// Stages count from 0, and each value other than 0 or 1 gets the third threshold.
float LoopSkinRewardPanel::Threshold(int stage) {
    return stage == 0 ? c_Threshold1 : stage == 1 ? c_Threshold2 : c_Threshold3;
}

// Fast start, slow finish: t = 0.5 already gives 1 - 0.125 = 0.875.
float LoopSkinRewardPanel::EaseOutCubic(float t) {
    const float u = 1.f - t;
    return 1.f - u * u * u;
}

// Gathers raw pointers from the references at the time of the call, and some may be null. Fetch
// them again after a coroutine resumes rather than keeping a Stage across frames.
LoopSkinRewardPanel::Stage LoopSkinRewardPanel::StageParts(int stage) const {
    switch (stage) {
        case 0:
            return {m_Stage1Icon.Get(), m_Stage1BackgroundIcon.Get(), m_Stage1Text.Get(),
                    m_Stage1RewardText.Get(), m_Stage1LockIcon.Get()};
        case 1:
            return {m_Stage2Icon.Get(), m_Stage2BackgroundIcon.Get(), m_Stage2Text.Get(),
                    m_Stage2RewardText.Get(), m_Stage2LockIcon.Get()};
        default:
            return {m_Stage3Icon.Get(), m_Stage3BackgroundIcon.Get(), m_Stage3Text.Get(),
                    m_Stage3RewardText.Get(), m_Stage3LockIcon.Get()};
    }
}

// ---------------------------------------------------------------- milestone lists

void LoopSkinRewardPanel::InitializeSkinRewardLevelsForCurrentMode() {
    if (m_Mode == RewardPanelMode::VerticalTotalHeight)
        InitializeSkinRewardLevelsFromVerticalConfig();
    else
        InitializeSkinRewardLevelsFromLevelConfig();
}

// Walks the levels in index order, so the list comes out ascending, as CalculateCurrentStages
// needs.
void LoopSkinRewardPanel::InitializeSkinRewardLevelsFromLevelConfig() {
    if (m_SkinRewardLevelsInitialized && !m_SkinRewardLevelIndices.empty()) return;
    m_SkinRewardLevelIndices.clear();
    LevelManager* lm = Levels();
    if (!lm) return;
    for (int i = 0; i < lm->TotalLevels(); ++i) {
        const Korvane::Managers::LevelInfo* info = lm->GetLevelInfo(i);
        if (info && info->hasSkinReward) m_SkinRewardLevelIndices.push_back(i);
    }
    // Reached only once a LevelManager was found; without one the method returns earlier and sets
    // no flag.
    m_SkinRewardLevelsInitialized = true;
}

// Rebuilds the list and the lookup on each call, so both always come from the same reading of the
// config.
void LoopSkinRewardPanel::InitializeSkinRewardLevelsFromVerticalConfig() {
    m_SkinRewardLevelIndices.clear();
    m_VerticalRewardLookup.clear();
    m_SkinRewardLevelsInitialized = false;
    if (!m_VerticalRewardConfig || m_VerticalRewardConfig->rewards.empty()) {
        GameDebug::LogWarning("[LoopSkinRewardPanel] 垂直模式奖励配置为空，无法初始化奖励阶段", this);
        return;
    }
    for (const VerticalRewardInfo& row : m_VerticalRewardConfig->rewards) {
        // Heights of zero or less are dropped, and for a repeated height the first row wins.
        // GiveVerticalRewards also pays the first of equal rows, so the amount shown matches the
        // amount paid.
        if (row.requiredTotalHeight <= 0 || m_VerticalRewardLookup.count(row.requiredTotalHeight)) continue;
        m_VerticalRewardLookup[row.requiredTotalHeight] = row;
        m_SkinRewardLevelIndices.push_back(row.requiredTotalHeight);
    }
    // The config rows may be in any order, but grouping and fill both need ascending heights.
    std::sort(m_SkinRewardLevelIndices.begin(), m_SkinRewardLevelIndices.end());
    if (!m_SkinRewardLevelIndices.empty())
        m_SkinRewardLevelsInitialized = true;
    else
        GameDebug::LogWarning(
            "[LoopSkinRewardPanel] 垂直模式奖励阶段列表为空，请检查 VerticalRewardConfig 配置", this);
}

// Takes the level before the current one as the last cleared. Level 0 gives -1 and a missing
// manager gives -2; RefreshDisplay raises both to 0.
int LoopSkinRewardPanel::GetCurrentClearedLevelIndex() const {
    LevelManager* lm = Levels();
    return lm ? lm->CurrentLevelIndex() - 1 : -2;
}

// ---------------------------------------------------------------- placing

void LoopSkinRewardPanel::CalculateCurrentStages() {
    // A slot left at -1 has no milestone: UpdateStageUI hides it and CalculateFillAmount does not
    // count it.
    m_CurrentStageIndices = {-1, -1, -1};
    m_CurrentPhaseStartLevel = -1;
    const std::vector<int>& L = m_SkinRewardLevelIndices;
    const int n = static_cast<int>(L.size());
    if (n == 0) return;
    // Rounds up so that a short last group counts: 3 milestones make 1 group, 4 make 2.
    const int groups = (n + 2) / 3;
    int g = 0;
    // Stops at the first group whose last milestone is not yet passed, or at the final group. With
    // {2, 5, 8, 11}, value 8 stays in the first group, while 9 moves on to the second, whose slots
    // are 11, -1, -1.
    for (;; ++g) {
        const int last = L[static_cast<size_t>(std::min(3 * g + 2, n - 1))];
        if (g == groups - 1 || last >= m_CurrentClearedLevelIndex) break;
    }
    for (int j = 0; j < 3; ++j)
        if (3 * g + j < n) m_CurrentStageIndices[static_cast<size_t>(j)] = L[static_cast<size_t>(3 * g + j)];
    // The first segment is measured from the previous group's last milestone, 8 in the example
    // above. The first group keeps -1, so level index 0 already counts as one step.
    if (g > 0) m_CurrentPhaseStartLevel = L[static_cast<size_t>(3 * g - 1)];
}

// Maps a value to a bar position by linear interpolation between neighbouring milestones, each
// segment being c_Threshold1 wide. With slots 2, 5, 8 and phase start -1, value 1 gives (1 + 1) /
// (2 + 1), two thirds of the first segment.
float LoopSkinRewardPanel::CalculateFillAmount(int v) const {
    const int s0 = m_CurrentStageIndices[0], s1 = m_CurrentStageIndices[1], s2 = m_CurrentStageIndices[2];
    const int n = (s0 >= 0) + (s1 >= 0) + (s2 >= 0);
    const int P = m_CurrentPhaseStartLevel;
    float r;
    if (n == 0 || s0 < 0) {
        r = 0.f;
    } else if (v < s0) {
        // A value at or before the phase start gives an empty bar, which also covers a previous
        // value that still belongs to an earlier group.
        r = (s0 - P <= 0 || v - P <= 0)
                ? 0.f
                : static_cast<float>(v - P) / static_cast<float>(s0 - P) * c_Threshold1;
    } else if (v == s0) {
        r = c_Threshold1;
    } else if (v < s1 && s1 >= 0 && n >= 2) {
        r = s1 - s0 <= 0
                ? c_Threshold1
                : static_cast<float>(v - s0) / static_cast<float>(s1 - s0) * c_Threshold1 + c_Threshold1;
    } else if (s1 >= 0 && n >= 2 && v == s1) {
        // Landing exactly on a milestone returns the threshold constant itself, so the >= tests
        // against Threshold do not depend on float rounding.
        r = c_Threshold2;
    } else if (v >= s2 || n < 3 || s2 < 0) {
        // Past the last existing slot the bar is full, even when the group has only one or two
        // milestones.
        r = 1.f;
    } else {
        r = s2 - s1 <= 0
                ? c_Threshold2
                : static_cast<float>(v - s1) / static_cast<float>(s2 - s1) * c_Threshold1 + c_Threshold2;
    }
    return std::clamp(r, 0.f, 1.f);
}

// True when the previous value was exactly the last milestone of a group and the value has since
// grown. The bar then starts from empty instead of from the previous value.
bool LoopSkinRewardPanel::CheckIfCycleSwitch(int previous, int current) const {
    const std::vector<int>& L = m_SkinRewardLevelIndices;
    const size_t n = L.size();
    if (n == 0) return false;
    bool atGroupEnd = false;
    for (size_t i = 2; i < n; i += 3)
        if (L[i] == previous) atGroupEnd = true;
    // A short last group ends on an index the step of three above does not reach, so it is tested
    // separately.
    if (n % 3 != 0 && L[n - 1] == previous) atGroupEnd = true;
    return atGroupEnd && previous < current;
}

// ---------------------------------------------------------------- refreshes

void LoopSkinRewardPanel::DrawAndFill(bool cycle, int previousValue) {
    CalculateCurrentStages();
    for (int k = 0; k < 3; ++k) UpdateStageUI(StageParts(k), m_CurrentStageIndices[static_cast<size_t>(k)]);
    // Records the resting scale that IconPulse grows from and that StopIconScaleAnimation
    // restores.
    for (int k = 0; k < 3; ++k)
        if (engine::Image* icon = StageParts(k).icon)
            originalScale_[static_cast<size_t>(k)] = icon->transform()->LocalScale();
    const float startFill = cycle ? 0.f : CalculateFillAmount(previousValue);
    const float endFill = CalculateFillAmount(m_CurrentClearedLevelIndex);
    // Stages the bar already starts at or beyond are marked as done, so only thresholds crossed
    // during this run trigger an unlock.
    for (int k = 0; k < 3; ++k) triggered_[static_cast<size_t>(k)] = startFill >= Threshold(k);
    lastStartFill_ = startFill;
    lastEndFill_ = endFill;
    PlayFillAnimation(startFill, endFill);
}

// A negative argument means to ask the LevelManager. The bar moves from the level before to this
// one: with milestones {2, 5, 8, 11}, index 9 starts from empty, since 8 closed a group, and ends
// at (9 - 8) / (11 - 8), a third of the first segment.
void LoopSkinRewardPanel::RefreshDisplay(int clearedLevelIndex) {
    m_Mode = RewardPanelMode::LevelSequence;
    InitializeSkinRewardLevelsFromLevelConfig();
    const int arg = clearedLevelIndex < 0 ? GetCurrentClearedLevelIndex() : clearedLevelIndex;
    const int x = std::max(arg, 0);
    const bool cycle = CheckIfCycleSwitch(x - 1, x);
    m_CurrentClearedLevelIndex = x;
    DrawAndFill(cycle, x - 1);
}

void LoopSkinRewardPanel::RefreshDisplayForVerticalTotalHeight(int previousTotalHeight,
                                                               int currentTotalHeight) {
    if (!m_VerticalRewardConfig) return;
    m_Mode = RewardPanelMode::VerticalTotalHeight;
    InitializeSkinRewardLevelsFromVerticalConfig();
    if (m_SkinRewardLevelIndices.empty()) return;
    m_CurrentClearedLevelIndex = currentTotalHeight;
    // Payment does not depend on the animation, so coins are still given when the panel is
    // inactive and PlayFillAnimation declines to run.
    GiveVerticalRewards(previousTotalHeight, currentTotalHeight);
    DrawAndFill(CheckIfCycleSwitch(previousTotalHeight, currentTotalHeight), previousTotalHeight);
}

// Pays each milestone above previous and up to and including current, unless its saved mark is
// already set. Configured rows come first, then the endless ones beyond the table.
void LoopSkinRewardPanel::GiveVerticalRewards(int previous, int current) {
    if (!m_VerticalRewardConfig) {
        GameDebug::LogWarning("[LoopSkinRewardPanel] VerticalRewardConfig 或 rewards 为 null", this);
        return;
    }
    CoinManager* wallet = nullptr;
    if (!CoinManager::TryGet(wallet) || !wallet) {
        GameDebug::LogWarning("[LoopSkinRewardPanel] CoinManager.Instance 为 null，无法发放金币奖励", this);
        return;
    }
    const std::vector<VerticalRewardInfo>& rows = m_VerticalRewardConfig->rewards;
    int H = 0, C = 0;
    // Finds the highest configured height H and its coins C, the base for the endless milestones.
    // The strict comparison keeps the first of equal heights.
    for (const VerticalRewardInfo& row : rows)
        if (row.requiredTotalHeight > 0 && row.requiredTotalHeight > H) {
            H = row.requiredTotalHeight;
            C = row.coinAmount;
        }
    int count = 0, sum = 0;
    // The mark is set together with the coins, so a second row with the same height in this pass
    // finds it and is skipped.
    auto pay = [&](int height, int coins, const char* reason, const char* line) {
        wallet->AddCoins(coins, reason);
        engine::Preferences::SetInt(GivenKey(height), 1);
        ++count;
        sum += coins;
        GameDebug::Log(
            std::string(line) + std::to_string(height) + "m，获得 " + std::to_string(coins) + " 金币", this);
    };
    // Paid in height order, so a row listed after a higher one is not skipped for good.
    std::vector<VerticalRewardInfo> sorted = rows;
    // The stable sort keeps equal heights in config order, so the first of them is the one paid.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const VerticalRewardInfo& a, const VerticalRewardInfo& b) {
                         return a.requiredTotalHeight < b.requiredTotalHeight;
                     });
    for (const VerticalRewardInfo& row : sorted) {
        // Breaking here relies on the sort: all later rows are at least as high.
        if (row.requiredTotalHeight > current) break;
        if (row.requiredTotalHeight <= previous) continue;
        if (engine::Preferences::GetInt(GivenKey(row.requiredTotalHeight), 0) == 1) continue;
        pay(row.requiredTotalHeight, row.coinAmount, "LoopSkinRewardPanel_Milestone_reward",
            "[LoopSkinRewardPanel] 发放垂直模式奖励：达到 ");
    }
    // With H = 1000, C = 300, previous = 900 and current = 2100, first is max(1000, 1500) = 1500
    // and last is 2000. The payouts are 300 + 1 * 200 = 500 and 300 + 2 * 200 = 700.
    if (H > 0 && H < current) {
        const int first = std::max((previous / kBeyondTableStep) * kBeyondTableStep + kBeyondTableStep,
                                   (H / kBeyondTableStep) * kBeyondTableStep + kBeyondTableStep);
        const int last = (current / kBeyondTableStep) * kBeyondTableStep;
        for (int h = first; h <= last; h += kBeyondTableStep) {
            if (engine::Preferences::GetInt(GivenKey(h), 0) == 1) continue;
            // Only whole steps past H add growth. If H is 1200, the milestone at 1500 still pays
            // plain C, because 300 / 500 is 0.
            pay(h, C + ((h - H) / kBeyondTableStep) * kBeyondTableGrowth,
                "LoopSkinRewardPanel_InfiniteMilestone_reward",
                "[LoopSkinRewardPanel] 发放垂直模式无限奖励：达到 ");
        }
    }
    if (count > 0) {
        // The coins and the paid marks in one commit: a kill in between loses neither.
        wallet->ForceSave();
        GameDebug::Log("[LoopSkinRewardPanel] 本次共发放 " + std::to_string(count) + " 个奖励，合计 " +
                           std::to_string(sum) + " 金币",
                       this);
    }
}

// ---------------------------------------------------------------- drawing

void LoopSkinRewardPanel::UpdateBackgroundIcon(engine::Image* bg, int levelIndex, bool isUnlocked) {
    if (levelIndex < 0 || !bg) return;
    Show(bg, true);
    bg->sprite = isUnlocked ? m_BackgroundIconUnlocked : m_BackgroundIconLocked;
    // With no sprite assigned, the image component is switched off while its object stays active.
    bg->SetEnabled(bg->sprite != nullptr);
}

// Draws one slot for milestone v, a height or a level index by mode. An empty slot, or one whose
// data cannot be found, is hidden completely.
void LoopSkinRewardPanel::UpdateStageUI(const Stage& s, int v) {
    auto hideAll = [&] {
        Show(s.icon, false);
        Show(s.background, false);
        Show(s.text, false);
        Show(s.rewardText, false);
        Show(s.lock, false);
    };
    if (v < 0) {
        hideAll();
        return;
    }
    if (m_Mode == RewardPanelMode::VerticalTotalHeight) {
        auto it = m_VerticalRewardLookup.find(v);
        if (it == m_VerticalRewardLookup.end()) {
            hideAll();
            return;
        }
        // In height mode the progress value itself decides the look; no ownership is checked and
        // the lock is never shown.
        const bool reached = m_CurrentClearedLevelIndex >= it->second.requiredTotalHeight;
        if (s.icon) {
            Show(s.icon, true);
            if (m_CoinIcon) s.icon->sprite = m_CoinIcon;
            s.icon->SetEnabled(m_CoinIcon != nullptr);
            s.icon->color = reached ? engine::Color::White() : kDimmed;
        }
        UpdateBackgroundIcon(s.background, v, reached);
        if (s.text) {
            Show(s.text, true);
            s.text->text = "Total " + std::to_string(it->second.requiredTotalHeight) + "m";
        }
        if (s.rewardText) {
            Show(s.rewardText, true);
            s.rewardText->text = "x" + std::to_string(it->second.coinAmount);
        }
        Show(s.lock, false);
        return;
    }
    LevelManager* lm = Levels();
    const Korvane::Managers::LevelInfo* info = lm ? lm->GetLevelInfo(v) : nullptr;
    if (!info) {
        hideAll();
        return;
    }
    const int skin = info->rewardSkinIndex;
    // In level mode the look follows skin ownership, not the cleared level index.
    const bool unlocked = SkinOwnership::IsUnlocked(skin);
    if (s.icon) {
        Show(s.icon, true);
        // A skin index outside the catalog leaves the icon's present sprite in place; only the
        // tint is still updated.
        if (skin >= 0 && m_SkinCatalog && skin < m_SkinCatalog->Count()) {
            s.icon->sprite = m_SkinCatalog->GetItem(skin)->icon;
            s.icon->SetEnabled(s.icon->sprite != nullptr);
        }
        s.icon->color = unlocked ? engine::Color::White() : kDimmed;
    }
    UpdateBackgroundIcon(s.background, v, unlocked);
    if (s.text) {
        Show(s.text, true);
        s.text->text = lm->GetLevelDisplayName(v);
    }
    Show(s.rewardText, false);
    Show(s.lock, !unlocked);
}

// ---------------------------------------------------------------- animation

void LoopSkinRewardPanel::PlayFillAnimation(float startFill, float endFill) {
    if (!gameObject()->ActiveInHierarchy()) {
        GameDebug::LogWarning("[LoopSkinRewardPanel] 面板未激活，无法播放填充动画", this);
        return;
    }
    // Stops a running fill first, so that two coroutines never drive the slider at once.
    StopCoroutine(fill_);
    fill_ = StartCoroutine(FillAnimation(startFill, endFill));
}

// Eases the slider from start to end and fires each stage's unlock in the frame where the fill
// passes its threshold. A duration of zero skips the loop, so nothing is divided by it and the
// lines after the loop finish the job.
engine::Routine LoopSkinRewardPanel::FillAnimation(float startFill, float endFill) {
    engine::Slider* slider = m_FillSlider.Get();
    if (!slider) {
        fill_ = {};
        co_return;
    }
    slider->SetValue(startFill);
    float elapsed = 0.f;
    float previous = startFill;
    while (elapsed < m_FillAnimationDuration) {
        elapsed += engine::Time::DeltaTime();
        const float t = EaseOutCubic(std::clamp(elapsed / m_FillAnimationDuration, 0.f, 1.f));
        const float fill = startFill + (endFill - startFill) * t;
        // The reference is read again each frame, since the slider may be gone by the time the
        // coroutine resumes.
        if (engine::Slider* s = m_FillSlider.Get()) s->SetValue(fill);
        for (int k = 0; k < 3; ++k)
            if (!triggered_[static_cast<size_t>(k)] && fill >= Threshold(k) && previous < Threshold(k))
                TriggerIconUnlockAnimation(k);
        previous = fill;
        co_await engine::NextFrame();
    }
    if (engine::Slider* s = m_FillSlider.Get()) s->SetValue(endFill);
    // Catches stages the loop did not fire, such as when the duration is zero or rounding left the
    // last step just under a threshold.
    for (int k = 0; k < 3; ++k)
        if (!triggered_[static_cast<size_t>(k)] && Threshold(k) <= endFill) TriggerIconUnlockAnimation(k);
    fill_ = {};
}

// Looks the button up on first use and again if the stored reference has become empty. The result
// is null when the stage has no background or the background has no button.
engine::Button* LoopSkinRewardPanel::GetCachedBackgroundButton(int stage) {
    engine::Ref<engine::Button>& b = buttons_[static_cast<size_t>(stage)];
    if (!b)
        if (engine::Image* bg = StageParts(stage).background) b = bg->GetComponent<engine::Button>();
    return b.Get();
}

void LoopSkinRewardPanel::TriggerIconUnlockAnimation(int stage) {
    const int v = m_CurrentStageIndices[static_cast<size_t>(stage)];
    // Marked before the early return, so a slot without a milestone or icon is not tried again
    // during the same fill.
    triggered_[static_cast<size_t>(stage)] = true;
    const Stage s = StageParts(stage);
    if (v < 0 || !s.icon) return;
    s.icon->color = engine::Color::White();
    UpdateBackgroundIcon(s.background, v, true);
    if (m_Mode == RewardPanelMode::LevelSequence) Show(s.lock, false);
    if (s.background && m_VictoryPanel)
        if (engine::Button* b = GetCachedBackgroundButton(stage)) {
            // Removing before adding keeps a single handler when the stage unlocks again on a
            // later refresh; two would run the click action twice.
            b->onClick.Remove(this, &LoopSkinRewardPanel::OnStageBackgroundClicked);
            b->onClick.Add(this, &LoopSkinRewardPanel::OnStageBackgroundClicked);
        }
    // The new pulse starts from originalScale_, so cutting off an old one halfway does not shift
    // the resting size.
    StopCoroutine(pulse_[static_cast<size_t>(stage)]);
    pulse_[static_cast<size_t>(stage)] = StartCoroutine(IconPulse(stage));
}

// Grows the icon to the multiplied scale in the first half of the duration and shrinks it back in
// the second. With a duration of 0.5 and a multiplier of 1.2, that is 0.25 s up to 1.2 times the
// resting scale and 0.25 s back.
engine::Routine LoopSkinRewardPanel::IconPulse(int stage) {
    const size_t k = static_cast<size_t>(stage);
    engine::Ref<engine::Image> icon = StageParts(stage).icon;
    if (!icon) {
        pulse_[k] = {};
        co_return;
    }
    const float half = m_IconUnlockAnimDuration / 2.f;
    const engine::Vector3 resting = originalScale_[k];
    const engine::Vector3 target = resting * m_IconUnlockScaleMultiplier;
    for (int phase = 0; phase < 2; ++phase) {
        const engine::Vector3 from = phase == 0 ? resting : target;
        const engine::Vector3 to = phase == 0 ? target : resting;
        float elapsed = 0.f;
        while (elapsed < half) {
            elapsed += engine::Time::DeltaTime();
            const float t = EaseOutCubic(std::clamp(half > 0.f ? elapsed / half : 1.f, 0.f, 1.f));
            // The icon may have been destroyed while the coroutine was suspended, so it is tested
            // before each use.
            if (!icon) co_return;
            icon->transform()->SetLocalScale(from + (to - from) * t);
            co_await engine::NextFrame();
        }
        if (!icon) co_return;
        // Sets the exact end scale of the phase, which is also the only step taken when the
        // duration is zero.
        icon->transform()->SetLocalScale(to);
    }
    pulse_[k] = {};
}

// A stopped coroutine leaves the icon at whatever size it had reached, so the resting scale is put
// back by hand.
void LoopSkinRewardPanel::StopIconScaleAnimation(int stage) {
    const size_t k = static_cast<size_t>(stage);
    StopCoroutine(pulse_[k]);
    pulse_[k] = {};
    if (engine::Image* icon = StageParts(stage).icon) icon->transform()->SetLocalScale(originalScale_[k]);
}

// Clears the handles and restores the icon sizes, so the next activation does not begin with a
// half-grown icon.
void LoopSkinRewardPanel::OnDisable() {
    StopCoroutine(fill_);
    fill_ = {};
    for (int k = 0; k < 3; ++k) StopIconScaleAnimation(k);
}

// Takes the handler off all three backgrounds, whichever was clicked.
void LoopSkinRewardPanel::DisableStageBackgroundButtons() {
    for (int k = 0; k < 3; ++k)
        if (engine::Image* bg = StageParts(k).background)
            if (engine::Button* b = bg->GetComponent<engine::Button>())
                b->onClick.Remove(this, &LoopSkinRewardPanel::OnStageBackgroundClicked);
}

void LoopSkinRewardPanel::OnStageBackgroundClicked() {
    // The handlers go first, so another click on any stage cannot ask the victory panel to advance
    // a second time.
    DisableStageBackgroundButtons();
    if (VictoryPanel* panel = m_VictoryPanel.Get()) panel->ClosePanelAndGoNext();
}

REGISTER_ENUM(LoopSkinRewardPanel::RewardPanelMode,
              {"LevelSequence", LoopSkinRewardPanel::RewardPanelMode::LevelSequence},
              {"VerticalTotalHeight", LoopSkinRewardPanel::RewardPanelMode::VerticalTotalHeight});

REGISTER_COMPONENT(LoopSkinRewardPanel) {
    using L = LoopSkinRewardPanel;
    // The strings name the fields for the type registry. Working state such as triggered_,
    // originalScale_ and the coroutine handles is not registered; the refresh methods fill it at
    // run time.
    t.Field("m_FillSlider", &L::m_FillSlider);
    t.Field("m_Stage1Icon", &L::m_Stage1Icon);
    t.Field("m_Stage2Icon", &L::m_Stage2Icon);
    t.Field("m_Stage3Icon", &L::m_Stage3Icon);
    t.Field("m_Stage1BackgroundIcon", &L::m_Stage1BackgroundIcon);
    t.Field("m_Stage2BackgroundIcon", &L::m_Stage2BackgroundIcon);
    t.Field("m_Stage3BackgroundIcon", &L::m_Stage3BackgroundIcon);
    t.Field("m_Stage1Text", &L::m_Stage1Text);
    t.Field("m_Stage2Text", &L::m_Stage2Text);
    t.Field("m_Stage3Text", &L::m_Stage3Text);
    t.Field("m_Stage1RewardText", &L::m_Stage1RewardText);
    t.Field("m_Stage2RewardText", &L::m_Stage2RewardText);
    t.Field("m_Stage3RewardText", &L::m_Stage3RewardText);
    t.Field("m_Stage1LockIcon", &L::m_Stage1LockIcon);
    t.Field("m_Stage2LockIcon", &L::m_Stage2LockIcon);
    t.Field("m_Stage3LockIcon", &L::m_Stage3LockIcon);
    t.Field("m_SkinCatalog", &L::m_SkinCatalog);
    t.Field("m_BackgroundIconLocked", &L::m_BackgroundIconLocked);
    t.Field("m_BackgroundIconUnlocked", &L::m_BackgroundIconUnlocked);
    t.Field("m_CoinIcon", &L::m_CoinIcon);
    t.Field("m_FillAnimationDuration", &L::m_FillAnimationDuration);
    t.Field("m_IconUnlockScaleMultiplier", &L::m_IconUnlockScaleMultiplier);
    t.Field("m_IconUnlockAnimDuration", &L::m_IconUnlockAnimDuration);
    // RefreshDisplay and RefreshDisplayForVerticalTotalHeight each set the mode themselves, so a
    // registered value lasts only until one of them does so.
    t.Field("m_Mode", &L::m_Mode);
    // Without this config, RefreshDisplayForVerticalTotalHeight returns at once: nothing is paid
    // and nothing is drawn.
    t.Field("m_VerticalRewardConfig", &L::m_VerticalRewardConfig);
    // When this is unset, unlocked stages still pulse, but their backgrounds get no click handler.
    t.Field("m_VictoryPanel", &L::m_VictoryPanel);
}
