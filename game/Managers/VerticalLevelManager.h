#pragma once

// One endless vertical climb: the initial segment with the hero and the dead zone, pooled
// segments stacked ahead of the hero and recycled below it, difficulty by height phase with
// streak limits, the height bonus to the hero's speed, the intro, and the height records.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Preferences.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Managers/VerticalLevelConfig.h"

namespace engine {
class Template;
}
namespace Korvane::Characters {
class Hero;
}

namespace Korvane::Managers {

class LevelSegment;
class LevelSegmentPool;

class VerticalLevelManager : public Korvane::Framework::MonoSingleton<VerticalLevelManager> {
public:
    struct HeightRecordSnapshot {
        int CurrentHeight = 0;
        int BestHeight = 0;
        int TotalHeight = 0;
        bool IsNewBest = false;
    };
    static constexpr const char* c_BestHeightPrefKey = "VerticalMode_BestHeight";
    static constexpr const char* c_TotalHeightPrefKey = "VerticalMode_TotalHeight";
    static constexpr float m_CheckInterval = 0.2f;

    // Settings.
    std::shared_ptr<VerticalLevelConfig> m_LevelConfig;
    std::shared_ptr<engine::Template> m_InitialSegmentPrefab;
    int m_ActiveSegmentCount = 2;
    float m_GenerateDistance = 25.f;
    float m_RecycleDistance = 35.f;
    bool m_EnableIntroSequence = true;
    float m_IntroCameraMoveDuration = 1.f;
    float m_IntroCountdownInterval = 0.8f;
    std::vector<std::string> m_IntroCountdownTexts{"3", "2", "1", "GO!"};
    std::string m_VerticalModeTitle = "UP! UP! UP!";

    // Run state.
    bool m_IsVerticalModeActive = false;
    std::vector<engine::Ref<LevelSegment>> m_ActiveSegments;
    engine::Ref<LevelSegmentPool> m_SegmentPool;
    engine::Ref<engine::GameObject> m_InitialSegmentInstance;
    engine::Ref<engine::Transform> m_SegmentContainer;
    float m_CurrentHeight = 0.f;
    float m_NextGenerateHeight = 0.f;
    engine::Ref<Korvane::Characters::Hero> m_HeroInstance;
    engine::Ref<engine::Transform> m_HeroTransform;
    engine::Coroutine m_VerticalIntroCoroutine;
    bool m_IsIntroSequencePlaying = false;
    int m_ConsecutiveHardCount = 0;
    int m_ConsecutiveMediumOrHardCount = 0;
    float m_CheckTimer = 0.f;
    int m_LastDisplayHeight = -1;

    void StartVerticalMode();
    void StopVerticalMode();
    bool IsVerticalModeActive() const { return m_IsVerticalModeActive; }
    bool IsIntroSequencePlaying() const { return m_IsIntroSequencePlaying; }
    Korvane::Characters::Hero* ActiveHero() const;
    int CurrentHeight() const;

    // The difficulty of a segment placed at `connectY`; updates the streak counters.
    DifficultyLevel ChooseDifficulty(float connectY);
    // The hero's speed factor for a height: 5 % per 100 m, at most 1.5.
    static float HeightSpeedFactor(float height);

    static int GetBestHeightRecord() { return engine::Preferences::GetInt(c_BestHeightPrefKey, 0); }
    static int GetTotalHeightRecord() { return engine::Preferences::GetInt(c_TotalHeightPrefKey, 0); }
    static bool TryUpdateBestHeightRecord(int candidateHeight, bool saveImmediately = true);
    static int AddToTotalHeightRecord(int heightToAdd, bool saveImmediately = true);
    static HeightRecordSnapshot CommitRunHeightRecords(int sessionHeight);

    static inline engine::Event<int> OnVerticalHeightChanged;
    static inline engine::Event<int> OnBestHeightRecordUpdated;
    static inline engine::Event<int> OnTotalHeightRecordUpdated;

    void Update() override;

protected:
    void OnSingletonInit() override;

private:
    void EnsureContainer();
    LevelSegment* PlaceSegment(float connectY);
    void CheckGeneration();
    void CheckRecycling();
    void UpdateSpeed();
    void ShowTitle();
    void StopIntro();
    engine::Routine IntroSequence();
};

}  // namespace Korvane::Managers
