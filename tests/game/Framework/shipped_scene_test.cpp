#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/Audio/AudioManager.h"
#include "game/Audio/UIButtonSound.h"
#include "game/Managers/CameraManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/LevelOrderConfig.h"
#include "game/Managers/SettingsManager.h"
#include "game/Panels/HomePanel.h"
#include "game/Panels/SettingPanel.h"
#include "game/Utils/CheatPanel.h"
#include "tests/game/Panels/MenuTestSupport.h"

namespace {

using Korvane::Audio::SoundType;
using Korvane::Audio::SoundTypeName;
using Korvane::Managers::LevelManager;

// The shipped scene (assets/scenes/Main) on the recording audio device, past the first level's
// automatic start so the home screen waits for its start button.
class ShippedSceneTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        AudioManager::ResetForTesting();
        SettingsManager::ResetForTesting();
        device = &engine::AudioSystem::Get().UseNullDevice();
        engine::Screen::SetSize(540, 960);
        dpi = engine::Screen::Dpi();
        engine::Input::Reset();
        engine.GetModule<engine::InputModule>();
        engine::Preferences::SetInt(LevelManager::CURRENT_LEVEL_KEY, 1);
        engine::Preferences::SetInt(LevelManager::UNLOCKED_MAX_LEVEL_KEY, 1);
    }
    void TearDown() override {
        if (root) engine::DestroyImmediate(root);
        engine::Screen::SetDpi(dpi);
        engine::Input::Reset();
        AudioManager::ResetForTesting();
        SettingsManager::ResetForTesting();
        MenuTest::TearDown();
    }
    void Boot() {
        std::string error;
        auto scene = engine::Resources::Load<engine::Template>("scenes/Main", &error);
        ASSERT_TRUE(scene) << error;
        root = engine::Instantiate(scene);
        ASSERT_TRUE(root);
        ASSERT_TRUE(engine.RunUntil(
            [] {
                HomePanel* home = HomePanel::Instance();
                return home && home->startGameButton &&
                       home->startGameButton->gameObject()->ActiveInHierarchy() &&
                       home->startGameButton->IsInteractable();
            },
            600));
        engine.RunFrames(2);
    }
    // Presses and releases the pointer on the button's centre once the UI hit there is the button.
    bool Press(engine::Button* button) {
        engine::Vector2 centre;
        const bool reachable = engine.RunUntil(
            [&] {
                const auto* rt = button->gameObject()->GetComponent<engine::RectTransform>();
                const engine::Rect r = engine::RectTransformUtility::ScreenRect(rt);
                centre = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
                engine::UISystem* ui = engine::UISystem::Current();
                engine::GameObject* top = ui ? ui->Raycast(centre) : nullptr;
                return top &&
                       (top == button->gameObject() || top->transform()->IsChildOf(button->transform()));
            },
            120);
        if (!reachable) return false;
        engine::Input::PointerDown(0, centre);
        engine.RunFrames(1);
        engine::Input::PointerUp(0, centre);
        engine.RunFrames(1);
        return true;
    }
    size_t OneShots(const std::string& clip) const {
        return static_cast<size_t>(
            std::count_if(device->Records().begin(), device->Records().end(),
                          [&](const engine::PlayRecord& r) { return r.clip == clip && r.oneShot; }));
    }
    const engine::PlayRecord* Music() const {
        for (const auto& r : device->Records())
            if (r.clip == "BackgroundMusic") return &r;
        return nullptr;
    }

    engine::NullAudioDevice* device = nullptr;
    engine::GameObject* root = nullptr;
    float dpi = 0.f;
};

TEST_F(ShippedSceneTest, EverySoundTypeHasAClipAndTheMusicLoops) {
    Boot();
    AudioManager* audio = AudioManager::Instance();
    ASSERT_TRUE(audio);
    for (int i = 0; i <= static_cast<int>(SoundType::LightningChainLoop); ++i) {
        const auto t = static_cast<SoundType>(i);
        std::shared_ptr<engine::AudioClip> clip;
        float volume = 0.f;
        EXPECT_TRUE(audio->GetSoundData(t, clip, volume)) << SoundTypeName(t);
        ASSERT_TRUE(clip) << SoundTypeName(t);
        EXPECT_EQ(clip->name, SoundTypeName(t));
        EXPECT_GT(volume, 0.f) << SoundTypeName(t);
    }
    const engine::PlayRecord* music = Music();
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->loop);
    EXPECT_FALSE(music->muted);
}

TEST_F(ShippedSceneTest, EveryPanelButtonClicksAndTheSwitchesAreHonoured) {
    Boot();
    // Every button of every panel carries the click sound (the debug window's hidden trigger
    // stays silent).
    engine::Button* hiddenTrigger = nullptr;
#ifdef KORVANE_DEV_TOOLS
    if (CheatPanel* cheat = engine::FindObjectOfType<CheatPanel>())
        hiddenTrigger = cheat->cheatTriggerButton.Get();
#endif
    size_t buttons = 0;
    for (engine::Button* b : engine::FindObjectsOfType<engine::Button>(true)) {
        if (b == hiddenTrigger) continue;
        ++buttons;
        EXPECT_TRUE(b->GetComponent<UIButtonSound>()) << b->gameObject()->name;
    }
    EXPECT_GE(buttons, 10u);  // the home screen's, the HUD's and the two settlement panels

    // A real press on a panel button plays the click.
    HomePanel* home = HomePanel::Instance();
    ASSERT_TRUE(home->settingsButton);
    ASSERT_TRUE(Press(home->settingsButton.Get()));
    EXPECT_EQ(OneShots("ButtonClick"), 1u);
    // The press opened the settings dialog over the home screen; close it again.
    SettingPanel* dialog = engine::FindObjectOfType<SettingPanel>();
    ASSERT_TRUE(dialog && dialog->IsShown());
    dialog->HidePanel();

    // Effects off: the click is silent; music off: the loop keeps running muted.
    SettingsManager* settings = SettingsManager::Instance();
    ASSERT_TRUE(settings);
    settings->ToggleSoundEffects();
    settings->ToggleBackgroundMusic();
    engine.RunFrames(10);
    ASSERT_TRUE(Press(home->settingsButton.Get()));
    EXPECT_EQ(OneShots("ButtonClick"), 1u);
    engine::AudioSource* music = AudioManager::Instance()->musicAudioSource.Get();
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(music->mute);
}

// Switches stored off by an earlier run: the music starts muted and the buttons are silent.
TEST_F(ShippedSceneTest, StoredSwitchesAreHonouredFromTheStart) {
    engine::Preferences::SetInt(SettingsManager::PREF_BGM_ENABLED, 0);
    engine::Preferences::SetInt(SettingsManager::PREF_SOUND_EFFECTS_ENABLED, 0);
    Boot();
    engine::AudioSource* music = AudioManager::Instance()->musicAudioSource.Get();
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(music->mute);
    ASSERT_TRUE(Press(HomePanel::Instance()->settingsButton.Get()));
    EXPECT_EQ(OneShots("ButtonClick"), 0u);
}

// While the vertical mode is locked its best height ("0m") lies under the lock mask: it is not
// drawn at any moment of the home screen's entrance fade, and shows once the mode is unlocked.
TEST_F(ShippedSceneTest, TheLockedEndlessCardDrawsNoBestHeightDuringTheFade) {
    std::string error;
    auto scene = engine::Resources::Load<engine::Template>("scenes/Main", &error);
    ASSERT_TRUE(scene) << error;
    root = engine::Instantiate(scene);
    ASSERT_TRUE(root);
    int framesSeen = 0;
    for (int i = 0; i < 180; ++i) {
        engine.RunFrames(1);
        HomePanel* home = HomePanel::Instance();
        if (!home || !home->verticalModeBestHeightText || !home->verticalModeLockMask) continue;
        if (!home->verticalModeLockMask->ActiveInHierarchy()) continue;
        ++framesSeen;
        EXPECT_FALSE(home->verticalModeBestHeightText->IsActiveAndEnabled()) << "frame " << i;
    }
    EXPECT_GT(framesSeen, 60);
}

// The home screen at several window sizes: every text shown is drawn whole inside its box (a
// box too low for its font drops the line, as "10" of the endless card once did).
TEST_F(ShippedSceneTest, EveryHomeScreenTextFitsItsBoxAtEveryWindowSize) {
    Boot();
    engine.RunFrames(120);  // past the home screen's entrance
    const std::pair<int, int> sizes[] = {{360, 640}, {540, 960}, {720, 1280}, {1080, 1920}, {600, 800}};
    for (auto [w, h] : sizes) {
        engine::Screen::SetSize(w, h);
        engine.RunFrames(2);
        size_t checked = 0;
        for (engine::Text* t : engine::FindObjectsOfType<engine::Text>()) {
            if (t->text.empty() || !t->IsActiveAndEnabled()) continue;
            auto* rt = t->gameObject()->GetComponent<engine::RectTransform>();
            const engine::Rect box = engine::RectTransformUtility::ScreenRect(rt);
            const engine::Rect local = rt->GetRect();
            if (local.width <= 0.f) continue;
            ++checked;
            EXPECT_TRUE(t->FitsBox(box, box.width / local.width))
                << w << "x" << h << ": '" << t->text << "' (" << t->gameObject()->name << ") in a box of "
                << box.width << "x" << box.height;
        }
        EXPECT_GT(checked, 5u) << w << "x" << h;
    }
}

#ifdef KORVANE_DEV_TOOLS
// A development build carries the debug window and its trigger; a fresh device opens it with
// the first-time burst of taps on the trigger, through the pointer.
TEST_F(ShippedSceneTest, TheDebugWindowOpensWithTheTapBurst) {
    engine::Screen::SetDpi(160.f);  // a dense desktop screen: the window would be wider than the game's
    Boot();
    CheatPanel* cheat = engine::FindObjectOfType<CheatPanel>();
    ASSERT_TRUE(cheat);
    ASSERT_TRUE(cheat->cheatTriggerButton);
    EXPECT_FALSE(cheat->IsPanelVisible());
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(Press(cheat->cheatTriggerButton.Get()));
    EXPECT_FALSE(cheat->IsPanelVisible());
    ASSERT_TRUE(Press(cheat->cheatTriggerButton.Get()));
    EXPECT_TRUE(cheat->IsPanelVisible());
    EXPECT_EQ(engine::Preferences::GetInt(CheatPanel::c_CheatPanelOpenedKey, 0), 1);
    EXPECT_EQ(OneShots("ButtonClick"), 0u);
    // Drawn, it fits the screen's width.
    engine.RunFrames(2);
    EXPECT_GT(cheat->ScaleFactor(), 1.5f);
    EXPECT_LE(cheat->DrawScale() * (440.f + 2 * 20.f), 540.f + 0.01f);
}
#endif

}  // namespace

// Levels 2 and 11 and a horizontal hall each show their own background picture, and their walls
// draw with that set's tiled surface texture.
TEST_F(ShippedSceneTest, EachBackgroundSetDressesTheWallsOfItsLevels) {
    Boot();
    LevelManager* lm = LevelManager::Instance();
    auto* cam = Korvane::Managers::CameraManager::Instance();
    ASSERT_TRUE(lm && cam && lm->levelOrderConfig);
    int horizontal = -1;
    const auto& order = lm->levelOrderConfig->levelSequence;
    for (size_t i = 0; i < order.size() && horizontal < 0; ++i)
        if (order[i].prefabName.find("Horizontal") != std::string::npos) horizontal = static_cast<int>(i);
    ASSERT_GE(horizontal, 0);
    ASSERT_GT(order.size(), 10u);
    struct Case {
        int level;
        const char* set;
    };
    for (const Case c : {Case{1, "City"}, Case{10, "Cave"}, Case{horizontal, "Harbour"}}) {
        SCOPED_TRACE(c.set);
        const std::string name = order[static_cast<size_t>(c.level)].prefabName;
        lm->StartLoadLevel(c.level);
        ASSERT_TRUE(engine.RunUntil(
            [&] {
                engine::GameObject* level = lm->currentLevelInstance.Get();
                return level && level->name == name && lm->CurrentLevel() &&
                       cam->GetCurrentBackgroundIndex() != -1;
            },
            600));
        engine.RunFrames(2);
        auto picture = engine::Resources::Load<engine::Sprite>(std::string("scenery/backgrounds/") + c.set);
        auto wall =
            engine::Resources::Load<engine::Texture>(std::string("scenery/surfaces/") + c.set + "Wall");
        ASSERT_TRUE(picture && wall);
        EXPECT_EQ(picture->texture->Width(), 270);
        for (const auto& r : cam->backgroundRenderers) EXPECT_EQ(r->sprite, picture);
        engine::Transform* floor = lm->currentLevelInstance->transform()->Find("Floor");
        ASSERT_TRUE(floor);
        const auto* filter = floor->gameObject()->GetComponent<engine::MeshFilter>();
        ASSERT_TRUE(filter && filter->mesh) << "the floor draws a tiled mesh";
        EXPECT_GT(filter->mesh->FaceCount(), 12);
        EXPECT_EQ(floor->gameObject()->GetComponent<engine::MeshRenderer>()->ActiveMaterial().texture, wall);
    }
    // The pictures are drawn first by a camera of their own that the game's zoom leaves alone.
    engine::Camera* game = engine::Camera::Main();
    engine::GameObject* bgGo = engine::GameObject::Find("Background Camera");
    ASSERT_TRUE(game && bgGo);
    auto* backdrop = bgGo->GetComponent<engine::Camera>();
    ASSERT_TRUE(backdrop);
    EXPECT_LT(backdrop->depth, game->depth);
    for (const auto& r : cam->backgroundRenderers) {
        const int bit = 1 << r->gameObject()->layer;
        EXPECT_EQ(game->cullingMask & bit, 0);
        EXPECT_NE(backdrop->cullingMask & bit, 0);
    }
    cam->SetGameplayZoomOverride(true, 2.0f);
    engine.RunFrames(2);
    EXPECT_FLOAT_EQ(game->orthographicSize, 2.0f);
    EXPECT_FLOAT_EQ(backdrop->orthographicSize, 5.0f);
}
