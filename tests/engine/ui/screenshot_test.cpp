#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

RectTransform* Child(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
    auto* rt = CreateGameObject(name, parent)->UseTransform<RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

// Mean absolute channel difference and the share of pixels off by more than 48 in any channel.
void Diff(SDL_Surface* a, SDL_Surface* b, double& mean, double& badShare) {
    SDL_Surface* x = SDL_ConvertSurfaceFormat(a, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* y = SDL_ConvertSurfaceFormat(b, SDL_PIXELFORMAT_RGBA32, 0);
    double sum = 0;
    long bad = 0;
    for (int r = 0; r < x->h; ++r) {
        const auto* p = static_cast<const uint8_t*>(x->pixels) + r * x->pitch;
        const auto* q = static_cast<const uint8_t*>(y->pixels) + r * y->pitch;
        for (int c = 0; c < x->w; ++c) {
            int worst = 0;
            for (int k = 0; k < 3; ++k) {
                const int d = std::abs(p[c * 4 + k] - q[c * 4 + k]);
                sum += d;
                worst = std::max(worst, d);
            }
            bad += worst > 48;
        }
    }
    const double n = static_cast<double>(x->w) * x->h;
    mean = sum / (n * 3);
    badShare = bad / n;
    SDL_FreeSurface(x);
    SDL_FreeSurface(y);
}

TEST(UiScreenshotTest, SmallCanvasMatchesTheReference) {
    Engine engine;
    auto& rs = engine.GetModule<RenderSystem>();
    ASSERT_TRUE(rs.InitHeadless(270, 480));

    GameObject* cgo = CreateGameObject("Canvas");
    cgo->AddComponent<Canvas>();
    cgo->AddComponent<CanvasScaler>();
    Transform* root = cgo->transform();

    RectTransform* card = Child("Card", root, {0, 0}, {900, 1300});
    auto* cardImg = card->gameObject()->AddComponent<Image>();
    cardImg->sprite = Sprite::Builtin("builtin/rounded");
    cardImg->type = ImageType::Sliced;
    cardImg->color = Color(0.16f, 0.18f, 0.26f, 1.f);

    RectTransform* title = Child("Title", card, {0, 450}, {800, 160});
    auto* text = title->gameObject()->AddComponent<Text>();
    text->text = "开始游戏 Start";
    text->fontSize = 80;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = Color(1.f, 0.85f, 0.3f, 1.f);

    RectTransform* ring = Child("Ring", card, {0, 50}, {400, 400});
    auto* fill = ring->gameObject()->AddComponent<Image>();
    fill->sprite = Sprite::Builtin("builtin/circle");
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Radial360;
    fill->fillOrigin = 2;
    fill->fillAmount = 0.7f;
    fill->color = Color(0.3f, 0.8f, 1.f, 1.f);

    RectTransform* btn = Child("Button", card, {0, -450}, {600, 180});
    auto* btnImg = btn->gameObject()->AddComponent<Image>();
    btnImg->sprite = Sprite::Builtin("builtin/rounded");
    btnImg->type = ImageType::Sliced;
    btnImg->color = Color(0.95f, 0.35f, 0.3f, 1.f);
    btn->gameObject()->AddComponent<Button>();
    RectTransform* label = Child("Label", btn, {0, 0}, {600, 180});
    auto* lt = label->gameObject()->AddComponent<Text>();
    lt->text = "确定";
    lt->fontSize = 64;
    lt->alignment = TextAnchor::MiddleCenter;
    lt->raycastTarget = false;

    if (!Text::GetFont(Text::DefaultFontPath(), 20)) GTEST_SKIP() << "no font at " << Text::DefaultFontPath();
    engine.RunFrames(2);
    SDL_Surface* frame = rs.CaptureLastFrame();
    ASSERT_NE(frame, nullptr);

    const fs::path ref = fs::path(KORVANE_SOURCE_DIR) / "tests/engine/ui/reference/canvas.png";
    if (const char* u = std::getenv("KORVANE_UPDATE_REFERENCE"); u && *u == '1') {
        fs::create_directories(ref.parent_path());
        ASSERT_EQ(IMG_SavePNG(frame, ref.string().c_str()), 0);
        SDL_FreeSurface(frame);
        GTEST_SKIP() << "reference written: " << ref;
    }
    SDL_Surface* expected = IMG_Load(ref.string().c_str());
    ASSERT_NE(expected, nullptr) << "missing reference " << ref << " (run with KORVANE_UPDATE_REFERENCE=1)";
    ASSERT_EQ(expected->w, frame->w);
    ASSERT_EQ(expected->h, frame->h);
    double mean = 0, bad = 0;
    Diff(frame, expected, mean, bad);
    EXPECT_LT(mean, 2.0);
    EXPECT_LT(bad, 0.01);
    SDL_FreeSurface(expected);
    SDL_FreeSurface(frame);
}

}  // namespace
