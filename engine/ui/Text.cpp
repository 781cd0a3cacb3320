#include "engine/ui/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Cache keys, looked up by views so that a lookup copies no string.
struct FontKey {
    std::string path;
    int px;
};
struct FontRef {
    std::string_view path;
    int px;
};
struct LineKey {
    std::string font;
    int px;
    std::string text;
};
struct LineRef {
    std::string_view font;
    int px;
    std::string_view text;
};
struct KeyLess {
    using is_transparent = void;
    static auto Tie(const FontKey& k) { return std::make_tuple(std::string_view(k.path), k.px); }
    static auto Tie(const FontRef& k) { return std::make_tuple(k.path, k.px); }
    static auto Tie(const LineKey& k) {
        return std::make_tuple(std::string_view(k.font), k.px, std::string_view(k.text));
    }
    static auto Tie(const LineRef& k) { return std::make_tuple(k.font, k.px, k.text); }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        return Tie(a) < Tie(b);
    }
};

struct Caches {
    std::string defaultFont;
    std::map<FontKey, TTF_Font*, KeyLess> fonts;
    std::map<LineKey, std::shared_ptr<Texture>, KeyLess> lines;
    std::map<std::string, bool> failed;
    uint64_t generation = 1;  // changes with every Clear: laid-out labels drop their textures
    ~Caches() { Clear(); }
    void Clear() {
        ++generation;
        lines.clear();
        for (auto& [k, f] : fonts)
            if (f) TTF_CloseFont(f);
        fonts.clear();
    }
};

Caches& C() {
    static Caches c;
    return c;
}

size_t Utf8Len(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 1;
}

// A line may break before a CJK character and after a space.
bool IsWide(const std::string& s, size_t i) {
    return static_cast<unsigned char>(s[i]) >= 0xE2;
}

int Measure(TTF_Font* f, const std::string& s) {
    int w = 0, h = 0;
    if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

constexpr size_t kMaxLineTextures = 1024;
}  // namespace

const std::string& Text::DefaultFontPath() {
    Caches& c = C();
    if (c.defaultFont.empty()) {
        const char* env = std::getenv("KORVANE_UI_FONT");
        c.defaultFont = env && *env ? env : "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    }
    return c.defaultFont;
}

void Text::SetDefaultFontPath(std::string path) {
    C().defaultFont = std::move(path);
}

TTF_Font* Text::GetFont(const std::string& path, int pixelSize) {
    if (pixelSize < 1) pixelSize = 1;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::Error(std::string("Text: TTF_Init failed: ") + TTF_GetError());
        return nullptr;
    }
    Caches& c = C();
    auto it = c.fonts.find(FontRef{path, pixelSize});
    if (it != c.fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (!f && !c.failed[path]) {
        c.failed[path] = true;
        Log::Error("Text: cannot open font '" + path + "': " + TTF_GetError());
    }
    c.fonts.emplace(FontKey{path, pixelSize}, f);
    return f;
}

void Text::ClearCaches() {
    C().Clear();
}

std::vector<TextLine> Text::Layout(int pixelSize, float maxWidth) const {
    std::vector<TextLine> out;
    LayoutInto(pixelSize, maxWidth, true, out);
    return out;
}

void Text::LayoutInto(int pixelSize, float maxWidth, bool measure, std::vector<TextLine>& out) const {
    size_t n = 0;
    // The next line, in place of an old one when there is one (keeping its string's capacity).
    const auto next = [&]() -> TextLine& {
        if (n == out.size()) out.emplace_back();
        return out[n++];
    };
    TTF_Font* f = GetFont(font.empty() ? DefaultFontPath() : font, pixelSize);
    if (!f) {
        out.clear();
        return;
    }
    const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap && maxWidth > 0.f;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        if (!wrap) {
            TextLine& l = next();
            l.text.assign(text, start, nl - start);
            if (!l.text.empty() && l.text.back() == '\r') l.text.pop_back();
            l.width = measure ? Measure(f, l.text) : 0;
        } else {
            std::string para = text.substr(start, nl - start);
            if (!para.empty() && para.back() == '\r') para.pop_back();
            // A paragraph that fits is one line: measured once, not piece by piece (the
            // greedy pass below would keep every piece; each measure shapes the text anew).
            if (const int whole = Measure(f, para); whole <= maxWidth) {
                const size_t kept = para.find_last_not_of(' ');
                const bool trimmed = kept + 1 != para.size();
                para.resize(kept == std::string::npos ? 0 : kept + 1);
                TextLine& l = next();
                l.text = para;
                l.width = trimmed ? Measure(f, para) : whole;
                if (nl >= text.size()) break;
                start = nl + 1;
                continue;
            }
            // Greedy: keep adding pieces while the line fits.
            std::string line;
            size_t i = 0;
            while (i < para.size()) {
                size_t j = i + Utf8Len(static_cast<unsigned char>(para[i]));
                if (!IsWide(para, i))
                    while (j < para.size() && para[j] != ' ' && !IsWide(para, j))
                        j += Utf8Len(static_cast<unsigned char>(para[j]));
                if (j < para.size() && para[j] == ' ') ++j;
                const std::string piece = para.substr(i, j - i);
                const std::string candidate = line + piece;
                if (!line.empty() && Measure(f, candidate) > maxWidth) {
                    while (!line.empty() && line.back() == ' ') line.pop_back();
                    TextLine& l = next();
                    l.text = line;
                    l.width = Measure(f, line);
                    line = piece;
                } else {
                    line = candidate;
                }
                i = j;
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            TextLine& l = next();
            l.text = line;
            l.width = Measure(f, line);
        }
        if (nl >= text.size()) break;
        start = nl + 1;
    }
    out.resize(n);
}

float Text::PreferredWidth() const {
    int w = 0;
    auto saved = horizontalOverflow;
    const_cast<Text*>(this)->horizontalOverflow = HorizontalWrapMode::Overflow;
    for (auto& l : Layout(fontSize, 0.f)) w = std::max(w, l.width);
    const_cast<Text*>(this)->horizontalOverflow = saved;
    return static_cast<float>(w);
}

float Text::PreferredHeight() const {
    TTF_Font* f = GetFont(font.empty() ? DefaultFontPath() : font, fontSize);
    if (!f) return 0.f;
    const size_t n = Layout(fontSize, rectTransform() ? rectTransform()->GetRect().width : 0.f).size();
    return static_cast<float>(TTF_FontHeight(f)) +
           static_cast<float>(n > 0 ? n - 1 : 0) * TTF_FontLineSkip(f) * lineSpacing;
}

bool Text::FitsBox(const Rect& sr, float ppu) const {
    if (text.empty() || fontSize <= 0) return true;
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * ppu)));
    TTF_Font* f = GetFont(font.empty() ? DefaultFontPath() : font, px);
    if (!f) return true;
    const std::vector<TextLine> lines = Layout(px, sr.width);
    const float lineH = static_cast<float>(TTF_FontLineSkip(f)) * lineSpacing;
    const float fontH = static_cast<float>(TTF_FontHeight(f));
    const float totalH = fontH + (lines.empty() ? 0.f : (lines.size() - 1) * lineH);
    if (verticalOverflow == VerticalWrapMode::Truncate && totalH > sr.height + 0.5f) return false;
    for (const TextLine& l : lines)
        if (static_cast<float>(l.width) > sr.width + 0.5f) return false;
    return true;
}

const Text::LaidOut& Text::LayoutFor(const std::string& fontPath, int px, float maxWidth) const {
    LaidOut& l = laidOut_;
    const HorizontalWrapMode wrap = horizontalOverflow;
    const uint64_t generation = C().generation;
    if (l.valid && l.pixelSize == px && l.maxWidth == maxWidth && l.wrap == wrap &&
        l.generation == generation && l.text == text && l.font == fontPath)
        return l;
    l.text = text;
    l.font = fontPath;
    l.pixelSize = px;
    l.maxWidth = maxWidth;
    l.wrap = wrap;
    l.generation = generation;
    l.valid = true;
    l.fontHandle = GetFont(fontPath, px);
    // Drawing aligns by the line textures' widths: only wrapping measures.
    LayoutInto(px, maxWidth, false, l.lines);
    l.textures.assign(l.lines.size(), nullptr);
    l.made.assign(l.lines.size(), false);
    return l;
}

const Texture* Text::LineTexture(TTF_Font* f, size_t i) const {
    LaidOut& l = laidOut_;
    if (l.made[i]) return l.textures[i].get();
    l.made[i] = true;
    Caches& c = C();
    if (c.lines.size() > kMaxLineTextures) c.lines.clear();
    auto it = c.lines.find(LineRef{l.font, l.pixelSize, l.lines[i].text});
    if (it == c.lines.end()) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, l.lines[i].text.c_str(), SDL_Color{255, 255, 255, 255});
        std::shared_ptr<Texture> tex = s ? Texture::FromSurface(s) : nullptr;
        if (s) SDL_FreeSurface(s);
        it = c.lines.emplace(LineKey{l.font, l.pixelSize, l.lines[i].text}, tex).first;
    }
    l.textures[i] = it->second;
    return l.textures[i].get();
}

void Text::Draw(const Rect& sr, float ppu, const Color& col, int screenHeight) const {
    if (text.empty() || fontSize <= 0) return;
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * ppu)));
    const LaidOut& laid = LayoutFor(font.empty() ? DefaultFontPath() : font, px, sr.width);
    TTF_Font* f = laid.fontHandle;
    if (!f) return;
    const std::vector<TextLine>& lines = laid.lines;
    const float lineH = static_cast<float>(TTF_FontLineSkip(f)) * lineSpacing;
    const float fontH = static_cast<float>(TTF_FontHeight(f));
    const float totalH = fontH + (lines.empty() ? 0.f : (lines.size() - 1) * lineH);
    const int a = static_cast<int>(alignment);
    const int col3 = a % 3, row = a / 3;
    // Top of the block in screen pixels (y up).
    float top = sr.YMax();
    if (row == 1) top = sr.YMax() - (sr.height - totalH) * 0.5f;
    if (row == 2) top = sr.YMin() + totalH;
    for (size_t i = 0; i < lines.size(); ++i) {
        const float lineTop = top - static_cast<float>(i) * lineH;
        if (verticalOverflow == VerticalWrapMode::Truncate && lineTop - fontH < sr.YMin() - 0.5f) break;
        if (lines[i].text.empty()) continue;
        const Texture* tex = LineTexture(f, i);
        if (!tex) continue;
        float x = sr.XMin();
        if (col3 == 1) x = sr.XMin() + (sr.width - tex->Width()) * 0.5f;
        if (col3 == 2) x = sr.XMax() - tex->Width();
        const Rect dst(std::round(x), std::round(screenHeight - lineTop), static_cast<float>(tex->Width()),
                       static_cast<float>(tex->Height()));
        Draw2D::Quad(dst, col, tex);
    }
}

}  // namespace engine
