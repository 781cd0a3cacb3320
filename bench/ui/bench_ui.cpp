#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

using namespace engine;

namespace {

// 200 elements: 20 rows of a rounded card, an icon, a filled bar, two labels and a button,
// 3 more plain images and the card's background, on a 540x960 software target.
struct UiScene {
    Engine engine;
    RenderSystem* rs = nullptr;
    UiScene() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        rs = &engine.GetModule<RenderSystem>();
        rs->InitHeadless(540, 960);
        GameObject* c = CreateGameObject("Canvas");
        c->AddComponent<Canvas>();
        c->AddComponent<CanvasScaler>();
        auto rounded = Sprite::Builtin("builtin/rounded");
        for (int row = 0; row < 20; ++row) {
            auto* card = CreateGameObject("Row", c->transform())->UseTransform<RectTransform>();
            card->anchoredPosition = Vector2(0, 900 - row * 95.f);
            card->sizeDelta = Vector2(1000, 90);
            auto* bg = card->gameObject()->AddComponent<Image>();
            bg->sprite = rounded;
            bg->type = ImageType::Sliced;
            for (int k = 0; k < 9; ++k) {
                auto* e = CreateGameObject("E", card)->UseTransform<RectTransform>();
                e->anchoredPosition = Vector2(-450 + k * 110.f, 0);
                e->sizeDelta = Vector2(100, 70);
                if (k == 1 || k == 5) {
                    auto* t = e->gameObject()->AddComponent<Text>();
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
        engine.RunFrames(2);
    }
};

void BM_Render200UiElements(benchmark::State& state) {
    UiScene s;
    UISystem* ui = UISystem::Current();
    for (auto _ : state) {
        ui->Rebuild();
        ui->Draw();
    }
    state.counters["elements"] = static_cast<double>(ui->Entries().size());
}
BENCHMARK(BM_Render200UiElements)->Unit(benchmark::kMillisecond);

void BM_UiHitTest(benchmark::State& state) {
    UiScene s;
    UISystem* ui = UISystem::Current();
    ui->Rebuild();
    float y = 10.f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui->Raycast(Vector2(270.f, y)));
        y = y > 950.f ? 10.f : y + 7.f;
    }
}
BENCHMARK(BM_UiHitTest)->Unit(benchmark::kMicrosecond);

// The list rebuild the event system runs once per frame before hit tests.
void BM_UiLayoutRebuild(benchmark::State& state) {
    UiScene s;
    UISystem* ui = UISystem::Current();
    for (auto _ : state) ui->Rebuild();
}
BENCHMARK(BM_UiLayoutRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
