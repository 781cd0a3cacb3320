/*
 * Checks that the settings dialog and SettingsManager stay in step both ways: flipping a toggle
 * changes the switch, its stored value and its icon, and a change made in the manager comes back
 * to the toggle. The fixture builds the dialog in code and by default runs one frame, after which
 * the panel has hidden its root and reacts to its toggles. The manager's events are static, so
 * their subscribers are cleared before each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Preferences.h"
#include "engine/render/Sprite.h"
#include "game/Managers/SettingsManager.h"
#include "game/Panels/SettingPanel.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::Preferences;

namespace {

class SettingPanelTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        SettingsManager::ResetForTesting();
        // Subscribers left by an earlier test would otherwise still be called, possibly on a panel
        // that is gone.
        SettingsManager::OnBackgroundMusicToggled.Clear();
        SettingsManager::OnSoundEffectsToggled.Clear();
        SettingsManager::OnVibrationToggled.Clear();
    }
    void TearDown() override {
        SettingsManager::ResetForTesting();
        MenuTest::TearDown();
    }
    // Image and Toggle share one object, and the Image is added first.
    engine::Toggle* MakeToggle(const std::string& name, engine::GameObject* parent) {
        engine::GameObject* go = engine::CreateGameObject(name, parent->transform());
        go->AddComponent<engine::Image>();
        return go->AddComponent<engine::Toggle>();
    }
    // The switches as stored (`music`), the dialog built and its first frame run.
    void Build(bool runFirstFrame = true) {
        settings = SettingsManager::Instance();
        engine::GameObject* canvas = Canvas("Settings");
        panel = canvas->AddComponent<SettingPanel>();
        // The panel component sits on the canvas and not on this root, so hiding the root leaves
        // the panel itself active.
        root = engine::CreateGameObject("Root", canvas->transform());
        panel->panelRoot = root;
        panel->closeButton = MakeButton("Close", root);
        panel->backgroundMusicToggle = MakeToggle("Music", root);
        panel->soundEffectsToggle = MakeToggle("Effects", root);
        panel->vibrationToggle = MakeToggle("Vibration", root);
        panel->bgmToggleIcon =
            engine::CreateGameObject("I1", root->transform())->AddComponent<engine::Image>();
        panel->soundEffectsToggleIcon =
            engine::CreateGameObject("I2", root->transform())->AddComponent<engine::Image>();
        panel->vibrationToggleIcon =
            engine::CreateGameObject("I3", root->transform())->AddComponent<engine::Image>();
        panel->OnIcon = on;
        panel->OffIcon = off;
        if (runFirstFrame) engine.RunFrames(1);
    }
    // Two blank sprites are enough, because the tests compare the pointers and not the pictures.
    std::shared_ptr<engine::Sprite> on = std::make_shared<engine::Sprite>();
    std::shared_ptr<engine::Sprite> off = std::make_shared<engine::Sprite>();
    SettingsManager* settings = nullptr;
    SettingPanel* panel = nullptr;
    engine::GameObject* root = nullptr;
};

}  // namespace

TEST_F(SettingPanelTest, TogglesWriteTheStoredSwitchesAndFollowOutsideChanges) {
    Preferences::SetInt("Vibration_Enabled", 0);
    Build();
    // The first frame has hidden the root, and the toggles already show the stored state:
    // vibration off from the value written above, music on by default.
    EXPECT_FALSE(root->ActiveSelf());
    EXPECT_TRUE(panel->backgroundMusicToggle->isOn);
    EXPECT_FALSE(panel->vibrationToggle->isOn);
    EXPECT_EQ(panel->vibrationToggleIcon->sprite, off);
    panel->ShowPanel();
    EXPECT_TRUE(root->ActiveSelf());

    // Struct table: which toggle, its switch, its stored key.
    struct Row {
        engine::Toggle* toggle;
        engine::Image* icon;
        // A pointer to a member function, so one loop can query a different switch per row through
        // (settings->*r.read)().
        bool (SettingsManager::*read)() const;
        const char* key;
    };
    const Row rows[] = {
        {panel->backgroundMusicToggle.Get(), panel->bgmToggleIcon.Get(),
         &SettingsManager::IsBackgroundMusicEnabled, "BGM_Enabled"},
        {panel->soundEffectsToggle.Get(), panel->soundEffectsToggleIcon.Get(),
         &SettingsManager::IsSoundEffectsEnabled, "SoundEffects_Enabled"},
        {panel->vibrationToggle.Get(), panel->vibrationToggleIcon.Get(), &SettingsManager::IsVibrationEnabled,
         "Vibration_Enabled"},
    };
    for (const Row& r : rows) {
        const bool before = (settings->*r.read)();
        r.toggle->SetIsOn(!before);
        EXPECT_EQ((settings->*r.read)(), !before) << r.key;
        // The fallback of -1 keeps a key that was never written apart from a stored 0. Music
        // starts on, so it must store 0 and show the off sprite; vibration starts off and must
        // store 1 and show the on sprite.
        EXPECT_EQ(Preferences::GetInt(r.key, -1), before ? 0 : 1) << r.key;
        EXPECT_EQ(r.icon->sprite, before ? off : on) << r.key;
    }
    // Changed elsewhere: the toggle and icon follow, and the switch does not flip back.
    settings->ToggleBackgroundMusic();
    EXPECT_TRUE(settings->IsBackgroundMusicEnabled());
    EXPECT_TRUE(panel->backgroundMusicToggle->isOn);
    EXPECT_EQ(panel->bgmToggleIcon->sprite, on);

    // Cleared so that the exact comparison below covers the close click alone.
    sdk->events.clear();
    Click(panel->closeButton.Get());
    EXPECT_EQ(Events("ue"),
              std::vector<std::string>{"{\"ue_click\":\"click_home\",\"ue_scene\":\"settingPanel\","
                                       "\"report_platform\":\"trelvox\"}"});
}

TEST_F(SettingPanelTest, BeforeTheFirstFrameAToggleDoesNothing) {
    Build(false);
    panel->backgroundMusicToggle->onValueChanged.Add([](bool) {});
    // The toggle itself changes, but the panel must not pass that on yet. The absent key also
    // shows that building the dialog does not store the default.
    panel->backgroundMusicToggle->SetIsOn(false);
    EXPECT_TRUE(settings->IsBackgroundMusicEnabled());
    EXPECT_FALSE(Preferences::HasKey("BGM_Enabled"));
}
