/*
 * Runs a vertical climb from start to stop. StartVerticalMode resets the run state, prepares the
 * pools, spawns the initial segment and stacks the first pooled ones on it. Update then follows
 * the hero's height and, on a timer, adds a segment above, returns passed ones to the pool and
 * adjusts the speed. m_NextGenerateHeight links these steps: it holds the top of the stack, where
 * the next segment attaches. The intro runs beside this as a coroutine that blocks player control
 * while it plays. The height records live in the preferences and need no active run.
 */
#include "game/Managers/VerticalLevelManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Template.h"
#include "game/Blocks/VerticalDeadZoneMovement.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/EnemyPoolManager.h"
#include "game/Managers/LevelSegment.h"
#include "game/Managers/LevelSegmentPool.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/InGamePanel.h"

using Korvane::Characters::Hero;
using Korvane::Framework::FindInstance;
using Q_GameFramework::GameDebug;

namespace Korvane::Managers {

namespace {
// Cuts off the fraction, so 12.9 becomes 12; zero and negative heights give 0.
int WholeMetres(float h) {
    return h > 0.f ? static_cast<int>(h) : 0;
}
}  // namespace

void VerticalLevelManager::OnSingletonInit() {
    EnsureContainer();
}

void VerticalLevelManager::EnsureContainer() {
    // StopVerticalMode clears this reference, so the next start builds a new container, while a
    // start after OnSingletonInit reuses the existing one.
    if (m_SegmentContainer) return;
    m_SegmentContainer = engine::CreateGameObject("VerticalLevelSegments")->transform();
}

Hero* VerticalLevelManager::ActiveHero() const {
    return m_HeroInstance.Get();
}

int VerticalLevelManager::CurrentHeight() const {
    // The last announced height wins; while it is still -1, as at the start of a run, the live
    // height is used instead.
    return m_LastDisplayHeight >= 0 ? m_LastDisplayHeight : WholeMetres(m_CurrentHeight);
}

float VerticalLevelManager::HeightSpeedFactor(float height) {
    // At 500 m, x is 500 / 100 * 0.05 = 0.25 and the factor 1.25. From 1000 m on, x is held at
    // 0.5. A negative height fails the comparison below and gives 1.
    const float x = height / 100.f * 0.05f;
    return x >= 0.f ? 1.f + std::min(x, 0.5f) : 1.f;
}

void VerticalLevelManager::StartVerticalMode() {
    // A second start during a run would reset the counters and spawn another initial segment on
    // top of the first.
    if (m_IsVerticalModeActive) return;
    if (!m_LevelConfig) {
        GameDebug::LogError("[VerticalLevelManager] 缺少垂直关卡配置文件！", gameObject());
        return;
    }
    EnsureContainer();
    m_IsVerticalModeActive = true;
    m_CurrentHeight = 0.f;
    m_NextGenerateHeight = 0.f;
    m_ConsecutiveHardCount = 0;
    m_ConsecutiveMediumOrHardCount = 0;
    m_CheckTimer = 0.f;
    // No whole-metre height equals -1, so the first height check after the intro announces a value
    // even when it is 0.
    m_LastDisplayHeight = -1;
    // Must come before the first ChooseDifficulty, which would otherwise draw from the single
    // "Default" phase when the asset lists none.
    m_LevelConfig->InitializeDefaultPhases();

    // The pool hangs below the segment container. StopVerticalMode drops both references, so each
    // run after a stop creates its own pool.
    if (!m_SegmentPool) {
        engine::GameObject* go = engine::CreateGameObject("LevelSegmentPool", m_SegmentContainer.Get());
        m_SegmentPool = go->AddComponent<LevelSegmentPool>();
    }
    // The segment pool is initialised before the enemy pool because the latter is sized by what
    // MostEnemiesAlive reports. With the default distances the span passed in is 25 + 35 = 60.
    m_SegmentPool->Initialize(m_LevelConfig);
    // Segments stay from the recycling distance below the hero to the generation distance above.
    if (EnemyPoolManager* enemies = FindInstance<EnemyPoolManager>())
        enemies->Initialize(m_LevelConfig,
                            m_SegmentPool->MostEnemiesAlive(m_GenerateDistance + m_RecycleDistance));

    if (!m_InitialSegmentPrefab) {
        GameDebug::LogError("[VerticalLevelManager] 初始关卡段预制体未设置！", gameObject());
        return;
    }
    engine::GameObject* initial =
        engine::Instantiate(m_InitialSegmentPrefab, engine::Vector3::Zero(), engine::Quaternion::Identity(),
                            m_SegmentContainer.Get());
    if (!initial) return;
    initial->name = "InitialSegment_WithHero";
    m_InitialSegmentInstance = initial;

    // Looked up only now because the hero arrives with the initial segment instantiated above.
    m_HeroInstance = Hero::Instance();
    m_HeroTransform = m_HeroInstance ? m_HeroInstance->transform() : nullptr;
    if (m_HeroTransform)
        if (CameraManager* cam = FindInstance<CameraManager>())
            cam->SetPlayerTransform(m_HeroTransform.Get());

    const LevelSegment* initialSeg = initial->GetComponent<LevelSegment>();
    // An initial segment without a LevelSegment component is treated as ending at height 20.
    float connectY = initialSeg ? initialSeg->TopPosition().y : 20.f;
    // Each segment starts where the previous one ends. If a placement fails, connectY keeps its
    // value, so the next one attaches at the same height and leaves no gap.
    for (int i = 0; i < m_ActiveSegmentCount; ++i)
        if (LevelSegment* seg = PlaceSegment(connectY)) {
            m_ActiveSegments.emplace_back(seg);
            connectY = seg->TopPosition().y;
        }
    m_NextGenerateHeight = connectY;

    if (InGamePanel* hud = FindInstance<InGamePanel>()) hud->SetEnemyIconsVisible(false);
    ShowTitle();
    if (m_EnableIntroSequence) {
        // Ends an earlier intro first, so that two of them never compete for the camera and the
        // control block.
        StopIntro();
        m_VerticalIntroCoroutine = StartCoroutine(IntroSequence());
    }
}

void VerticalLevelManager::StopVerticalMode() {
    if (!m_IsVerticalModeActive) return;
    // Segments go back while the pool still exists; the pool is cleared and the container
    // destroyed only afterwards. References to segments already gone are skipped.
    for (auto& ref : m_ActiveSegments)
        if (LevelSegment* seg = ref.Get(); seg && m_SegmentPool)
            m_SegmentPool->ReturnSegment(seg->gameObject());
    m_ActiveSegments.clear();
    // Stopping in the middle of the intro would otherwise leave the player's controls blocked and
    // the camera's following locked.
    StopIntro();
    if (engine::GameObject* initial = m_InitialSegmentInstance.Get()) engine::Destroy(initial);
    m_InitialSegmentInstance = nullptr;
    if (m_SegmentPool) m_SegmentPool->ClearPool();
    m_SegmentPool = nullptr;
    if (EnemyPoolManager* enemies = FindInstance<EnemyPoolManager>()) enemies->ReturnAllEnemies();
    if (engine::Transform* c = m_SegmentContainer.Get()) engine::Destroy(c->gameObject());
    m_SegmentContainer = nullptr;
    if (InGamePanel* hud = FindInstance<InGamePanel>()) hud->SetProximityDangerWarning(false, 0.5f);
    // The height bonus is taken back while m_HeroInstance still refers to the hero; the reference
    // is cleared further down.
    if (Hero* hero = m_HeroInstance.Get()) hero->SetHeightSpeedMultiplier(1.f);
    m_IsVerticalModeActive = false;
    m_HeroInstance = nullptr;
    m_HeroTransform = nullptr;
    m_LastDisplayHeight = -1;
}

DifficultyLevel VerticalLevelManager::ChooseDifficulty(float connectY) {
    if (!m_LevelConfig) return DifficultyLevel::Easy;
    const VerticalLevelConfig& cfg = *m_LevelConfig;
    const DifficultyPhase phase = cfg.GetPhaseAtHeight(connectY);
    DifficultyLevel choice = DifficultyLevel::Easy;
    // Either full streak forces Easy, not Medium. With the default limits of 2 and 4, Hard, Hard
    // is followed by Easy, and so is Medium, Medium, Hard, Medium. That Easy clears both counters,
    // so the weighted draw returns for the next segment.
    const bool streakCapped = m_ConsecutiveHardCount >= cfg.maxConsecutiveHard ||
                              m_ConsecutiveMediumOrHardCount >= cfg.maxConsecutiveMediumOrHard;
    // A phase whose weights sum to zero or less skips the draw and stays Easy.
    const int total = phase.TotalWeight();
    if (!streakCapped && total > 0) {
        // With weights 55, 35 and 10, r from 0 to 54 is Easy, 55 to 89 Medium and 90 upwards Hard.
        // A Hard result without hard segments turns into Medium, and Medium without medium
        // segments turns into Easy.
        const int r = engine::Random::Range(0, total);
        if (r < phase.easyWeight)
            choice = DifficultyLevel::Easy;
        else if (r < phase.easyWeight + phase.mediumWeight || cfg.hardSegments.empty())
            choice = cfg.mediumSegments.empty() ? DifficultyLevel::Easy : DifficultyLevel::Medium;
        else
            choice = DifficultyLevel::Hard;
    }
    // Medium breaks a hard streak but prolongs the mixed one. After Hard, Medium, Hard the hard
    // counter is 1 and the mixed counter 3.
    switch (choice) {
        case DifficultyLevel::Hard:
            ++m_ConsecutiveHardCount;
            ++m_ConsecutiveMediumOrHardCount;
            break;
        case DifficultyLevel::Medium:
            m_ConsecutiveHardCount = 0;
            ++m_ConsecutiveMediumOrHardCount;
            break;
        case DifficultyLevel::Easy:
            m_ConsecutiveHardCount = 0;
            m_ConsecutiveMediumOrHardCount = 0;
            break;
    }
    return choice;
}

LevelSegment* VerticalLevelManager::PlaceSegment(float connectY) {
    const DifficultyLevel d = ChooseDifficulty(connectY);
    if (!m_SegmentPool) return nullptr;
    engine::GameObject* go = m_SegmentPool->GetSegment(d);
    if (!go) return nullptr;
    LevelSegment* seg = go->GetComponent<LevelSegment>();
    if (!seg) return nullptr;
    // Shifts the origin so that the segment's bottom edge lands on connectY. With connectY 20 and
    // a bottom offset of -5 the origin goes to 25, and 25 - 5 is 20 again.
    go->transform()->SetPosition({0.f, connectY - seg->BottomLocalOffset().y, 0.f});
    go->transform()->SetParent(m_SegmentContainer.Get(), true);
    go->SetActive(true);
    seg->ResetState();
    return seg;
}

void VerticalLevelManager::Update() {
    if (!m_IsVerticalModeActive) return;
    if (!m_HeroTransform && m_HeroInstance) m_HeroTransform = m_HeroInstance->transform();
    if (engine::Transform* t = m_HeroTransform.Get()) m_CurrentHeight = t->Position().y;
    // Heights are held back during the intro. Afterwards the event fires only when the whole metre
    // changes, so climbing from 12.2 to 12.8 sends nothing.
    if (!m_IsIntroSequencePlaying) {
        const int shown = WholeMetres(m_CurrentHeight);
        if (shown != m_LastDisplayHeight) {
            m_LastDisplayHeight = shown;
            OnVerticalHeightChanged.Invoke(shown);
        }
    }
    // Generation, recycling and speed need no per-frame work, so they share this timer; the height
    // above is still read every frame.
    m_CheckTimer += engine::Time::DeltaTime();
    if (m_CheckTimer >= m_CheckInterval) {
        m_CheckTimer = 0.f;
        CheckGeneration();
        CheckRecycling();
        UpdateSpeed();
    }
}

void VerticalLevelManager::CheckGeneration() {
    if (!m_HeroInstance) return;
    // At height 100 with a distance of 25, a segment is added once the stack's top is at 125 or
    // lower. One check adds at most one segment, so a larger shortfall is made up over the
    // following checks.
    if (m_NextGenerateHeight > m_CurrentHeight + m_GenerateDistance) return;
    if (LevelSegment* seg = PlaceSegment(m_NextGenerateHeight)) {
        m_ActiveSegments.emplace_back(seg);
        m_NextGenerateHeight = seg->TopPosition().y;
    }
}

void VerticalLevelManager::CheckRecycling() {
    // The initial segment is not in this list, so it is not recycled and stays until
    // StopVerticalMode destroys it.
    if (m_ActiveSegments.empty() || m_CurrentHeight <= 0.f) return;
    const float threshold = m_CurrentHeight - m_RecycleDistance;
    // Walking backwards keeps the indices still to be visited valid when an entry is erased.
    for (size_t i = m_ActiveSegments.size(); i-- > 0;) {
        LevelSegment* seg = m_ActiveSegments[i].Get();
        if (!seg) {
            m_ActiveSegments.erase(m_ActiveSegments.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Compares the segment's origin, not its top edge. At height 100 with a distance of 35,
        // origins below 65 are returned to the pool.
        if (seg->transform()->Position().y < threshold) {
            if (m_SegmentPool) m_SegmentPool->ReturnSegment(seg->gameObject());
            m_ActiveSegments.erase(m_ActiveSegments.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// The height bonus is the hero's own factor, multiplied with the speed skill's; writing it never
// touches the skill's factor.
void VerticalLevelManager::UpdateSpeed() {
    if (Hero* hero = m_HeroInstance.Get()) hero->SetHeightSpeedMultiplier(HeightSpeedFactor(m_CurrentHeight));
}

void VerticalLevelManager::ShowTitle() {
    if (m_VerticalModeTitle.empty()) return;
    if (::HomePanel* home = FindInstance<::HomePanel>()) home->SetLevelName(m_VerticalModeTitle);
}

void VerticalLevelManager::StopIntro() {
    if (m_VerticalIntroCoroutine.IsRunning()) StopCoroutine(m_VerticalIntroCoroutine);
    m_VerticalIntroCoroutine = {};
    // The flag is set together with the control block, so when it is clear there is no block to
    // remove and the camera is left alone.
    if (!m_IsIntroSequencePlaying) return;
    m_IsIntroSequencePlaying = false;
    PlayerControlAggregator::Instance()->RemoveBlock("VerticalIntro");
    if (CameraManager* cam = FindInstance<CameraManager>()) cam->SetFollowLocked(false);
}

engine::Routine VerticalLevelManager::IntroSequence() {
    // Flag and control block are set before the first wait, so StopIntro can undo them at
    // whichever wait it interrupts the routine.
    m_IsIntroSequencePlaying = true;
    PlayerControlAggregator::Instance()->AddBlock("VerticalIntro");
    const float pan = std::max(m_IntroCameraMoveDuration, 0.1f);
    engine::Transform* focus = nullptr;
    // Looks for the dead zone's focus once a frame and gives up after 5 seconds; the pan then aims
    // at the segment container or, without one, at the origin.
    for (float waited = 0.f;; waited += engine::Time::DeltaTime()) {
        if (auto* dz = Korvane::Blocks::VerticalDeadZoneMovement::Instance())
            focus = dz->IntroFocusTransform();
        if (focus || waited >= 5.f) break;
        co_await engine::NextFrame{};
    }
    if (CameraManager* cam = FindInstance<CameraManager>()) {
        // Following stays locked from here through the countdown, so it does not pull the camera
        // off the pan target.
        cam->SetFollowLocked(true);
        const engine::Vector3 target = focus                ? focus->Position()
                                       : m_SegmentContainer ? m_SegmentContainer->Position()
                                                            : engine::Vector3::Zero();
        cam->SmoothMoveToPosition(target, pan, true);
        co_await engine::WaitForSeconds{pan};
    }
    ShowTitle();
    const float step = std::max(m_IntroCountdownInterval, 0.1f);
    ::HomePanel* home = FindInstance<::HomePanel>();
    if (m_IntroCountdownTexts.empty()) {
        co_await engine::WaitForSeconds{3.f};
    } else if (!home) {
        // Without the panel the wait lasts as long as the countdown would, 4 * 0.8 = 3.2 seconds
        // with the defaults, so the intro's length does not depend on the panel.
        co_await engine::WaitForSeconds{step * static_cast<float>(m_IntroCountdownTexts.size())};
    } else {
        for (const std::string& text : m_IntroCountdownTexts) {
            // The panel is looked up again for each text because it may have gone or appeared
            // during the wait.
            if ((home = FindInstance<::HomePanel>())) home->SetLevelName(text);
            co_await engine::WaitForSeconds{step};
        }
    }
    if ((home = FindInstance<::HomePanel>()))
        home->SetLevelName(std::to_string(WholeMetres(m_CurrentHeight)) + " m");
    CameraManager* cam = FindInstance<CameraManager>();
    if (cam && m_HeroInstance) {
        cam->SmoothMoveToPosition(m_HeroInstance->transform()->Position(), pan, true);
        co_await engine::WaitForSeconds{pan};
        // The camera manager is fetched again since the pointer from before the wait may no longer
        // be valid.
        if ((cam = FindInstance<CameraManager>())) {
            cam->SetFollowLocked(false);
            if (m_HeroInstance) cam->SetPlayerTransform(m_HeroInstance->transform());
        }
    }
    PlayerControlAggregator::Instance()->RemoveBlock("VerticalIntro");
    m_VerticalIntroCoroutine = {};
    m_IsIntroSequencePlaying = false;
}

bool VerticalLevelManager::TryUpdateBestHeightRecord(int candidateHeight, bool saveImmediately) {
    // Equalling the record does not count as beating it, and a height of 0 is refused even when no
    // record is stored.
    if (candidateHeight <= 0 || candidateHeight <= GetBestHeightRecord()) return false;
    engine::Preferences::SetInt(c_BestHeightPrefKey, candidateHeight);
    if (saveImmediately) engine::Preferences::Save();
    // Sent after the value is stored, so a listener that reads the record gets the new one.
    OnBestHeightRecordUpdated.Invoke(candidateHeight);
    return true;
}

int VerticalLevelManager::AddToTotalHeightRecord(int heightToAdd, bool saveImmediately) {
    const int total = GetTotalHeightRecord();
    // A run without height leaves the total as it is, writes nothing and sends no event.
    if (heightToAdd <= 0) return total;
    const int updated = total + heightToAdd;
    engine::Preferences::SetInt(c_TotalHeightPrefKey, updated);
    if (saveImmediately) engine::Preferences::Save();
    OnTotalHeightRecordUpdated.Invoke(updated);
    return updated;
}

VerticalLevelManager::HeightRecordSnapshot VerticalLevelManager::CommitRunHeightRecords(int sessionHeight) {
    const int h = std::max(sessionHeight, 0);
    // The old best is read before the update can overwrite it. With a best of 300 and a total of
    // 1000, a run of 350 returns 350, 350, 1350 and true, while a run of 200 returns 200, 300,
    // 1200 and false. Both updates skip their own save, so one save covers them.
    const int oldBest = GetBestHeightRecord();
    const bool isNewBest = TryUpdateBestHeightRecord(h, false);
    const int total = AddToTotalHeightRecord(h, false);
    engine::Preferences::Save();
    return {h, isNewBest ? h : oldBest, total, isNewBest};
}

}  // namespace Korvane::Managers

// Only the settings are registered; the run state is left out because StartVerticalMode and Update
// rebuild it.
REGISTER_COMPONENT(Korvane::Managers::VerticalLevelManager) {
    using M = Korvane::Managers::VerticalLevelManager;
    t.Base<engine::Component>();
    t.Field("m_LevelConfig", &M::m_LevelConfig);
    t.Field("m_InitialSegmentPrefab", &M::m_InitialSegmentPrefab);
    t.Field("m_ActiveSegmentCount", &M::m_ActiveSegmentCount);
    t.Field("m_GenerateDistance", &M::m_GenerateDistance);
    t.Field("m_RecycleDistance", &M::m_RecycleDistance);
    t.Field("m_EnableIntroSequence", &M::m_EnableIntroSequence);
    t.Field("m_IntroCameraMoveDuration", &M::m_IntroCameraMoveDuration);
    t.Field("m_IntroCountdownInterval", &M::m_IntroCountdownInterval);
    t.Field("m_IntroCountdownTexts", &M::m_IntroCountdownTexts);
    t.Field("m_VerticalModeTitle", &M::m_VerticalModeTitle);
}
