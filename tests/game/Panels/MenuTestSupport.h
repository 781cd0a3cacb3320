/*
 * Gives the menu panel tests a common starting point: menu singletons reset, static listeners gone
 * and the recording SDK already initialized with empty logs. SetUp starts the base fixture first,
 * resets the menus, initializes the SDK and then empties its logs, so Events and Calls return what
 * the test itself caused. TearDown resets the same menu state while the base fixture is still up.
 * The small builders create canvases, buttons and texts in code, and Click runs a button's
 * handlers directly.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/Characters/Hero.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/UIPanelFaderService.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/CoinManager.h"
#include "game/Managers/PlayerControlAggregator.h"
#include "game/Managers/SkillManager.h"
#include "game/Managers/VerticalLevelManager.h"
#include "game/Managers/VerticalModeController.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/InGamePanel.h"
#include "game/Panels/UIShowManager.h"
#include "tests/game/Runtime/SdkTestSupport.h"

namespace menu_test {

// A running engine with a recording SDK that has started, and fresh menu singletons.
class MenuTest : public korvane_test::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        ResetMenus();
        MySDKManager::SDKInitialize();
        // Drops whatever initialization recorded, so a test can compare a whole event list instead
        // of searching in it.
        sdk->events.clear();
        sdk->calls.clear();
    }
    void TearDown() override {
        // The flag is static, so a test that switched it on would otherwise leave it on for later
        // tests.
        Q_GameFramework::GameDebug::needDebugLogShow = false;
        ResetMenus();
        SdkTest::TearDown();
    }
    static void ResetMenus() {
        // The braced list needs entries of one pointer type, so each reset has to be a static
        // function with the same signature.
        for (auto reset :
             {&Korvane::Managers::CoinManager::ResetForTesting,
              &Korvane::Managers::SkillManager::ResetForTesting, &HomePanel::ResetForTesting,
              &InGamePanel::ResetForTesting, &Korvane::Managers::PlayerControlAggregator::ResetForTesting,
              &Framework::UIPanelFaderService::ResetForTesting,
              &Korvane::Managers::CameraManager::ResetForTesting,
              &Korvane::Managers::VerticalLevelManager::ResetForTesting,
              &Korvane::Managers::VerticalModeController::ResetForTesting})
            reset();
        // Static channels outlive a test's objects: start each test without old listeners.
        using SM = Korvane::Managers::SkillManager;
        SM::OnSkillDataChanged.Clear();
        SM::OnSpeedSkillStarted.Clear();
        SM::OnSpeedSkillEnded.Clear();
        SM::OnStrengthSkillStarted.Clear();
        SM::OnStrengthSkillEnded.Clear();
        Korvane::Managers::CoinManager::OnCoinsChanged.Clear();
        HomePanel::OnPlayerControlStateChanged.Clear();
        Korvane::Managers::LevelManager::OnLevelChanged.Clear();
        Korvane::Managers::GameStateManager::OnGameStateChanged.Clear();
        Korvane::Managers::CameraManager::OnVictoryCloseupStateChanged.Clear();
        Korvane::Characters::Hero::OnHeroDeath.Clear();
    }

    // Recorded analytics events whose name is `name` ("res {...json}" with the name cut off).
    std::vector<std::string> Events(const std::string& name) const {
        std::vector<std::string> out;
        // The added space makes this match the whole event name: "ue" matches "ue {...}" but not
        // "ue_x {...}". The cut is name length plus one, here 3, which leaves just the JSON.
        for (const auto& e : sdk->events)
            if (e.rfind(name + " ", 0) == 0) out.push_back(e.substr(name.size() + 1));
        return out;
    }
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        // Unlike Events, this keeps the full string and adds no space, so a prefix may run on into
        // the JSON arguments.
        for (const auto& c : sdk->calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    // A canvas object for UI children.
    engine::GameObject* Canvas(const std::string& name = "Canvas") {
        engine::GameObject* go = engine::CreateGameObject(name);
        go->AddComponent<engine::Canvas>();
        return go;
    }
    engine::Button* MakeButton(const std::string& name, engine::GameObject* parent) {
        engine::GameObject* go = engine::CreateGameObject(name, parent->transform());
        go->AddComponent<engine::Image>();
        return go->AddComponent<engine::Button>();
    }
    engine::Text* MakeText(const std::string& name, engine::GameObject* parent) {
        return engine::CreateGameObject(name, parent->transform())->AddComponent<engine::Text>();
    }
    // Invokes the event itself without looking at visibility or interactable, so tests can click
    // hidden buttons and must check those states separately.
    void Click(engine::Button* b) { b->onClick.Invoke(); }
};

}  // namespace menu_test
