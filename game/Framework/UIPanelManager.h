/*
 * Declares the singleton through which code opens and closes panels by id. The public references
 * and the template list are its configuration, read once when the singleton initializes, and the
 * private maps are derived from them and from panel registration. Callers go through CanAccess
 * when the manager may already be gone.
 */
#pragma once

// The panel registry: panels by id, panel templates, one container per canvas layer,
// the current panel and a bounded back stack.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/resources/Template.h"
#include "game/Framework/CanvasLayer.h"
#include "game/Framework/MonoSingleton.h"

namespace Framework {

class UIPanel;

class UIPanelManager : public Korvane::Framework::MonoSingleton<UIPanelManager> {
public:
    // Stack entry standing for the main UI; a panel with this id would be mistaken for it in
    // GoBack once a main UI is registered.
    static constexpr const char* MAIN_UI = "MAIN_UI";
    static inline bool s_IsApplicationQuitting = false;

    std::vector<std::shared_ptr<engine::Template>> m_PanelPrefabs;
    engine::Ref<engine::Transform> m_DefaultCanvas;
    // This and the four containers below are optional; an unset one falls back to m_DefaultCanvas.
    engine::Ref<engine::Transform> m_HUDCanvas;
    engine::Ref<engine::Transform> m_PopupCanvas;
    engine::Ref<engine::Transform> m_FullscreenCanvas;
    engine::Ref<engine::Transform> m_OverlayCanvas;
    engine::Ref<engine::Transform> m_SystemCanvas;
    // Oldest entries are dropped beyond this number.
    int m_MaxStackDepth = 5;

    static bool CanAccess() { return !s_IsApplicationQuitting && IsInitialized(); }

    // _closeOthers closes the current panel, not every open one; CloseAllPanels does that.
    void OpenPanel(const std::string& _panelId, bool _closeOthers = true, bool _pushToStack = false,
                   std::function<void()> _onComplete = nullptr);
    void ClosePanel(const std::string& _panelId, std::function<void()> _onComplete = nullptr);
    void GoBack();
    void CloseAllPanels();
    void RegisterMainUI(const std::string& _mainUIName);
    void RegisterPanel(UIPanel* _panel);
    void RegisterAllPanelsInScene();
    void UnregisterPanel(const std::string& _panelId);

    // Read access for callers and tests.
    UIPanel* CurrentPanel() const { return m_CurrentPanel.Get(); }
    // Back stack, oldest first.
    const std::deque<std::string>& PanelStack() const { return m_PanelStack; }
    bool IsNavigating() const { return m_IsNavigating; }

protected:
    void OnSingletonInit() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    // Keeps the layer beside the template, so the container can be chosen before the panel is
    // instantiated.
    struct PrefabEntry {
        std::shared_ptr<engine::Template> prefab;
        CanvasLayer layer = CanvasLayer::Default;
    };

    void InitializeCanvasContainers();
    void PreloadPanelPrefabs();
    UIPanel* GetOrCreatePanel(const std::string& _panelId);
    engine::Transform* GetCanvasContainer(CanvasLayer _layer);
    void PushPanelStack(const std::string& _panelId);

    // References do not keep panels alive, so an entry can outlast its panel and must be checked.
    std::unordered_map<std::string, engine::Ref<UIPanel>> m_PanelCache;
    std::unordered_map<std::string, PrefabEntry> m_PrefabCache;
    std::map<CanvasLayer, engine::Ref<engine::Transform>> m_CanvasContainers;
    std::deque<std::string> m_PanelStack;  // back = top
    engine::Ref<UIPanel> m_CurrentPanel;
    // True from the start of a GoBack until the previous panel has opened or could not be created;
    // pushes are ignored meanwhile.
    bool m_IsNavigating = false;
    std::string m_MainUIName;
    bool m_IsMainUIRegistered = false;
};

}  // namespace Framework
