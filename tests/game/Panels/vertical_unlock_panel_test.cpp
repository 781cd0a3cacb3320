/*
 * Checks a notice that is shown once in the life of a save. TryShowUnlockPanel refuses while the
 * mode is locked, opens the panel after the unlock flag is stored, and refuses from then on
 * because of a mark it leaves in the preferences. The scene is put together by Build, which a test
 * has to call before anything else.
 */
#include <gtest/gtest.h>

#include "engine/platform/Preferences.h"
#include "game/Framework/UIPanelManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/VerticalUnlockPanel.h"
#include "tests/game/Panels/MenuTestSupport.h"

using engine::Preferences;
using Korvane::Panels::VerticalUnlockPanel;

namespace {

class VerticalUnlockTest : public menu_test::MenuTest {
protected:
    void TearDown() override {
        Framework::UIPanelManager::ResetForTesting();
        Korvane::Managers::LevelManager::ResetForTesting();
        MenuTest::TearDown();
    }
    // The level manager, the notice in the scene and the panel manager that registers it.
    void Build() {
        engine::CreateGameObject("LevelManager")->AddComponent<Korvane::Managers::LevelManager>();
        engine::GameObject* canvas = Canvas("Unlock");
        // The canvas stays off while the id and buttons are filled in, so the panel becomes active
        // with its fields already set.
        canvas->SetActive(false);
        panel = canvas->AddComponent<VerticalUnlockPanel>();
        panel->m_PanelId = "VerticalUnlockPanel";
        panel->m_PlayButton = MakeButton("Play", canvas);
        panel->m_CloseButton = MakeButton("Close", canvas);
        canvas->SetActive(true);
        // Made last, when the panel it has to find already exists; the frame below gives it time
        // to do so.
        engine::CreateGameObject("UIPanelManager")->AddComponent<Framework::UIPanelManager>();
        engine.RunFrames(1);
    }
    VerticalUnlockPanel* panel = nullptr;
};

}  // namespace

TEST_F(VerticalUnlockTest, OpensOnceAfterTheUnlockAndMarksItselfAtOnce) {
    Build();
    EXPECT_FALSE(VerticalUnlockPanel::TryShowUnlockPanel());  // still locked
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_FALSE(Preferences::HasKey("VerticalUnlockPanel_Shown"));

    Preferences::SetInt("VerticalModeUnlocked", 1);
    EXPECT_TRUE(VerticalUnlockPanel::TryShowUnlockPanel());
    EXPECT_TRUE(panel->IsOpen());
    // The mark is written on opening, not on closing, and is flushed as well. A game that ends
    // while the notice is up will therefore not show it again.
    EXPECT_EQ(Preferences::GetInt("VerticalUnlockPanel_Shown"), 1);
    EXPECT_FALSE(Preferences::HasUnsavedChanges());
    Click(panel->m_CloseButton.Get());
    engine.RunSeconds(1.0);
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_FALSE(VerticalUnlockPanel::TryShowUnlockPanel());  // never again
}
