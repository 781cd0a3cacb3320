#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"
#include "engine/gui/Gui.h"

namespace Zandro {

// One toast at a time: a line of white text centred on the screen for a number of seconds of
// real (unscaled) time. A new toast replaces the current one at once. Drawn by the immediate-mode
// GUI above everything else; it takes no input.
class ToastGUI : public engine::GuiBehaviour {
public:
    static constexpr std::array<int, 8> FontSizeOptions = {118, 102, 96, 80, 64, 48, 32, 24};
    static constexpr const char* kBackgroundTexture = "ZANDRO_VESSA_TOAST_BACKGROUND";
    // Width and height of one unwrapped line of text at a pixel size.
    using TextMeasure = std::function<engine::Vector2(std::string_view text, int pixelSize)>;

    // The overlay on its own scene object "ZANDRO_TOAST_GUI", created on first use.
    static ToastGUI* Instance();

    // Shows `content` for `duration` seconds; returns the new popup id (1 for the first).
    int ShowToast(const std::string& content, float duration);
    int PopUpID() const { return popUpID_; }
    // Lays out `content` for the current screen and builds its font now, so that showing it
    // later (on a frame of play) measures and builds nothing; several texts in one build.
    void Prepare(const std::string& content) { Prepare(std::initializer_list<std::string>{content}); }
    void Prepare(std::initializer_list<std::string> contents);
    void Build() {}

    // Layout from a screen of width x height pixels (origin top-left).
    void Layout(float screenWidth, float screenHeight);

    // Text measurement used by the layout; by default the GUI's font.
    static void SetTextMeasure(TextMeasure measure);
    static engine::Vector2 MeasureText(std::string_view text, int pixelSize);
    // The GUI pass: background over RectBg, then the label in RectLabel, while a toast plays.
    void OnGUI() override;
    bool WantsGui() const override { return IsPlaying; }
    bool NeedsFullFonts() const override { return false; }  // draws its baked text only

    engine::Rect RectBg, RectLabel;
    bool IsPlaying = false;
    float PlayingTime = 0.f;
    float Duration = 0.f;
    std::string TxtContent;
    int FontSize = FontSizeOptions.back();

    void Update() override;

private:
    // The rectangles for the text at FontSize on a screen of that size.
    void Place(float screenWidth, float screenHeight);
    // The card over `bg` and the text from `label` (top-left).
    static void Draw(ImFont* font, float px, const engine::Rect& bg, engine::Vector2 label,
                     std::string_view text);
    // The largest of FontSizeOptions at which `text` fits a screen of that width.
    static int FitFontSize(std::string_view text, float screenWidth);
    struct Prepared {
        std::string text;
        float screenWidth;
        int fontSize;
    };
    std::vector<Prepared> prepared_;
    int popUpID_ = 0;
    engine::Vector2 screen_;
    bool placedWithOwnFont_ = false;  // measured with the font baked for FontSize
};

}  // namespace Zandro
