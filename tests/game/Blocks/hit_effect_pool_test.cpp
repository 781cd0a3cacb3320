/*
 * Checks a pool of hit bursts and hit texts through its queue sizes, its child objects and their
 * active flags, with effects loaded from the project's assets. Each test builds its pool with
 * MakePool, which assigns the templates while the object is inactive and then activates it, so the
 * prewarmed queues can be read straight away. Playing an effect takes it out of its queue and
 * simulated time brings it back, so most checks compare queue sizes around a play or a run of
 * time.
 */
#include <gtest/gtest.h>

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Blocks/HitEffectPool.h"
#include "tests/game/GameTestSupport.h"

namespace {

using engine::GameObject;
using Korvane::Managers::HitEffectPool;

// A pool built from the shipped burst and hit-text templates.
class HitEffectPoolTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
    }
    HitEffectPool* MakePool(int textVariants = 3) {
        GameObject* go = engine::CreateGameObject("HitEffectPool");
        // Held inactive until the templates are assigned, so the pool does not prewarm from empty
        // prefab fields.
        go->SetActive(false);
        auto* pool = go->AddComponent<HitEffectPool>();
        pool->hitEffectPrefab = engine::Resources::Load<engine::Template>("effects/HitBurst");
        const char* texts[] = {"effects/HitTextPow", "effects/HitTextBam", "effects/HitTextWham"};
        // textVariants must lie between 0 and 3, because it indexes the three names above.
        for (int i = 0; i < textVariants; ++i)
            pool->hitTextEffectPrefabs.push_back(engine::Resources::Load<engine::Template>(texts[i]));
        go->SetActive(true);
        return pool;
    }
    static int Live(const HitEffectPool* p) {
        int n = 0;
        // Counts the entries that still refer to a living effect, so the result can be smaller
        // than Pool().size().
        for (auto& e : p->Pool()) n += static_cast<bool>(e);
        return n;
    }
    engine::Transform* Chest(engine::Vector3 at) {
        engine::Transform* t = engine::CreateGameObject("Chest")->transform();
        t->SetPosition(at);
        return t;
    }
};

TEST_F(HitEffectPoolTest, PrewarmsBurstsAndTextVariantsInTurn) {
    HitEffectPool* pool = MakePool();
    EXPECT_EQ(HitEffectPool::Instance(), pool);
    ASSERT_EQ(pool->Pool().size(), 10u);
    ASSERT_EQ(pool->TextPool().size(), 7u);
    // Seven texts dealt from three variants in turn: index 6 wraps to 6 % 3 = 0, which is
    // HitTextPow again.
    const char* expected[] = {"HitTextPow", "HitTextBam",  "HitTextWham", "HitTextPow",
                              "HitTextBam", "HitTextWham", "HitTextPow"};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(pool->TextPool()[i]->gameObject()->name, expected[i]);
        EXPECT_FALSE(pool->TextPool()[i]->gameObject()->ActiveSelf());
    }
}

TEST_F(HitEffectPoolTest, TheEleventhBurstIsMadeOnDemandAndTheQueueIsToppedUp) {
    HitEffectPool* pool = MakePool();
    engine::Transform* chest = Chest({1, 2, 0});
    for (int i = 0; i < 10; ++i) pool->PlayHitEffect(chest, false);
    EXPECT_EQ(pool->Pool().size(), 0u);
    // Taken once the queue is empty, so the later difference covers just the objects made by the
    // eleventh play.
    const size_t children = pool->transform()->ChildCount();
    pool->PlayHitEffect(chest, false);
    EXPECT_EQ(pool->Pool().size(), 3u);
    EXPECT_EQ(pool->transform()->ChildCount(), children + 4) << "one for the hit, three idle";
    EXPECT_EQ(pool->TextPool().size(), 7u) << "no text for the hero's death";
}

TEST_F(HitEffectPoolTest, ABurstPlaysAtTheChestAndReturnsAfterItsParticlesDie) {
    HitEffectPool* pool = MakePool();
    pool->PlayHitEffect(Chest({1, 2, 0}));
    EXPECT_EQ(pool->Pool().size(), 9u);
    EXPECT_EQ(pool->TextPool().size(), 6u);
    engine::ParticleSystem* playing = nullptr;
    // Idle bursts are inactive and false leaves them out; the name check then tells the burst
    // apart from the text played with it.
    for (auto* ps : pool->GetComponentsInChildren<engine::ParticleSystem>(false))
        if (ps->gameObject()->name == "HitBurst") playing = ps;
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->transform()->Position(), engine::Vector3(1, 2, 0));
    EXPECT_TRUE(playing->IsAlive());
    engine.RunSeconds(1.5);
    EXPECT_EQ(pool->Pool().size(), 10u);
    EXPECT_EQ(pool->TextPool().size(), 7u);
    EXPECT_FALSE(playing->gameObject()->ActiveSelf());
}

TEST_F(HitEffectPoolTest, ASecondPoolDestroysItselfAndTheFirstStays) {
    HitEffectPool* first = MakePool();
    HitEffectPool* second = MakePool();
    // Destruction is flagged at once but carried out later. The frame that follows lets the second
    // pool go, to show that its teardown does not clear the first one's place as Instance().
    EXPECT_TRUE(second->gameObject()->IsDestroying());
    engine.RunFrames(1);
    EXPECT_EQ(HitEffectPool::Instance(), first);
}

TEST_F(HitEffectPoolTest, AnEffectDestroyedWhilePlayingIsDroppedFromThePool) {
    HitEffectPool* pool = MakePool();
    pool->PlayHitEffect(Chest({0, 0, 0}), false);
    for (auto* ps : pool->GetComponentsInChildren<engine::ParticleSystem>(false))
        engine::Destroy(ps->gameObject());
    engine.RunSeconds(1.0);
    // Nine and not ten: the destroyed burst is not put back in the queue.
    EXPECT_EQ(pool->Pool().size(), 9u);
    for (int i = 0; i < 9; ++i) pool->PlayHitEffect(Chest({0, 0, 0}), false);
    pool->PlayHitEffect(Chest({0, 0, 0}), false);  // the queue is empty: one made, three idle
    // Counting living entries would expose a dead reference that the queue size alone would hide.
    EXPECT_EQ(Live(pool), 3);
}

}  // namespace
