/*
 * Draws small UI scenes without a window and checks the resulting pixels. Each test makes its own
 * Engine, calls InitHeadless, builds a canvas, runs frames and only then captures the last one as
 * an SDL surface, which the test must free. One test compares that frame with a stored picture
 * within tolerances, two sample chosen pixels against expected colours, and the last compares
 * frames of the same scene with each other exactly.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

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

// Position and size are in canvas units: half a pixel each at 540x960 and a quarter at 270x480.
RectTransform* Child(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
    auto* rt = CreateGameObject(name, parent)->UseTransform<RectTransform>();
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    return rt;
}

// Mean absolute channel difference and the share of pixels off by more than 48 in any channel.
void Diff(SDL_Surface* a, SDL_Surface* b, double& mean, double& badShare) {
    // Both are converted so that the bytes in memory are R, G, B, A whatever format each came in.
    // The copies belong to this function and the inputs stay untouched.
    SDL_Surface* x = SDL_ConvertSurfaceFormat(a, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* y = SDL_ConvertSurfaceFormat(b, SDL_PIXELFORMAT_RGBA32, 0);
    double sum = 0;
    long bad = 0;
    // The loops take their bounds from the first surface alone, so the caller must have checked
    // that both sizes are equal.
    for (int r = 0; r < x->h; ++r) {
        // Rows are reached through the pitch, since a surface may pad its rows beyond four bytes a
        // pixel.
        const auto* p = static_cast<const uint8_t*>(x->pixels) + r * x->pitch;
        const auto* q = static_cast<const uint8_t*>(y->pixels) + r * y->pitch;
        for (int c = 0; c < x->w; ++c) {
            int worst = 0;
            // Alpha is left out. A pixel off by (10, 0, 60) adds 70 to the sum but counts once as
            // bad, for its worst channel.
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

    // At a quarter pixel per unit the card is 225x325 pixels. Inside it, measured from its centre,
    // the title spans y 370 to 530, the ring -150 to 250 and the button -540 to -360, so none of
    // them overlap.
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
    // Draws 252 of the 360 degrees, which leaves a gap whose slanted edge is part of the compared
    // picture.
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

    // Without the font the labels could not match the reference, so the test is skipped rather
    // than failed.
    if (!Text::GetFont(Text::DefaultFontPath(), 20)) GTEST_SKIP() << "no font at " << Text::DefaultFontPath();
    engine.RunFrames(2);
    SDL_Surface* frame = rs.CaptureLastFrame();
    ASSERT_NE(frame, nullptr);

    const fs::path ref = fs::path(KORVANE_SOURCE_DIR) / "tests/engine/ui/reference/canvas.png";
    // The variable may be unset, so the pointer is tested before its first character. In this mode
    // the frame becomes the new reference and the test ends as skipped, because nothing was
    // compared.
    if (const char* u = std::getenv("KORVANE_UPDATE_REFERENCE"); u && *u == '1') {
        fs::create_directories(ref.parent_path());
        ASSERT_EQ(IMG_SavePNG(frame, ref.string().c_str()), 0);
        // Freed here because GTEST_SKIP returns from the test.
        SDL_FreeSurface(frame);
        GTEST_SKIP() << "reference written: " << ref;
    }
    SDL_Surface* expected = IMG_Load(ref.string().c_str());
    ASSERT_NE(expected, nullptr) << "missing reference " << ref << " (run with KORVANE_UPDATE_REFERENCE=1)";
    // Diff walks both surfaces by the size of the first, so a mismatch has to end the test before
    // it.
    ASSERT_EQ(expected->w, frame->w);
    ASSERT_EQ(expected->h, frame->h);
    double mean = 0, bad = 0;
    Diff(frame, expected, mean, bad);
    // The two limits catch different faults. With 270 * 480 = 129600 pixels, a patch of 1500
    // pixels off by 100 in every channel gives a mean of only about 1.16, which passes, but a
    // share of 0.0116, which fails. A slight shift of the whole picture does the opposite.
    EXPECT_LT(mean, 2.0);
    EXPECT_LT(bad, 0.01);
    SDL_FreeSurface(expected);
    SDL_FreeSurface(frame);
}

}  // namespace

namespace {

// Texture regions that are fully opaque are copied without blending; that must look the same
// as blending them, and regions with any see-through pixel, or a see-through tint, still blend.
TEST(UiScreenshotTest, OpaqueAndSeeThroughTextureRegionsDrawLikeBlending) {
    // The last argument 0 keeps a driver already chosen in the environment. SDL looks at these
    // variables when it starts video and creates a renderer, so they are set before InitHeadless.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    Engine engine;
    ASSERT_TRUE(engine.GetModule<RenderSystem>().InitHeadless(540, 960));
    // 4x2 pixels of (200, 100, 50): the left half opaque, the right half at alpha 128.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = 200, p[1] = 100, p[2] = 50, p[3] = x < 2 ? 255 : 128;
        }
    std::shared_ptr<Texture> tex = Texture::FromSurface(s);
    SDL_FreeSurface(s);
    // All the sprites share one texture and differ only in their rectangle, so whether a region is
    // opaque has to be decided per region and not per texture.
    auto region = [&](float x, float w) {
        auto sp = Sprite::Create(tex);
        sp->rect = Rect(x, 0, w, 2);
        return sp;
    };
    GameObject* c = CreateGameObject("Canvas");
    c->AddComponent<Canvas>();
    c->AddComponent<CanvasScaler>();
    // Added first, so the cases are drawn over it, and large enough to cover the whole canvas.
    auto* back = Child("Back", c->transform(), Vector2(0, 0), Vector2(1080, 1920));
    back->gameObject()->AddComponent<Image>()->color = Color(0.f, 0.f, 1.f, 1.f);
    struct Case {
        const char* name;
        float x, w, tintAlpha;
        int r, b;  // expected red and blue over the blue background
    };
    // Alpha 128 is about 0.502: red becomes 200 * 0.502 = 100, and blue 50 * 0.502 + 255 * 0.498 =
    // 152. An opaque region with a tint alpha of 0.5 comes to the same. The whole texture has
    // see-through pixels, yet its opaque half must keep 200 and 50.
    const Case cases[] = {
        {"opaque region", 0, 2, 1.f, 200, 50},
        {"see-through region", 2, 2, 1.f, 100, 152},
        {"whole texture, opaque half", 0, 4, 1.f, 200, 50},
        {"opaque region, see-through tint", 0, 2, 0.5f, 100, 152},
    };
    // The images sit at y = 700, 300, -100 and -500, each 200 units tall, so 100 pixels of
    // background separate them on the screen.
    float y = 700;
    for (const Case& k : cases) {
        auto* img = Child(k.name, c->transform(), Vector2(0, y), Vector2(400, 200))
                        ->gameObject()
                        ->AddComponent<Image>();
        img->sprite = region(k.x, k.w);
        img->color = Color(1.f, 1.f, 1.f, k.tintAlpha);
        y -= 400;
    }
    engine.RunFrames(1);
    SDL_Surface* frame = engine.GetModule<RenderSystem>().CaptureLastFrame();
    ASSERT_NE(frame, nullptr);
    // Screen centre of case i is (270, 480 - (700 - 400 i) / 2); the whole-texture case is
    // sampled left of its centre, on the opaque half.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        // The whole-texture image spans x 170 to 370 with its halves meeting at 270, so 200 is
        // well inside the opaque half. Case 0 gives py = 480 - 350 = 130.
        const int px = i == 2 ? 200 : 270, py = 480 - (700 - 400 * i) / 2;
        // Reads the captured surface directly as four bytes a pixel in R, G, B, A order, so this
        // depends on the capture's format.
        const auto* p = static_cast<const uint8_t*>(frame->pixels) + py * frame->pitch + px * 4;
        // Two levels of slack allow for rounding in the 8-bit blend. The frame itself must stay
        // opaque even where a see-through image was drawn.
        EXPECT_NEAR(p[0], cases[i].r, 2);
        EXPECT_NEAR(p[2], cases[i].b, 2);
        EXPECT_EQ(p[3], 255);
    }
    SDL_FreeSurface(frame);
}

// A sliced image smaller than its borders is four corner pieces meeting in its middle; wherever
// it lands between pixels, the pieces meet with no background showing between them.
TEST(UiScreenshotTest, SlicedPiecesMeetWithoutASeamAtAnyFractionalPosition) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    Engine engine;
    ASSERT_TRUE(engine.GetModule<RenderSystem>().InitHeadless(540, 960));
    GameObject* c = CreateGameObject("Canvas");
    c->AddComponent<Canvas>();
    c->AddComponent<CanvasScaler>();
    auto* back = Child("Back", c->transform(), Vector2(0, 0), Vector2(1080, 1920));
    // Black behind white dots makes a gap between pieces show up as a dark pixel.
    back->gameObject()->AddComponent<Image>()->color = Color(0.f, 0.f, 0.f, 1.f);
    // Canvas units are half a pixel at 540x960: offsets of 0.3 to 1.5 units move the dot by
    // fractions of a pixel; sizes of 42 to 47 units make its half-width fractional too.
    const float offsets[] = {0.f, 0.3f, 0.6f, 0.9f, 1.1f, 1.5f};
    // In pixels the half-widths run from 10.5 to 11.75, so samples up to 6 pixels from the centre
    // stay clear of the dot's own edge.
    const float sizes[] = {42.f, 43.f, 44.f, 45.f, 47.f};
    std::vector<std::pair<float, float>> placed;
    // Thirty dots 32 units apart put the last one at 448, still within the canvas, whose
    // half-width is 540.
    float x = -480.f;
    for (float size : sizes)
        for (float off : offsets) {
            const Vector2 pos(x + off, 300.f + off);
            auto* img =
                Child("Dot", c->transform(), pos, Vector2(size, size))->gameObject()->AddComponent<Image>();
            img->sprite = Sprite::Builtin("builtin/rounded");
            img->type = ImageType::Sliced;
            img->color = Color(1.f, 1.f, 1.f, 1.f);
            placed.emplace_back(pos.x, pos.y);
            x += 32.f;
        }
    engine.RunFrames(1);
    SDL_Surface* frame = engine.GetModule<RenderSystem>().CaptureLastFrame();
    ASSERT_NE(frame, nullptr);
    SDL_Surface* f = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(frame);
    for (const auto& [px, py] : placed) {
        // The dot's centre on the screen, then its middle row and column, 6 pixels each way.
        const int cx = static_cast<int>(std::lround(270.f + px / 2.f));
        // Canvas y points up while surface rows count down, hence the minus sign. For example y =
        // 300.9 gives 480 - 150.45 = 329.55, which rounds to row 330.
        const int cy = static_cast<int>(std::lround(480.f - py / 2.f));
        for (int d = -6; d <= 6; ++d) {
            // The row crosses the joint between the left and right pieces, the column the one
            // between top and bottom.
            const auto* h = static_cast<const uint8_t*>(f->pixels) + cy * f->pitch + (cx + d) * 4;
            const auto* v = static_cast<const uint8_t*>(f->pixels) + (cy + d) * f->pitch + cx * 4;
            SCOPED_TRACE(testing::Message()
                         << "dot at " << px << "," << py << ", " << d << " from its centre");
            // One channel is enough for white on black. A joint pixel only half covered would be
            // near 128, well under the limit.
            EXPECT_GT(h[0], 200);
            EXPECT_GT(v[0], 200);
        }
    }
    SDL_FreeSurface(f);
}

}  // namespace

namespace {

// Exact comparison, alpha included, unlike Diff. Surfaces of different sizes are simply not the
// same. Rows are compared one at a time over width times four bytes, so padding at the end of a
// row cannot make equal pictures differ.
bool SamePixels(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h) return false;
    SDL_Surface* x = SDL_ConvertSurfaceFormat(a, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* y = SDL_ConvertSurfaceFormat(b, SDL_PIXELFORMAT_RGBA32, 0);
    bool same = true;
    for (int r = 0; r < x->h && same; ++r)
        same = std::memcmp(static_cast<const uint8_t*>(x->pixels) + r * x->pitch,
                           static_cast<const uint8_t*>(y->pixels) + r * y->pitch,
                           static_cast<size_t>(x->w) * 4) == 0;
    SDL_FreeSurface(x);
    SDL_FreeSurface(y);
    return same;
}

// A label keeps its layout between frames; what it was made from changing (the text, the box
// width it wraps in, the font size, the wrap mode) shows at the next frame, and going back
// draws exactly the first picture again.
TEST(UiScreenshotTest, ALabelRedrawsWhenItsTextOrBoxChanges) {
    Engine engine;
    auto& rs = engine.GetModule<RenderSystem>();
    ASSERT_TRUE(rs.InitHeadless(270, 480));
    if (!Text::GetFont(Text::DefaultFontPath(), 20)) GTEST_SKIP() << "no font at " << Text::DefaultFontPath();
    GameObject* cgo = CreateGameObject("Canvas");
    cgo->AddComponent<Canvas>();
    cgo->AddComponent<CanvasScaler>();
    RectTransform* box = Child("Label", cgo->transform(), {0, 0}, {900, 600});
    auto* text = box->gameObject()->AddComponent<Text>();
    text->text = "关卡 12 level";
    text->fontSize = 70;
    // Each call advances the engine by one frame and hands over a new surface for the caller to
    // free.
    auto frame = [&] {
        engine.RunFrames(1);
        return rs.CaptureLastFrame();
    };
    SDL_Surface* first = frame();
    ASSERT_NE(first, nullptr);
    // With nothing changed, two frames must be identical; the exact comparisons below mean
    // something only if this holds.
    SDL_Surface* again = frame();
    EXPECT_TRUE(SamePixels(first, again));
    SDL_FreeSurface(again);
    struct Change {
        const char* what;
        // The functions hold references to the test's local pointers, so they can be used only
        // within this test.
        std::function<void()> apply, undo;
    };
    // Each undo must bring back the state of the baseline, since every change is compared with the
    // same first picture. That is why the width entry applies 900 and undoes to 300: the baseline
    // is taken in the narrow box set below.
    const Change changes[] = {
        {"text", [&] { text->text = "关卡 13 level"; }, [&] { text->text = "关卡 12 level"; }},
        {"width",
         [&] {
             box->SetSizeDelta({900, 600});
         },
         [&] {
             box->SetSizeDelta({300, 600});
         }},
        {"font size", [&] { text->fontSize = 50; }, [&] { text->fontSize = 70; }},
        {"wrap mode", [&] { text->horizontalOverflow = HorizontalWrapMode::Overflow; },
         [&] { text->horizontalOverflow = HorizontalWrapMode::Wrap; }},
    };
    // In a box too narrow for one line, so that the wrap mode matters.
    box->SetSizeDelta({300, 600});
    SDL_FreeSurface(first);
    // Replaces the picture of the wide box with the narrow-box baseline used for all the changes.
    first = frame();
    for (const Change& c : changes) {
        c.apply();
        SDL_Surface* changed = frame();
        // A layout kept too long would draw the old picture again and fail here. The check does
        // not stop the test, so the change is still undone and both surfaces are freed.
        EXPECT_FALSE(SamePixels(first, changed)) << c.what;
        c.undo();
        SDL_Surface* back = frame();
        EXPECT_TRUE(SamePixels(first, back)) << c.what;
        SDL_FreeSurface(changed);
        SDL_FreeSurface(back);
    }
    SDL_FreeSurface(first);
}

}  // namespace
