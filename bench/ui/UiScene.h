/*
 * Fills the active scene with a fixed UI for benchmarks: a canvas holding 20 cards of nine
 * elements each. Text, sliced, filled and plain images are mixed so that one pass meets several
 * drawing paths. The engine must exist before the call, as objects go into its current scene.
 */
#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace bench {

// 200 elements in the active scene: 20 rows of a rounded card, an icon, a filled bar, two
// labels and a button, 3 more plain images and the card's background.
inline void BuildUiScene() {
    using namespace engine;
    GameObject* c = CreateGameObject("Canvas");
    c->AddComponent<Canvas>();
    c->AddComponent<CanvasScaler>();
    auto rounded = Sprite::Builtin("builtin/rounded");
    for (int row = 0; row < 20; ++row) {
        auto* card = CreateGameObject("Row", c->transform())->UseTransform<RectTransform>();
        // Cards are 90 high and 95 apart, from y = 900 down to 900 - 19 * 95 = -905.
        card->SetAnchoredPosition(Vector2(0, 900 - row * 95.f));
        card->SetSizeDelta(Vector2(1000, 90));
        auto* bg = card->gameObject()->AddComponent<Image>();
        bg->sprite = rounded;
        bg->type = ImageType::Sliced;
        for (int k = 0; k < 9; ++k) {
            auto* e = CreateGameObject("E", card)->UseTransform<RectTransform>();
            // Elements are 100 wide and 110 apart: k = 0 is at -450 and k = 8 at 430.
            e->SetAnchoredPosition(Vector2(-450 + k * 110.f, 0));
            e->SetSizeDelta(Vector2(100, 70));
            if (k == 1 || k == 5) {
                auto* t = e->gameObject()->AddComponent<Text>();
                // One label mixes Chinese characters and digits, the other is Latin.
                t->text = k == 1 ? "关卡 12" : "Play";
                t->fontSize = 28;
            } else if (k == 3) {
                auto* img = e->gameObject()->AddComponent<Image>();
                img->type = ImageType::Filled;
                img->fillMethod = FillMethod::Radial360;
                img->fillAmount = 0.6f;
            } else {
                e->gameObject()->AddComponent<Image>()->color = Color(0.3f, 0.6f, 0.9f, 1.f);
                if (k == 8) e->gameObject()->AddComponent<Button>();
            }
        }
    }
}

}  // namespace bench
