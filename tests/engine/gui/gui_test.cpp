#include "engine/gui/Gui.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <filesystem>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"

using namespace engine;

namespace {

// A debug window: a label, a button and a text field.
class Panel : public GuiBehaviour {
public:
    Rect rect{20, 20, 220, 150};
    int clicks = 0;
    std::string text = "0";
    Vector2 buttonCenter, fieldCenter;
    bool throwInside = false;
    bool shown = true;
    bool WantsGui() const override { return shown; }
    void OnGUI() override {
        if (Gui::BeginWindow("Panel", rect)) {
            Gui::Label("调试", 15.f);
            Gui::PushColor(ImGuiCol_Button, Color(1.f, 0.3f, 0.3f, 1.f));
            if (Gui::Button("Press", {120, 35})) ++clicks;
            Gui::PopColor();
            buttonCenter = Center();
            Gui::TextField("##level", text, 60.f);
            fieldCenter = Center();
            if (throwInside) throw std::runtime_error("broken panel");
        }
        Gui::EndWindow();
    }
    static Vector2 Center() {
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        return {(a.x + b.x) / 2, (a.y + b.y) / 2};
    }
};

class GuiTest : public ::testing::Test {
protected:
    Engine engine;
    RenderSystem& rs = engine.GetModule<RenderSystem>();
    GuiSystem& gui = engine.GetModule<GuiSystem>();
    Panel* panel = nullptr;
    void SetUp() override {
        engine.GetModule<InputModule>();
        ASSERT_TRUE(rs.InitHeadless(320, 240));
        panel = CreateGameObject("CheatPanel")->AddComponent<Panel>();
        engine.RunFrames(2);
    }
    void TearDown() override { Input::Reset(); }
    std::array<int, 3> Pixel(Vector2 topLeft) {
        SDL_Surface* f = rs.CaptureLastFrame();
        EXPECT_TRUE(f);
        if (!f) return {};
        const auto* p = static_cast<const uint8_t*>(f->pixels) + static_cast<int>(topLeft.y) * f->pitch +
                        static_cast<int>(topLeft.x) * 4;
        Uint8 r, g, b, a;
        SDL_GetRGBA(*reinterpret_cast<const Uint32*>(p), f->format, &r, &g, &b, &a);
        SDL_FreeSurface(f);
        return {r, g, b};
    }
};

// While nothing wants to draw, no pass runs and the font atlas (the Chinese glyph set at four
// sizes, tens of megabytes while it is built) is not made; it is made when a window shows.
TEST(GuiFonts, NoPassAndNoFontAtlasUntilSomethingShows) {
    Engine quiet;
    RenderSystem& qrs = quiet.GetModule<RenderSystem>();
    ASSERT_TRUE(qrs.InitHeadless(320, 240));
    GuiSystem& qgui = quiet.GetModule<GuiSystem>();
    Panel* hidden = CreateGameObject("Hidden")->AddComponent<Panel>();
    hidden->shown = false;
    quiet.RunFrames(3);
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(qgui.Context());
    EXPECT_FALSE(ImGui::GetIO().Fonts->IsBuilt());
    EXPECT_EQ(qgui.DrawData(), nullptr);
    EXPECT_FALSE(qgui.WantCaptureMouse());
    hidden->shown = true;
    quiet.RunFrames(1);
    ImGui::SetCurrentContext(qgui.Context());
    EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    ASSERT_NE(qgui.DrawData(), nullptr);
    EXPECT_GT(qgui.DrawData()->TotalVtxCount, 0);
    ImGui::SetCurrentContext(prev);
}

TEST_F(GuiTest, WindowWithButtonRendersInHeadlessScreenshot) {
    // The button's red fill, the window's dark body, the empty screen outside.
    const auto button = Pixel(panel->buttonCenter + Vector2(-40, 0));
    EXPECT_GT(button[0], 200);
    EXPECT_LT(button[1], 120);
    const auto body = Pixel({200, 150});
    const auto outside = Pixel({300, 220});
    EXPECT_NE(body, outside);
    EXPECT_NEAR(panel->buttonCenter.x, 20 + 8 + 60, 2);

    const auto file =
        std::filesystem::temp_directory_path() / ("korvane_gui_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(rs.SaveScreenshot(file.string()));
    EXPECT_GT(std::filesystem::file_size(file), 100u);
    std::filesystem::remove(file);
}

TEST_F(GuiTest, ScriptedAndPointerClicksAreReported) {
    gui.ScriptClick(panel->buttonCenter);
    engine.RunUntil([&] { return !gui.ScriptPending(); }, 10);
    engine.RunFrames(1);
    EXPECT_EQ(panel->clicks, 1);

    // Through engine Input (origin bottom-left).
    const Vector2 p(panel->buttonCenter.x, 240 - panel->buttonCenter.y);
    Input::PointerMove(0, p);
    engine.RunFrames(1);
    Input::PointerDown(0, p);
    engine.RunFrames(1);
    Input::PointerUp(0, p);
    engine.RunFrames(2);
    EXPECT_EQ(panel->clicks, 2);

    // A press outside the button is no click.
    gui.ScriptClick({300, 220});
    engine.RunFrames(5);
    EXPECT_EQ(panel->clicks, 2);
}

TEST_F(GuiTest, TextFieldTakesTypedText) {
    gui.ScriptClick(panel->fieldCenter);
    engine.RunFrames(4);
    gui.AddInputCharacters("12");
    engine.RunFrames(1);
    EXPECT_NE(panel->text.find("12"), std::string::npos) << panel->text;
}

TEST_F(GuiTest, ThrowingDrawerIsLoggedAndTheFrameRecovers) {
    panel->throwInside = true;
    {
        LogCapture log;
        engine.RunFrames(1);
        EXPECT_TRUE(log.Contains(LogType::Exception, "broken panel"));
    }
    panel->throwInside = false;
    engine.RunFrames(1);
    gui.ScriptClick(panel->buttonCenter);
    engine.RunFrames(4);
    EXPECT_EQ(panel->clicks, 1);
}

TEST_F(GuiTest, OverlayTextAndImageDrawAboveWindows) {
    const int id = gui.AddDrawer([] {
        Gui::DrawTexture(Rect(30, 30, 100, 60), nullptr, Color(0.f, 0.f, 1.f, 1.f));
        Gui::DrawText({140, 100}, "NEED MORE COINS", 48.f, Color(0.f, 1.f, 0.f, 1.f));
    });
    engine.RunFrames(1);
    EXPECT_EQ(Pixel({60, 60}), (std::array<int, 3>{0, 0, 255}));  // over the panel
    gui.RemoveDrawer(id);
    engine.RunFrames(1);
    EXPECT_NE(Pixel({60, 60}), (std::array<int, 3>{0, 0, 255}));
}

TEST(GuiFonts, SizesMeasurementAndChineseGlyphs) {
    Engine engine;
    GuiSystem& gui = engine.GetModule<GuiSystem>();
    ASSERT_TRUE(gui.SetFonts({}));
    const Vector2 small = gui.CalcTextSize("Level", 12.f);
    const Vector2 large = gui.CalcTextSize("Level", 20.f);
    EXPECT_GT(small.x, 10.f);
    EXPECT_NEAR(large.x / small.x, 20.f / 12.f, 0.25f);
    EXPECT_NEAR(large.y, 20.f, 3.f);
    // A CJK glyph is about one em wide; a missing one would fall back to a narrow '?'.
    EXPECT_GT(gui.CalcTextSize("作", 20.f).x, 1.5f * gui.CalcTextSize("?", 20.f).x);
    EXPECT_NEAR(gui.CalcTextSize("作弊", 20.f).x, 2 * gui.CalcTextSize("作", 20.f).x, 1.f);
    EXPECT_NE(gui.Font(12.f), gui.Font(20.f));
    EXPECT_EQ(gui.Font(19.f), gui.Font(20.f));

    ImGuiContext* prev = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(gui.Context());
    EXPECT_LE(ImGui::GetIO().Fonts->TexWidth, 2048);
    EXPECT_LE(ImGui::GetIO().Fonts->TexHeight, 4096);
    ImGui::SetCurrentContext(prev);

    // A large text is baked at its own size from the next GUI pass; other sizes keep the
    // full fonts.
    gui.BakeText("广告 Ad", 96.f);
    EXPECT_NE(gui.Font(96.f)->FontSize, 96.f);
    engine.RunFrames(1);
    ImFont* baked = gui.Font(96.f);
    EXPECT_EQ(baked->FontSize, 96.f);
    EXPECT_TRUE(baked->FindGlyphNoFallback(0x5E7F));  // 广
    EXPECT_TRUE(baked->FindGlyphNoFallback('A'));
    EXPECT_FALSE(baked->FindGlyphNoFallback(0x4F5C));  // 作: not asked for
    EXPECT_EQ(gui.Font(90.f), gui.Font(20.f));
    EXPECT_NEAR(gui.CalcTextSize("Ad", 96.f).x, 96.f / 20.f * gui.CalcTextSize("Ad", 20.f).x, 8.f);
    gui.BakeText("作", 96.f);  // a new glyph at a baked size: rebuilt with both
    engine.RunFrames(1);
    EXPECT_TRUE(gui.Font(96.f)->FindGlyphNoFallback(0x4F5C));
    EXPECT_TRUE(gui.Font(96.f)->FindGlyphNoFallback(0x5E7F));

    LogCapture log;
    EXPECT_FALSE(gui.SetFonts({"/nonexistent/font.ttf", {13.f}, false}));
    EXPECT_TRUE(log.Contains(LogType::Warning, "font not found"));
    EXPECT_GT(gui.CalcTextSize("abc", 13.f).x, 5.f);
}

// Measuring before anything shows builds no atlas and gives what the built atlas gives.
TEST(GuiFonts, MeasuresBeforeTheAtlasIsBuiltAsAfter) {
    Engine quiet;
    ASSERT_TRUE(quiet.GetModule<RenderSystem>().InitHeadless(320, 240));
    GuiSystem& qgui = quiet.GetModule<GuiSystem>();
    qgui.BakeText("baked", 64.f);
    struct Case {
        const char* text;
        float px;
    };
    const Case cases[] = {
        {"Ad not ready!", 118.f},
        {"Level 12", 13.f},
        {"Level 12", 14.f},  // between two sizes
        {"广告加载失败，请稍后再试", 24.f},
        {"a\tb", 20.f},
        {"\u2603 \u20ac", 48.f},  // outside the glyph set: the fallback
        {"两行\nWW", 96.f},
        {"baked 作", 64.f},  // the baked font, with a glyph it lacks
    };
    std::vector<Vector2> before;
    for (const Case& c : cases) before.push_back(qgui.CalcTextSize(c.text, c.px));
    EXPECT_EQ(qgui.AtlasBuilds(), 0);
    const int id = qgui.AddDrawer([] {});
    quiet.RunFrames(2);
    qgui.RemoveDrawer(id);
    EXPECT_EQ(qgui.AtlasBuilds(), 1);  // the baked text came with the first build
    EXPECT_EQ(qgui.Font(64.f)->FontSize, 64.f);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        const Vector2 after = qgui.CalcTextSize(cases[i].text, cases[i].px);
        EXPECT_GT(after.x, 0.f);
        EXPECT_FLOAT_EQ(before[i].x, after.x);
        EXPECT_FLOAT_EQ(before[i].y, after.y);
    }
}

}  // namespace
