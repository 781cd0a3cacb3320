/*
 * Tests the endless vertical mode from its difficulty rules up to the shipped assets. The fixture
 * writes small segment templates as JSON into a temporary asset folder and shares one config
 * object with the managers under test, so a test can change the lists or weights between calls.
 * Most tests place the hero by hand, let the periodic checks run for a measured time and then read
 * public fields such as the active segments and the next generation height. Pure rules, such as
 * phase lookup and dead-zone speed, are checked as tables without a scene. The last two tests
 * switch to the real assets and check the data that those rules depend on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Blocks/VerticalDeadZoneMovement.h"
#include "game/Managers/LevelSegment.h"
#include "game/Managers/LevelSegmentPool.h"
#include "game/Managers/VerticalLevelManager.h"
#include "game/Managers/VerticalModeController.h"
#include "tests/game/Characters/Enemies/EnemyTestSupport.h"

using namespace Korvane::Managers;
using Korvane::Blocks::VerticalDeadZoneMovement;

namespace {

// Counts its resets; stands for the level objects of a segment.
class CountingResettable : public engine::Component, public IResettable {
public:
    int resets = 0;
    void ResetState() override { ++resets; }
};

// Tests change config after handing it out: manager and pool hold the same shared object, so new
// weights and lists reach them without being assigned again.
class VerticalTest : public korvane_test::EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        VerticalLevelManager::ResetForTesting();
        VerticalModeController::ResetForTesting();
        root = DataDir() / "assets";
        std::filesystem::create_directories(root);
        // A segment 10 m tall: root, "BottomPoint" at 0, "TopPoint" at 10, one resettable.
        for (const char* name : {"EasyA", "EasyB"}) Segment(name, "Easy");
        // "HardUnderMedium" is written to disk but left out of the config below; the pool test
        // lists it under the wrong difficulty on purpose.
        Segment("Mid", "Medium");
        Segment("Hard", "Hard");
        Segment("HardUnderMedium", "Hard");
        // The initial segment has no resettable and no bottom point. The stream is a temporary, so
        // the file is closed at the end of the statement and complete before it is loaded.
        std::ofstream(root / "Initial.json") << R"({"objects": [
            {"name": "Initial", "components": [{"type": "LevelSegment"}]},
            {"name": "TopPoint", "parent": 0, "transform": {"position": [0, 10, 0]}}]})";
        // Must come after the files are written and before the first Info call, since Info loads
        // its template from this root at once.
        engine::Resources::SetRoot(root.string());
        config = std::make_shared<VerticalLevelConfig>();
        config->easySegments = {Info("EasyA"), Info("EasyB")};
        config->mediumSegments = {Info("Mid")};
        config->hardSegments = {Info("Hard")};
        // A fixed seed makes the weighted and random picks the same in each run.
        engine::Random::InitState(7);
    }
    void TearDown() override {
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        EnemyTest::TearDown();
    }
    // The raw strings are cut inside the JSON quotes, so name and difficulty land between them.
    // Parent 0 is the index of the first object. With the bottom point left at the root and the
    // top point 10 above it, the root's y is also the segment's lower edge.
    void Segment(const char* name, const char* difficulty) {
        std::ofstream(root / (std::string(name) + ".json"))
            << R"({"objects": [{"name": ")" << name << R"(", "components": [
                {"type": "LevelSegment", "fields": {"m_Difficulty": ")"
            << difficulty << R"("}}, {"type": "CountingResettable"}]},
                {"name": "BottomPoint", "parent": 0},
                {"name": "TopPoint", "parent": 0, "transform": {"position": [0, 10, 0]}}]})";
    }
    LevelSegmentInfo Info(const char* name) {
        return {name, engine::Resources::Load<engine::Template>(name)};
    }
    // The intro is off by default, so StartVerticalMode places segments at once; with it on, a
    // dead-zone search and a countdown come first.
    VerticalLevelManager* Manager(bool intro = false) {
        auto* m = engine::CreateGameObject("VerticalLevelManager")->AddComponent<VerticalLevelManager>();
        m->m_LevelConfig = config;
        m->m_InitialSegmentPrefab = engine::Resources::Load<engine::Template>("Initial");
        m->m_EnableIntroSequence = intro;
        return m;
    }
    // Keeps the order of the active list, in which the lowest and oldest segment stands first.
    std::vector<float> SegmentRoots(VerticalLevelManager* m) {
        std::vector<float> ys;
        for (auto& s : m->m_ActiveSegments) ys.push_back(s->transform()->Position().y);
        return ys;
    }

    std::filesystem::path root;
    std::shared_ptr<VerticalLevelConfig> config;
};

}  // namespace

// The JSON files name this component by its type string, so it has to be registered before a
// template that uses it can be built.
REGISTER_COMPONENT(CountingResettable) {
    t.Base<engine::Component>();
}

TEST(VerticalConfig, PhaseLookupAndDefaults) {
    VerticalLevelConfig cfg;
    // With no phases at all the lookup still returns a usable phase, whose weights add up to 100.
    EXPECT_EQ(cfg.GetPhaseAtHeight(10.f).phaseName, "Default");
    EXPECT_EQ(cfg.GetPhaseAtHeight(10.f).TotalWeight(), 100);
    cfg.InitializeDefaultPhases();
    // A phase starts exactly at its threshold: 49.9 is still the first, 50 already the second. A
    // height below all thresholds, such as -1, falls back to the first phase, and one beyond the
    // last threshold stays in the last.
    const struct {
        float height;
        const char* phase;
    } cases[] = {{49.9f, "新手期"}, {50.f, "适应期"},    {150.f, "挑战期"},
                 {499.f, "困难期"}, {10000.f, "极限期"}, {-1.f, "新手期"}};
    for (const auto& c : cases) EXPECT_EQ(cfg.GetPhaseAtHeight(c.height).phaseName, c.phase) << c.height;
    for (const DifficultyPhase& p : cfg.difficultyPhases) EXPECT_EQ(p.TotalWeight(), 100) << p.phaseName;

    // The defaults fill an empty list only; a custom phase is kept as it is. At height 0 its
    // threshold of 100 is not reached, yet it is returned because it is the first. Its weights add
    // up to 6, so a total of 100 is not required.
    VerticalLevelConfig custom;
    custom.difficultyPhases = {{"Late", 100.f, 1, 2, 3}};
    custom.InitializeDefaultPhases();
    ASSERT_EQ(custom.difficultyPhases.size(), 1u);
    EXPECT_EQ(custom.GetPhaseAtHeight(0.f).phaseName, "Late");
    EXPECT_EQ(custom.GetPhaseAtHeight(1000.f).phaseName, "Late");
}

TEST_F(VerticalTest, DifficultyFollowsWeightsListsAndStreakLimits) {
    VerticalLevelManager* m = Manager();
    // The first row has no weight at all and gives Easy. The next two draw a difficulty whose list
    // is empty and fall to the next easier one. The rest draw Hard: two Hard in a row, or four
    // Medium or Hard in a row, force Easy, while a count of one Hard and three in total does not
    // yet.
    const struct {
        int easy, medium, hard;
        bool emptyMedium, emptyHard;
        int hardStreak, mediumOrHardStreak;
        DifficultyLevel expected;
    } cases[] = {
        {0, 0, 0, false, false, 0, 0, DifficultyLevel::Easy},
        {0, 100, 0, true, false, 0, 0, DifficultyLevel::Easy},
        {0, 0, 100, false, true, 0, 0, DifficultyLevel::Medium},
        {0, 0, 100, false, false, 0, 0, DifficultyLevel::Hard},
        {0, 0, 100, false, false, 2, 2, DifficultyLevel::Easy},  // Hard, Hard
        {0, 0, 100, false, false, 1, 4, DifficultyLevel::Easy},  // Medium, Hard, Medium, Hard
        {0, 0, 100, false, false, 1, 3, DifficultyLevel::Hard},
    };
    for (const auto& c : cases) {
        config->difficultyPhases = {{"P", 0.f, c.easy, c.medium, c.hard}};
        // Both lists are rebuilt for each row, since an earlier row may have emptied them.
        config->mediumSegments = c.emptyMedium ? std::vector<LevelSegmentInfo>{} : std::vector{Info("Mid")};
        config->hardSegments = c.emptyHard ? std::vector<LevelSegmentInfo>{} : std::vector{Info("Hard")};
        // ChooseDifficulty updates these counters itself, so they are set again before each row.
        m->m_ConsecutiveHardCount = c.hardStreak;
        m->m_ConsecutiveMediumOrHardCount = c.mediumOrHardStreak;
        EXPECT_EQ(m->ChooseDifficulty(0.f), c.expected) << c.easy << "/" << c.medium << "/" << c.hard;
    }
    // The counters move with the choice: Hard twice, then forced Easy resets both.
    config->difficultyPhases = {{"P", 0.f, 0, 0, 100}};
    // The hard count goes from 0 to 1 to 2 over the first two calls; the third finds the limit
    // reached and gives Easy although only Hard has weight.
    m->m_ConsecutiveHardCount = m->m_ConsecutiveMediumOrHardCount = 0;
    EXPECT_EQ(m->ChooseDifficulty(0.f), DifficultyLevel::Hard);
    EXPECT_EQ(m->ChooseDifficulty(0.f), DifficultyLevel::Hard);
    EXPECT_EQ(m->ChooseDifficulty(0.f), DifficultyLevel::Easy);
    EXPECT_EQ(m->m_ConsecutiveHardCount + m->m_ConsecutiveMediumOrHardCount, 0);
}

TEST_F(VerticalTest, PoolReusesCapsAndNeverRepeatsTheLastTemplate) {
    auto* pool = engine::CreateGameObject("Pool")->AddComponent<LevelSegmentPool>();
    EXPECT_EQ(pool->GetSegment(DifficultyLevel::Easy), nullptr);  // not initialised
    pool->Initialize(config);
    EXPECT_EQ(pool->QueuedCount(DifficultyLevel::Easy), 3u);
    // Empties the queue of three, so that the requests after it are misses that have to pick a
    // template.
    for (int i = 0; i < 3; ++i) pool->GetSegment(DifficultyLevel::Easy);
    // New instances of a two-template list alternate; a one-template list always gives index 0.
    // The first miss on each template takes the spare made with the pool (no new object).
    const int children = pool->transform()->ChildCount();
    std::string last;
    for (int i = 0; i < 6; ++i) {
        engine::GameObject* go = pool->GetSegment(DifficultyLevel::Easy);
        ASSERT_NE(go, nullptr);
        // Misses 0 and 1 take the two spares and leave the child count alone. From miss 2 on each
        // one adds an object, so miss 5 ends with four more children than before.
        EXPECT_EQ(pool->transform()->ChildCount(), children + std::max(0, i - 1)) << i;
        // The first five letters are the template name, EasyA or EasyB, which leaves out whatever
        // an instance name carries after it.
        EXPECT_NE(go->name.substr(0, 5), last.substr(0, 5)) << i;
        last = go->name;
    }
    // Medium has not been requested yet: filling its queue in Initialize must not count as a last
    // choice.
    EXPECT_EQ(pool->m_LastSelectedIndex[DifficultyLevel::Medium], -1);

    // A Hard segment listed as medium goes back to the Hard queue.
    config->mediumSegments = {Info("HardUnderMedium")};
    // The queues still hold segments of the old list, so the pool is emptied and filled again
    // after the config has changed.
    pool->ClearPool();
    pool->Initialize(config);
    const size_t hardBefore = pool->QueuedCount(DifficultyLevel::Hard);
    engine::GameObject* odd = pool->GetSegment(DifficultyLevel::Medium);
    // The return goes by the difficulty stored in the segment and not by the list it was taken
    // from, so the Hard queue grows by one.
    pool->ReturnSegment(odd);
    EXPECT_EQ(pool->QueuedCount(DifficultyLevel::Hard), hardBefore + 1);

    // Beyond ten inactive segments of one difficulty, a returned segment becomes its template's
    // spare while that spare is out (taken by a miss above), and is destroyed once it is back.
    ASSERT_EQ(config->hardSegments.size(), 1u);
    std::vector<engine::GameObject*> out;
    // Twelve is the cap of ten, plus one to become the spare, plus one that has to go. Taking them
    // also uses up the queue and the spare, as the empty spare entry below confirms.
    for (int i = 0; i < 12; ++i) out.push_back(pool->GetSegment(DifficultyLevel::Hard));
    const engine::Template* hard = config->hardSegments[0].segmentPrefab.get();
    EXPECT_FALSE(pool->m_Spares.at(hard));
    for (engine::GameObject* go : out) pool->ReturnSegment(go);
    EXPECT_EQ(pool->QueuedCount(DifficultyLevel::Hard), 10u);
    // These references turn empty when their object is destroyed, which a raw pointer could not
    // show. They are taken before the frame in which the destruction takes effect.
    const engine::Ref<engine::GameObject> eleventh(out[10]), twelfth(out[11]);
    engine.RunFrames(1);
    EXPECT_TRUE(eleventh);
    EXPECT_EQ(pool->m_Spares.at(hard).Get(), eleventh.Get());
    EXPECT_FALSE(twelfth);
    // The next miss on the template takes that spare again: nothing new is made.
    for (int i = 0; i < 10; ++i) pool->GetSegment(DifficultyLevel::Hard);
    const int before = pool->transform()->ChildCount();
    // The ten requests above used up the queue, so this one is a miss and must get the eleventh
    // object back.
    EXPECT_EQ(pool->GetSegment(DifficultyLevel::Hard), eleventh.Get());
    EXPECT_EQ(pool->transform()->ChildCount(), before);

    pool->ClearPool();
    // After ClearPool the pool is back to its state before Initialize and hands out nothing.
    EXPECT_EQ(pool->GetSegment(DifficultyLevel::Hard), nullptr);
}

TEST_F(VerticalTest, SegmentWithoutPointsAndResetOfItsObjects) {
    engine::GameObject* go = engine::CreateGameObject("Bare");
    go->transform()->SetPosition({0, 5, 0});
    auto* r = go->AddComponent<CountingResettable>();
    auto* seg = go->AddComponent<LevelSegment>();
    // Without a top point the segment counts as 20 m tall, so a root at 5 gives 25. Without a
    // bottom point the lower edge is the root itself.
    EXPECT_FLOAT_EQ(seg->TopPosition().y, 25.f);
    EXPECT_FLOAT_EQ(seg->BottomPosition().y, 5.f);
    EXPECT_TRUE(seg->BottomLocalOffset() == engine::Vector3::Zero());
    seg->ResetState();
    EXPECT_EQ(r->resets, 1);
}

TEST_F(VerticalTest, RunStacksAheadRecyclesBelowAndResetsPlacedSegments) {
    Hero* hero = MakeHero(0.f);
    VerticalLevelManager* m = Manager();
    m->StartVerticalMode();
    ASSERT_TRUE(m->IsVerticalModeActive());
    EXPECT_EQ(m->ActiveHero(), hero);
    // The initial segment fills 0 to 10 and is not in the active list; the two generated ones
    // stand on top of it at 10 and 20, so the next one goes to 30.
    EXPECT_EQ(SegmentRoots(m), (std::vector<float>{10.f, 20.f}));
    EXPECT_FLOAT_EQ(m->m_NextGenerateHeight, 30.f);
    for (auto& s : m->m_ActiveSegments) {
        EXPECT_TRUE(s->gameObject()->ActiveInHierarchy());
        // The resettable is part of the generated templates, and placing a segment has to reset
        // it, whether it is new or reused.
        EXPECT_GE(s->GetComponent<CountingResettable>()->resets, 1);
    }
    // At 4.9 the next height is 25.1 m ahead and nothing is added; at 10 it is 20 m ahead and a
    // segment comes. At 45 the recycling limit is 45 - 35 = 10, and the segment at 10 is not below
    // it, so three become four. At 45.1 the limit is 10.1: that segment leaves as another arrives,
    // and the count stays at four.
    const struct {
        float heroY;
        size_t segments;
        float next;
    } steps[] = {{4.9f, 2, 30.f}, {10.f, 3, 40.f}, {45.f, 4, 50.f}, {45.1f, 4, 60.f}};
    for (const auto& s : steps) {
        hero->transform()->SetPosition({0, s.heroY, 0});
        // Long enough for one check and too short for two. A check adds at most one segment, which
        // is why the next height moves by 10 at most, even at 45 where it lies close above the
        // hero.
        engine.RunSeconds(0.21);
        EXPECT_EQ(m->m_ActiveSegments.size(), s.segments) << s.heroY;
        EXPECT_FLOAT_EQ(m->m_NextGenerateHeight, s.next) << s.heroY;
    }
    EXPECT_EQ(SegmentRoots(m).front(), 20.f);  // the one at 10 went back below 45.1 - 35
    // The height is cut to whole metres, so 45.1 reads as 45.
    EXPECT_EQ(m->CurrentHeight(), 45);

    m->StopVerticalMode();
    engine.RunFrames(1);
    EXPECT_FALSE(m->IsVerticalModeActive());
    EXPECT_TRUE(m->m_ActiveSegments.empty());
    EXPECT_FALSE(m->ActiveHero());
}

TEST_F(VerticalTest, HeightBonusAndSpeedSkillComposeWithoutWipingEachOther) {
    // The bonus grows by 0.05 per 100 m, so 200 m gives 1.1 and 1000 m gives 1.5, where it stops:
    // 5000 m gives no more. Heights below zero count as no bonus.
    const struct {
        float height, factor;
    } table[] = {{0.f, 1.f}, {-3.f, 1.f}, {200.f, 1.1f}, {1000.f, 1.5f}, {5000.f, 1.5f}};
    for (const auto& c : table) EXPECT_FLOAT_EQ(VerticalLevelManager::HeightSpeedFactor(c.height), c.factor);

    Hero* hero = MakeHero(0.f);
    VerticalLevelManager* m = Manager();
    m->StartVerticalMode();
    hero->SetExternalSpeedMultiplier(2.f);  // the speed skill
    hero->transform()->SetPosition({0, 200, 0});
    engine.RunSeconds(0.5);  // checks ran: the skill's factor stays
    EXPECT_FLOAT_EQ(hero->externalSpeedMultiplier, 2.f);
    // The two factors are stored apart and multiplied on use, 2 x 1.1 = 2.2, so ending one leaves
    // the other as it was.
    EXPECT_FLOAT_EQ(hero->EffectiveSpeedMultiplier(), 2.2f);
    hero->SetExternalSpeedMultiplier(1.f);  // the skill ends: the height bonus stays
    EXPECT_FLOAT_EQ(hero->EffectiveSpeedMultiplier(), 1.1f);
    m->StopVerticalMode();
    // Stopping the mode takes the height bonus away, although the hero still stands at 200.
    EXPECT_FLOAT_EQ(hero->EffectiveSpeedMultiplier(), 1.f);
}

TEST_F(VerticalTest, ARestartedRunShowsNoHeightOfThePreviousRun) {
    Hero* hero = MakeHero(0.f);
    VerticalLevelManager* m = Manager();
    m->StartVerticalMode();
    hero->transform()->SetPosition({0, 74.6f, 0});
    engine.RunFrames(2);
    // Cut and not rounded: 74.6 would round to 75.
    EXPECT_EQ(m->CurrentHeight(), 74);
    m->StopVerticalMode();
    EXPECT_EQ(m->CurrentHeight(), 74);  // the float height is kept for the settlement
    m->m_EnableIntroSequence = true;
    hero->transform()->SetPosition({0, 0, 0});
    m->StartVerticalMode();
    engine.RunFrames(2);
    EXPECT_TRUE(m->IsIntroSequencePlaying());
    // The kept 74 has to be cleared when the run starts, because the intro already shows a height
    // before play begins.
    EXPECT_EQ(m->CurrentHeight(), 0);
    hero->transform()->SetPosition({0, -3, 0});
    // The search and the countdown take 5 + 3.2 = 8.2 s, so 8.5 s is just past the end of the
    // intro. The hero stands at -3 meanwhile to show that the height does not go below 0.
    engine.RunSeconds(8.5);  // 5 s looking for a dead zone, 3.2 s of countdown
    EXPECT_FALSE(m->IsIntroSequencePlaying());
    EXPECT_EQ(m->CurrentHeight(), 0);
    EXPECT_FALSE(PlayerControlAggregator::Instance()->GetActiveBlocks().count("VerticalIntro"));
}

TEST_F(VerticalTest, RecordsCommitOncePerRunEnd) {
    engine::Preferences::SetInt("VerticalMode_BestHeight", 120);
    engine::Preferences::SetInt("VerticalMode_TotalHeight", 900);
    int bestEvents = 0, totalEvents = 0;
    auto onBest = [&](int) { ++bestEvents; };
    auto onTotal = [&](int) { ++totalEvents; };
    const engine::EventToken b = VerticalLevelManager::OnBestHeightRecordUpdated.Add(onBest);
    const engine::EventToken t = VerticalLevelManager::OnTotalHeightRecordUpdated.Add(onTotal);
    // A negative height counts as 0: the stored best and total come back unchanged and neither
    // event fires.
    const auto none = VerticalLevelManager::CommitRunHeightRecords(-5);
    EXPECT_EQ(none.CurrentHeight, 0);
    EXPECT_EQ(none.BestHeight, 120);
    EXPECT_EQ(none.TotalHeight, 900);
    EXPECT_FALSE(none.IsNewBest);
    EXPECT_EQ(bestEvents + totalEvents, 0);
    // 150 beats the stored 120, and the total becomes 900 + 150 = 1050, with one event for each.
    const auto run = VerticalLevelManager::CommitRunHeightRecords(150);
    EXPECT_EQ(run.BestHeight, 150);
    EXPECT_EQ(run.TotalHeight, 1050);
    EXPECT_TRUE(run.IsNewBest);
    EXPECT_EQ(bestEvents, 1);
    EXPECT_EQ(totalEvents, 1);
    // Matching the record is not a new best; the height has to exceed it.
    EXPECT_FALSE(VerticalLevelManager::TryUpdateBestHeightRecord(150));
    Reopen();  // saved
    EXPECT_EQ(VerticalLevelManager::GetTotalHeightRecord(), 1050);
    // The events are static and outlive this test, while the handlers hold references to its local
    // counters, so they must be removed before it returns.
    VerticalLevelManager::OnBestHeightRecordUpdated.Remove(b);
    VerticalLevelManager::OnTotalHeightRecordUpdated.Remove(t);
}

TEST(VerticalDeadZone, SpeedTableCatchUpAndSlowdown) {
    VerticalDeadZoneMovement dz;
    // The base speed rises with height, 2 at 0 and 3.5 at 300, so 150 lies halfway at 2.75. A
    // small gap slows the zone: 1.5 gives 2 x 0.9 = 1.8, and a gap below zero stays at 2 x 0.8 =
    // 1.6. Gaps of exactly 3 and 6 already count as Close and Far but still move at the base
    // speed.
    const struct {
        int height;
        float gap, speed;
        VerticalDeadZoneMovement::DistanceState state;
    } cases[] = {
        {0, 4.f, 2.f, VerticalDeadZoneMovement::DistanceState::Mid},
        {0, 9.f, 9.f, VerticalDeadZoneMovement::DistanceState::Far},
        {0, 20.f, 16.f, VerticalDeadZoneMovement::DistanceState::Far},
        {0, 1.5f, 1.8f, VerticalDeadZoneMovement::DistanceState::Close},
        {0, -2.f, 1.6f, VerticalDeadZoneMovement::DistanceState::Close},
        {300, 4.f, 3.5f, VerticalDeadZoneMovement::DistanceState::Mid},
        {150, 4.f, 2.75f, VerticalDeadZoneMovement::DistanceState::Mid},
        {0, 6.f, 2.f, VerticalDeadZoneMovement::DistanceState::Far},
        {0, 3.f, 2.f, VerticalDeadZoneMovement::DistanceState::Close},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(dz.SpeedFor(c.height, c.gap), c.speed, 1e-4f) << c.height << " " << c.gap;
        EXPECT_EQ(dz.StateFor(c.gap), c.state) << c.gap;
    }
}

TEST_F(VerticalTest, DeadZoneRisesOnlyWhilePlayingAndWarnsWhenClose) {
    Hero* hero = MakeHero(0.f);
    hero->transform()->SetPosition({0, 4.5f, 0});
    VerticalLevelManager* m = Manager();
    m->StartVerticalMode();
    auto* gsm = engine::CreateGameObject("GSM")->AddComponent<GameStateManager>();
    auto* dz = engine::CreateGameObject("DeadZone")->AddComponent<VerticalDeadZoneMovement>();
    EXPECT_EQ(VerticalDeadZoneMovement::Instance(), dz);
    // A second zone must not replace the first: its object is gone after one frame, and the
    // reference is there to show it.
    auto* second = engine::CreateGameObject("Second")->AddComponent<VerticalDeadZoneMovement>();
    const engine::Ref<engine::GameObject> secondObject(second->gameObject());
    engine.RunFrames(1);
    EXPECT_FALSE(secondObject);
    engine.RunSeconds(0.5);  // gap 4.5 m to 3.5 m: 2 m/s
    EXPECT_NEAR(dz->transform()->Position().y, 1.f, 0.1f);
    EXPECT_FALSE(dz->m_IsWarningActive);
    // After about 1.1 s the zone has climbed roughly 2.2 m, which leaves a gap near 2.3 m and so
    // below the warning distance of 3.
    engine.RunSeconds(0.6);  // gap under 3 m
    EXPECT_TRUE(dz->m_IsWarningActive);
    const float y = dz->transform()->Position().y;
    // Leaving play must stop the zone completely, so its height is compared with the one just
    // before and not with a range.
    gsm->SetGameState(GameState::VerticalSettlement);
    engine.RunSeconds(1.0);
    EXPECT_FLOAT_EQ(dz->transform()->Position().y, y);
    m->StopVerticalMode();
}

TEST_F(VerticalTest, ControllerEntersExitsAndRestartsOnlyInTheRightState) {
    auto* vmc = engine::CreateGameObject("VMC")->AddComponent<VerticalModeController>();
    VerticalLevelManager* m = Manager();
    MakeHero(0.f);
    // Neither restart nor exit may start anything while the mode has not been entered.
    vmc->RestartVerticalMode();
    vmc->ExitVerticalMode();
    engine.RunFrames(2);
    EXPECT_FALSE(m->IsVerticalModeActive());
    vmc->EnterVerticalMode();
    vmc->EnterVerticalMode();  // still waiting for its frame: nothing more
    // The controller reports the mode at once, while the manager starts some frames later; callers
    // can see the two differ in between.
    EXPECT_TRUE(vmc->IsInVerticalMode());
    EXPECT_FALSE(m->IsVerticalModeActive());
    engine.RunFrames(2);
    EXPECT_TRUE(m->IsVerticalModeActive());
    // A restart stops the running mode within the call and starts it again on a later frame, with
    // the controller staying in the mode throughout.
    vmc->RestartVerticalMode();
    EXPECT_FALSE(m->IsVerticalModeActive());
    engine.RunFrames(2);
    EXPECT_TRUE(m->IsVerticalModeActive());
    EXPECT_TRUE(vmc->IsInVerticalMode());
    vmc->ExitVerticalMode();
    EXPECT_FALSE(m->IsVerticalModeActive());
    EXPECT_FALSE(vmc->IsInVerticalMode());
}

TEST_F(VerticalTest, ShippedConfigurationListsTwelveConnectableSegmentsPerDifficulty) {
    // SetUp has loaded templates from the temporary folder, so the cache is emptied before the
    // root moves to the shipped assets.
    engine::Resources::ClearCache();
    engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
    auto shipped = engine::Resources::Load<VerticalLevelConfig>("config/VerticalLevelConfig");
    ASSERT_TRUE(shipped);
    const struct {
        DifficultyLevel d;
    } lists[] = {{DifficultyLevel::Easy}, {DifficultyLevel::Medium}, {DifficultyLevel::Hard}};
    for (const auto& l : lists) {
        const auto& infos = shipped->SegmentsOf(l.d);
        EXPECT_GE(infos.size(), 12u) << DifficultyLevelName(l.d);
        for (const LevelSegmentInfo& info : infos) {
            ASSERT_TRUE(info.IsValid()) << info.segmentName;
            engine::GameObject* go = engine::Instantiate(info.segmentPrefab);
            ASSERT_NE(go, nullptr) << info.segmentName;
            auto* seg = go->GetComponent<LevelSegment>();
            ASSERT_NE(seg, nullptr) << info.segmentName;
            // A returned segment is queued by its own difficulty, so one listed under another
            // would end up in a different queue after its first use.
            EXPECT_EQ(seg->Difficulty(), l.d) << info.segmentName;
            // Without these points the segment would fall back to its root and a height of 20 m,
            // and its neighbour could be placed with a gap or an overlap.
            EXPECT_TRUE(seg->m_BottomPoint && seg->m_TopPoint) << info.segmentName;
            EXPECT_GT(seg->SegmentHeight(), 0.f) << info.segmentName;
            // Removes each instance at once, so that segments do not pile up in the scene while
            // the lists are walked.
            engine::DestroyImmediate(go);
        }
    }
    for (const EnemyConfig& e : shipped->enemyConfigs) EXPECT_TRUE(e.enemyPrefab) << EnemyTypeName(e.type);
}

// The shipped initial segment: the zone's creature is a skeleton with the three distance
// animations, wired to the mover, and the zone's lethal box ends at its origin, so the gap that
// picks the animation and the HUD warning is the hero's height above the lethal top.
TEST_F(VerticalTest, ShippedDeadZoneCreatureAndItsLethalTop) {
    engine::Resources::ClearCache();
    engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
    auto initial = engine::Resources::Load<engine::Template>("vertical/InitialSegment");
    ASSERT_TRUE(initial);
    engine::GameObject* go = engine::Instantiate(initial);
    ASSERT_NE(go, nullptr);
    auto* zone = go->GetComponentInChildren<VerticalDeadZoneMovement>();
    ASSERT_NE(zone, nullptr);
    engine::SkeletonAnimation* creature = zone->m_SkeletonAnimation.Get();
    ASSERT_NE(creature, nullptr);
    ASSERT_TRUE(creature->skeletonDataAsset);
    std::vector<const engine::SkeletonAnimationClip*> clips;
    // The clips are collected in the order far, mid, close, which the duration checks below rely
    // on. A clip without timelines would be found by name but animate nothing.
    for (const std::string& name :
         {zone->m_FarAnimationName, zone->m_MidAnimationName, zone->m_CloseAnimationName}) {
        const engine::SkeletonAnimationClip* clip = creature->skeletonDataAsset->FindAnimation(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_FALSE(clip->timelines.empty()) << name;
        clips.push_back(clip);
    }
    // Faster the closer the hero.
    EXPECT_GT(clips[0]->duration, clips[1]->duration);
    EXPECT_GT(clips[1]->duration, clips[2]->duration);
    auto* box = zone->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    const engine::Bounds b = box->GetBounds();
    // Extents are half sizes, so centre plus extents is the upper face of the box.
    EXPECT_NEAR(b.center.y + b.extents.y, zone->transform()->Position().y, 1e-3f);
    engine::DestroyImmediate(go);
}
