#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Weapons/EffectSpares.h"
#include "game/Weapons/FlyBomb.h"
#include "tests/game/GameTestSupport.h"

namespace {

using engine::GameObject;
using engine::ParticleSystem;
using Korvane::Weapons::EffectSpares;
using Korvane::Weapons::FlyBomb;

// What a played blast shows over its first frames, and the ids around it.
struct Played {
    uint64_t firstId = 0;                     // the next id when it was played
    uint64_t idsTaken = 0;                    // by playing it, up to the next object made
    std::vector<uint64_t> systemIds;          // its systems' ids, from firstId
    std::vector<engine::Particle> particles;  // every system's, frame after frame
};

class EffectSparesTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
        blast = engine::Resources::Load<engine::Template>("effects/BombExplosion");
        ASSERT_TRUE(blast);
    }
    static std::vector<ParticleSystem*> Systems(GameObject* fx) {
        std::vector<ParticleSystem*> out;
        fx->VisitSubtree(false, [&](GameObject* g) {
            if (auto* p = g->GetComponent<ParticleSystem>()) out.push_back(p);
            return true;
        });
        return out;
    }
    // Through the spares (`fresh` false), or a plain instance seeded as one made at `seedAs`
    // would have been (its systems' ids offset as in `like`).
    Played PlayAndWatch(bool fresh = false, uint64_t seedAs = 0, const Played* like = nullptr) {
        Played out;
        out.firstId = engine::Object::TakeIds(0);  // the next id, none taken
        GameObject* fx =
            fresh ? engine::Instantiate(blast, at, engine::Quaternion::Identity())
                  : EffectSpares::Play(blast, at, engine::Quaternion::Identity(), FlyBomb::kEffectLifetime);
        EXPECT_TRUE(fx);
        if (!fx) return out;
        out.idsTaken = engine::CreateGameObject("Next")->GetInstanceID() - out.firstId;
        const std::vector<ParticleSystem*> systems = Systems(fx);
        for (size_t k = 0; k < systems.size(); ++k) {
            out.systemIds.push_back(systems[k]->GetInstanceID() - out.firstId);
            if (like) systems[k]->SeedFromId(seedAs + like->systemIds.at(k));
        }
        for (int frame = 0; frame < 12; ++frame) {
            engine.RunFrames(1);
            for (ParticleSystem* p : systems) {
                const auto& ps = p->Particles();
                out.particles.insert(out.particles.end(), ps.begin(), ps.end());
            }
        }
        if (fresh) engine::Destroy(fx);
        return out;
    }
    // Bit for bit (Vector3's and Color's == are approximate).
    static bool Exact(const engine::Vector3& a, const engine::Vector3& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    static void ExpectSameParticles(const Played& want, const Played& got) {
        ASSERT_EQ(got.particles.size(), want.particles.size());
        for (size_t i = 0; i < want.particles.size(); ++i) {
            const engine::Particle &a = want.particles[i], &b = got.particles[i];
            ASSERT_TRUE(Exact(a.position, b.position) && Exact(a.velocity, b.velocity) && a.age == b.age &&
                        a.lifetime == b.lifetime && a.size == b.size && a.color.r == b.color.r &&
                        a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a)
                << "particle record " << i;
        }
    }
    std::shared_ptr<engine::Template> blast;
    const engine::Vector3 at{1.5f, 2.f, 0.f};
};

// A spare made ahead of time plays, the first time and after its return, exactly as a fresh
// instance made at that moment would: the same ids taken, the same particles frame by frame.
TEST_F(EffectSparesTest, ASparePlaysExactlyAsAFreshInstance) {
    const Played fresh = PlayAndWatch(true);
    ASSERT_EQ(fresh.systemIds.size(), 2u);
    ASSERT_GT(fresh.particles.size(), 90u);

    EffectSpares::Reserve(blast);
    ASSERT_TRUE(EffectSpares::Instance());
    EXPECT_EQ(EffectSpares::Instance()->IdleCount(blast.get()), 1u);
    const uint64_t next = engine::Object::TakeIds(0);
    EXPECT_EQ(engine::CreateGameObject("After the spare")->GetInstanceID(), next);  // no id shifted

    for (const char* turn : {"first play", "played again after its return"}) {
        SCOPED_TRACE(turn);
        const Played spare = PlayAndWatch();
        EXPECT_EQ(EffectSpares::Instance()->IdleCount(blast.get()), 0u);
        EXPECT_EQ(spare.idsTaken, fresh.idsTaken);
        const Played reference = PlayAndWatch(true, spare.firstId, &fresh);
        ExpectSameParticles(reference, spare);
        engine.RunFrames(150);  // past the lifetime: back among the idle
        EXPECT_EQ(EffectSpares::Instance()->IdleCount(blast.get()), 1u);
    }
    // Unseeded, a spare's particles are not a fresh one's at another moment: the check has teeth.
    const Played spare = PlayAndWatch();
    const Played other = PlayAndWatch(true);
    EXPECT_NE(spare.particles.front().velocity.x, other.particles.front().velocity.x);
}

// A bomb keeps one spare of its blast while it lives; one gone while its spare plays leaves none.
TEST_F(EffectSparesTest, ABombHoldsOneSpareWhileItLives) {
    auto makeBomb = [&] {
        GameObject* go = engine::CreateGameObject("Bomb");
        go->SetActive(false);
        go->AddComponent<FlyBomb>()->explosionEffectPrefab = blast;
        go->SetActive(true);
        return go;
    };
    GameObject* a = makeBomb();
    GameObject* b = makeBomb();
    ASSERT_TRUE(EffectSpares::Instance());
    EXPECT_EQ(EffectSpares::Instance()->IdleCount(blast.get()), 2u);
    engine::Destroy(a);
    engine.RunFrames(1);
    EXPECT_EQ(EffectSpares::Instance()->IdleCount(blast.get()), 1u);
    b->GetComponent<FlyBomb>()->PlayEffectOnly();
    EXPECT_EQ(EffectSpares::Instance()->IdleCount(blast.get()), 0u);
    engine::Destroy(b);
    engine.RunFrames(150);
    EXPECT_EQ(EffectSpares::Instance()->IdleCount(blast.get()), 0u);
    makeBomb();
    EXPECT_EQ(EffectSpares::Instance()->IdleCount(blast.get()), 1u);
}

}  // namespace
