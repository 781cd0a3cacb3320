#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/math/Bounds.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Process.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Autoplay/AutoPlayer.h"
#include "game/Characters/Hero.h"
#include "game/Managers/Level.h"
#include "game/Managers/LevelManager.h"

namespace {

using namespace Korvane::Autoplay;
using Korvane::Characters::Hero;
using Korvane::Managers::LevelManager;

struct ScreenBox {
    engine::Rect rect;
    std::string what;
};

std::string PathOf(const engine::GameObject* go) {
    std::string path = go->name;
    for (const engine::Transform* t = go->transform()->Parent(); t; t = t->Parent())
        path = t->gameObject()->name + "/" + path;
    return path;
}

std::string Describe(const engine::Rect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(x %.0f..%.0f, y %.0f..%.0f)", r.x, r.x + r.width, r.y, r.y + r.height);
    return buf;
}

// More than half a pixel of common area.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0.5f && h > 0.5f;
}

bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
           inner.x + inner.width <= outer.x + outer.width + 0.5f &&
           inner.y + inner.height <= outer.y + outer.height + 0.5f;
}

// Every UI graphic drawn on a screen-space canvas as the player sees it now: active, with some
// alpha left after its canvas groups, and text that is not empty. The first-level tutorial's
// overlay, which points into the play area on purpose, is not part of the HUD.
std::vector<ScreenBox> DrawnHud() {
    std::vector<ScreenBox> boxes;
    for (engine::Canvas* canvas : engine::Canvas::All()) {
        if (!canvas->IsActiveAndEnabled() || !canvas->IsRootCanvas() ||
            canvas->renderMode != engine::RenderMode::ScreenSpaceOverlay)
            continue;
        if (canvas->gameObject()->name == "TutorialPanel") continue;
        for (engine::Graphic* g : canvas->GetComponentsInChildren<engine::Graphic>(false)) {
            if (!g->IsActiveAndEnabled()) continue;
            if (auto* t = dynamic_cast<engine::Text*>(g); t && t->text.empty()) continue;
            if (g->color.a * engine::CanvasGroup::EffectiveAlpha(g->gameObject()) < 0.02f) continue;
            const auto* rt = g->gameObject()->GetComponent<engine::RectTransform>();
            if (!rt) continue;
            const engine::Rect r = engine::RectTransformUtility::ScreenRect(rt);
            if (r.width > 0.5f && r.height > 0.5f) boxes.push_back({r, PathOf(g->gameObject())});
        }
    }
    return boxes;
}

// An actor's body on the screen: its colliders (the attack zones and other trigger children
// left out) projected through the camera, a little padded for the drawn figure.
engine::Rect ScreenBoxOf(engine::GameObject* actor, const engine::Camera& cam) {
    engine::Bounds body;
    bool any = false;
    for (engine::Collider* c : actor->GetComponentsInChildren<engine::Collider>(false)) {
        if (c->isTrigger && c->gameObject() != actor) continue;
        const engine::Bounds b = c->GetBounds();
        if (!any) body = b;
        body.Encapsulate(b);
        any = true;
    }
    if (!any) body = engine::Bounds(actor->transform()->Position(), engine::Vector3(0.4f, 0.6f, 0.4f));
    body.Expand(0.2f);  // 0.1 on each side
    const engine::Vector3 lo = cam.WorldToScreenPoint(body.Min());
    const engine::Vector3 hi = cam.WorldToScreenPoint(body.Max());
    return engine::Rect::MinMaxRect(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x),
                                    std::max(lo.y, hi.y));
}

// The play area the camera draws into and the drawn HUD must not meet; the hero must be whole
// inside it, and whatever part of an enemy is in view must be clear of every HUD graphic. An
// empty text when all holds.
std::string CheckFrame(const char* when) {
    std::string faults;
    const engine::Camera* cam = engine::Camera::Main();
    if (!cam) return std::string(when) + ": no main camera\n";
    const engine::Rect view = cam->PixelRect();
    const std::vector<ScreenBox> hud = DrawnHud();
    // One line for an element, none more for the graphics inside it.
    std::vector<std::string> reported;
    for (const ScreenBox& h : hud) {
        if (!Overlap(h.rect, view)) continue;
        if (std::any_of(reported.begin(), reported.end(),
                        [&](const std::string& p) { return h.what.rfind(p + "/", 0) == 0; }))
            continue;
        reported.push_back(h.what);
        faults += std::string(when) + ": HUD '" + h.what + "' " + Describe(h.rect) +
                  " reaches into the play area " + Describe(view) + "\n";
    }
    auto underHud = [&](const std::string& who, const engine::Rect& box) {
        for (const ScreenBox& h : hud)
            if (Overlap(h.rect, box)) {
                faults += std::string(when) + ": " + who + " " + Describe(box) + " is under '" + h.what +
                          "' " + Describe(h.rect) + "\n";
                return;
            }
    };
    Hero* hero = Hero::Instance();
    if (!hero) return faults + when + ": no hero\n";
    const engine::Rect heroBox = ScreenBoxOf(hero->gameObject(), *cam);
    if (!Inside(heroBox, view))
        faults += std::string(when) + ": the hero " + Describe(heroBox) + " is not whole in the play area " +
                  Describe(view) + "\n";
    underHud("the hero", heroBox);
    LevelManager* lm = LevelManager::Instance();
    Korvane::Managers::Level* level = lm ? lm->CurrentLevel() : nullptr;
    if (!level) return faults + when + ": no level\n";
    for (const auto& ref : level->allEnemies) {
        engine::GameObject* enemy = ref.Get();
        if (!enemy || !enemy->ActiveInHierarchy()) continue;
        const engine::Rect box = ScreenBoxOf(enemy, *cam);
        const float x0 = std::max(box.x, view.x), y0 = std::max(box.y, view.y);
        const float x1 = std::min(box.x + box.width, view.x + view.width);
        const float y1 = std::min(box.y + box.height, view.y + view.height);
        if (x1 - x0 > 0.5f && y1 - y0 > 0.5f) underHud(enemy->name, engine::Rect::MinMaxRect(x0, y0, x1, y1));
    }
    return faults;
}

// Plays into the level at `index` like a player (home screen, start button), lets the HUD finish
// fading in, and checks the screen.
std::string CheckLevelStart(int index) {
    return engine::RunIsolated([index]() -> std::string {
        GameSession s(1);
        std::string error;
        if (!s.Start(index, error)) return "start: " + error;
        s.Engine().RunFrames(60);
        return CheckFrame("at the start");
    });
}

// At 540x960, for every level of the order (whatever it lists): the HUD stays in its bands, the
// hero stands whole in the play area and no enemy in view is drawn under a HUD element.
TEST(HudClearance, AtEveryLevelStartTheHeroAndTheEnemiesInViewAreClearOfTheHud) {
    std::string error;
    const std::vector<std::string> names = LevelNames(&error);
    ASSERT_FALSE(names.empty()) << error;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(CheckLevelStart(static_cast<int>(i)), "");
    }
}

// Other window shapes keep the bands free too: the camera's viewport follows the bands' size on
// the canvas, and the view is fitted to the level again.
TEST(HudClearance, ThePlayAreaStaysBetweenTheBandsAtOtherWindowSizes) {
    std::string error;
    const std::vector<std::string> names = LevelNames(&error);
    ASSERT_FALSE(names.empty()) << error;
    int horizontal = -1;
    for (size_t i = 0; i < names.size() && horizontal < 0; ++i)
        if (names[i].rfind("Level_Horizontal_", 0) == 0) horizontal = static_cast<int>(i);
    for (int index : {1, horizontal}) {
        if (index < 0) continue;
        SCOPED_TRACE(names[static_cast<size_t>(index)]);
        const std::string faults = engine::RunIsolated([index]() -> std::string {
            GameSession s(1);
            std::string error;
            if (!s.Start(index, error)) return "start: " + error;
            s.Engine().RunFrames(60);
            std::string faults;
            const std::pair<int, int> sizes[] = {
                {360, 640}, {720, 1280}, {1080, 1920}, {600, 800}, {540, 1200}};
            for (auto [w, h] : sizes) {
                engine::Screen::SetSize(w, h);
                s.Engine().RunFrames(3);
                faults += CheckFrame((std::to_string(w) + "x" + std::to_string(h)).c_str());
            }
            return faults;
        });
        EXPECT_EQ(faults, "");
    }
}

}  // namespace
