/*
 * Draws a card of text labels without a window and compares the captured frames with stored PNGs,
 * pixel for pixel. One table gives the labels' settings and first texts, a second gives their
 * later texts, and BuildLabels returns the components in table order so that one index serves all
 * three. The test checks the first drawing, rewrites the texts over several frames and checks
 * again, then restores the first texts. The final check reuses the first reference image, so
 * anything left over from the changed texts shows up as a difference.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Both paths are tested for existence in BuildLabels before they are used.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDroid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// One row of the label table; BuildLabels copies it onto a RectTransform and a Text. The position
// is the anchored position under the card.
struct Label {
    Vector2 pos, size;
    const char* text;
    const char* font;  // null: the default font
    int fontSize;
    TextAnchor alignment;
    HorizontalWrapMode wrap;
    VerticalWrapMode vertical;
    float lineSpacing;
    Color color;
};

// Labels over a card: colours (one half transparent), every alignment, wrapping Latin and
// Chinese, overflow both ways, line spacing, other fonts. Canvas units are 2 pixels.
const Label kLabels[] = {
    {{-260, 840},
     {500, 200},
     "alpha beta gamma delta epsilon zeta eta theta",
     nullptr,
     40,
     TextAnchor::UpperLeft,
     HorizontalWrapMode::Wrap,
     VerticalWrapMode::Truncate,
     1.f,
     Color(1, 1, 1, 1)},
    {{260, 840},
     {500, 200},
     "开始游戏，选择关卡，一路向上攀登",
     nullptr,
     44,
     TextAnchor::MiddleCenter,
     HorizontalWrapMode::Wrap,
     VerticalWrapMode::Overflow,
     1.f,
     Color(1.f, 0.85f, 0.3f, 1.f)},
    {{-260, 600},
     {500, 160},
     "LowerRight 击杀 x3!",
     nullptr,
     34,
     TextAnchor::LowerRight,
     HorizontalWrapMode::Overflow,
     VerticalWrapMode::Truncate,
     1.f,
     Color(1.f, 0.3f, 0.3f, 0.6f)},
    {{260, 600},
     {300, 160},
     "Too wide to fit: Overflow on the right side",
     nullptr,
     36,
     TextAnchor::MiddleLeft,
     HorizontalWrapMode::Overflow,
     VerticalWrapMode::Overflow,
     1.f,
     Color(0.4f, 1.f, 0.6f, 1.f)},
    {{-260, 360},
     {500, 260},
     "first line\nsecond, spaced\n\nfourth 第四",
     nullptr,
     30,
     TextAnchor::UpperCenter,
     HorizontalWrapMode::Wrap,
     VerticalWrapMode::Overflow,
     1.3f,
     Color(0.7f, 0.8f, 1.f, 1.f)},
    {{260, 360},
     {500, 80},
     "Truncated below: one line fits here\nthis one not",
     nullptr,
     40,
     TextAnchor::UpperRight,
     HorizontalWrapMode::Wrap,
     VerticalWrapMode::Truncate,
     1.f,
     Color(1, 1, 1, 1)},
    {{-260, 120},
     {500, 200},
     "AV Wa To ffi Ty LT 0123",
     kDejaVu,
     47,
     TextAnchor::MiddleRight,
     HorizontalWrapMode::Wrap,
     VerticalWrapMode::Truncate,
     1.f,
     Color(0.9f, 0.5f, 1.f, 0.9f)},
    {{260, 120},
     {500, 200},
     "看视频复活  REVIVE",
     kDroid,
     52,
     TextAnchor::LowerLeft,
     HorizontalWrapMode::Wrap,
     VerticalWrapMode::Truncate,
     1.f,
     Color(0.2f, 0.9f, 0.9f, 1.f)},
    {{0, -150},
     {1000, 300},
     "按住拖动瞄准，松开发射  Drag to aim, release to launch",
     nullptr,
     56,
     TextAnchor::LowerCenter,
     HorizontalWrapMode::Wrap,
     VerticalWrapMode::Overflow,
     0.9f,
     Color(1, 1, 1, 1)},
    {{-260, -500},
     {500, 200},
     "00:59",
     nullptr,
     120,
     TextAnchor::MiddleCenter,
     HorizontalWrapMode::Overflow,
     VerticalWrapMode::Overflow,
     1.f,
     Color(1.f, 0.9f, 0.2f, 1.f)},
    {{260, -500},
     {500, 200},
     "+30s",
     nullptr,
     29,
     TextAnchor::UpperLeft,
     HorizontalWrapMode::Wrap,
     VerticalWrapMode::Truncate,
     1.f,
     Color(0.3f, 1.f, 0.3f, 0.5f)},
};

// What the labels say in the later frames: longer, shorter, more and fewer lines, blank.
const char* const kLater[] = {
    "omega",
    "第二关",
    "LowerRight 击杀 x12!!",
    "Still too wide to fit: Overflow on the right side, longer",
    "one\ntwo\nthree\nfour\nfive",
    "Short",
    "AVAVAV To",
    "复活",
    "拖动 Drag",
    "01:00",
    "   ",
};

// Builds the card first and the labels as its children. The returned order is that of kLabels, and
// the test depends on it when it indexes kLater and kLabels with the same k; a label added to one
// table needs an entry in the other.
std::vector<Text*> BuildLabels(Transform* root) {
    std::vector<Text*> out;
    auto* rt = CreateGameObject("Card", root)->UseTransform<RectTransform>();
    rt->SetSizeDelta({1040, 1880});
    auto* card = rt->gameObject()->AddComponent<Image>();
    card->sprite = Sprite::Builtin("builtin/rounded");
    card->type = ImageType::Sliced;
    card->color = Color(0.16f, 0.18f, 0.26f, 1.f);
    for (const Label& l : kLabels) {
        auto* t = CreateGameObject("Label", rt)->UseTransform<RectTransform>();
        t->SetAnchoredPosition(l.pos);
        t->SetSizeDelta(l.size);
        auto* text = t->gameObject()->AddComponent<Text>();
        text->text = l.text;
        // A null font leaves the component's own setting untouched. A given path is taken only if
        // the file exists on this machine.
        if (l.font) text->font = fs::exists(l.font) ? l.font : "";
        text->fontSize = l.fontSize;
        text->alignment = l.alignment;
        text->horizontalOverflow = l.wrap;
        text->verticalOverflow = l.vertical;
        text->lineSpacing = l.lineSpacing;
        text->color = l.color;
        text->raycastTarget = false;
        out.push_back(text);
    }
    return out;
}

// The frame against a PNG of the same labels drawn by the UI's earlier text path, pixel for
// pixel (KORVANE_UPDATE_REFERENCE=1 writes it).
void ExpectFrame(RenderSystem& rs, const char* name) {
    SDL_Surface* frame = rs.CaptureLastFrame();
    // A failed ASSERT returns from this function only, so the calling test carries on with its
    // next step.
    ASSERT_NE(frame, nullptr);
    const fs::path ref = fs::path(KORVANE_SOURCE_DIR) / "tests/engine/ui/reference" / name;
    // The variable must begin with '1'; unset, empty or "0" means compare. In write mode no pixels
    // are compared, and the check passes if the PNG is saved.
    if (const char* u = std::getenv("KORVANE_UPDATE_REFERENCE"); u && *u == '1') {
        fs::create_directories(ref.parent_path());
        EXPECT_EQ(IMG_SavePNG(frame, ref.string().c_str()), 0);
        // This branch returns before the cleanup at the end, so it frees the captured frame
        // itself.
        SDL_FreeSurface(frame);
        return;
    }
    SDL_Surface* loaded = IMG_Load(ref.string().c_str());
    ASSERT_NE(loaded, nullptr) << "missing reference " << ref << " (run with KORVANE_UPDATE_REFERENCE=1)";
    // IMG_Load picks a pixel format to suit the file. Converting to RGBA32 gives four bytes per
    // pixel in R, G, B, A order, which the comparison below expects of both surfaces; the captured
    // frame is not converted, so it must already have that layout.
    SDL_Surface* expected = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    // The loop takes its bounds from the frame and uses them for both images, so the sizes must
    // match before pixels are read.
    ASSERT_EQ(expected->w, frame->w);
    ASSERT_EQ(expected->h, frame->h);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < frame->h; ++y) {
        // Rows are stepped by pitch, which counts bytes and may include padding beyond width * 4.
        // The two surfaces can have different pitches, so each uses its own.
        const auto* p = static_cast<const uint8_t*>(frame->pixels) + static_cast<ptrdiff_t>(y) * frame->pitch;
        const auto* q =
            static_cast<const uint8_t*>(expected->pixels) + static_cast<ptrdiff_t>(y) * expected->pitch;
        // The counter is raised only when the four bytes differ, and the position is stored only
        // while the old count was 0. With three differing pixels the count ends at 3 and the
        // position is still that of the first, in row order from the top.
        for (int x = 0; x < frame->w; ++x)
            if (std::memcmp(p + x * 4, q + x * 4, 4) != 0 && differing++ == 0) firstX = x, firstY = y;
    }
    EXPECT_EQ(differing, 0) << name << ": first at " << firstX << "," << firstY;
    SDL_FreeSurface(expected);
    SDL_FreeSurface(frame);
}

// Labels drawn, then their texts changed over a few frames (each label's line images rewritten
// in place), give the frames the earlier text path gave.
TEST(TextFrameTest, LabelsAndChangedLabelsDrawAsBefore) {
    Engine engine;
    auto& rs = engine.GetModule<RenderSystem>();
    ASSERT_TRUE(rs.InitHeadless(540, 960));
    GameObject* cgo = CreateGameObject("Canvas");
    cgo->AddComponent<Canvas>();
    cgo->AddComponent<CanvasScaler>();
    // Looks for the default font before building anything, so a machine without it skips the test
    // instead of reporting pixel differences.
    if (!Text::GetFont(Text::DefaultFontPath(), 20)) GTEST_SKIP() << "no font at " << Text::DefaultFontPath();
    std::vector<Text*> labels = BuildLabels(cgo->transform());
    engine.RunFrames(2);
    ExpectFrame(rs, "text_labels.png");

    // A counter: every frame a new text, the last one stays.
    for (int i = 0; i <= 12; ++i) {
        // While i is below 12 a label shows i * 37 + k: label 4 reads 115 at i = 3 and 152 one
        // frame later. With 11 labels, k stays below 37, so no number occurs twice in the run, and
        // the texts grow from one digit to three. At i = 12 the texts of kLater are set and stay
        // for the check.
        for (size_t k = 0; k < labels.size(); ++k)
            labels[k]->text = i == 12 ? kLater[k] : std::to_string(i * 37 + static_cast<int>(k)) + " 关";
        engine.RunFrames(1);
    }
    ExpectFrame(rs, "text_labels_changed.png");

    // Back to the first texts, and one label's font size changed.
    for (size_t k = 0; k < labels.size(); ++k) labels[k]->text = kLabels[k].text;
    // Draws the first label at 52 for one frame, together with its restored text.
    labels[0]->fontSize = 52;
    engine.RunFrames(1);
    // Going from 52 back to 40 is the only change before this last frame, so the label must be
    // redrawn for a size change with its text unchanged.
    labels[0]->fontSize = kLabels[0].fontSize;
    engine.RunFrames(1);
    ExpectFrame(rs, "text_labels.png");
}

}  // namespace
