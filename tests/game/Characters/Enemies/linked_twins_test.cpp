/*
 * Joins two standing enemies with a damaging chain and checks its shape, whom it kills, when it
 * goes down, its looping sound and its reset. The chain draws a line from twin to twin, while a
 * trigger box on a child object does the harm and stops short of each end. The fixture builds the
 * twins first and activates the chain only once both are assigned. Loops over several cases
 * destroy everything at the end of a pass, so that no chain or hero carries over.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/LineRenderer.h"
#include "game/Audio/AudioManager.h"
#include "game/Characters/Enemies/HarmlessEnemy.h"
#include "game/Characters/Enemies/LinkedTwins.h"
#include "game/GameLayers.h"
#include "game/Managers/SettingsManager.h"
#include "tests/game/Characters/Enemies/EnemyTestSupport.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using Korvane::Characters::Enemies::HarmlessEnemy;
using Korvane::Characters::Enemies::LinkedTwins;

class LinkedTwinsTest : public korvane_test::EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        // The settings are global state, so they are reset both before and after a test. Otherwise
        // a sound switch left off by one test would silence the next.
        SettingsManager::ResetForTesting();
        // Lets audio sources play without any sound hardware.
        engine::AudioSystem::Get().UseNullDevice();
    }
    void TearDown() override {
        SettingsManager::ResetForTesting();
        EnemyTest::TearDown();
    }

    // Two standing twins at x = ±halfGap joined by a chain; `chests`: each twin has its "Chest".
    LinkedTwins* MakeTwins(float halfGap, bool chests = true) {
        a = MakeEnemy<HarmlessEnemy>("TwinA", -halfGap, false);
        b = MakeEnemy<HarmlessEnemy>("TwinB", halfGap, false);
        for (HarmlessEnemy* e : {a, b}) {
            // Keeps the twins where they were placed, so the expected lengths and midpoints hold
            // exactly.
            e->moveSpeed = 0.f;
            if (!chests) engine::Destroy(e->transform()->Find("Chest")->gameObject());
        }
        GameObject* go = engine::CreateGameObject("Chain");
        // Kept inactive until both twins are assigned, because a chain that starts without them
        // switches itself off.
        go->SetActive(false);
        LinkedTwins* chain = go->AddComponent<LinkedTwins>();
        chain->twinA = a;
        chain->twinB = b;
        go->SetActive(true);
        engine.RunFrames(2);
        return chain;
    }
    // The hero at (x, y) on the hero layer, its feet at y.
    Hero* HeroAt(float x, float y = 0.f) {
        Hero* hero = MakeHero(x);
        hero->gameObject()->layer = Korvane::kLayerHero;
        hero->transform()->SetPosition({x, y - Hero::centerOffset.y, 0.f});
        return hero;
    }
    static engine::BoxCollider* Box(LinkedTwins* c) {
        engine::Transform* holder = c->transform()->Find(LinkedTwins::kHolderName);
        // Null when the chain never built its box, which is what a chain lacking a twin is
        // expected to show.
        return holder ? holder->gameObject()->GetComponent<engine::BoxCollider>() : nullptr;
    }

    HarmlessEnemy* a = nullptr;
    HarmlessEnemy* b = nullptr;
};

TEST_F(LinkedTwinsTest, TheBoxLiesAlongTheChainLeavingTheSafeBufferAtEachChest) {
    struct Case {
        const char* what;
        float halfGap;
        bool chests;
        float length;
        float y;
    } cases[] = {
        {"5 apart", 2.5f, true, 3.4f, 0.f},
        {"1.6 apart: nothing left between the buffers", 0.8f, true, 0.f, 0.f},
        {"1 apart", 0.5f, true, 0.f, 0.f},
        {"no chests: 1 above the twins", 2.f, false, 2.4f, 1.f},
    };
    // The buffers take 0.8 from each end, 1.6 in all: 5 apart leaves 3.4 and 4 apart leaves 2.4.
    // Twins 1 apart would give -0.6, so the length is held at 0 instead of going negative.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkedTwins* chain = MakeTwins(c.halfGap, c.chests);
        engine::BoxCollider* box = Box(chain);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
        EXPECT_EQ(box->gameObject()->layer, Korvane::kLayerDeadZone);
        EXPECT_NEAR(box->size.x, 0.4f, 1e-4f);
        EXPECT_NEAR(box->size.y, 0.4f, 1e-4f);
        EXPECT_NEAR(box->size.z, c.length, 1e-4f);
        const Vector3 mid = box->transform()->Position();
        EXPECT_NEAR(mid.x, 0.f, 1e-4f);
        EXPECT_NEAR(mid.y, c.y, 1e-4f);
        // The box's long axis runs from twin A to twin B.
        const Vector3 along = box->transform()->TransformDirection(Vector3::Forward());
        EXPECT_NEAR(along.x, 1.f, 1e-4f);
        engine::LineRenderer* line = chain->GetComponent<engine::LineRenderer>();
        ASSERT_NE(line, nullptr);
        // Unlike the box, the line is not shortened by the buffers and runs the full distance
        // between the twins.
        EXPECT_NEAR(line->GetPosition(0).x, -c.halfGap, 1e-4f);
        EXPECT_NEAR(line->GetPosition(1).x, c.halfGap, 1e-4f);
        engine::Destroy(chain->gameObject());
        engine::Destroy(a->gameObject());
        engine::Destroy(b->gameObject());
        // Lets the destruction finish before the next case builds objects with the same names.
        engine.RunFrames(1);
    }
}

TEST_F(LinkedTwinsTest, TheBoxAndLineFollowMovingTwins) {
    LinkedTwins* chain = MakeTwins(2.5f);
    // Raising one twin by 2 tilts the chain. Its midpoint rises to 1 and its length becomes
    // sqrt(29) - 1.6, about 3.79, so the distance has to be measured in more than x.
    b->transform()->SetPosition({2.5f, 2.f, 0.f});
    engine.RunFrames(2);
    engine::BoxCollider* box = Box(chain);
    const Vector3 mid = box->transform()->Position();
    EXPECT_NEAR(mid.y, 1.f, 1e-3f);
    EXPECT_NEAR(box->size.z, std::sqrt(25.f + 4.f) - 1.6f, 1e-3f);
    EXPECT_NEAR(chain->GetComponent<engine::LineRenderer>()->GetPosition(1).y, 2.f, 1e-3f);
}

TEST_F(LinkedTwinsTest, TheChainKillsOnlyBetweenTheBuffersAndOnlyWhileBothTwinsLive) {
    // A hero at x = -2.45 stands 0.25 outside the box's end at -2.2, which must be enough to spare
    // him.
    struct Case {
        const char* what;
        float heroX;
        int killTwin;      // 0: none, 1: A, 2: B (struck before the hero arrives)
        bool deactivateB;  // B only inactive: the chain stays drawn but spares the hero
        bool dies;
    } cases[] = {
        {"the middle, both alive", 0.f, 0, false, true},
        {"beside a chest, inside the safe buffer", -2.45f, 0, false, false},
        {"the middle, twin A dead", 0.f, 1, false, false},
        {"the middle, twin B dead", 0.f, 2, false, false},
        {"the middle, twin B inactive", 0.f, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkedTwins* chain = MakeTwins(3.f);  // the box spans x -2.2 ... 2.2
        if (c.killTwin) (c.killTwin == 1 ? a : b)->PlayHit();
        if (c.deactivateB) b->gameObject()->SetActive(false);
        // Lets the chain notice the dead or inactive twin before the hero steps into it.
        engine.RunFrames(1);
        // The box is 0.4 thick around y = 0, so feet at -0.3 put the hero's body across it.
        Hero* hero = HeroAt(c.heroX, -0.3f);
        engine.RunFrames(3);
        EXPECT_EQ(hero->isHit, c.dies);
        // Only a death takes the chain down. With twin B merely inactive it still counts as
        // active, although it must not kill.
        EXPECT_EQ(chain->IsChainActive(), c.killTwin == 0);
        engine::Destroy(hero->gameObject());
        engine::Destroy(chain->gameObject());
        engine::Destroy(a->gameObject());
        engine::Destroy(b->gameObject());
        engine.RunFrames(1);
        // This static reference is shared by the enemies and would still refer to the hero just
        // destroyed, so it is cleared before the next case makes a new one.
        EnemyBase::cachedHeroReference.Reset();
    }
}

TEST_F(LinkedTwinsTest, EitherTwinsEndTakesTheChainDownForGood) {
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which == 0 ? "A struck" : which == 1 ? "B struck" : "B destroyed without dying");
        LinkedTwins* chain = MakeTwins(2.5f);
        engine::LineRenderer* line = chain->GetComponent<engine::LineRenderer>();
        ASSERT_TRUE(line->Enabled() && Box(chain)->Enabled());
        if (which == 0) a->PlayHit();
        if (which == 1) b->PlayHit();
        // No death is reported this way, so the chain has to notice by itself that its twin no
        // longer exists.
        if (which == 2) engine::Destroy(b->gameObject());
        engine.RunFrames(2);
        EXPECT_FALSE(chain->IsChainActive());
        EXPECT_FALSE(line->Enabled());
        EXPECT_FALSE(Box(chain)->Enabled());
        // The surviving twin walking about does not bring the chain back.
        if (which != 0) a->transform()->SetPosition({-1.f, 0.f, 0.f});
        engine.RunFrames(2);
        EXPECT_FALSE(chain->IsChainActive());
        engine::Destroy(chain->gameObject());
        if (a) engine::Destroy(a->gameObject());
        // In the last case B is already gone, and its raw pointer must not be used again.
        if (which != 2) engine::Destroy(b->gameObject());
        engine.RunFrames(3);
    }
}

TEST_F(LinkedTwinsTest, TheLoopFollowsTheSoundEffectsSwitchAndStopsWithTheChain) {
    GameObject* managers = engine::CreateGameObject("Managers");
    // Held inactive until the clip is registered, so both managers start with their data complete.
    managers->SetActive(false);
    SettingsManager* settings = managers->AddComponent<SettingsManager>();
    AudioManager* audio = managers->AddComponent<AudioManager>();
    SoundClipData row;
    row.soundType = Korvane::Audio::SoundType::LightningChainLoop;
    row.audioClip = engine::AudioClip::Generate("LightningChainLoop");
    row.volume = 0.5f;
    audio->soundClips.push_back(row);
    managers->SetActive(true);
    engine.RunFrames(1);

    // A chain made with the switch off stays silent until it is switched on.
    settings->ToggleSoundEffects();
    ASSERT_FALSE(settings->IsSoundEffectsEnabled());
    LinkedTwins* chain = MakeTwins(2.5f);
    engine::AudioSource* loop = chain->loopAudioSource.Get();
    ASSERT_NE(loop, nullptr);
    ASSERT_NE(loop->clip, nullptr);
    EXPECT_TRUE(loop->loop);
    EXPECT_FLOAT_EQ(loop->spatialBlend, 1.f);
    EXPECT_FALSE(loop->IsPlaying());
    settings->ToggleSoundEffects();
    // Checked without running a frame, so the toggle itself must start the loop rather than a
    // later update.
    EXPECT_TRUE(loop->IsPlaying());
    settings->ToggleSoundEffects();
    EXPECT_FALSE(loop->IsPlaying()) << "switched off: silent at once";
    settings->ToggleSoundEffects();
    EXPECT_TRUE(loop->IsPlaying());

    a->PlayHit();
    engine.RunFrames(1);
    EXPECT_FALSE(loop->IsPlaying());
    // Off and then on again. Ending on is what matters, since switching on would restart the loop
    // of a chain that is still up.
    settings->ToggleSoundEffects();
    settings->ToggleSoundEffects();
    EXPECT_FALSE(loop->IsPlaying()) << "a chain that is down stays silent";
}

TEST_F(LinkedTwinsTest, AResetPutsTheChainBackUp) {
    LinkedTwins* chain = MakeTwins(2.5f);
    b->PlayHit();
    engine.RunFrames(1);
    ASSERT_FALSE(chain->IsChainActive());
    // The twin is revived before the chain is reset, because a chain that finds a dead twin goes
    // down again.
    b->ResetState();
    chain->ResetState();
    engine.RunFrames(2);
    EXPECT_TRUE(chain->IsChainActive());
    EXPECT_TRUE(chain->GetComponent<engine::LineRenderer>()->Enabled());
    EXPECT_TRUE(Box(chain)->Enabled());
    // Shows that the restored chain kills again, beyond merely being drawn and enabled.
    Hero* hero = HeroAt(0.f, -0.3f);
    engine.RunFrames(3);
    EXPECT_TRUE(hero->isHit);
}

TEST_F(LinkedTwinsTest, WithoutBothTwinsTheComponentSwitchesItselfOff) {
    GameObject* go = engine::CreateGameObject("Chain");
    go->SetActive(false);
    LinkedTwins* chain = go->AddComponent<LinkedTwins>();
    // Only twin A is assigned and twin B stays null, so the chain must disable itself before
    // creating its box holder.
    chain->twinA = MakeEnemy<HarmlessEnemy>("TwinA", 0.f, false);
    go->SetActive(true);
    engine.RunFrames(2);
    EXPECT_FALSE(chain->Enabled());
    EXPECT_EQ(go->transform()->Find(LinkedTwins::kHolderName), nullptr);
}

}  // namespace
