/*
 * Keeps panels by id and opens, closes and navigates between them. Start-up resolves the layer
 * containers, reads id and layer from the templates, and registers the panels found in the scene.
 * Opening prefers a live registered panel and otherwise instantiates the matching template under
 * its layer's container, then makes the panel current. The back stack stores ids, with a reserved
 * marker for the main UI; going back drops the top and reopens the entry below it. Panels are held
 * by references that can go null, so lookups check them before use.
 */
#include "game/Framework/UIPanelManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/Framework/GameDebug.h"
#include "game/Framework/UIPanel.h"

namespace Framework {

using Q_GameFramework::GameDebug;

namespace {
constexpr const char* kTitle = "UIPanelManager";

const char* LayerName(CanvasLayer layer) {
    switch (layer) {
        case CanvasLayer::Default:
            return "Default";
        case CanvasLayer::HUD:
            return "HUD";
        case CanvasLayer::Popup:
            return "Popup";
        case CanvasLayer::Fullscreen:
            return "Fullscreen";
        case CanvasLayer::Overlay:
            return "Overlay";
        case CanvasLayer::System:
            return "System";
    }
    return "Unknown";
}

void Info(const std::string& m) {
    GameDebug::Log(kTitle, m);
}
void Warn(const std::string& m) {
    GameDebug::LogWarning(kTitle, m);
}
void Error(const std::string& m) {
    GameDebug::LogError(kTitle, m);
}
}  // namespace

void UIPanelManager::OnSingletonInit() {
    InitializeCanvasContainers();
    PreloadPanelPrefabs();
    // Comes after the template step, whose probe copies are destroyed by then and so cannot be
    // registered as scene panels.
    RegisterAllPanelsInScene();
    Info("初始化完成");
}

void UIPanelManager::InitializeCanvasContainers() {
    m_CanvasContainers.clear();
    engine::Transform* def = m_DefaultCanvas.Get();
    const std::pair<CanvasLayer, engine::Transform*> layers[] = {
        {CanvasLayer::HUD, m_HUDCanvas.Get()},
        {CanvasLayer::Popup, m_PopupCanvas.Get()},
        {CanvasLayer::Fullscreen, m_FullscreenCanvas.Get()},
        {CanvasLayer::Overlay, m_OverlayCanvas.Get()},
        {CanvasLayer::System, m_SystemCanvas.Get()},
    };
    m_CanvasContainers[CanvasLayer::Default] = def;
    // Start-up goes on without a default container; GetOrCreatePanel later refuses to create a
    // panel for which no container is found.
    if (!def) Error("未指定默认 Canvas 容器！所有面板都需要一个默认容器");
    int configured = 0;
    for (const auto& [layer, container] : layers) {
        // A layer without its own container shares the default one, so every layer in the list
        // gets an entry.
        m_CanvasContainers[layer] = container ? container : def;
        if (container && container != def) {
            ++configured;
            Info(std::string("Canvas 层级 [") + LayerName(layer) + "] -> " + container->gameObject()->name);
        }
    }
    // Counts distinct assignments plus the default: with separate HUD and Popup containers and the
    // rest unset, configured is 2 and the message says 3.
    Info("已配置 " + std::to_string(configured + 1) + " 个 Canvas 容器（含默认）");
}

void UIPanelManager::PreloadPanelPrefabs() {
    m_PrefabCache.clear();
    if (m_PanelPrefabs.empty()) return;
    // Read each template's panel settings from a copy under an inactive holder: no creation
    // step runs, and the copy is gone before this returns.
    engine::GameObject* holder = engine::CreateGameObject("UIPanelManager_PrefabProbe");
    holder->SetActive(false);
    for (const auto& prefab : m_PanelPrefabs) {
        if (!prefab) continue;
        engine::GameObject* probe = engine::Instantiate(prefab, holder->transform());
        UIPanel* panel = probe ? probe->GetComponent<UIPanel>() : nullptr;
        if (panel && !panel->m_PanelId.empty()) {
            // When two templates carry the same id, the later one in the list replaces the
            // earlier.
            m_PrefabCache[panel->m_PanelId] = PrefabEntry{prefab, panel->m_CanvasLayer};
            Info("预加载预制体：" + panel->m_PanelId);
        } else {
            Warn("预制体缺少 UIPanel 组件或 PanelId：" + prefab->name);
        }
        if (probe) engine::DestroyImmediate(probe);
    }
    engine::DestroyImmediate(holder);
}

void UIPanelManager::RegisterAllPanelsInScene() {
    std::vector<UIPanel*> panels = engine::FindObjectsOfType<UIPanel>(true);
    for (UIPanel* p : panels) RegisterPanel(p);
    Info("批量注册了 " + std::to_string(panels.size()) + " 个面板");
}

void UIPanelManager::RegisterPanel(UIPanel* _panel) {
    if (!_panel || _panel->m_PanelId.empty()) {
        Warn("面板或 PanelId 为空，无法注册");
        return;
    }
    const std::string& id = _panel->m_PanelId;
    auto it = m_PanelCache.find(id);
    if (it != m_PanelCache.end()) {
        // A live registration wins and the newcomer is refused, even if it is the same panel
        // again. An entry whose panel is gone is pointed at the new one instead.
        if (it->second) {
            Warn("面板已存在：" + id);
            return;
        }
        it->second = _panel;
        Info("更新面板引用：" + id);
        return;
    }
    m_PanelCache[id] = _panel;
    Info("注册面板：" + id);
}

void UIPanelManager::UnregisterPanel(const std::string& _panelId) {
    if (m_PanelCache.erase(_panelId) > 0) Info("取消注册面板：" + _panelId);
}

engine::Transform* UIPanelManager::GetCanvasContainer(CanvasLayer _layer) {
    auto it = m_CanvasContainers.find(_layer);
    // An unlisted layer gets a warning, while a listed one whose container is null falls back to
    // the default silently below.
    if (it == m_CanvasContainers.end()) {
        Warn(std::string("未找到 Canvas 层级 ") + LayerName(_layer) + "，使用默认容器");
        return m_DefaultCanvas.Get();
    }
    if (it->second) return it->second.Get();
    return m_DefaultCanvas.Get();
}

UIPanel* UIPanelManager::GetOrCreatePanel(const std::string& _panelId) {
    auto cached = m_PanelCache.find(_panelId);
    if (cached != m_PanelCache.end()) {
        if (UIPanel* live = cached->second.Get()) return live;
        // The panel was destroyed but its entry remained. Dropping it means a failed creation
        // below leaves no dead entry behind.
        m_PanelCache.erase(cached);
        Warn("面板 " + _panelId + " 的缓存引用已失效，尝试重新创建");
    }
    auto pf = m_PrefabCache.find(_panelId);
    // Only templates that passed PreloadPanelPrefabs are known here; an id from any other source
    // has to be registered as a scene panel first.
    if (pf == m_PrefabCache.end() || !pf->second.prefab) {
        Error("未找到面板预制体：" + _panelId);
        Error("请确保：");
        Error("1. 已将预制体添加到 m_PanelPrefabs 列表");
        Error("2. 或使用 RegisterPanel() / RegisterAllPanelsInScene() 注册场景中的面板");
        return nullptr;
    }
    const CanvasLayer layer = pf->second.layer;
    engine::Transform* container = GetCanvasContainer(layer);
    if (!container) {
        Error(std::string("未找到 Canvas 容器：") + LayerName(layer));
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(pf->second.prefab, container);
    UIPanel* panel = go ? go->GetComponent<UIPanel>() : nullptr;
    if (!panel) {
        Error("实例化失败，缺少 UIPanel 组件：" + _panelId);
        if (go) engine::Destroy(go);
        return nullptr;
    }
    go->name = _panelId;
    // Cached at once, so the next request for this id finds the same panel instead of creating
    // another.
    m_PanelCache[_panelId] = panel;
    Info("实例化面板：" + _panelId + " -> Canvas: " + container->gameObject()->name +
         " (Layer: " + LayerName(layer) + ")");
    return panel;
}

void UIPanelManager::OpenPanel(const std::string& _panelId, bool _closeOthers, bool _pushToStack,
                               std::function<void()> _onComplete) {
    if (_panelId.empty()) {
        Warn("PanelId 为空，无法打开面板");
        return;
    }
    UIPanel* panel = GetOrCreatePanel(_panelId);
    if (!panel) {
        Error("未找到面板：" + _panelId);
        return;
    }
    UIPanel* current = m_CurrentPanel.Get();
    // The old panel's close is started but not waited for, so its fade-out overlaps the new
    // panel's fade-in.
    if (_closeOthers && current && current != panel) current->Close();
    // Reopening the panel that is already current adds no entry to the back stack.
    if (_pushToStack && (!current || current->m_PanelId != _panelId)) PushPanelStack(_panelId);
    // Set before Open, because the callback can run inside that call, for example when the panel
    // is already open, and should then see the new current panel.
    m_CurrentPanel = panel;
    panel->Open(std::move(_onComplete));
    Info("打开面板：" + _panelId);
}

void UIPanelManager::PushPanelStack(const std::string& _panelId) {
    // While GoBack is reopening a panel, other panels opened with _pushToStack do not change the
    // history.
    if (m_IsNavigating) return;
    if (!m_PanelStack.empty() && m_PanelStack.back() == _panelId) return;
    m_PanelStack.push_back(_panelId);
    // A depth of zero or below becomes 0, and the entry just pushed is trimmed again. With a depth
    // of 5, pushing F onto A, B, C, D, E drops A from the front.
    const size_t maxDepth = m_MaxStackDepth > 0 ? static_cast<size_t>(m_MaxStackDepth) : 0;
    if (m_PanelStack.size() > maxDepth) {
        while (m_PanelStack.size() > maxDepth) m_PanelStack.pop_front();
        Warn("面板栈已满，移除最早的记录");
    }
}

void UIPanelManager::ClosePanel(const std::string& _panelId, std::function<void()> _onComplete) {
    if (_panelId.empty()) {
        Warn("PanelId 为空，无法关闭面板");
        return;
    }
    auto it = m_PanelCache.find(_panelId);
    UIPanel* panel = it != m_PanelCache.end() ? it->second.Get() : nullptr;
    // Looks among registered panels and never creates one just to close it.
    if (!panel) {
        Warn("面板未打开：" + _panelId);
        return;
    }
    panel->Close(std::move(_onComplete));
    // Compared after Close, since a callback run inside it may have opened another panel, which
    // must then stay current.
    if (m_CurrentPanel.Get() == panel) m_CurrentPanel.Reset();
    Info("关闭面板：" + _panelId);
}

void UIPanelManager::GoBack() {
    // The top entry is the place being left, so a second one is needed to return to. From MAIN_UI,
    // A, B the pop removes B and A is reopened.
    if (m_PanelStack.size() < 2) {
        Warn("面板栈为空或只有一个面板，无法返回");
        return;
    }
    m_PanelStack.pop_back();
    // Copied because the stack may change before the close fade ends and reopen runs.
    const std::string previousPanelId = m_PanelStack.back();
    if (previousPanelId == MAIN_UI && m_IsMainUIRegistered) {
        // The main UI marker names no panel, so returning to it means closing what is open. This
        // Close clears the panel's open flag first; CloseAllPanels then skips it, and it keeps its
        // fade while the others vanish at once.
        if (UIPanel* current = m_CurrentPanel.Get()) current->Close();
        m_CurrentPanel.Reset();
        CloseAllPanels();
        Info("返回到主界面：" + m_MainUIName);
        return;
    }
    // Stays set until the reopened panel has finished opening.
    m_IsNavigating = true;
    engine::Ref<UIPanelManager> self(this);
    auto reopen = [self, previousPanelId] {
        UIPanelManager* m = self.Get();
        if (!m) return;
        // Nothing is pushed, because after the pop this id is already the top of the stack. The
        // panel just left is still current and gets a second Close, which returns early as it is
        // already closed.
        m->OpenPanel(previousPanelId, true, false, [self] {
            if (UIPanelManager* mm = self.Get()) mm->m_IsNavigating = false;
        });
        // A panel that could not be opened never calls back: stop navigating here.
        if (!m->m_PanelCache.count(previousPanelId)) m->m_IsNavigating = false;
    };
    // Unlike OpenPanel, going back waits for the current panel's close to complete before the
    // previous one opens.
    if (UIPanel* current = m_CurrentPanel.Get())
        current->Close(reopen);
    else
        reopen();
    Info("返回到面板：" + previousPanelId);
}

void UIPanelManager::CloseAllPanels() {
    // Close hooks run inside this loop, so they must not open a panel that has yet to be created:
    // adding to the map can invalidate the iteration.
    for (auto& [id, ref] : m_PanelCache)
        if (UIPanel* p = ref.Get(); p && p->IsOpen()) p->CloseInstant();
    m_CurrentPanel.Reset();
    // Drops the whole history, the main UI marker included.
    m_PanelStack.clear();
    Info("关闭所有面板");
}

void UIPanelManager::RegisterMainUI(const std::string& _mainUIName) {
    if (_mainUIName.empty()) {
        Warn("主界面名称为空，无法注册");
        return;
    }
    // The marker has to be the oldest entry, so any earlier history is discarded. The given name
    // is kept for log messages, while the stack holds MAIN_UI.
    m_PanelStack.clear();
    m_MainUIName = _mainUIName;
    m_IsMainUIRegistered = true;
    m_PanelStack.push_back(MAIN_UI);
    Info("主界面 '" + _mainUIName + "' 已注册为面板栈的第一个面板");
}

void UIPanelManager::OnApplicationQuit() {
    MonoSingleton::OnApplicationQuit();
    // From here CanAccess is false, so panels destroyed during quit no longer try to unregister.
    s_IsApplicationQuitting = true;
}

void UIPanelManager::OnDestroy() {
    m_PanelCache.clear();
    m_PrefabCache.clear();
    m_CanvasContainers.clear();
    m_PanelStack.clear();
    m_CurrentPanel.Reset();
    MonoSingleton::OnDestroy();
}

}  // namespace Framework

// Exposes the settings by name; the caches and the stack are left out and are built at run time.
REGISTER_COMPONENT(Framework::UIPanelManager) {
    using M = Framework::UIPanelManager;
    t.Field("m_PanelPrefabs", &M::m_PanelPrefabs);
    t.Field("m_DefaultCanvas", &M::m_DefaultCanvas);
    t.Field("m_HUDCanvas", &M::m_HUDCanvas);
    t.Field("m_PopupCanvas", &M::m_PopupCanvas);
    t.Field("m_FullscreenCanvas", &M::m_FullscreenCanvas);
    t.Field("m_OverlayCanvas", &M::m_OverlayCanvas);
    t.Field("m_SystemCanvas", &M::m_SystemCanvas);
    t.Field("m_MaxStackDepth", &M::m_MaxStackDepth);
}
