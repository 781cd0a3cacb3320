/*
 * Gives UI tests a fixed screen, a scaled canvas and helpers that build rects and buttons and play
 * pointer input. The gesture helpers queue an event and run one frame, so its effects can be read
 * as soon as they return. Input state is static and is therefore reset both before and after a
 * test.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"

namespace engine::testing {

// A 540x960 screen with an overlay canvas scaled from 1080x1920 (one screen pixel = 2 units).
class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        Screen::SetSize(540, 960);
        Screen::SetDpi(160.f);
        Input::Reset();
        canvasGo = CreateGameObject("Canvas");
        canvas = canvasGo->AddComponent<Canvas>();
        canvasGo->AddComponent<CanvasScaler>();
        root = canvas->rectTransform();
    }
    ~UiFixture() override { Input::Reset(); }

    // The position is in canvas units from the parent's centre as long as the default anchors are
    // kept: {-200, 0} under the root is screen point (170, 480). A null parent means the canvas
    // root.
    RectTransform* Rt(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
        GameObject* g = CreateGameObject(name, parent ? parent : root);
        auto* rt = g->UseTransform<RectTransform>();
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
        return rt;
    }
    Button* MakeButton(const char* name, Transform* parent, Vector2 pos, Vector2 size, int* clicks) {
        RectTransform* rt = Rt(name, parent, pos, size);
        rt->gameObject()->AddComponent<Image>();
        auto* b = rt->gameObject()->AddComponent<Button>();
        if (clicks) b->onClick.Add([clicks] { ++*clicks; });
        return b;
    }
    void Down(Vector2 p, int id = 0) {
        Input::PointerDown(id, p);
        engine.RunFrames(1);
    }
    void Move(Vector2 p, int id = 0) {
        Input::PointerMove(id, p);
        engine.RunFrames(1);
    }
    void Up(Vector2 p, int id = 0) {
        Input::PointerUp(id, p);
        engine.RunFrames(1);
    }
    void Tap(Vector2 p) {
        Down(p);
        Up(p);
    }

    // As a member it is constructed before the constructor body, which already creates objects.
    Engine engine;
    GameObject* canvasGo = nullptr;
    Canvas* canvas = nullptr;
    RectTransform* root = nullptr;
};

}  // namespace engine::testing
