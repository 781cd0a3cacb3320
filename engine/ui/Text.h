#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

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
    static TTF_Font* GetFont(const std::string& path, int pixelSize);
    // Frees cached fonts and line textures.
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
};

}  // namespace engine
