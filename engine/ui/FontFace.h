#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/BlockPool.h"

typedef struct FT_SizeRec_* FT_Size;

namespace engine {

// A TrueType font file at one pixel size that lays out and draws single lines of UTF-8 text:
// shaped through HarfBuzz in a kept buffer (left to right, kerning on), drawn from glyph bitmaps
// rendered once (hinted, 8-bit coverage). A file is opened once for all its sizes (one FreeType
// face with a size object per pixel size, one HarfBuzz font switched between them). FreeType
// allocates from the engine's block pool, so once a line's glyphs have been seen, laying it out
// and drawing it take nothing from the C library. Not thread-safe: the UI uses it on the main
// thread.
class FontFace {
public:
    // The face of `path` at `pixelSize` (at least 1), opened once; null when the file cannot be
    // opened (logged once per file).
    static FontFace* Get(const std::string& path, int pixelSize);
    // Closes every face: pointers from Get are invalid afterwards.
    static void CloseAll();

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int Ascent() const noexcept { return ascent_; }      // pixels above the baseline
    int Descent() const noexcept { return descent_; }    // below it (negative)
    int Height() const noexcept { return height_; }      // ascender to descender
    int LineSkip() const noexcept { return lineSkip_; }  // baseline to baseline

    // The size of a line's image. Its box runs from the leftmost of the pen's start and the
    // glyphs' ink to the rightmost of the pen's end and the ink, and from the highest ink (at
    // most the top of the ascender) to the lowest (at least the font height down); an empty line
    // is 0 wide.
    struct Extent {
        int width = 0;
        int height = 0;
    };
    // Lays out `line` (no line breaks in it; it ends at a NUL, if any) and keeps the layout for
    // DrawLaidOut.
    Extent Layout(std::string_view line);
    // Writes the line of the last Layout into RGBA32 pixels of at least its extent (`pitch` bytes
    // a row): white, with the glyphs' coverage as alpha; where glyphs overlap, their coverages are
    // or-ed.
    void DrawLaidOut(uint8_t* rgba, int pitch) const;

    // A font file opened once for its sizes (defined where faces are made).
    struct File;

    // Faces are blocks of the pool (see glyphs_).
    static void* operator new(size_t bytes) { return pool::Allocate(bytes); }
    static void operator delete(void* p) noexcept { pool::Free(p); }

private:
    FontFace() = default;
    struct Glyph {
        int left = 0, top = 0;  // bitmap origin from the pen position (top: up)
        int width = 0, rows = 0;
        uint8_t* bits = nullptr;  // width * rows bytes of coverage, a block of the pool
    };
    struct Placed {
        int x = 0, y = 0;  // pen position in 26.6 pixels, y down from the line's top
        const Glyph* glyph = nullptr;
    };
    const Glyph& GlyphOf(uint32_t index);
    void DropGlyphs();
    // Makes this size the file's current one (FreeType's and HarfBuzz's).
    void Use();

    File* file_ = nullptr;
    FT_Size size_ = nullptr;
    int ascent_ = 0, descent_ = 0, height_ = 0, lineSkip_ = 0;
    // Glyphs and their bitmaps come from the block pool: a glyph first seen during play mostly
    // reuses freed blocks.
    std::unordered_map<uint32_t, Glyph, std::hash<uint32_t>, std::equal_to<uint32_t>,
                       pool::Allocator<std::pair<const uint32_t, Glyph>>>
        glyphs_;
    size_t bitmapBytes_ = 0;
    std::vector<Placed, pool::Allocator<Placed>> placed_;  // the last layout
    Extent extent_;
    int xStart_ = 0, yStart_ = 0;  // offset of the pen's origin in the last layout's image
};

}  // namespace engine
