/*
 * Checks that the wall, ledge and block materials take on the scenery set that belongs to the
 * camera's current background. The camera and scenery managers share one rig. A test either sets
 * the background index directly and runs a frame, or raises the level change and looks at once.
 * ExpectShows then compares all three materials with the expected set.
 */
#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/SceneryManager.h"
#include "tests/game/Characters/HeroTestSupport.h"

namespace {

using Korvane::Managers::CameraManager;
using Korvane::Managers::SceneryManager;
using Korvane::Managers::ScenerySet;

class SceneryManagerTest : public hero_test::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        Korvane::Managers::LevelManager::ResetForTesting();
        engine::GameObject* rig = engine::CreateGameObject("CameraRig");
        rig->SetActive(false);
        cm = rig->AddComponent<CameraManager>();
        // No renderers to begin with; the test that lets the camera choose a background adds its
        // own.
        cm->backgroundRenderers.clear();
        sm = rig->AddComponent<SceneryManager>();
        for (auto* m : {&sm->wallMaterial, &sm->ledgeMaterial, &sm->blockMaterial}) {
            *m = std::make_shared<engine::Material>();
            (*m)->color = {0.2f, 0.2f, 0.3f, 1};
        }
        for (int i = 0; i < 3; ++i) sm->indexedSets.push_back(Set(0.1f * static_cast<float>(i + 1)));
        sm->horizontalSet = Set(0.7f);
        sm->newArtSet = Set(0.9f);
        // Activated last, when the materials and all five sets are in place.
        rig->SetActive(true);
        engine.RunFrames(1);
    }
    void TearDown() override {
        // The channel is static, so handlers left in it would outlast this rig.
        Korvane::Managers::LevelManager::OnLevelChanged.Clear();
        HeroTest::TearDown();
    }
    // A set whose colours all carry `tone`.
    static ScenerySet Set(float tone) {
        // The tone sits in a different colour channel for wall, ledge and block, so swapped
        // surfaces are noticed. The five sets use different tones, so a wrong set is noticed too.
        ScenerySet s;
        s.wallTexture = engine::Texture::Solid({tone, 0, 0, 1});
        s.ledgeTexture = engine::Texture::Solid({0, tone, 0, 1});
        s.blockTexture = engine::Texture::Solid({0, 0, tone, 1});
        s.wallColor = {tone, 1, 1, 1};
        s.ledgeColor = {1, tone, 1, 1};
        s.blockColor = {1, 1, tone, 1};
        s.edgeColor = {tone, tone, tone, 0.9f};
        return s;
    }
    void ExpectShows(const ScenerySet& s) const {
        EXPECT_EQ(sm->wallMaterial->texture, s.wallTexture);
        EXPECT_EQ(sm->ledgeMaterial->texture, s.ledgeTexture);
        EXPECT_EQ(sm->blockMaterial->texture, s.blockTexture);
        EXPECT_EQ(sm->wallMaterial->color, s.wallColor);
        EXPECT_EQ(sm->ledgeMaterial->color, s.ledgeColor);
        EXPECT_EQ(sm->blockMaterial->color, s.blockColor);
        for (auto* m : {sm->wallMaterial.get(), sm->ledgeMaterial.get(), sm->blockMaterial.get()})
            EXPECT_EQ(m->edgeColor, s.edgeColor);
    }

    CameraManager* cm = nullptr;
    SceneryManager* sm = nullptr;
};

TEST_F(SceneryManagerTest, SurfacesFollowTheBackgroundTheCameraShows) {
    EXPECT_FALSE(sm->wallMaterial->texture) << "no background yet: the materials stay as they are";
    struct Case {
        int background;
        const ScenerySet* set;
    };
    // Indices from 0 up pick an indexed set, -2 the horizontal one and -3 the new art. No case
    // repeats the index before it, so each needs a real change, and the last one leaves set 2
    // showing for the check after the loop.
    for (const Case c :
         {Case{1, &sm->indexedSets[1]}, Case{0, &sm->indexedSets[0]}, Case{-2, &sm->horizontalSet},
          Case{-3, &sm->newArtSet}, Case{2, &sm->indexedSets[2]}}) {
        SCOPED_TRACE(c.background);
        cm->currentBackgroundSpriteIndex = c.background;
        engine.RunFrames(1);
        EXPECT_EQ(sm->AppliedBackgroundIndex(), c.background);
        ExpectShows(*c.set);
    }
    // An index without a set (more backgrounds than sets) leaves the last surfaces in place.
    cm->currentBackgroundSpriteIndex = 5;
    engine.RunFrames(1);
    ExpectShows(sm->indexedSets[2]);
}

// The camera hears the level change first and picks its background; the surfaces change within
// the same event, before the new level's first frame is drawn.
TEST_F(SceneryManagerTest, ALevelChangeDressesTheSurfacesWithinTheEvent) {
    cm->backgroundRenderers = {engine::CreateGameObject("Bg")->AddComponent<engine::SpriteRenderer>()};
    cm->backgroundSprites.clear();
    // Three sprites, because the level change below is expected to pick index 2, the last of them.
    for (int i = 0; i < 3; ++i) cm->backgroundSprites.push_back(std::make_shared<engine::Sprite>());
    // No frame runs between the event and the checks, so a scenery manager that only looked at the
    // index once per frame would still show the old surfaces here.
    Korvane::Managers::LevelManager::OnLevelChanged.Invoke(25);
    EXPECT_EQ(cm->GetCurrentBackgroundIndex(), 2);
    ExpectShows(sm->indexedSets[2]);
}

}  // namespace
