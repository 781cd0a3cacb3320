/*
 * Offers the vertical mode to the player until the notice has opened once, and can start that mode
 * from its play button. The static check combines the level manager's unlock state with a stored
 * flag. That flag is written when the panel opens, not when opening is requested, so a request
 * that never leads to an open panel leaves the notice due. Play closes the panel first and starts
 * the mode from the close callback.
 */
#include "game/Panels/VerticalUnlockPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Preferences.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/MonoSingleton.h"
#include "game/Framework/UIPanelManager.h"
#include "game/Managers/LevelManager.h"
#include "game/Panels/HomePanel.h"

using Korvane::Framework::FindInstance;
using Korvane::Managers::LevelManager;
using Q_GameFramework::GameDebug;

namespace Korvane::Panels {

bool VerticalUnlockPanel::ShouldShowUnlockPanel() {
    LevelManager* lm = FindInstance<LevelManager>();
    // A missing level manager counts as locked. With no flag stored the default 0 passes the test;
    // a stored 1 fails it.
    return lm && lm->IsVerticalModeUnlocked() &&
           engine::Preferences::GetInt(VERTICAL_UNLOCK_PANEL_SHOWN_KEY, 0) != 1;
}

bool VerticalUnlockPanel::TryShowUnlockPanel() {
    if (!ShouldShowUnlockPanel()) return false;
    ::Framework::UIPanelManager* pm = ::Framework::UIPanelManager::Instance();
    if (!pm) {
        GameDebug::LogError("[VerticalUnlockPanel] UIPanelManager实例未找到，无法显示解锁面板");
        return false;
    }
    pm->OpenPanel("VerticalUnlockPanel", true, false, nullptr);
    return true;
}

void VerticalUnlockPanel::OnPanelAwake() {
    UIPanel::OnPanelAwake();
    if (engine::Button* b = m_PlayButton.Get()) {
        // Removing before adding keeps a single subscription if awake runs again, so one click is
        // handled once.
        b->onClick.Remove(this, &VerticalUnlockPanel::OnPlayButtonClicked);
        b->onClick.Add(this, &VerticalUnlockPanel::OnPlayButtonClicked);
    }
    if (engine::Button* b = m_CloseButton.Get()) {
        b->onClick.Remove(this, &VerticalUnlockPanel::OnCloseButtonClicked);
        b->onClick.Add(this, &VerticalUnlockPanel::OnCloseButtonClicked);
    }
}

void VerticalUnlockPanel::OnPanelOpen() {
    UIPanel::OnPanelOpen();
    // Stored on opening, so quitting without pressing either button still counts as seen.
    engine::Preferences::SetInt(VERTICAL_UNLOCK_PANEL_SHOWN_KEY, 1);
    engine::Preferences::Save();
    GameDebug::Log("[VerticalUnlockPanel] 垂直模式解锁提示面板已显示", this);
}

void VerticalUnlockPanel::OnPanelDestroy() {
    if (engine::Button* b = m_PlayButton.Get())
        b->onClick.Remove(this, &VerticalUnlockPanel::OnPlayButtonClicked);
    if (engine::Button* b = m_CloseButton.Get())
        b->onClick.Remove(this, &VerticalUnlockPanel::OnCloseButtonClicked);
    UIPanel::OnPanelDestroy();
}

void VerticalUnlockPanel::OnPlayButtonClicked() {
    GameDebug::Log("[VerticalUnlockPanel] 开始游玩垂直模式", this);
    // The callback captures nothing and looks up the home panel when it runs, so it does not
    // depend on this panel still existing.
    Close([] {
        if (HomePanel* home = FindInstance<HomePanel>())
            home->StartVerticalModeDirectly();
        else
            GameDebug::LogError("[VerticalUnlockPanel] HomePanel实例未找到，无法启动垂直模式");
    });
}

void VerticalUnlockPanel::OnCloseButtonClicked() {
    Close();
}

}  // namespace Korvane::Panels

REGISTER_COMPONENT(Korvane::Panels::VerticalUnlockPanel) {
    t.Base<::Framework::UIPanel>();
    t.Field("m_PlayButton", &Korvane::Panels::VerticalUnlockPanel::m_PlayButton);
    t.Field("m_CloseButton", &Korvane::Panels::VerticalUnlockPanel::m_CloseButton);
}
