/*
 * Checks the music, sound effect and vibration switches and the path from an enemy's death to a
 * vibration on the adapter. SettingsManager loads the switches from Preferences and announces them
 * through static events, and VibrationManager passes enemy deaths on only while its switch is on.
 * Both managers keep static state, so the fixture resets them before each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Managers/SettingsManager.h"
#include "game/Managers/VibrationManager.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/Runtime/SdkTestSupport.h"

using engine::Preferences;
using Korvane::Characters::Enemies::EnemyBase;

namespace {
class SettingsTest : public korvane_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SettingsManager::ResetForTesting();
        VibrationManager::ResetForTesting();
    }
};
}  // namespace

TEST_F(SettingsTest, FirstStartIsAllOnAndWritesNothing) {
    std::vector<std::pair<std::string, bool>> events;
    auto t1 = SettingsManager::OnBackgroundMusicToggled.Add([&](bool v) { events.push_back({"bgm", v}); });
    auto t2 = SettingsManager::OnSoundEffectsToggled.Add([&](bool v) { events.push_back({"sfx", v}); });
    auto t3 = SettingsManager::OnVibrationToggled.Add([&](bool v) { events.push_back({"vib", v}); });
    // The handlers are added before this first Instance call, because creating the manager loads
    // the values and announces each one, in the order music, effects, vibration.
    SettingsManager* s = SettingsManager::Instance();
    EXPECT_TRUE(s->IsBackgroundMusicEnabled());
    EXPECT_TRUE(s->IsSoundEffectsEnabled());
    EXPECT_TRUE(s->IsVibrationEnabled());
    EXPECT_EQ(events,
              (std::vector<std::pair<std::string, bool>>{{"bgm", true}, {"sfx", true}, {"vib", true}}));
    // The on state is a default held in memory. No key is written and nothing waits to be saved,
    // so the store stays as untouched as before.
    EXPECT_FALSE(Preferences::HasKey("BGM_Enabled"));
    EXPECT_FALSE(Preferences::HasUnsavedChanges());
    // The events are static and the handlers capture locals by reference, so they must be removed
    // before those locals go out of scope.
    SettingsManager::OnBackgroundMusicToggled.Remove(t1);
    SettingsManager::OnSoundEffectsToggled.Remove(t2);
    SettingsManager::OnVibrationToggled.Remove(t3);
}

TEST_F(SettingsTest, StoredValuesOtherThanOneReadAsOff) {
    Preferences::SetInt("BGM_Enabled", 1);
    Preferences::SetInt("SoundEffects_Enabled", 0);
    // Only a stored 1 means on; a plain nonzero check would wrongly accept this 2.
    Preferences::SetInt("Vibration_Enabled", 2);
    Preferences::Save();
    SettingsManager* s = SettingsManager::Instance();
    EXPECT_TRUE(s->IsBackgroundMusicEnabled());
    EXPECT_FALSE(s->IsSoundEffectsEnabled());
    EXPECT_FALSE(s->IsVibrationEnabled());
}

TEST_F(SettingsTest, ToggleAnnouncesBeforeSavingAllThreeAndPersists) {
    SettingsManager* s = SettingsManager::Instance();
    std::vector<bool> got;
    // Starts as true so that the check below also fails if the handler never runs.
    bool savedWhenHeard = true;
    auto t = SettingsManager::OnVibrationToggled.Add([&](bool v) {
        got.push_back(v);
        savedWhenHeard = Preferences::HasKey("Vibration_Enabled");
    });
    s->ToggleVibration();
    SettingsManager::OnVibrationToggled.Remove(t);
    EXPECT_EQ(got, (std::vector<bool>{false}));
    EXPECT_FALSE(savedWhenHeard);
    Reopen();  // flushed: survives a new run
    // One toggle writes all three switches. The default of -1 would give away a key that was left
    // out.
    EXPECT_EQ(Preferences::GetInt("BGM_Enabled", -1), 1);
    EXPECT_EQ(Preferences::GetInt("SoundEffects_Enabled", -1), 1);
    EXPECT_EQ(Preferences::GetInt("Vibration_Enabled", -1), 0);
    s->ToggleVibration();
    EXPECT_TRUE(s->IsVibrationEnabled());
}

TEST_F(SettingsTest, VibrationFollowsTheSwitchOnEveryEnemyDeath) {
    struct Case {
        const char* name;
        int stored;           // -1: nothing stored
        bool vibrationFirst;  // creation order of the two managers
        int expectedPerDeath;
    };
    // Both creation orders are tried because VibrationManager may be there to hear the settings
    // announced or may start after that, and must end up with the same value.
    const Case cases[] = {
        {"on, settings first", -1, false, 1},
        {"on, vibration first", 1, true, 1},
        {"off, settings first", 0, false, 0},
        {"off, vibration first", 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so the value of the case before is wiped first.
        Preferences::DeleteAll();
        if (c.stored >= 0) Preferences::SetInt("Vibration_Enabled", c.stored);
        Preferences::Save();
        engine::GameObject* a = engine::CreateGameObject("A");
        engine::GameObject* b = engine::CreateGameObject("B");
        if (c.vibrationFirst) {
            a->AddComponent<VibrationManager>();
            b->AddComponent<SettingsManager>();
        } else {
            a->AddComponent<SettingsManager>();
            b->AddComponent<VibrationManager>();
        }
        engine.RunFrames(1);
        // What reaches the platform adapter through the SDK manager and the facade.
        auto sdk = std::make_shared<korvane_test::RecordingSdk::Shared>();
        // Dropping the old instance makes the next use of the facade build a new adapter, one that
        // writes to this case's record.
        Zandro::ZandroSdk::SetInstanceNull();
        Zandro::ZandroSdk::SetAdapterFactoryForTesting(
            [sdk] { return std::make_unique<korvane_test::RecordingSdk>(sdk); });
        engine::GameObject* enemy = engine::CreateGameObject("enemy");
        EnemyBase::OnEnemyDeath.Invoke(enemy);
        EnemyBase::OnEnemyDeath.Invoke(enemy);  // two deaths in one frame
        Zandro::ZandroSdk::SetAdapterFactoryForTesting(nullptr);
        Zandro::ZandroSdk::SetInstanceNull();
        // Two deaths give two entries when on and an empty list when off; deaths in the same frame
        // are not merged.
        std::vector<std::string> expected(2 * c.expectedPerDeath, "Vibrate 60");
        EXPECT_EQ(sdk->calls, expected);
        // Destroyed immediately, so that the managers of this case do not answer the deaths of the
        // next one.
        engine::DestroyImmediate(a);
        engine::DestroyImmediate(b);
        engine::DestroyImmediate(enemy);
    }
}
