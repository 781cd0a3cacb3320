/*
 * Tests of the fading copies that a flying object leaves behind. Make builds a flyer with a chosen
 * number of meshes and wakes it, Fly moves it frame by frame at 60 frames per second, and the
 * tests then read the controller's pool size, active count and alphas. The device profile, the
 * list of missing shaders and the debug log switch are shared by the whole process, so the fixture
 * restores them after each test. A device profile has to be set before Make, because the
 * controller is expected to be off as soon as it wakes on a low-end one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/SystemInfo.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "game/Characters/GhostAfterimageController.h"
#include "game/Framework/DevicePerformanceChecker.h"
#include "game/Framework/GameDebug.h"
#include "tests/game/GameTestSupport.h"

using engine::Material;
using Korvane::Characters::GhostAfterimageController;

namespace {

// The two profiles differ in the graphics API alone. Memory, shader level and threading stay high
// in both, so a low-end verdict can only come from OpenGLES2. The refresh comes last so that the
// checker judges the complete set of values.
void UseDevice(bool lowEnd) {
    using engine::SystemInfo;
    SystemInfo::SetGraphicsDeviceType(lowEnd ? engine::GraphicsDeviceType::OpenGLES2
                                             : engine::GraphicsDeviceType::Metal);
    SystemInfo::SetSystemMemorySize(8192);
    SystemInfo::SetGraphicsShaderLevel(50);
    SystemInfo::SetGraphicsMemorySize(4096);
    SystemInfo::SetGraphicsMultiThreaded(true);
    Korvane::Framework::DevicePerformanceChecker::RefreshCheck();
}

class AfterimageTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        UseDevice(false);
    }
    // These values are static and would leak into the next test. The checker is refreshed after
    // the machine's own values are back, otherwise it would keep the verdict for the simulated
    // device.
    void TearDown() override {
        GhostAfterimageController::missingShadersForTesting.clear();
        Q_GameFramework::GameDebug::needDebugLogShow = false;
        engine::SystemInfo::ResetToMachine();
        Korvane::Framework::DevicePerformanceChecker::RefreshCheck();
        GameTest::TearDown();
    }
    // A flying object with `meshes` mesh children; the controller is made at activation.
    GhostAfterimageController* Make(int meshes, int maxCount = 24) {
        flyer = engine::CreateGameObject("Flyer");
        // The flyer stays inactive while it is built, so the cap and the mesh children are already
        // in place when the controller wakes. Setting maxAfterimageCount after activation would
        // come too late for the prewarmed pool.
        flyer->SetActive(false);
        ghost = flyer->AddComponent<GhostAfterimageController>();
        ghost->maxAfterimageCount = maxCount;
        for (int i = 0; i < meshes; ++i) {
            engine::GameObject* part =
                engine::CreatePrimitive(engine::PrimitiveType::Capsule, "Part", flyer->transform());
            // Each part has its own material, so three meshes also mean three source materials.
            auto m = std::make_shared<Material>();
            m->color = engine::Color(0.2f, 0.8f, 0.7f, 1.f);
            part->GetComponent<engine::MeshRenderer>()->SetSharedMaterial(m);
        }
        flyer->SetActive(true);
        return ghost;
    }
    // Moves the flyer `speed` units per second along x for `frames` frames of 1/60 s.
    void Fly(float speed, int frames) {
        // The position changes before the frame runs, so the controller sees the step in that same
        // frame. At speed 10 a step is 10 / 60 = 0.167 units, and 120 frames cover 20 units in 2
        // s.
        for (int i = 0; i < frames; ++i) {
            engine::Vector3 p = flyer->transform()->Position();
            p.x += speed / 60.f;
            flyer->transform()->SetPosition(p);
            engine.RunFrames(1);
        }
    }
    engine::GameObject* flyer = nullptr;
    GhostAfterimageController* ghost = nullptr;
};

}  // namespace

// A copy lives 0.6 s, so 12 live copies of one mesh mean a capture about every 0.05 s, or three
// frames. Three meshes would need 36 copies and are held at the cap of 24. A cap of 2 still gives
// 4 copies, which is why the upper bound below is max(maxCount, 4).
TEST_F(AfterimageTest, ASteadyFlightKeepsAboutTwelveCopiesPerMeshUpToTheCap) {
    struct Case {
        int meshes, maxCount, expected;
    };
    for (Case c : {Case{1, 24, 12}, Case{3, 24, 24}, Case{1, 2, 4}}) {
        SCOPED_TRACE(std::to_string(c.meshes) + " meshes, cap " + std::to_string(c.maxCount));
        Make(c.meshes, c.maxCount);
        // The pool is filled at activation, before the effect is switched on: 12 copies for a cap
        // of 24, but 2 for a cap of 2.
        EXPECT_EQ(ghost->PooledAfterimageCount(), std::min(c.maxCount, 12)) << "prewarmed";
        ghost->SetActive(true);
        Fly(10.f, 120);
        EXPECT_NEAR(ghost->ActiveAfterimageCount(), c.expected, 1);
        EXPECT_LE(ghost->ActiveAfterimageCount(), std::max(c.maxCount, 4));
        const std::vector<float> alphas = ghost->ActiveAlphas();
        EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end())) << "oldest first, faded most";
        // The old flyer is removed and a frame is run before the next case builds its own, so the
        // cases do not overlap.
        engine::Destroy(flyer);
        engine.RunFrames(1);
    }
}

// Two gates are crossed one at a time: a minimum speed, then a minimum distance from the last
// capture. The first capture has no earlier one to be measured from, so speed alone decides it,
// also after the effect is switched off and on again.
TEST_F(AfterimageTest, SpeedAndDistanceGatesAndTheSwitch) {
    Make(1);
    ghost->SetActive(true);
    Fly(0.f, 30);
    EXPECT_EQ(ghost->ActiveAfterimageCount(), 0) << "standing still";
    Fly(0.3f, 30);
    EXPECT_EQ(ghost->ActiveAfterimageCount(), 0) << "slower than 0.5 units/s";
    Fly(0.9f, 1);   // fast enough for one frame: the first capture
    // Each frame adds 0.9 / 60 = 0.015 units, so ten frames add 0.15. An eleventh would reach
    // 0.165 and pass the distance gate.
    Fly(0.9f, 10);  // 0.15 units more: still within 0.16 of it
    EXPECT_EQ(ghost->ActiveAfterimageCount(), 1);
    Fly(10.f, 30);
    ASSERT_GT(ghost->ActiveAfterimageCount(), 5);
    // No frame runs between the switch and the check, so the copies have to be cleared inside
    // SetActive itself.
    ghost->SetActive(false);
    EXPECT_EQ(ghost->ActiveAfterimageCount(), 0) << "gone in the same frame";
    Fly(10.f, 10);
    EXPECT_EQ(ghost->ActiveAfterimageCount(), 0) << "off: nothing captured";
    ghost->SetActive(true);
    Fly(10.f, 1);
    EXPECT_EQ(ghost->ActiveAfterimageCount(), 1) << "on again: the first passing frame captures";
}

// Alpha falls linearly from the tint's alpha to zero: 0.5 at the start, 0.25 after 18 frames. The
// last 19 frames bring the age to 37 / 60 = 0.617 s, just past the life of 0.6 s, and the copy is
// gone.
TEST_F(AfterimageTest, ACopyStartsAtTheTintAlphaAndFadesOverItsLife) {
    Make(1);
    ghost->afterimageColor = engine::Color(1.f, 1.f, 1.f, 0.5f);
    ghost->captureIntervalSeconds = 100.f;  // one copy only
    ghost->SetActive(true);
    Fly(10.f, 1);
    ASSERT_EQ(ghost->ActiveAfterimageCount(), 1);
    EXPECT_NEAR(ghost->ActiveAlphas()[0], 0.5f, 0.01f);
    Fly(10.f, 18);  // 0.3 s: half its life
    EXPECT_NEAR(ghost->ActiveAlphas()[0], 0.25f, 0.02f);
    Fly(10.f, 19);
    EXPECT_EQ(ghost->ActiveAfterimageCount(), 0);
}

// Standard and Pipeline/Lit can blend by themselves and keep their shader. The others go down a
// chain: Legacy Shaders/Transparent/Diffuse, Sprites/Default, Unlit/Transparent. Each row takes
// away one more link. With the whole chain missing, the source shader stays, opaque, with alpha 1
// and queue 2000, and a message is logged.
TEST_F(AfterimageTest, ShaderNamesMapToTheTransparentPathsWithFallbacks) {
    Make(1);
    ghost->afterimageColor = engine::Color(1.f, 0.5f, 1.f, 0.5f);
    auto texture = engine::Texture::Solid(engine::Color::White());
    struct Case {
        const char* shader;
        std::vector<std::string> missing;
        const char* resultShader;
        float alpha;          // of the template's colour
        const char* keyword;  // switched on, or empty
        int queue;
    };
    const std::vector<Case> cases = {
        {"Standard", {}, "Standard", 0.5f, "_ALPHABLEND_ON", 3000},
        {"Pipeline/Lit", {}, "Pipeline/Lit", 0.5f, "_SURFACE_TYPE_TRANSPARENT", 3000},
        {"Mobile/Diffuse", {}, "Legacy Shaders/Transparent/Diffuse", 0.5f, "", 3000},
        {"Unlit/Texture", {"Legacy Shaders/Transparent/Diffuse"}, "Sprites/Default", 0.5f, "", 3000},
        {"Mobile/Bumped Diffuse",
         {"Legacy Shaders/Transparent/Diffuse", "Sprites/Default"},
         "Unlit/Transparent",
         0.5f,
         "",
         3000},
        {"Mobile/Diffuse",
         {"Legacy Shaders/Transparent/Diffuse", "Sprites/Default", "Unlit/Transparent"},
         "Mobile/Diffuse",
         1.f,
         "",
         2000},
    };
    // The message of the last row goes through the debug log, so the switch is on for the whole
    // table; TearDown turns it off.
    Q_GameFramework::GameDebug::needDebugLogShow = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shader) + " without " + std::to_string(c.missing.size()) + " fallbacks");
        GhostAfterimageController::missingShadersForTesting = c.missing;
        // Every row gets a fresh source, because the result is remembered per source material and
        // a shared one would return the first row's answer.
        auto source = std::make_shared<Material>();
        source->shader = c.shader;
        source->texture = texture;
        source->EnableKeyword("_ALPHATEST_ON");
        if (std::string(c.shader) == "Pipeline/Lit")
            source->SetColor("_BaseColor", engine::Color(1.f, 1.f, 1.f, 1.f));
        // A new capture for each row keeps the message of one row from counting for another.
        engine::LogCapture cap;
        std::shared_ptr<Material> m = ghost->GetOrCreateTransparentMaterial(source);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->shader, c.resultShader);
        EXPECT_NEAR(m->color.a, c.alpha, 1e-6f);
        EXPECT_EQ(m->renderQueue, c.queue);
        EXPECT_EQ(m->texture, texture) << "the main texture is kept";
        if (*c.keyword) {
            EXPECT_TRUE(m->IsKeywordEnabled(c.keyword));
        }
        // Alpha test has to go off when the same shader is switched to blending. The opaque last
        // row also keeps its shader, so the queue is part of the condition.
        if (std::string(c.resultShader) == c.shader && c.queue == 3000) {
            EXPECT_FALSE(m->IsKeywordEnabled("_ALPHATEST_ON"));
        }
        EXPECT_EQ(cap.Contains("找不到支持透明的回退 Shader"), c.queue == 2000);
        EXPECT_EQ(ghost->GetOrCreateTransparentMaterial(source), m) << "made once per hero material";
    }
    // An override material: its copy with the tint and the hero's texture.
    auto base = std::make_shared<Material>();
    // The missing list still names Sprites/Default from the last row. The override is expected to
    // keep that shader all the same, so it does not go through the fallback chain.
    base->shader = "Sprites/Default";
    ghost->overrideAfterimageBaseMaterial = base;
    auto source = std::make_shared<Material>();
    source->texture = texture;
    std::shared_ptr<Material> m = ghost->GetOrCreateTransparentMaterial(source);
    EXPECT_EQ(m->shader, "Sprites/Default");
    EXPECT_EQ(m->color, ghost->afterimageColor);
    EXPECT_EQ(m->texture, texture);
}

// Switching the effect on does not overrule the device check: the component stays disabled,
// nothing is prewarmed and a fast flight leaves no copies.
TEST_F(AfterimageTest, OffOnLowEndDevices) {
    UseDevice(true);
    Make(1);
    EXPECT_TRUE(ghost->IsDisabledByDevice());
    EXPECT_FALSE(ghost->Enabled());
    EXPECT_EQ(ghost->PooledAfterimageCount(), 0);
    ghost->SetActive(true);
    EXPECT_FALSE(ghost->IsEffectActive());
    Fly(10.f, 30);
    EXPECT_EQ(ghost->ActiveAfterimageCount(), 0);
}
