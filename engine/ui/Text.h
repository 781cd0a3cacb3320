#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/ui/Graphic.h"

namespace engine {

class FontFace;
class Texture;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// A line of text laid out in pixels: its UTF-8 bytes and its width.
struct TextLine {
    std::string text;
    int width = 0;
};

// UTF-8 text (Chinese and Latin) drawn with a TrueType font. The font file comes from a setting
// (Text::SetDefaultFontPath, or the KORVANE_UI_FONT environment variable).
class Text : public Graphic {
public:
    std::string text;
    std::string font;  // empty: the default font
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1.f;
    bool resizeTextForBestFit = false;  // not supported: always off

    static const std::string& DefaultFontPath();
    static void SetDefaultFontPath(std::string path);
    // A cached font of the given pixel size, or null when the file can't be opened.
    static FontFace* GetFont(const std::string& path, int pixelSize);
    // Closes the cached fonts; labels lay out and draw their lines again.
    static void ClearCaches();

    // Lines of `text` at `pixelSize`, wrapped at `maxWidth` pixels when wrapping (0: no limit).
    std::vector<TextLine> Layout(int pixelSize, float maxWidth) const;
    // Width and height in canvas units the text wants without wrapping.
    float PreferredWidth() const;
    float PreferredHeight() const;

    // True when Draw with this rect and scale shows every line whole: none is cut off by a
    // box too low (vertical truncation) and none is wider than the box.
    bool FitsBox(const Rect& screenRect, float pixelsPerUnit) const;

    void BuildMesh(UIMesh&, const Color&) const override {}
    bool DrawsItself() const override { return true; }
    // Draws into the current target. `pixelsPerUnit` converts canvas units to pixels; the rect
    // is the graphic's in screen pixels (origin bottom-left); `screenHeight` flips y for SDL.
    void Draw(const Rect& screenRect, float pixelsPerUnit, const Color& vertexColor, int screenHeight) const;

private:
    // A line's image, drawn from the font's glyphs into pixels the label keeps: a new text
    // rewrites them in place.
    struct LineImage {
        std::shared_ptr<Texture> texture;
        bool made = false;   // drawn for the current layout
        bool shown = false;  // has pixels (an empty or blank line has none)
    };
    // What a label keeps lives in the block pool: a label drawn for the first time during play
    // mostly reuses freed blocks.
    using PoolString = std::basic_string<char, std::char_traits<char>, pool::Allocator<char>>;
    struct KeptLine {
        PoolString text;
        int width = 0;
    };
    // The last layout drawn and its line images, kept while the text, font, pixel size, width
    // and wrap mode stay the same (a steady label is laid out once per change).
    struct LaidOut {
        PoolString text;
        PoolString font;
        int pixelSize = 0;
        float maxWidth = -1.f;
        HorizontalWrapMode wrap = HorizontalWrapMode::Wrap;
        uint64_t generation = 0;
        bool valid = false;
        FontFace* fontHandle = nullptr;
        std::vector<KeptLine, pool::Allocator<KeptLine>> lines;
        std::vector<LineImage, pool::Allocator<LineImage>> images;  // per line, drawn when first shown
    };
    mutable LaidOut laidOut_;
    // Layout into `out` (TextLines or KeptLines), reusing its lines' strings; `measure`: fill in
    // the widths (wrapped text is always measured).
    template <typename Lines>
    void LayoutInto(FontFace* font, float maxWidth, bool wrap, bool measure, Lines& out) const;
    const LaidOut& LayoutFor(const std::string& fontPath, int pixelSize, float maxWidth) const;
    const Texture* LineTexture(size_t line) const;
};

}  // namespace engine
