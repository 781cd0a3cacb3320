/*
 * Runs enemies through simulated frames and checks how the shared enemy base handles death, hero
 * death, attack timing and reset. Deaths are counted by a handler on the static death event, while
 * strikes and the hero's death are raised by invoking the hero's events directly. To start an
 * attack on a chosen frame, a scripted enemy installs a detection strategy whose answer the test
 * sets by hand. Enemies are given two frames to start up before a test acts on them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "game/Characters/Enemies/BatonEnemy.h"
#include "game/Characters/Enemies/EnemyProperties/MovementStrategies.h"
#include "game/Characters/Enemies/HarmlessEnemy.h"
#include "tests/game/Characters/Enemies/EnemyTestSupport.h"

using namespace Korvane::Characters::Enemies;
using Korvane::Managers::SlowMotionManager;

namespace {

class EnemyBaseTest : public korvane_test::EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        hud = engine::CreateGameObject("HUD")->AddComponent<InGamePanel>();
        deaths = 0;
        token = EnemyBase::OnEnemyDeath.Add([this](engine::GameObject*) { ++deaths; });
    }
    void TearDown() override {
        // The event is static and outlives the fixture, so a handler left behind would write
        // through a dangling `this` in a later test.
        EnemyBase::OnEnemyDeath.Remove(token);
        EnemyTest::TearDown();
    }
    InGamePanel* hud = nullptr;
    int deaths = 0;
    engine::EventToken token = 0;
};

// Counts its attacks; the detection reports the hero while `inRange` is set.
class ScriptedDetection : public IAttackDetectionStrategy {
public:
    bool inRange = false;
    int disabled = 0;
    void Initialize(EnemyBase*) override {}
    void Update() override {}
    // Clears `inRange` as well, so a test has to set the flag again once the strategy has been
    // disabled.
    void OnDisable() override {
        ++disabled;
        inRange = false;
    }
    bool IsPlayerInAttackRange() override { return inRange; }
    engine::Vector3 GetAttackTargetPosition() override { return {}; }
};

class ScriptedEnemy : public EnemyBase {
public:
    // Shares ownership with the base's strategy pointer but keeps the concrete type, so a test can
    // flip `inRange` on the very object the base queries.
    std::shared_ptr<ScriptedDetection> detection;
    int attacks = 0;

protected:
    void InitializeStrategies() override {
        detection = std::make_shared<ScriptedDetection>();
        attackDetectionStrategy = detection;
        movementStrategy = std::make_shared<StaticMovementStrategy>();
    }
    void StartAttack() override {
        // Counted before the base runs, so a call is recorded whatever the base then decides.
        ++attacks;
        EnemyBase::StartAttack();
    }
};

}  // namespace

REGISTER_COMPONENT(ScriptedEnemy) {
    t.Base<EnemyBase>();
}

TEST_F(EnemyBaseTest, OneHitKillsOnlyTheStruckEnemyAndItIsDestroyedTwoSecondsLater) {
    auto* a = MakeEnemy<BatonEnemy>("A", 0.f);
    auto* b = MakeEnemy<BatonEnemy>("B", 3.f);
    engine.RunFrames(2);
    // A Ref turns false once the object is destroyed, whereas the raw pointer `a` would dangle by
    // the end of the test.
    engine::Ref<engine::GameObject> aObj = a->gameObject();
    auto* arm = a->ragdollRigidbodies.at(0).Get();
    ASSERT_TRUE(arm->isKinematic);

    Hero::OnPlayerAttackEnemy.Invoke(a->gameObject());
    Hero::OnPlayerAttackEnemy.Invoke(a->gameObject());  // a second contact on the dying enemy
    EXPECT_TRUE(a->isHit && a->isInvincible);
    EXPECT_FALSE(a->CanBeAttacked());
    EXPECT_FALSE(b->isHit);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(hud->defeatedEnemyIcons, 1);
    EXPECT_FALSE(arm->isKinematic);  // ragdoll on
    EXPECT_FALSE(a->selfCollider->Enabled());
    EXPECT_FALSE(a->GetComponentInChildren<AttackZone>(true)->Enabled());

    // The two runs bracket the two-second removal: the object still exists at 1.9 s and is gone by
    // 2.1 s.
    engine.RunSeconds(1.9);
    EXPECT_TRUE(aObj);
    engine.RunSeconds(0.2);
    EXPECT_FALSE(aObj);  // no pool: destroyed
}

TEST_F(EnemyBaseTest, HeroDeathFreezesAttacksUntilRevived) {
    auto* e = MakeEnemy<ScriptedEnemy>("E", 0.f, false);
    engine.RunFrames(2);
    Hero::OnHeroDeath.Invoke();
    EXPECT_TRUE(e->isHeroDeath);
    // Set after the death event, because disabling the strategy would clear it. The three frames
    // that follow then prove that a hero in range is ignored.
    e->detection->inRange = true;
    engine.RunFrames(3);
    EXPECT_EQ(e->attacks, 0);
    e->NotifyHeroRevived();
    EXPECT_FALSE(e->isHeroDeath);
    e->detection->inRange = true;
    engine.RunFrames(1);
    EXPECT_EQ(e->attacks, 1);
}

TEST_F(EnemyBaseTest, AttackWithoutClipLastsHalfASecondAndReplacesItsSlowMotion) {
    auto* smm = engine::CreateGameObject("SlowMotion")->AddComponent<SlowMotionManager>();
    auto* e = MakeEnemy<ScriptedEnemy>("E", 0.f, false);
    e->gameObject()->AddComponent<engine::Animator>();  // no controller: no params, no clips
    engine.RunFrames(2);
    e->detection->inRange = true;
    engine.RunFrames(1);
    ASSERT_TRUE(e->isAttacking);
    ASSERT_EQ(smm->ActiveEffects().size(), 1u);
    EXPECT_FLOAT_EQ(smm->ActiveEffects()[0].duration, 0.5f);
    // Copied by value, since the next attack overwrites the field.
    const std::string first = e->attackSlowMotionEffectId;

    const double start = engine::Time::CurrentTimeAsDouble();
    ASSERT_TRUE(engine.RunUntil([&] { return !e->isAttacking; }, 600));
    EXPECT_NEAR(engine::Time::CurrentTimeAsDouble() - start, 0.5, 0.05);
    engine.RunFrames(1);  // still in range: a second attack
    EXPECT_EQ(e->attacks, 2);
    EXPECT_NE(e->attackSlowMotionEffectId, first);
    size_t attacksOfThisEnemy = 0;
    // Looks for the first attack's id among the running effects. Zero matches mean that the second
    // attack does not leave the earlier slow motion running beside its own.
    for (const auto& fx : smm->ActiveEffects()) attacksOfThisEnemy += fx.id == first ? 1u : 0u;
    EXPECT_EQ(attacksOfThisEnemy, 0u);
}

TEST_F(EnemyBaseTest, ResetStateRevivesADeadEnemy) {
    auto* e = MakeEnemy<HarmlessEnemy>("E", 0.f, false);
    engine.RunFrames(2);
    // Holding the old strategy keeps it alive, so a new one cannot be allocated at the same
    // address and the pointer comparison below stays meaningful.
    auto oldMovement = e->movementStrategy;
    e->PlayHit();
    e->ResetState();
    EXPECT_FALSE(e->isHit || e->isInvincible || e->isAttacking || e->isHeroDeath);
    EXPECT_TRUE(e->CanBeAttacked());
    EXPECT_TRUE(e->selfCollider->Enabled());
    EXPECT_FALSE(e->rb->isKinematic);
    EXPECT_TRUE(e->ragdollRigidbodies.at(0)->isKinematic);
    EXPECT_NE(e->movementStrategy, oldMovement);
    // Longer than the two-second removal delay, so a removal still pending from PlayHit would have
    // fired by now.
    engine.RunSeconds(2.5);  // the death's removal was cancelled
    EXPECT_TRUE(engine::IsAlive(e->gameObject()));
}
