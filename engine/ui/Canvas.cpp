#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

RectTransform* Canvas::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

bool Canvas::IsRootCanvas() const {
    Transform* p = transform() ? transform()->Parent() : nullptr;
    return !p || !p->gameObject()->GetComponentInParent<Canvas>(true);
}

Canvas* Canvas::RootCanvas() {
    Canvas* c = this;
    for (;;) {
        Transform* p = c->transform()->Parent();
        Canvas* up = p ? p->gameObject()->GetComponentInParent<Canvas>(true) : nullptr;
        if (!up) return c;
        c = up;
    }
}

float Canvas::ScaleFactor() const {
    if (auto* s = GetComponent<CanvasScaler>())
        return s->ComputeScaleFactor(Screen::Width(), Screen::Height());
    return 1.f;
}

const Camera* Canvas::EventCamera() const {
    if (renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    if (worldCamera) return worldCamera.Get();
    return Camera::Main();
}

void Canvas::UpdateLayout(int screenWidth, int screenHeight) {
    if (renderMode != RenderMode::ScreenSpaceOverlay || !IsRootCanvas()) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    const float s = std::max(1e-4f, ScaleFactor());
    rt->anchorMin = rt->anchorMax = Vector2::Zero();
    rt->pivot = Vector2(0.5f, 0.5f);
    rt->sizeDelta = Vector2(static_cast<float>(screenWidth) / s, static_cast<float>(screenHeight) / s);
    rt->SetLocalScale(Vector3(s, s, s));
    rt->SetLocalRotation(Quaternion::Identity());
    rt->anchoredPosition = Vector2(screenWidth * 0.5f, screenHeight * 0.5f);
    rt->SetLocalPosition(Vector3(screenWidth * 0.5f, screenHeight * 0.5f, 0.f));
    rt->SyncLocalPosition();
}

void Canvas::Awake() {
    gameObject()->UseTransform<RectTransform>();
}

void Canvas::OnEnable() {
    if (Engine* e = Engine::Current()) {
        e->GetModule<UISystem>();
        e->GetModule<EventSystem>();
    }
}

float CanvasScaler::ComputeScaleFactor(int screenWidth, int screenHeight) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f) return 1.f;
    const float lw = std::log2(static_cast<float>(std::max(1, screenWidth)) / referenceResolution.x);
    const float lh = std::log2(static_cast<float>(std::max(1, screenHeight)) / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    return std::pow(2.f, lw + (lh - lw) * m);
}

namespace {
template <typename F>
void ForGroups(const GameObject* go, F&& f) {
    for (const GameObject* g = go; g; g = g->ParentObject()) {
        bool stop = false;
        for (auto* cg : g->GetComponents<CanvasGroup>()) {
            if (!cg->IsActiveAndEnabled()) continue;
            f(*cg);
            if (cg->ignoreParentGroups) stop = true;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject* go) {
    float a = 1.f;
    ForGroups(go, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::EffectiveInteractable(const GameObject* go) {
    bool v = true;
    ForGroups(go, [&](const CanvasGroup& g) { v = v && g.interactable; });
    return v;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject* go) {
    bool v = true;
    ForGroups(go, [&](const CanvasGroup& g) { v = v && g.blocksRaycasts; });
    return v;
}

}  // namespace engine
