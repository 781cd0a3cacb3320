#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "game/Runtime/Sdk/ToastGUI.h"
#include "tests/game/Runtime/SdkTestSupport.h"

using Zandro::ToastGUI;

namespace {

class ToastTest : public korvane_test::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        // Every character is exactly 0.5 em wide, lines 1.25 em high.
        ToastGUI::SetTextMeasure([](std::string_view t, int px) {
            return engine::Vector2(0.5f * px * static_cast<float>(t.size()), 1.25f * px);
        });
    }
    void TearDown() override {
        ToastGUI::SetTextMeasure(nullptr);
        engine::Time::SetTimeScale(1.f);
        SdkTest::TearDown();
    }
};

TEST_F(ToastTest, FontSizeSearchAndLayout) {
    struct Case {
        float screenW;
        size_t chars;
        float bgWidth;
        int fontSize;
    };
    const Case cases[] = {
        {1080, 13, 864, 102},  // "Ad not ready!": 118 gives 767 >= 691.2, 102 gives 663
        {1080, 10, 864, 118},  {1080, 200, 864, 24},  // never fits: the smallest size stands
        {600, 10, 600, 80},                           // background clamped up to 600; limit 480
        {3000, 10, 1920, 118},
    };
    ToastGUI* t = ToastGUI::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenW);
        t->TxtContent = std::string(c.chars, 'x');
        t->Layout(c.screenW, 1920);
        EXPECT_FLOAT_EQ(t->RectBg.width, c.bgWidth);
        EXPECT_EQ(t->FontSize, c.fontSize);
        const float w = 0.5f * c.fontSize * c.chars, h = 1.25f * c.fontSize;
        EXPECT_FLOAT_EQ(t->RectBg.height, h + 44);
        EXPECT_FLOAT_EQ(t->RectBg.x, c.screenW / 2 - c.bgWidth / 2);
        EXPECT_FLOAT_EQ(t->RectBg.y, 1920 / 2 - (h + 44) / 2);
        EXPECT_FLOAT_EQ(t->RectLabel.width, w);
        EXPECT_FLOAT_EQ(t->RectLabel.x, t->RectBg.x + c.bgWidth / 2 - w / 2);
        EXPECT_FLOAT_EQ(t->RectLabel.y, t->RectBg.y + 22);
    }
}

TEST_F(ToastTest, RealTimeTimerAndReplacement) {
    engine::Screen::SetSize(1080, 1920);
    ToastGUI* t = ToastGUI::Instance();
    EXPECT_EQ(ToastGUI::Instance(), t);
    EXPECT_EQ(t->gameObject()->name, "ZANDRO_TOAST_GUI");
    EXPECT_EQ(t->ShowToast("first", 1.5f), 1);
    EXPECT_EQ(t->ShowToast("second", 1.5f), 2);  // replaces the first at once
    EXPECT_EQ(t->TxtContent, "second");
    engine::Time::SetTimeScale(0.f);  // a paused game does not stretch it
    engine.RunSeconds(1.45);
    EXPECT_TRUE(t->IsPlaying);
    engine.RunSeconds(0.1);
    EXPECT_FALSE(t->IsPlaying);
    // Through the facade (the demo adapter's default draws it with the overlay).
    EXPECT_EQ(Zandro::ZandroSdk::Instance()->ShowToast("NEED MORE COINS"), 3);
    EXPECT_TRUE(t->IsPlaying);
    EXPECT_FLOAT_EQ(t->Duration, 1.5f);
}

TEST_F(ToastTest, MeasuredWithTheGuiFontAndDrawnOnTop) {
    ToastGUI::SetTextMeasure(nullptr);
    engine::Screen::SetSize(1080, 1920);
    ToastGUI* t = ToastGUI::Instance();
    t->ShowToast("Ad not ready!", 1.5f);
    EXPECT_EQ(t->FontSize, 118);
    engine.RunFrames(1);
    EXPECT_EQ(engine::GuiSystem::Get().Font(118.f)->FontSize, 118.f);  // drawn crisp, not scaled up
    const engine::Vector2 size = engine::GuiSystem::Get().CalcTextSize("Ad not ready!", 118);
    EXPECT_FLOAT_EQ(t->RectLabel.width, size.x);
    t->ShowToast(std::string(60, 'W') + "广告加载失败，请稍后再试", 1.5f);
    EXPECT_EQ(t->FontSize, 24);  // still too wide at the smallest size: drawn anyway
    EXPECT_GT(t->RectLabel.width, 0.8f * t->RectBg.width);
    engine.RunFrames(1);
    ImDrawData* data = engine::GuiSystem::Get().DrawData();
    ASSERT_NE(data, nullptr);
    EXPECT_GT(data->TotalVtxCount, 0);
    engine.RunSeconds(2);
    EXPECT_FALSE(t->IsPlaying);
    // Nothing left to draw: no GUI pass at all.
    EXPECT_EQ(engine::GuiSystem::Get().DrawData(), nullptr);
}

// The first toast measures its text without the atlas and builds it once, with its own font.
TEST_F(ToastTest, FirstToastBuildsTheFontAtlasOnce) {
    ToastGUI::SetTextMeasure(nullptr);
    engine::Screen::SetSize(1080, 1920);
    engine::GuiSystem& gui = engine::GuiSystem::Get();
    ASSERT_EQ(gui.AtlasBuilds(), 0);
    ToastGUI* t = ToastGUI::Instance();
    t->ShowToast("Ad playing...", 1.5f);
    EXPECT_EQ(gui.AtlasBuilds(), 0);
    engine.RunFrames(3);
    EXPECT_EQ(gui.AtlasBuilds(), 1);
    const float px = static_cast<float>(t->FontSize);
    EXPECT_EQ(gui.Font(px)->FontSize, px);
    EXPECT_FLOAT_EQ(t->RectLabel.width, gui.CalcTextSize("Ad playing...", px).x);
    t->ShowToast("Ad playing...", 1.5f);  // nothing new to bake
    engine.RunFrames(2);
    EXPECT_EQ(gui.AtlasBuilds(), 1);
    // The toast alone drew from its baked font: the configured sizes (and their Chinese glyph
    // set) are built only when something else draws.
    EXPECT_FALSE(gui.FullFontsBuilt());
    const int id = gui.AddDrawer([] {});
    engine.RunFrames(1);
    gui.RemoveDrawer(id);
    EXPECT_TRUE(gui.FullFontsBuilt());
    EXPECT_EQ(gui.AtlasBuilds(), 2);
    EXPECT_EQ(gui.Font(px)->FontSize, px);
    EXPECT_TRUE(gui.Font(13.f)->FindGlyphNoFallback(0x5E7F));  // 广, from the full set
    EXPECT_FLOAT_EQ(t->RectLabel.width, gui.CalcTextSize("Ad playing...", px).x);
}

// Prepared toasts (before play) are laid out and baked at once; showing them builds nothing and
// places them as an unprepared toast would be.
TEST_F(ToastTest, PreparedToastsShowWithoutBuilding) {
    ToastGUI::SetTextMeasure(nullptr);
    engine::Screen::SetSize(1080, 1920);
    engine::GuiSystem& gui = engine::GuiSystem::Get();
    ToastGUI* t = ToastGUI::Instance();
    t->Prepare("Ad playing...");
    t->Prepare("Ad");
    t->Prepare("Ad");
    EXPECT_EQ(gui.AtlasBuilds(), 1);
    EXPECT_FALSE(gui.FullFontsBuilt());
    EXPECT_FALSE(t->IsPlaying);
    engine.RunFrames(1);
    EXPECT_EQ(gui.DrawData(), nullptr);  // the pass drawn while preparing is not shown
    const float limit = 0.8f * 0.8f * 1080.f;
    for (const std::string text : {"Ad", "Ad playing..."}) {
        int fit = ToastGUI::FontSizeOptions.back();
        for (int px : ToastGUI::FontSizeOptions) {
            fit = px;
            if (gui.CalcTextSize(text, static_cast<float>(px)).x < limit) break;
        }
        t->ShowToast(text, 1.5f);
        engine.RunFrames(2);
        SCOPED_TRACE(text);
        EXPECT_EQ(gui.AtlasBuilds(), 1);
        EXPECT_EQ(t->FontSize, fit);
        const float px = static_cast<float>(t->FontSize);
        EXPECT_EQ(gui.Font(px)->FontSize, px);
        EXPECT_FLOAT_EQ(t->RectLabel.width, gui.CalcTextSize(text, px).x);
        ImDrawData* data = gui.DrawData();
        ASSERT_NE(data, nullptr);
        EXPECT_GT(data->TotalVtxCount, 0);
    }
}

}  // namespace
