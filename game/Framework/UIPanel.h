/*
 * Declares a panel's settings, the four public requests that share one private transition, and the
 * empty hooks a subclass overrides. IsOpen follows the latest request and not the fade, so it is
 * already false while a panel fades out.
 */
#pragma once

// Base of a panel that opens and closes by id with a fade.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "game/Framework/CanvasLayer.h"

namespace Framework {

class UIPanel : public engine::Component {
public:
    std::string m_PanelId;
    ::Framework::CanvasLayer m_CanvasLayer = ::Framework::CanvasLayer::Default;
    float m_ShowDuration = -1.f;  // negative: the fader's default
    float m_HideDuration = -1.f;
    bool m_HideOnAwake = true;
    engine::Ref<engine::CanvasGroup> m_CanvasGroup;

    // Pure virtual, so the class cannot be instantiated, yet it needs a body because derived
    // destructors call it.
    ~UIPanel() override = 0;

    const std::string& PanelId() const { return m_PanelId; }
    ::Framework::CanvasLayer CanvasLayer() const { return m_CanvasLayer; }
    bool IsOpen() const { return isOpen_; }

    void Open(std::function<void()> onComplete = nullptr);
    void Close(std::function<void()> onComplete = nullptr);
    void OpenInstant(std::function<void()> onComplete = nullptr);
    void CloseInstant(std::function<void()> onComplete = nullptr);

protected:
    engine::CanvasGroup* CanvasGroup();

    // A subclass overriding Awake or OnDestroy must call the base version, or the group setup and
    // the unregistering are lost; OnPanelAwake and OnPanelDestroy need no such call.
    void Awake() override;
    void OnDestroy() override;
    virtual void OnPanelAwake() {}
    virtual void OnPanelOpen() {}
    virtual void OnPanelOpenComplete() {}
    virtual void OnPanelClose() {}
    virtual void OnPanelCloseComplete() {}
    virtual void OnPanelDestroy() {}

private:
    void Transition(bool open, bool instant, std::function<void()> onComplete);
    bool isOpen_ = false;
};

}  // namespace Framework
