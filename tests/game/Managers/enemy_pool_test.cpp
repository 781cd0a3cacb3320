/*
 * Exercises the enemy pool directly, through the spawn points that take enemies from it, and
 * through the ring queue that keeps its waiting instances in order. The fixture writes a small
 * enemy template to the test's data folder and prepares a config for two pooled instances, but
 * leaves Initialize to the tests so that one can change the config first. An enemy leaves the
 * front of its queue for the scene root and goes to the back again when it dies or when its spawn
 * point is reset or deactivated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Blocks/EnemySpawnPoint.h"
#include "game/Characters/Enemies/BatonEnemy.h"
#include "game/Framework/GameDebug.h"
#include "game/Managers/EnemyType.h"
#include "tests/game/Characters/Enemies/EnemyTestSupport.h"

using namespace Korvane::Managers;
using Korvane::Blocks::EnemySpawnPoint;
using Korvane::Characters::Enemies::BatonEnemy;
using Q_GameFramework::GameDebug;

namespace {

class EnemyPoolTest : public korvane_test::EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        const auto root = DataDir() / "assets";
        std::filesystem::create_directories(root);
        std::ofstream(root / "Baton.json") << R"({"objects": [
            {"name": "Baton", "tag": "Enemy", "components": [
                {"type": "Rigidbody", "fields": {"useGravity": false}},
                {"type": "BoxCollider"}, {"type": "BatonEnemy"}]}]})";
        // The root must be set before the Load below, which finds "Baton" relative to it.
        engine::Resources::SetRoot(root.string());
        pool = engine::CreateGameObject("Pool")->AddComponent<EnemyPoolManager>();
        config = std::make_shared<VerticalLevelConfig>();
        EnemyConfig baton;
        baton.type = EnemyType::BatonEnemy;
        baton.enemyPrefab = engine::Resources::Load<engine::Template>("Baton");
        baton.initialPoolSize = 2;
        config->enemyConfigs.push_back(baton);
        // The flag is static and outlives the fixture, so TearDown has to switch it off again.
        GameDebug::needDebugLogShow = true;
    }
    void TearDown() override {
        GameDebug::needDebugLogShow = false;
        // Templates are cached by path, so the test's "Baton" must not stay behind for whatever
        // runs next.
        engine::Resources::ClearCache();
        engine::Resources::SetRoot("");
        EnemyTest::TearDown();
    }
    // The type is written after AddComponent, so tests call ResetState to make the point spawn
    // with the values set here. The height of 1 shows up again in the position checks.
    EnemySpawnPoint* MakePoint(const char* name, float x, EnemyType type = EnemyType::BatonEnemy) {
        auto* p = engine::CreateGameObject(name)->AddComponent<EnemySpawnPoint>();
        p->transform()->SetPosition({x, 1.f, 0.f});
        p->enemyType = type;
        return p;
    }
    // Counts the queue alone. Enemies handed out are not in it, and neither are the spares,
    // although those share the container.
    size_t Queued(EnemyType t) { return pool->m_Pools[t].size(); }

    EnemyPoolManager* pool = nullptr;
    std::shared_ptr<VerticalLevelConfig> config;
    // Records messages from the fixture's construction on, so the warnings of the pool and of a
    // spawn point can both be looked up afterwards.
    engine::LogCapture log;
};

}  // namespace

TEST_F(EnemyPoolTest, InitializePrewarmsOnceAndInstancesWaitInactiveInTheContainer) {
    ASSERT_TRUE(pool->m_PoolContainer);
    EXPECT_EQ(pool->m_PoolContainer->gameObject()->name, "EnemyPool");
    pool->Initialize(config);
    // A second call with a full queue must add nothing: the count below stays 2 and does not
    // become 4.
    pool->Initialize(config);
    ASSERT_EQ(Queued(EnemyType::BatonEnemy), 2u);
    for (auto& e : pool->m_Pools[EnemyType::BatonEnemy]) {
        EXPECT_FALSE(e->ActiveSelf());
        EXPECT_EQ(e->transform()->Parent(), pool->m_PoolContainer.Get());
    }
}

TEST_F(EnemyPoolTest, HandOutPlacesAtTheRootAndReuseResetsState) {
    pool->Initialize(config);
    engine::GameObject* e = pool->GetEnemy(EnemyType::BatonEnemy, {3, 4, 0}, engine::Quaternion::Identity());
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->ActiveInHierarchy());
    // An enemy in use leaves the container, so it no longer depends on that object's transform or
    // active state.
    EXPECT_EQ(e->transform()->Parent(), nullptr);
    EXPECT_TRUE(e->transform()->Position() == engine::Vector3(3, 4, 0));
    engine.RunFrames(2);
    auto* enemy = e->GetComponent<BatonEnemy>();
    enemy->PlayHit();
    engine.RunSeconds(2.1);  // the death returns it to the back of the queue
    EXPECT_FALSE(e->ActiveSelf());
    EXPECT_EQ(pool->m_Pools[EnemyType::BatonEnemy].back().Get(), e);
    EXPECT_TRUE(engine::IsAlive(e));

    // The queue now holds the untouched second instance in front and the dead one behind it. This
    // call takes the first of them, so the next one must return the enemy that died.
    pool->GetEnemy(EnemyType::BatonEnemy, {}, engine::Quaternion::Identity());
    engine::GameObject* again = pool->GetEnemy(EnemyType::BatonEnemy, {}, engine::Quaternion::Identity());
    ASSERT_EQ(again, e);
    // PlayHit left its marks on this instance; without a reset on reuse the enemy would come back
    // already hit and could not be attacked.
    EXPECT_FALSE(enemy->isHit || enemy->isInvincible);
    EXPECT_TRUE(enemy->CanBeAttacked());
    // An object the pool did not hand out is refused, and the false result tells the caller that
    // it is still theirs to deal with.
    EXPECT_FALSE(pool->TryReturnEnemy(engine::CreateGameObject("hand-made enemy")));
}

TEST_F(EnemyPoolTest, UnknownTypeReturnsNoneAndBothSidesWarn) {
    pool->Initialize(config);
    // The config lists BatonEnemy alone, so this type has no entry. The pool warns about the
    // missing config, and the point warns again when it gets no enemy.
    EnemySpawnPoint* p = MakePoint("P", 0.f, EnemyType::FireEnemy);
    p->ResetState();
    EXPECT_FALSE(p->spawnedEnemy);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "[EnemyPoolManager] 未找到敌人配置: FireEnemy"));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "[EnemySpawnPoint] 无法从池中获取敌人: FireEnemy"));
}

TEST_F(EnemyPoolTest, SpawnChanceAndNoneDecideWhetherAPointSpawns) {
    pool->Initialize(config);
    EnemySpawnPoint* none = MakePoint("None", 0.f, EnemyType::None);
    none->ResetState();
    EXPECT_FALSE(none->spawnedEnemy);
    EnemySpawnPoint* never = MakePoint("Never", 0.f);
    never->spawnChance = -0.1f;  // below every draw
    never->ResetState();
    EXPECT_FALSE(never->spawnedEnemy);
    EnemySpawnPoint* always = MakePoint("Always", 0.f);
    always->ResetState();
    EXPECT_TRUE(always->spawnedEnemy);
    // One of two instances is out, which also proves that the two points before this one took
    // nothing from the queue.
    EXPECT_EQ(Queued(EnemyType::BatonEnemy), 1u);
    always->gameObject()->SetActive(false);  // the segment is recycled
    // The point drops its reference as it gives the enemy back, so it cannot return the same one
    // twice.
    EXPECT_FALSE(always->spawnedEnemy);
    EXPECT_EQ(Queued(EnemyType::BatonEnemy), 2u);
}

TEST_F(EnemyPoolTest, ResetReturnsTheLiveEnemyAndSpawnsTheFrontOne) {
    pool->Initialize(config);
    EnemySpawnPoint* p = MakePoint("P", 0.f);
    p->ResetState();
    engine::GameObject* first = p->spawnedEnemy.Get();
    // The reset returns the old enemy before it takes a new one. With the second instance waiting,
    // the queue becomes second, first; the second goes out and the first stays at the back.
    p->ResetState();
    EXPECT_NE(p->spawnedEnemy.Get(), first);
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_EQ(pool->m_Pools[EnemyType::BatonEnemy].back().Get(), first);
}

TEST_F(EnemyPoolTest, APointNeverReturnsAnEnemyThePoolHasGivenToAnotherPoint) {
    // With one queued instance both points are sure to get the same enemy, since the queue is
    // served before the spares.
    config->enemyConfigs[0].initialPoolSize = 1;
    pool->Initialize(config);
    EnemySpawnPoint* a = MakePoint("A", 0.f);
    EnemySpawnPoint* b = MakePoint("B", 5.f);
    a->ResetState();
    engine::GameObject* enemy = a->spawnedEnemy.Get();
    ASSERT_NE(enemy, nullptr);
    engine.RunFrames(2);
    enemy->GetComponent<BatonEnemy>()->PlayHit();
    engine.RunSeconds(2.1);  // back in the pool; A still names it
    ASSERT_FALSE(enemy->ActiveSelf());
    b->ResetState();
    ASSERT_EQ(b->spawnedEnemy.Get(), enemy);  // the same instance, now B's
    // A's reference still matches the enemy, so comparing pointers would not be enough: the point
    // has to know that this hand-out is no longer its own. Otherwise B's enemy would vanish from
    // the scene.
    a->gameObject()->SetActive(false);        // A's segment is recycled
    EXPECT_TRUE(enemy->ActiveInHierarchy());
    // B stands at x 5 and MakePoint uses y 1, so this is B's placement, undisturbed by A.
    EXPECT_TRUE(enemy->transform()->Position() == engine::Vector3(5, 1, 0));
    b->ResetState();                          // B still owns it and can give it back
    EXPECT_EQ(b->spawnedEnemy.Get(), enemy);  // the only instance: back out at once
}

TEST_F(EnemyPoolTest, ReviveNotifiesActiveEnemiesAndReturnAllEmptiesTheRecord) {
    pool->Initialize(config);
    engine::GameObject* e = pool->GetEnemy(EnemyType::BatonEnemy, {}, engine::Quaternion::Identity());
    engine.RunFrames(2);
    auto* enemy = e->GetComponent<BatonEnemy>();
    // The death reaches the enemy through the static event, while the revival goes through the
    // pool, which passes it on to the enemies it has recorded as active.
    Korvane::Characters::Hero::OnHeroDeath.Invoke();
    EXPECT_TRUE(enemy->isHeroDeath);
    pool->NotifyAllEnemiesHeroRevived();
    EXPECT_FALSE(enemy->isHeroDeath);
    pool->ReturnAllEnemies();
    EXPECT_TRUE(pool->m_ActiveEnemies.empty());
    EXPECT_EQ(Queued(EnemyType::BatonEnemy), 2u);
    pool->ClearPool();
    // ClearPool removes the queues themselves along with their contents, so no type has an entry
    // until the next Initialize.
    EXPECT_TRUE(pool->m_Pools.empty());
}

// The kinds table is the one list of pooled types: its names are the enum's names in templates,
// and each template it names is an enemy of that kind.
TEST_F(EnemyPoolTest, EachKindInTheTableNamesItsValueAndItsTemplateHoldsThatEnemy) {
    // Replaces the fixture's root with the source tree's assets, because this test checks the real
    // templates. TearDown resets the root.
    engine::Resources::SetRoot((std::filesystem::path(KORVANE_SOURCE_DIR) / "assets").string());
    const engine::TypeDesc* names = engine::TypeOf<EnemyType>();
    // Equal sizes together with the lookup by name below mean that an enum value missing from the
    // table is noticed as well.
    ASSERT_EQ(names->enumValues.size(), std::size(kEnemyKinds));
    int withTemplate = 0;
    for (const EnemyKind& kind : kEnemyKinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(names->EnumValue(kind.name), static_cast<int64_t>(kind.type));
        EXPECT_STREQ(EnemyTypeName(kind.type), kind.name);
        // A kind may have no template, and then there is nothing to instantiate. The counter makes
        // sure that the loop did not skip them all.
        if (!*kind.enemyTemplate) continue;
        ++withTemplate;
        auto prefab = engine::Resources::Load<engine::Template>(kind.enemyTemplate);
        ASSERT_TRUE(prefab);
        engine::GameObject* go = engine::Instantiate(prefab, nullptr);
        ASSERT_NE(go, nullptr);
        auto* enemy = go->GetComponent<Korvane::Characters::Enemies::EnemyBase>();
        ASSERT_NE(enemy, nullptr);
        // The lookup goes through the base class, so the registry is asked for the type of the
        // actual component. A template holding a different enemy would fail here.
        EXPECT_EQ(engine::TypeRegistry::Of(enemy)->name, kind.name);
        engine::Destroy(go);
    }
    EXPECT_GT(withTemplate, 0);
    // The value 4 belongs to no kind, which exercises the fallback name.
    EXPECT_STREQ(EnemyTypeName(static_cast<EnemyType>(4)), "Unknown");
}

// The spares made with the pool serve the first misses of a drained pool; then new ones are made.
TEST_F(EnemyPoolTest, DrainedPoolHandsOutTheSparesBeforeInstantiating) {
    pool->Initialize(config);
    engine::Transform* container = pool->m_PoolContainer.Get();
    // Two queued instances from the config plus the spares made alongside them.
    const int made = 2 + EnemyPoolManager::kSparesPerType;
    ASSERT_EQ(container->ChildCount(), made);
    // These pointers serve for identity checks only: an enemy found among them existed before the
    // first request and was not made to answer it.
    std::vector<engine::GameObject*> waiting;
    for (engine::Transform* t : container->Children()) waiting.push_back(t->gameObject());
    // Held as Ref rather than as raw pointers, because the last check asks whether the objects
    // were destroyed, which a raw pointer cannot tell.
    std::vector<engine::Ref<engine::GameObject>> out;
    for (int i = 0; i < made; ++i) {
        engine::GameObject* e = pool->GetEnemy(EnemyType::BatonEnemy, {}, engine::Quaternion::Identity());
        ASSERT_NE(e, nullptr);
        EXPECT_NE(std::find(waiting.begin(), waiting.end(), e), waiting.end()) << i;
        EXPECT_TRUE(e->ActiveInHierarchy());
        out.emplace_back(e);
    }
    EXPECT_EQ(container->ChildCount(), 0);
    engine::GameObject* extra = pool->GetEnemy(EnemyType::BatonEnemy, {}, engine::Quaternion::Identity());
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(std::find(waiting.begin(), waiting.end(), extra), waiting.end());
    // Everything is out at this point, so this call builds a full set again, unlike a repeated
    // call on a pool that is still full.
    pool->Initialize(config);  // a new run fills its pool and makes its spares again
    EXPECT_EQ(container->ChildCount(), made);
    pool->ClearPool();  // spares go with the pool
    // Destroyed children are gone from the container after the next frame, so the count waits for
    // one.
    engine.RunFrames(1);
    EXPECT_EQ(container->ChildCount(), 0);
    // ClearPool also destroys the enemies that were still handed out, not just those waiting in
    // the container.
    for (const auto& e : out) EXPECT_FALSE(e);
}

// The pool's queue hands instances out in the order they came back: it must behave as a deque
// through wrap-around, growth while wrapped, and takes from either end.
TEST(RingQueueTest, KeepsDequeOrderThroughWrapAndGrowth) {
    RingQueue<int> ring;
    std::deque<int> want;
    // Each pushed number is new, so a lost, repeated or misplaced element cannot go unnoticed.
    int next = 0;
    // Pushes and pops in bursts, so the head travels round the ring and the ring grows while
    // its contents wrap past its end.
    const std::vector<std::pair<int, int>> bursts = {{5, 3},  {6, 0},   {9, 8}, {20, 2},
                                                     {0, 15}, {40, 30}, {3, 10}};
    // The sizes left after the bursts are 2, 8, 9, 27, 12, 22 and 15, so the ring grows and
    // shrinks without ever being emptied in between.
    for (const auto& [pushes, pops] : bursts) {
        for (int i = 0; i < pushes; ++i) {
            ring.emplace_back(next);
            want.push_back(next++);
        }
        for (int i = 0; i < pops && !want.empty(); ++i) {
            // Every fourth pop takes from the back: in a burst of 8, pops 3 and 7 do and the other
            // six take from the front.
            if (i % 4 == 3) {
                ASSERT_EQ(ring.back(), want.back());
                ring.pop_back();
                want.pop_back();
            } else {
                ASSERT_EQ(ring.front(), want.front());
                ring.pop_front();
                want.pop_front();
            }
        }
        ASSERT_EQ(ring.size(), want.size());
        ASSERT_EQ(ring.empty(), want.empty());
        std::vector<int> seen;
        // Walks the ring with its own iterators, which must follow the contents past the end of
        // the storage; checking the two ends alone would miss a mistake there.
        for (int v : ring) seen.push_back(v);
        EXPECT_TRUE(std::equal(seen.begin(), seen.end(), want.begin(), want.end()));
    }
    ring.reserve(1000);  // growth keeps the order too
    std::vector<int> seen;
    for (int v : ring) seen.push_back(v);
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), want.begin(), want.end()));
}
