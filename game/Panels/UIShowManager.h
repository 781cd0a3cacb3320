#pragma once

// Fades and scales UI objects with tweens (scaled time unless asked otherwise).
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Ease.h"

namespace engine {
class CanvasGroup;
}

class UIShowManager : public engine::Component {
public:
    // The first created instance; null when none is in the scene.
    static UIShowManager* Instance() { return instance_.Get(); }

    float fadeAnimationDuration = 0.5f;
    engine::Ease fadeEaseType = engine::Ease::OutQuad;
    float scaleMultiplier = 1.2f;

    void ShowUI(engine::GameObject* uiObject, float duration = -1.f,
                std::function<void()> onComplete = nullptr);
    // An object already at alpha 0 completes at once.
    void HideUI(engine::GameObject* uiObject, float duration = -1.f,
                std::function<void()> onComplete = nullptr);
    void ShowUIBatch(float duration, std::function<void()> onAllComplete,
                     const std::vector<engine::GameObject*>& uiObjects);
    // An empty list, or one with nothing visible, completes at once.
    void HideUIBatch(const std::vector<engine::GameObject*>& uiObjects, float duration = -1.f,
                     std::function<void()> onAllComplete = nullptr);
    void ShowUIImmediate(engine::GameObject* uiObject);
    void HideUIImmediate(engine::GameObject* uiObject);
    void ShowUIImmediateBatch(const std::vector<engine::GameObject*>& uiObjects);
    void HideUIImmediateBatch(const std::vector<engine::GameObject*>& uiObjects);
    void ShowElementAfterDelay(engine::GameObject* uiObject, float delay, float duration = -1.f,
                               bool enableInteraction = true, std::function<void()> onComplete = nullptr,
                               bool useUnscaledTime = true);
    // Kills, without completing, the tweens of the object, its canvas group and its transform.
    void CleanupUIAnimations(engine::GameObject* uiObject);

protected:
    void Awake() override;

private:
    float Duration(float duration) const { return duration > 0.f ? duration : fadeAnimationDuration; }
    // HideUI, counted in `batch` (a batch's count, or null).
    void Hide(engine::GameObject* uiObject, float duration, std::function<void()> onComplete,
              std::shared_ptr<void> batch);
    static engine::CanvasGroup* Group(engine::GameObject* go);
    static inline engine::Ref<UIShowManager> instance_;
};
