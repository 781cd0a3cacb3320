/*
 * Turns a panel's open and close requests into one shared transition. Transition flips the open
 * flag, calls the subclass hook, then leaves the visual change to the fader service or, when there
 * is none, writes the canvas group itself. The completion step runs the matching hook on the panel
 * and then the caller's callback. Awake makes sure a canvas group exists, and OnDestroy takes the
 * panel's id out of the manager's registry.
 */
#include "game/Framework/UIPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/Framework/UIPanelFaderService.h"
#include "game/Framework/UIPanelManager.h"

namespace Framework {

UIPanel::~UIPanel() = default;

engine::CanvasGroup* UIPanel::CanvasGroup() {
    if (!m_CanvasGroup) m_CanvasGroup = GetComponent<engine::CanvasGroup>();
    return m_CanvasGroup.Get();
}

void UIPanel::Awake() {
    engine::CanvasGroup* cg = GetComponent<engine::CanvasGroup>();
    if (!cg) cg = gameObject()->AddComponent<engine::CanvasGroup>();
    m_CanvasGroup = cg;
    if (m_HideOnAwake) {
        gameObject()->SetActive(false);
        // isOpen_ is still false at this point, so the hidden look and the flag agree and the
        // first Open is not skipped.
        cg->SetAlpha(0.f);
        cg->SetInteractable(false);
        cg->SetBlocksRaycasts(false);
    }
    OnPanelAwake();
}

void UIPanel::OnDestroy() {
    UIPanelManager* manager = nullptr;
    // RegisterPanel refuses an empty id, so there is nothing to remove for one. CanAccess comes
    // first and skips the manager lookup during quit.
    if (!m_PanelId.empty() && UIPanelManager::CanAccess() && UIPanelManager::TryGet(manager))
        manager->UnregisterPanel(m_PanelId);
    OnPanelDestroy();
}

void UIPanel::Transition(bool open, bool instant, std::function<void()> onComplete) {
    // The flag changes when a transition starts, so a second Open during the opening fade lands
    // here and its callback runs at once, before that fade has ended.
    if (isOpen_ == open) {
        if (onComplete) onComplete();
        return;
    }
    // Set before the hooks, so a hook that repeats the same request returns early instead of
    // recursing.
    isOpen_ = open;
    if (open)
        OnPanelOpen();
    else
        OnPanelClose();
    // The panel may be destroyed during the fade. The reference then yields null and the complete
    // hook is skipped, but onComplete still runs.
    engine::Ref<UIPanel> self(this);
    auto done = [self, open, onComplete = std::move(onComplete)] {
        if (UIPanel* p = self.Get()) {
            if (open)
                p->OnPanelOpenComplete();
            else
                p->OnPanelCloseComplete();
        }
        if (onComplete) onComplete();
    };
    if (UIPanelFaderService* fader = UIPanelFaderService::Instance()) {
        const float duration = open ? m_ShowDuration : m_HideDuration;
        if (open && instant)
            fader->ShowInstant(gameObject(), std::move(done));
        else if (open)
            fader->Show(gameObject(), duration, std::move(done));
        else if (instant)
            fader->HideInstant(gameObject(), std::move(done));
        else
            fader->Hide(gameObject(), duration, std::move(done));
        return;
    }
    // No fader (only while the application quits): switch at once.
    engine::CanvasGroup* cg = CanvasGroup();
    // Opening activates the object before the group changes; closing deactivates it last.
    if (open) gameObject()->SetActive(true);
    if (cg) {
        cg->SetAlpha(open ? 1.f : 0.f);
        cg->SetInteractable(open);
        cg->SetBlocksRaycasts(open);
    }
    if (!open) gameObject()->SetActive(false);
    done();
}

void UIPanel::Open(std::function<void()> onComplete) {
    Transition(true, false, std::move(onComplete));
}
void UIPanel::Close(std::function<void()> onComplete) {
    Transition(false, false, std::move(onComplete));
}
void UIPanel::OpenInstant(std::function<void()> onComplete) {
    Transition(true, true, std::move(onComplete));
}
void UIPanel::CloseInstant(std::function<void()> onComplete) {
    Transition(false, true, std::move(onComplete));
}

}  // namespace Framework

REGISTER_ENUM(Framework::CanvasLayer, {"Default", Framework::CanvasLayer::Default},
              {"HUD", Framework::CanvasLayer::HUD}, {"Popup", Framework::CanvasLayer::Popup},
              {"Fullscreen", Framework::CanvasLayer::Fullscreen},
              {"Overlay", Framework::CanvasLayer::Overlay}, {"System", Framework::CanvasLayer::System});

REGISTER_COMPONENT(Framework::UIPanel) {
    using P = Framework::UIPanel;
    t.Field("m_PanelId", &P::m_PanelId);
    t.Field("m_CanvasLayer", &P::m_CanvasLayer);
    t.Field("m_ShowDuration", &P::m_ShowDuration);
    t.Field("m_HideDuration", &P::m_HideDuration);
    t.Field("m_HideOnAwake", &P::m_HideOnAwake);
    t.Field("m_CanvasGroup", &P::m_CanvasGroup);
}
