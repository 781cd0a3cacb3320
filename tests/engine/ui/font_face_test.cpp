#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/FontFace.h"

using namespace engine;

namespace {

// Latin (kerning pairs, ligature candidates, descenders, accents), Chinese, mixed, blanks,
// combining marks, glyphs the fonts lack, control characters and broken UTF-8.
const char* const kLines[] = {
    "Hello, World!",
    "AV Wa To ffi fl Ty LT",
    " ",
    "   ",
    "  x  ",
    "jgpqy_|",
    "f",
    "0123456789",
    "00:59",
    "+30s",
    "x3",
    "LV.5 击杀 x3!",
    "确定",
    "开始游戏，选择关卡",
    "一路向上攀登，看看你能爬多高",
    "Korvane · 演示关卡",
    "← 拖动旋转 DRAG →",
    "五星好评 +500",
    "¥ É ñ ü ß Ø",
    "a\xCC\x81 e\xCC\x88\xCC\x81 n\xCC\x83",
    "\xF0\x9F\x98\x80 emoji",
    "\xE2\x80\x8B zero width",
    "tab\there",
    "\xFF\xFE bad",
    "cut \xE4\xB8",
    "\xC0\x80 overlong",
    "!\"#$%&'()*+,-./:;<=>?@[\\]^`{}~",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz",
};

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    "/usr/share/fonts/truetype/noto/NotoMono-Regular.ttf",
};

std::vector<int> Sizes() {
    std::vector<int> s;
    for (int px = 1; px <= 24; ++px) s.push_back(px);
    for (int px : {26, 28, 31, 36, 40, 44, 52, 57, 64, 72, 90, 120}) s.push_back(px);
    return s;
}

struct Library {
    Library() { ok = TTF_Init() == 0; }
    ~Library() {
        if (ok) TTF_Quit();
    }
    bool ok = false;
};

// Offsets of the code points of a UTF-8 string, and its end.
std::vector<size_t> Boundaries(const std::string& s) {
    std::vector<size_t> b;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) b.push_back(i);
    b.push_back(s.size());
    return b;
}

// The face's metrics and every line's extent and pixels against the text library's blended
// line, converted as the UI converted it (Texture::FromSurface), byte for byte.
TEST(FontFaceTest, LinesMatchTheTextLibraryByteForByte) {
    Library lib;
    ASSERT_TRUE(lib.ok) << TTF_GetError();
    int fonts = 0;
    std::vector<std::string> faults;
    const auto fault = [&](std::string s) {
        if (faults.size() < 12) faults.push_back(std::move(s));
    };
    for (const char* path : kFonts) {
        if (!std::filesystem::exists(path)) continue;
        ++fonts;
        // Every size of the file open at once, and each line laid out at one size after the
        // other: the sizes share the file's face and take turns.
        std::vector<TTF_Font*> ttfs;
        std::vector<FontFace*> faces;
        for (int px : Sizes()) {
            ttfs.push_back(TTF_OpenFont(path, px));
            ASSERT_NE(ttfs.back(), nullptr) << path << " " << TTF_GetError();
            faces.push_back(FontFace::Get(path, px));
            ASSERT_NE(faces.back(), nullptr) << path;
        }
        for (const char* line : kLines)
            for (size_t k = 0; k < ttfs.size(); ++k) {
                TTF_Font* ttf = ttfs[k];
                FontFace* face = faces[k];
                const std::string at = std::string(path) + " at " + std::to_string(Sizes()[k]) + " px";
                if (line == kLines[0] &&
                    (face->Height() != TTF_FontHeight(ttf) || face->Ascent() != TTF_FontAscent(ttf) ||
                     face->Descent() != TTF_FontDescent(ttf) || face->LineSkip() != TTF_FontLineSkip(ttf)))
                    fault("metrics of " + at);
                const std::string what = "'" + std::string(line) + "' in " + at;
                int w = 0, h = 0;
                ASSERT_EQ(TTF_SizeUTF8(ttf, line, &w, &h), 0);
                const FontFace::Extent e = face->Layout(line);
                if (e.width != w || e.height != h) {
                    fault("extent of " + what + ": " + std::to_string(e.width) + "x" +
                          std::to_string(e.height) + ", the library " + std::to_string(w) + "x" +
                          std::to_string(h));
                    continue;
                }
                SDL_Surface* s = TTF_RenderUTF8_Blended(ttf, line, SDL_Color{255, 255, 255, 255});
                if (!s) {
                    // The library draws nothing 0 wide.
                    if (e.width != 0) fault("no library line for " + what);
                    continue;
                }
                const std::shared_ptr<Texture> expected = Texture::FromSurface(s);
                SDL_FreeSurface(s);
                ASSERT_TRUE(expected);
                // A dirty buffer: every pixel of the extent must be written.
                std::vector<uint8_t> mine(static_cast<size_t>(e.width) * e.height * 4 + 4, 0x5A);
                face->DrawLaidOut(mine.data(), e.width * 4);
                const SDL_Surface* ref = expected->Surface();
                for (int y = 0; y < e.height; ++y)
                    if (std::memcmp(
                            mine.data() + static_cast<size_t>(y) * e.width * 4,
                            static_cast<const uint8_t*>(ref->pixels) + static_cast<ptrdiff_t>(y) * ref->pitch,
                            static_cast<size_t>(e.width) * 4) != 0) {
                        fault("pixels of " + what + ", row " + std::to_string(y));
                        break;
                    }
                EXPECT_EQ(mine.back(), 0x5A) << "wrote past the extent of " << what;
            }
        for (TTF_Font* t : ttfs) TTF_CloseFont(t);
    }
    if (fonts == 0) GTEST_SKIP() << "no font installed";
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << "differences:" << all;
}

// Wrapping measures pieces of a paragraph from any code point to any other: every such piece
// must measure as the library measures it, or lines would break elsewhere.
TEST(FontFaceTest, EveryPieceOfAParagraphMeasuresAsTheLibrary) {
    Library lib;
    ASSERT_TRUE(lib.ok) << TTF_GetError();
    const char* path = kFonts[0];
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no font at " << path;
    const std::string para = "Drag to aim, 松开出击! AVATAR Wave 12 关 x3 ";
    const std::vector<size_t> cuts = Boundaries(para);
    int faults = 0;
    for (int px : {9, 17, 20, 26, 40}) {
        TTF_Font* ttf = TTF_OpenFont(path, px);
        ASSERT_NE(ttf, nullptr);
        FontFace* face = FontFace::Get(path, px);
        ASSERT_NE(face, nullptr);
        for (size_t a = 0; a < cuts.size(); ++a)
            for (size_t b = a + 1; b < cuts.size(); ++b) {
                const std::string piece = para.substr(cuts[a], cuts[b] - cuts[a]);
                int w = 0, h = 0;
                TTF_SizeUTF8(ttf, piece.c_str(), &w, &h);
                if (face->Layout(piece).width != w && ++faults <= 5)
                    ADD_FAILURE() << "'" << piece << "' at " << px << " px: " << face->Layout(piece).width
                                  << ", the library " << w;
            }
        TTF_CloseFont(ttf);
    }
    EXPECT_EQ(faults, 0);
}

// A view of a longer string lays out only its own bytes, and a NUL ends the line as it ends a
// C string.
TEST(FontFaceTest, ALineIsItsViewUpToANul) {
    FontFace* face = FontFace::Get(kFonts[0], 20);
    if (!face) GTEST_SKIP() << "no font at " << kFonts[0];
    const int ab = face->Layout("AB").width;
    EXPECT_EQ(face->Layout(std::string_view("ABCD", 2)).width, ab);
    EXPECT_EQ(face->Layout(std::string_view("AB\0CD", 5)).width, ab);
    EXPECT_EQ(face->Layout("").width, 0);
    EXPECT_EQ(face->Layout("").height, face->Height());
    EXPECT_EQ(FontFace::Get("/nonexistent/font.ttf", 20), nullptr);
}

}  // namespace
