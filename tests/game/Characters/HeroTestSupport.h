/*
 * Gives the hero tests a common scene: a fixture that resets the shared managers, fixes the
 * screen, camera and frame length, and builds walls and heroes in code. SetUp has to run before
 * the helpers, since ScreenOf needs its camera. A test usually makes a floor or walls, then a hero
 * with MakeHero, and steps the engine while reading the hero, its body or its animation state. The
 * tests hold plain pointers to objects that live in the engine's scene.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Audio/AudioManager.h"
#include "game/Characters/Hero.h"
#include "game/GameLayers.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/CameraShakeManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/SettingsManager.h"
#include "game/Managers/SlowMotionManager.h"
#include "game/Panels/HomePanel.h"
#include "game/Weapons/SkeinWeb.h"
#include "tests/game/Characters/HeroTestAccess.h"
#include "tests/game/GameTestSupport.h"

namespace hero_test {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using Korvane::Characters::Hero;
using Access = Korvane::Characters::HeroTestAccess;

// Selects the layer that Wall puts its boxes on; the webs use it to find what they can attach to.
// Both must name the same layer.
inline constexpr int kWallMask = 1 << Korvane::kLayerWall;

// A running engine where one frame is one physics step (0.02 s), a 540x960 screen and an
// orthographic main camera at z = -10 with size 5 (96 pixels per unit, origin on screen centre).
class HeroTest : public korvane_test::GameTest {
protected:
    // The managers are shared by the whole process, so they are reset before anything is built and
    // a test does not inherit another's state.
    void SetUp() override {
        GameTest::SetUp();
        for (auto reset :
             {&Korvane::Managers::PlayerControlAggregator::ResetForTesting,
              &Korvane::Managers::SlowMotionManager::ResetForTesting,
              &Korvane::Managers::CameraManager::ResetForTesting,
              &Korvane::Managers::CameraShakeManager::ResetForTesting, &SettingsManager::ResetForTesting,
              &HomePanel::ResetForTesting, &AudioManager::ResetForTesting})
            reset();
        engine::Resources::SetRoot(std::string(KORVANE_SOURCE_DIR) + "/assets");
        // Equal to the physics step, which gives one step per frame and makes frame counts convert
        // directly: 50 frames are 1 s.
        engine.SetFrameSeconds(0.02);
        engine::Screen::SetSize(540, 960);
        engine::Input::Reset();
        engine.GetModule<engine::InputModule>();
        GameObject* camGo = engine::CreateGameObject("Main Camera");
        camGo->tag = "MainCamera";
        camGo->transform()->SetPosition({0, 0, -10});
        camera = camGo->AddComponent<engine::Camera>();
        camera->orthographic = true;
        // Half the visible height in world units: 960 pixels over 2 * 5 units gives 96 pixels per
        // unit.
        camera->orthographicSize = 5;
        // Fetched after the resets above, so the fixture's pointers refer to the managers the test
        // will use.
        gate = Korvane::Managers::PlayerControlAggregator::Instance();
        gate->SetAllowFromUI(true);
        smm = Korvane::Managers::SlowMotionManager::Instance();
    }
    // The time scale and physics step are global, and a test that ends during slow motion would
    // leave them changed for the next one.
    void TearDown() override {
        engine::Input::Reset();
        engine::Time::SetTimeScale(1.f);
        engine::Time::SetFixedDeltaTime(0.02f);
        GameTest::TearDown();
    }

    // A static "Wall" box given by its centre and size.
    GameObject* Wall(const std::string& name, Vector3 center, Vector3 size) {
        GameObject* go = engine::CreateGameObject(name);
        go->layer = Korvane::kLayerWall;
        go->transform()->SetPosition(center);
        go->AddComponent<engine::BoxCollider>()->size = size;
        return go;
    }

    // Picks the optional parts of a hero. Without the animator, State returns an empty string;
    // without the webs, Web must not be called.
    struct Options {
        bool animator = true;
        bool webs = true;
        bool arrow = false;
    };
    // The hero's pieces built in code: body, own collider, animator, web lines, optional arrow.
    Hero* MakeHero(Vector3 pivot, Options o) {
        GameObject* go = engine::CreateGameObject("Korvane");
        go->layer = Korvane::kLayerHero;
        // Kept inactive while the parts are added, so the hero's start-up runs at SetActive(true)
        // below, when its body, collider, model and webs are all in place.
        go->SetActive(false);
        go->transform()->SetPosition(pivot);
        body = go->AddComponent<engine::Rigidbody>();
        body->useGravity = false;
        // The sphere covers 0.1 to 0.5 above the pivot, and its centre is level with the webs at
        // 0.3.
        auto* col = go->AddComponent<engine::SphereCollider>();
        col->radius = 0.2f;
        col->center = {0, 0.3f, 0};
        Hero* hero = go->AddComponent<Hero>();
        if (o.animator) {
            // On a child, as in the template: its poses move the model, not the hero.
            animator = engine::CreateGameObject("Model", go->transform())->AddComponent<engine::Animator>();
            animator->runtimeAnimatorController =
                engine::Resources::Load<engine::AnimatorController>("animators/Hero.controller");
        }
        if (o.arrow) hero->arrowPrefab = engine::Resources::Load<engine::Template>("characters/HeroArrow");
        if (o.webs) {
            // These names are the ones to pass to Web, which finds the children by them.
            for (const char* name : {"SkeinWebLeft", "SkeinWebRight"}) {
                GameObject* w = engine::CreateGameObject(name, go->transform());
                w->transform()->SetLocalPosition({0, 0.3f, 0});
                w->AddComponent<engine::LineRenderer>();
                auto* web = w->AddComponent<Korvane::Weapons::SkeinWeb>();
                web->palmTransform = w->transform();
                web->wallLayerMask = kWallMask;
            }
        }
        go->SetActive(true);
        engine.RunFrames(1);  // start-up
        return hero;
    }
    // A separate overload is needed because the default member values of a nested struct cannot be
    // used in a default argument inside the enclosing class.
    Hero* MakeHero(Vector3 pivot) { return MakeHero(pivot, Options{}); }

    // The floor's top at y = 0; a hero standing on it has its pivot at y = -0.02.
    GameObject* Floor() { return Wall("Floor", {0, -0.5f, 0}, {40, 1, 2}); }
    static constexpr float kOnFloor = -0.02f;

    // Name of the state on the animator's first layer, for the hero made last with an animator.
    std::string State() const {
        return animator ? animator->GetCurrentAnimatorStateInfo(0).name : std::string();
    }
    // Turns a world position into pixels for simulated touches: (1, 0, 0) becomes (270 + 96, 480)
    // = (366, 480).
    Vector2 ScreenOf(Vector3 world) const {
        const Vector3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Expects a hero made with webs and one of their two names; the result of Find is used without
    // a null check.
    Korvane::Weapons::SkeinWeb* Web(Hero* h, const char* name) const {
        return h->transform()->Find(name)->gameObject()->GetComponent<Korvane::Weapons::SkeinWeb>();
    }
    // Call it once the hero is moving, since a hero that has not set off yet also meets the
    // condition. The default limit of 600 frames is 12 s.
    bool RunUntilLanded(Hero* h, int maxFrames = 600) {
        return engine.RunUntil([h] { return !h->isMoving; }, maxFrames);
    }

    engine::Camera* camera = nullptr;
    // The body and the animator belong to the hero made last; a second MakeHero call replaces
    // them.
    engine::Rigidbody* body = nullptr;
    engine::Animator* animator = nullptr;
    Korvane::Managers::PlayerControlAggregator* gate = nullptr;
    Korvane::Managers::SlowMotionManager* smm = nullptr;
};

// Compares axis by axis, so eps bounds each coordinate and not the distance between the points. It
// is inline because the header may be included by several test files.
inline void ExpectNear(Vector3 a, Vector3 b, float eps, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

}  // namespace hero_test
