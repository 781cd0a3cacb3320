/*
 * Breaks a label's text into lines, measures them and draws each as a textured quad. LayoutInto
 * does the line breaking for the measuring methods, which share one scratch vector, and for
 * LayoutFor, which keeps its result in laidOut_ until an input changes. Draw asks LayoutFor for
 * the lines, then LineTexture for each image, which is rendered on first use. A generation counter
 * ties the kept layouts to the open fonts.
 */
#include "engine/ui/Text.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/render/Draw2D.h"
#include "engine/render/Texture.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
struct Caches {
    std::string defaultFont;
    uint64_t generation = 1;  // changes with every Clear: laid-out labels draw their lines again
};

Caches& C() {
    static Caches c;
    return c;
}

// Reads the length from the lead byte: 0xE4 gives 3. Stray or invalid bytes count as 1, so callers
// always move forward.
size_t Utf8Len(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 1;
}

// A line may break before a CJK character and after a space.
bool IsWide(std::string_view s, size_t i) {
    // Lead bytes from 0xE2 start at U+2000, so this takes in general punctuation and emoji as well
    // as CJK. Accented Latin and Cyrillic letters stay below it and keep their words whole.
    return static_cast<unsigned char>(s[i]) >= 0xE2;
}

int Measure(FontFace* f, std::string_view s) {
    return s.empty() ? 0 : f->Layout(s).width;
}

std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Lines laid out for measuring only (their strings' room kept).
std::vector<TextLine>& Scratch() {
    // The next measuring call overwrites these lines, so a caller must finish with them first and
    // not use them from several threads.
    static std::vector<TextLine> lines;
    return lines;
}
}  // namespace

const std::string& Text::DefaultFontPath() {
    Caches& c = C();
    // Looked up on first use and again after the path is set to an empty string. An empty
    // environment variable counts as unset.
    if (c.defaultFont.empty()) {
        const char* env = std::getenv("KORVANE_UI_FONT");
        c.defaultFont = env && *env ? env : "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    }
    return c.defaultFont;
}

void Text::SetDefaultFontPath(std::string path) {
    C().defaultFont = std::move(path);
}

FontFace* Text::GetFont(const std::string& path, int pixelSize) {
    return FontFace::Get(path, pixelSize);
}

void Text::ClearCaches() {
    // Labels keep a FontFace pointer in laidOut_. Without a new generation, LayoutFor would go on
    // handing out a face that CloseAll has closed.
    ++C().generation;
    FontFace::CloseAll();
}

std::vector<TextLine> Text::Layout(int pixelSize, float maxWidth) const {
    std::vector<TextLine> out;
    if (FontFace* f = GetFont(font.empty() ? DefaultFontPath() : font, pixelSize))
        LayoutInto(f, maxWidth, horizontalOverflow == HorizontalWrapMode::Wrap, true, out);
    return out;
}

// With `measure` false, unwrapped lines get width 0; wrapping measures regardless, since it needs
// the widths. Old entries in `out` are overwritten, so a vector can be reused.
template <typename Lines>
void Text::LayoutInto(FontFace* f, float maxWidth, bool wrapMode, bool measure, Lines& out) const {
    size_t n = 0;
    // The next line, in place of an old one when there is one (keeping its string's room).
    const auto emit = [&](std::string_view s, int width) {
        if (n == out.size()) out.emplace_back();
        auto& l = out[n++];
        l.text.assign(s.data(), s.size());
        l.width = width;
    };
    const bool wrap = wrapMode && maxWidth > 0.f;
    const std::string_view all(text);
    size_t start = 0;
    // `<=` lets empty text give one empty line and a trailing newline give a last empty one: "a\n"
    // makes two lines.
    while (start <= all.size()) {
        size_t nl = all.find('\n', start);
        if (nl == std::string_view::npos) nl = all.size();
        std::string_view para = all.substr(start, nl - start);
        // Accepts Windows line ends, whose '\r' would otherwise be measured and drawn.
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        if (!wrap) {
            emit(para, measure ? Measure(f, para) : 0);
        } else if (const int whole = Measure(f, para); whole <= maxWidth) {
            // A paragraph that fits is one line: measured once, not piece by piece (the greedy
            // pass below would keep every piece; each measure shapes the text anew).
            const std::string_view kept = TrimEnd(para);
            emit(kept, kept.size() != para.size() ? Measure(f, kept) : whole);
        } else {
            // Greedy: keep adding pieces while the line fits. The line is para[from, to).
            size_t from = 0, to = 0, i = 0;
            while (i < para.size()) {
                // A piece is one wide character, or a run up to the next space or wide character,
                // plus one following space: "ab cd" splits into "ab " and "cd".
                size_t j = i + Utf8Len(static_cast<unsigned char>(para[i]));
                if (!IsWide(para, i))
                    while (j < para.size() && para[j] != ' ' && !IsWide(para, j))
                        j += Utf8Len(static_cast<unsigned char>(para[j]));
                // A character cut off at the end of the text claims more bytes than remain.
                j = std::min(j, para.size());
                if (j < para.size() && para[j] == ' ') ++j;
                // The whole line is measured each time, since shaped widths need not add up piece
                // by piece. The first piece is accepted at any width, so an overlong word
                // overflows instead of leaving an empty line.
                if (to > from && Measure(f, para.substr(from, j - from)) > maxWidth) {
                    const std::string_view line = TrimEnd(para.substr(from, to - from));
                    emit(line, Measure(f, line));
                    from = i;
                }
                to = i = j;
            }
            const std::string_view line = TrimEnd(para.substr(from, to - from));
            emit(line, Measure(f, line));
        }
        if (nl >= all.size()) break;
        start = nl + 1;
    }
    // Drops lines left over from an earlier, longer layout.
    out.resize(n);
}

float Text::PreferredWidth() const {
    FontFace* f = GetFont(font.empty() ? DefaultFontPath() : font, fontSize);
    if (!f) return 0.f;
    std::vector<TextLine>& lines = Scratch();
    // Wrapping is off, so this is the width at which only the text's own newlines break it.
    LayoutInto(f, 0.f, false, true, lines);
    int w = 0;
    for (const TextLine& l : lines) w = std::max(w, l.width);
    return static_cast<float>(w);
}

float Text::PreferredHeight() const {
    FontFace* f = GetFont(font.empty() ? DefaultFontPath() : font, fontSize);
    if (!f) return 0.f;
    std::vector<TextLine>& lines = Scratch();
    // The height depends on the current rect width when wrapping, so the width has to be settled
    // first.
    LayoutInto(f, rectTransform() ? rectTransform()->GetRect().width : 0.f,
               horizontalOverflow == HorizontalWrapMode::Wrap, true, lines);
    const size_t n = lines.size();
    // The first line takes the font's height and each further one a line skip: height 20, skip 24
    // and three lines give 20 + 48 = 68 at spacing 1.
    return static_cast<float>(f->Height()) +
           static_cast<float>(n > 0 ? n - 1 : 0) * f->LineSkip() * lineSpacing;
}

bool Text::FitsBox(const Rect& sr, float ppu) const {
    if (text.empty() || fontSize <= 0) return true;
    // Rounds to whole pixels as Draw does, so the check measures the same glyph size: 14 at a
    // scale of 1.5 is 21.
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * ppu)));
    FontFace* f = GetFont(font.empty() ? DefaultFontPath() : font, px);
    if (!f) return true;
    std::vector<TextLine>& lines = Scratch();
    LayoutInto(f, sr.width, horizontalOverflow == HorizontalWrapMode::Wrap, true, lines);
    const float lineH = static_cast<float>(f->LineSkip()) * lineSpacing;
    const float fontH = static_cast<float>(f->Height());
    const float totalH = fontH + (lines.empty() ? 0.f : (lines.size() - 1) * lineH);
    // Too much height counts only when it would be cut off, while the width is checked in both
    // overflow modes. Half a pixel is allowed for rounding.
    if (verticalOverflow == VerticalWrapMode::Truncate && totalH > sr.height + 0.5f) return false;
    for (const TextLine& l : lines)
        if (static_cast<float>(l.width) > sr.width + 0.5f) return false;
    return true;
}

const Text::LaidOut& Text::LayoutFor(const std::string& fontPath, int px, float maxWidth) const {
    LaidOut& l = laidOut_;
    const HorizontalWrapMode wrap = horizontalOverflow;
    const uint64_t generation = C().generation;
    // Everything that shapes the lines is compared. Alignment, color and line spacing are missing
    // because Draw applies them afterwards.
    if (l.valid && l.pixelSize == px && l.maxWidth == maxWidth && l.wrap == wrap &&
        l.generation == generation && std::string_view(l.text) == text &&
        std::string_view(l.font) == fontPath)
        return l;
    l.text.assign(text.data(), text.size());
    l.font.assign(fontPath.data(), fontPath.size());
    l.pixelSize = px;
    l.maxWidth = maxWidth;
    l.wrap = wrap;
    l.generation = generation;
    // Set even when the font turns out to be missing, so a failed lookup is not repeated on each
    // draw with the same inputs.
    l.valid = true;
    l.fontHandle = GetFont(fontPath, px);
    // Drawing aligns by the line images' widths: only wrapping measures.
    if (l.fontHandle)
        LayoutInto(l.fontHandle, maxWidth, wrap == HorizontalWrapMode::Wrap, false, l.lines);
    else
        l.lines.clear();
    // Grows but does not shrink, so a longer text later finds its old textures again. Clearing
    // `made` has their pixels redrawn.
    if (l.images.size() < l.lines.size()) l.images.resize(l.lines.size());
    for (LineImage& im : l.images) im.made = false;
    return l;
}

const Texture* Text::LineTexture(size_t i) const {
    LineImage& im = laidOut_.images[i];
    if (im.made) return im.shown ? im.texture.get() : nullptr;
    // Set before the work, so a line that fails or has no extent is not tried again until the next
    // layout.
    im.made = true;
    im.shown = false;
    FontFace* f = laidOut_.fontHandle;
    // DrawLaidOut below takes no text and draws what this call laid out, so no other layout on
    // this face may come between them.
    const FontFace::Extent e = f->Layout(laidOut_.lines[i].text);
    if (e.width <= 0 || e.height <= 0) return nullptr;
    if (!im.texture) im.texture = std::allocate_shared<Texture>(pool::Allocator<Texture>());
    int pitch = 0;
    uint8_t* pixels = im.texture->Reshape(e.width, e.height, pitch);
    if (!pixels) return nullptr;
    f->DrawLaidOut(pixels, pitch);
    im.shown = true;
    return im.texture.get();
}

void Text::Draw(const Rect& sr, float ppu, const Color& col, int screenHeight) const {
    if (text.empty() || fontSize <= 0) return;
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * ppu)));
    const LaidOut& laid = LayoutFor(font.empty() ? DefaultFontPath() : font, px, sr.width);
    FontFace* f = laid.fontHandle;
    if (!f) return;
    const auto& lines = laid.lines;
    const float lineH = static_cast<float>(f->LineSkip()) * lineSpacing;
    const float fontH = static_cast<float>(f->Height());
    const float totalH = fontH + (lines.empty() ? 0.f : (lines.size() - 1) * lineH);
    const int a = static_cast<int>(alignment);
    // The alignment counts row by row in threes: 5 is column 2, row 1, the right of the middle
    // row.
    const int col3 = a % 3, row = a / 3;
    // Top of the block in screen pixels (y up).
    float top = sr.YMax();
    // Text taller than the box makes the difference negative and sticks out equally above and
    // below.
    if (row == 1) top = sr.YMax() - (sr.height - totalH) * 0.5f;
    if (row == 2) top = sr.YMin() + totalH;
    for (size_t i = 0; i < lines.size(); ++i) {
        const float lineTop = top - static_cast<float>(i) * lineH;
        // Stops at the first line whose bottom falls more than half a pixel below the box.
        if (verticalOverflow == VerticalWrapMode::Truncate && lineTop - fontH < sr.YMin() - 0.5f) break;
        // An empty line still takes up its height, because lineTop comes from the index.
        if (lines[i].text.empty()) continue;
        const Texture* tex = LineTexture(i);
        if (!tex) continue;
        float x = sr.XMin();
        if (col3 == 1) x = sr.XMin() + (sr.width - tex->Width()) * 0.5f;
        if (col3 == 2) x = sr.XMax() - tex->Width();
        // Flips to y down: with a screen height of 1080, a line top at 1000 lands at 80. Whole
        // pixels keep the glyph images from blurring.
        const Rect dst(std::round(x), std::round(screenHeight - lineTop), static_cast<float>(tex->Width()),
                       static_cast<float>(tex->Height()));
        Draw2D::Quad(dst, col, tex);
    }
}

}  // namespace engine
