/*
 * Orders the calls that swap the loaded level for a vertical run and back. m_IsInVerticalMode
 * gates the public methods: entering needs it clear, leaving and restarting need it set. Entry and
 * restart go through coroutines that put a frame between tearing down and starting, while leaving
 * is done in one call.
 */
#include "game/Managers/VerticalModeController.h"

#include "engine/core/TypeRegistry.h"
#include "game/Managers/LevelManager.h"
#include "game/Managers/VerticalLevelManager.h"
#include "game/Panels/HomePanel.h"

using Korvane::Framework::FindInstance;

namespace Korvane::Managers {

void VerticalModeController::EnterVerticalMode() {
    if (m_IsInVerticalMode) return;
    // Set before the routine runs, so a second call during its one-frame wait is ignored.
    m_IsInVerticalMode = true;
    StartCoroutine(EnterRoutine());
}

engine::Routine VerticalModeController::EnterRoutine() {
    if (LevelManager* lm = FindInstance<LevelManager>()) lm->UnloadCurrentLevel();
    co_await engine::NextFrame{};
    if (VerticalLevelManager* vlm = FindInstance<VerticalLevelManager>()) vlm->StartVerticalMode();
}

void VerticalModeController::ExitVerticalMode() {
    if (!m_IsInVerticalMode) return;
    if (VerticalLevelManager* vlm = FindInstance<VerticalLevelManager>()) vlm->StopVerticalMode();
    if (LevelManager* lm = FindInstance<LevelManager>()) lm->LoadCurrentLevel();
    if (::HomePanel* home = FindInstance<::HomePanel>()) home->ResetHomePanel();
    m_IsInVerticalMode = false;
}

void VerticalModeController::RestartVerticalMode() {
    if (!m_IsInVerticalMode) return;
    StartCoroutine(RestartRoutine());
}

engine::Routine VerticalModeController::RestartRoutine() {
    if (VerticalLevelManager* vlm = FindInstance<VerticalLevelManager>()) vlm->StopVerticalMode();
    // Gives objects destroyed by the stop a frame to disappear before the new run builds its own;
    // the manager is then looked up afresh.
    co_await engine::NextFrame{};
    if (VerticalLevelManager* vlm = FindInstance<VerticalLevelManager>()) vlm->StartVerticalMode();
}

}  // namespace Korvane::Managers

REGISTER_COMPONENT(Korvane::Managers::VerticalModeController) {
    t.Base<engine::Component>();
}
