/*
 * Shows one toast at a time: chooses a font size, places a card with centred text, and draws it
 * until its time is up. ShowToast sets the text, lays it out and starts the clock; Update advances
 * the clock and OnGUI draws while IsPlaying is set. Prepare does the sizing and font building
 * ahead of time and stores the result in prepared_, which Layout looks up by text and screen
 * width. The text measure is shared by all instances, and changing it drops the live instance's
 * prepared sizes.
 */
#include "game/Runtime/Sdk/ToastGUI.h"

#include <imgui.h>

#include <algorithm>
#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Screen.h"

namespace Zandro {

namespace {
std::mutex g_lock;
engine::Ref<ToastGUI> g_instance;
ToastGUI::TextMeasure g_measure;
}  // namespace

ToastGUI* ToastGUI::Instance() {
    if (ToastGUI* live = g_instance.Get()) return live;
    std::lock_guard<std::mutex> lock(g_lock);
    // Looked up again under the lock, because another caller may have created the toast while this
    // one waited.
    if (ToastGUI* live = g_instance.Get()) return live;
    engine::GameObject* go = engine::CreateGameObject("ZANDRO_TOAST_GUI");
    ToastGUI* t = go->AddComponent<ToastGUI>();
    g_instance = t;
    return t;
}

void ToastGUI::SetTextMeasure(TextMeasure measure) {
    g_measure = std::move(measure);
    if (ToastGUI* live = g_instance.Get()) live->prepared_.clear();  // measured the old way
}
engine::Vector2 ToastGUI::MeasureText(std::string_view text, int pixelSize) {
    if (g_measure) return g_measure(text, pixelSize);
    return engine::GuiSystem::Get().CalcTextSize(text, static_cast<float>(pixelSize));
}

int ToastGUI::ShowToast(const std::string& content, float duration) {
    TxtContent = content;
    // Must come before the bake below, since it sets FontSize.
    Layout(static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height()));
    // Drawn with a font of the chosen size, not a small one scaled up.
    if (engine::Engine::Current())
        engine::GuiSystem::Get().BakeText(TxtContent, static_cast<float>(FontSize));
    IsPlaying = true;
    PlayingTime = 0.f;
    Duration = duration;
    return ++popUpID_;
}

void ToastGUI::Prepare(std::initializer_list<std::string> contents) {
    // Without a running engine nothing is stored, and a later ShowToast works out the size itself.
    if (!engine::Engine::Current()) return;
    const float W = static_cast<float>(engine::Screen::Width());
    engine::GuiSystem& gui = engine::GuiSystem::Get();
    bool baked = false;
    for (const std::string& content : contents) {
        // The size depends on screen width, so the same text at a new width is measured again and
        // gets its own entry.
        if (std::any_of(prepared_.begin(), prepared_.end(),
                        [&](const Prepared& p) { return p.text == content && p.screenWidth == W; }))
            continue;
        const int px = FitFontSize(content, W);
        prepared_.push_back({content, W, px});
        gui.BakeText(content, static_cast<float>(px));
        baked = true;
    }
    if (!baked) return;
    // Runs once after the loop, so several new texts share one font build.
    gui.BuildBakedFonts();
    // A pass drawing each prepared toast, thrown away: the first toast in play grows nothing.
    gui.WarmUp([&] {
        for (const Prepared& p : prepared_) {
            const float px = static_cast<float>(p.fontSize);
            const engine::Vector2 size = MeasureText(p.text, p.fontSize);
            Draw(gui.Font(px), px, engine::Rect(0, 0, p.screenWidth, size.y + 44), engine::Vector2(0, 0),
                 p.text);
        }
    });
}

void ToastGUI::Draw(ImFont* font, float px, const engine::Rect& bg, engine::Vector2 label,
                    std::string_view text) {
    // The foreground list lies above every window; the background image asset is not shipped,
    // so a rounded dark card stands in for it.
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const ImVec2 a(bg.x, bg.y), b(bg.x + bg.width, bg.y + bg.height);
    dl->AddRectFilled(a, b, IM_COL32(20, 20, 28, 220), 24.f);
    if (font)
        dl->AddText(font, px, ImVec2(label.x, label.y), IM_COL32(255, 255, 255, 255), text.data(),
                    text.data() + text.size());
}

int ToastGUI::FitFontSize(std::string_view text, float W) {
    // Same card width as in Place; change both together or the text is fitted to a different card
    // than the one drawn.
    const float B = std::clamp(0.8f * W, 600.f, 1920.f);
    const float L = 0.8f * B;
    int size = FontSizeOptions.back();
    // Sizes run from large to small, so the first fit is the largest. On a 1080 wide screen the
    // card is 864 and the limit 691.2: text measuring 778 at 102, 732 at 96 and 610 at 80 gets 80.
    // If nothing fits, the last size, 24, is kept.
    for (int px : FontSizeOptions) {
        size = px;
        if (MeasureText(text, px).x < L) break;
    }
    return size;
}

void ToastGUI::Layout(float W, float H) {
    const auto known = std::find_if(prepared_.begin(), prepared_.end(), [&](const Prepared& p) {
        return p.screenWidth == W && p.text == TxtContent;
    });
    FontSize = known != prepared_.end() ? known->fontSize : FitFontSize(TxtContent, W);
    // Lets OnGUI place the new text once more when its font is ready.
    placedWithOwnFont_ = false;
    Place(W, H);
}

void ToastGUI::Place(float W, float H) {
    screen_ = {W, H};
    const float B = std::clamp(0.8f * W, 600.f, 1920.f);
    const engine::Vector2 size = MeasureText(TxtContent, FontSize);
    const float w = size.x, h = size.y;
    // The 44 extra pixels leave 22 above and below the text. On a 1080 x 1920 screen, text of 400
    // x 80 gives a card at (108, 898) sized 864 x 124 and a label at (340, 920).
    RectBg = engine::Rect(W / 2 - B / 2, H / 2 - (h + 44) / 2, B, h + 44);
    RectLabel = engine::Rect(RectBg.x + B / 2 - w / 2, RectBg.y + (h + 44) / 2 - h / 2, w, h);
}

void ToastGUI::Update() {
    if (!IsPlaying) return;
    PlayingTime += engine::Time::UnscaledDeltaTime();
    // Strictly greater, so the toast is still playing when the time exactly equals Duration.
    if (PlayingTime > Duration) IsPlaying = false;
}

void ToastGUI::OnGUI() {
    if (!IsPlaying) return;
    const float px = static_cast<float>(FontSize);
    ImFont* font = engine::GuiSystem::Get().Font(px);
    // Once the font of this size is baked, the label is centred on its own measure.
    if (font && font->FontSize == px && !placedWithOwnFont_) {
        placedWithOwnFont_ = true;
        // Uses the screen size saved by the last Layout; the flag set above limits this new
        // measurement to once per layout.
        Place(screen_.x, screen_.y);
    }
    Draw(font, px, RectBg, engine::Vector2(RectLabel.x, RectLabel.y), TxtContent);
}

}  // namespace Zandro
