/*
 * Opens font files with FreeType, shapes single lines of text with HarfBuzz and draws them as
 * white pixels whose alpha is the glyph coverage. The registry keeps one FontFace per path and
 * pixel size, and all sizes of a path share one open File. Since a FreeType face has a single
 * active size, Layout calls Use before it shapes or renders. Layout leaves the placed glyphs,
 * extent and origin in the FontFace, and DrawLaidOut draws from them, so it must follow the Layout
 * call whose line it is to show.
 */
#include "engine/ui/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_SIZES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "engine/core/BlockPool.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// FreeType zeroes what it asks for itself.
void* PoolAlloc(FT_Memory, long size) {
    return pool::Allocate(static_cast<size_t>(size));
}
void PoolFree(FT_Memory, void* block) {
    pool::Free(block);
}
void* PoolRealloc(FT_Memory, long, long size, void* block) {
    return pool::Reallocate(block, static_cast<size_t>(size));
}

// Keys, nodes and faces are pool blocks: a size opened during play takes nothing from the heap.
using PoolString = std::basic_string<char, std::char_traits<char>, pool::Allocator<char>>;
struct FaceKey {
    PoolString path;
    int px;
};
// Lets a lookup compare against the caller's path without building a PoolString; FaceLess accepts
// both forms through is_transparent.
struct FaceRef {
    std::string_view path;
    int px;
};
struct FaceLess {
    using is_transparent = void;
    // Both key forms must order alike, by path and then by size: ("a", 12) < ("a", 16) < ("b", 8).
    static auto Tie(const FaceKey& k) { return std::make_tuple(std::string_view(k.path), k.px); }
    static auto Tie(const FaceRef& k) { return std::make_tuple(k.path, k.px); }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        return Tie(a) < Tie(b);
    }
};

}  // namespace

// A font file opened once: its face, the HarfBuzz font over it, and the size in use.
struct FontFace::File {
    FT_Face face = nullptr;  // null: the file cannot be opened
    hb_font_t* hb = nullptr;
    FT_Size active = nullptr;
    ~File() {
        // The HarfBuzz font goes first because it uses the face; it was created without a destroy
        // callback, so the face is closed here.
        if (hb) hb_font_destroy(hb);
        if (face) FT_Done_Face(face);  // with its sizes
    }
};

namespace {

struct Registry {
    // The library keeps a pointer to this record, so it must stay in place and outlive the
    // library.
    FT_MemoryRec_ memory{nullptr, PoolAlloc, PoolFree, PoolRealloc};
    FT_Library library = nullptr;
    bool libraryFailed = false;
    hb_buffer_t* buffer = nullptr;  // shared by every layout, its room kept
    std::map<std::string, std::unique_ptr<FontFace::File>, std::less<>> files;
    // A null value marks a size that could not be opened.
    std::map<FaceKey, std::unique_ptr<FontFace>, FaceLess,
             pool::Allocator<std::pair<const FaceKey, std::unique_ptr<FontFace>>>>
        faces;

    ~Registry() {
        Close();
        if (buffer) hb_buffer_destroy(buffer);
        if (library) FT_Done_Library(library);
    }
    bool Init() {
        if (library) return true;
        // A failed start is remembered, so the error is logged once and not tried again.
        if (libraryFailed) return false;
        if (FT_New_Library(&memory, &library) != 0) {
            library = nullptr;
            libraryFailed = true;
            Log::Error("Text: cannot start FreeType");
            return false;
        }
        // FT_New_Library starts with no modules; without this there would be no font drivers or
        // rasterizers.
        FT_Add_Default_Modules(library);
        FT_Set_Default_Properties(library);
        buffer = hb_buffer_create();
        return true;
    }
    // Keeps the library and the buffer, so fonts can be opened again afterwards.
    void Close() {
        faces.clear();  // before the files that own their sizes
        files.clear();
    }
};

Registry& R() {
    static Registry r;
    return r;
}

// Checked per face at the start of a layout, so a single line may go past it.
constexpr size_t kMaxBitmapBytes = 16u << 20;

// Whole pixels of a 26.6 value, rounded down.
int Floor6(int v) {
    // The shift rounds down below zero too: -1 gives -1, where a division by 64 would give 0.
    return v >> 6;
}
// Rounds up: 65 gives 2 and 64 gives 1, while a negative descent moves towards zero, -200 giving
// -3.
int Ceil6(FT_Long v) {
    return static_cast<int>((v + 63) >> 6);
}

}  // namespace

// The registry owns the result, which stays valid until CloseAll. Failures return null.
FontFace* FontFace::Get(const std::string& path, int pixelSize) {
    if (pixelSize < 1) pixelSize = 1;
    Registry& r = R();
    // Finds null entries too, so a size that failed is not tried again until the registry is
    // closed.
    if (auto it = r.faces.find(FaceRef{path, pixelSize}); it != r.faces.end()) return it->second.get();
    if (!r.Init()) return nullptr;
    auto fit = r.files.find(path);
    if (fit == r.files.end()) {
        auto file = std::make_unique<File>();
        FT_Error err = FT_New_Face(r.library, path.c_str(), 0, &file->face);
        if (err == 0 && !FT_IS_SCALABLE(file->face)) err = FT_Err_Invalid_File_Format;
        if (err != 0) {
            if (file->face) FT_Done_Face(file->face);
            file->face = nullptr;
            Log::Error("Text: cannot open font '" + path + "' (FreeType error " + std::to_string(err) + ")");
        } else {
            file->hb = hb_ft_font_create(file->face, nullptr);
            // GlyphOf loads with the same flags, which keeps the advances in step with the
            // rendered glyphs.
            hb_ft_font_set_load_flags(file->hb, FT_LOAD_DEFAULT);
        }
        // A file that failed is kept with a null face: other sizes of it then fail without another
        // open or log line.
        fit = r.files.emplace(path, std::move(file)).first;
    }
    File* file = fit->second.get();
    FT_Size size = nullptr;
    // FT_Set_Char_Size acts on the active size, so the new one is activated first. Heights are in
    // 1/64 point, and a resolution of 0 means 72 dpi, where a point is a pixel: 12 pixels are
    // passed as 768.
    if (!file->face || FT_New_Size(file->face, &size) != 0 || FT_Activate_Size(size) != 0 ||
        FT_Set_Char_Size(file->face, 0, pixelSize * 64, 0, 0) != 0) {
        r.faces.emplace(FaceKey{PoolString(path.data(), path.size()), pixelSize}, nullptr);
        return nullptr;
    }
    file->active = size;
    hb_ft_font_changed(file->hb);
    std::unique_ptr<FontFace> f(new FontFace);
    f->file_ = file;
    f->size_ = size;
    const FT_Face face = file->face;
    // Converts font units to 26.6 pixels: at 48 pixels and 2048 units per em the factor is 1.5, so
    // an ascender of 1900 becomes 2850, or 45 whole pixels.
    const FT_Fixed scale = size->metrics.y_scale;
    f->ascent_ = Ceil6(FT_MulFix(face->ascender, scale));
    f->descent_ = Ceil6(FT_MulFix(face->descender, scale));
    f->height_ = Ceil6(FT_MulFix(face->ascender - face->descender, scale));
    f->lineSkip_ = Ceil6(FT_MulFix(face->height, scale));
    f->glyphs_.reserve(256);
    f->placed_.reserve(64);
    FontFace* out = f.get();
    r.faces.emplace(FaceKey{PoolString(path.data(), path.size()), pixelSize}, std::move(f));
    return out;
}

// Every FontFace pointer handed out by Get is dangling after this.
void FontFace::CloseAll() {
    R().Close();
}

void FontFace::Use() {
    if (file_->active == size_) return;
    FT_Activate_Size(size_);
    // HarfBuzz must be told that the face's size changed, or it would go on shaping with the old
    // scale.
    hb_ft_font_changed(file_->hb);
    file_->active = size_;
}

FontFace::~FontFace() {
    DropGlyphs();  // the size goes with the file's face
}

// Entries of placed_ point at these glyphs, so it must be emptied or laid out again before the
// next draw.
void FontFace::DropGlyphs() {
    for (auto& [index, g] : glyphs_) pool::Free(g.bits);
    glyphs_.clear();
    bitmapBytes_ = 0;
}

// Renders at the face's active size, so Use must have run. A glyph that fails to load is stored as
// well and not tried again.
const FontFace::Glyph& FontFace::GlyphOf(uint32_t index) {
    if (auto it = glyphs_.find(index); it != glyphs_.end()) return it->second;
    Glyph g;
    const FT_Face face = file_->face;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& b = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        if (b.pixel_mode == FT_PIXEL_MODE_GRAY || b.pixel_mode == FT_PIXEL_MODE_MONO) {
            const size_t bytes = static_cast<size_t>(b.width) * b.rows;
            uint8_t* dst = bytes ? static_cast<uint8_t*>(pool::Allocate(bytes)) : nullptr;
            if (dst) {
                g.width = static_cast<int>(b.width);
                g.rows = static_cast<int>(b.rows);
                g.bits = dst;
                bitmapBytes_ += bytes;
            }
            for (int y = 0; y < g.rows; ++y) {
                // The pitch can exceed the width or be negative, hence the signed offset.
                const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
                // Mono rows pack eight pixels to a byte, leftmost in the top bit: x = 10 reads bit
                // 5 of row[1] and becomes 255 or 0.
                for (int x = 0; x < g.width; ++x)
                    dst[y * g.width + x] = b.pixel_mode == FT_PIXEL_MODE_GRAY
                                               ? row[x]
                                               : ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0);
            }
        }
    }
    return glyphs_.emplace(index, g).first->second;
}

FontFace::Extent FontFace::Layout(std::string_view line) {
    placed_.clear();
    // A bound on the kept bitmaps (a face shown many thousands of distinct glyphs starts over).
    if (bitmapBytes_ > kMaxBitmapBytes) DropGlyphs();
    extent_ = Extent{0, height_};
    xStart_ = yStart_ = 0;
    // Text ends at the first NUL; an empty line has no width but keeps the face's height.
    if (const size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    if (line.empty()) return extent_;
    Use();
    hb_buffer_t* buf = R().buffer;
    hb_buffer_clear_contents(buf);
    // Clearing the buffer also drops its direction and script, so they are set for each line.
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, HB_SCRIPT_UNKNOWN);
    hb_buffer_add_utf8(buf, line.data(), static_cast<int>(line.size()), 0, static_cast<int>(line.size()));
    const hb_feature_t kern{HB_TAG('k', 'e', 'r', 'n'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    hb_shape(file_->hb, buf, &kern, 1);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    int x = 0, y = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = height_;
    for (unsigned i = 0; i < count; ++i) {
        // After shaping, codepoint holds a glyph index, no longer a character.
        const Glyph& g = GlyphOf(info[i].codepoint);
        const int penX = x + pos[i].x_offset;
        // HarfBuzz offsets point up while y here runs down from the line's top, so the baseline
        // sits at ascent_ and the offset is subtracted.
        const int penY = y + ascent_ * 64 - pos[i].y_offset;
        x += pos[i].x_advance;
        y += pos[i].y_advance;
        // Keeps the glyph's address while later glyphs are added, so glyphs_ must not move its
        // elements as it grows.
        placed_.push_back({penX, penY, &g});
        const int left = Floor6(penX) + g.left, top = Floor6(penY) - g.top;
        minX = std::min(minX, left);
        maxX = std::max(maxX, left + g.width);
        minY = std::min(minY, top);
        maxY = std::max(maxY, top + g.rows);
    }
    maxX = std::max(maxX, Floor6(x));  // a line of spaces keeps its advance
    // Shifts the line so that nothing starts below zero: a glyph reaching 2 pixels left of the
    // origin makes xStart_ 2 and widens the extent by 2.
    xStart_ = -minX;
    yStart_ = -minY;
    extent_ = Extent{maxX - minX, maxY - minY};
    return extent_;
}

// The target needs extent_.height rows, pitch bytes apart, with four bytes for each pixel of the
// width.
void FontFace::DrawLaidOut(uint8_t* rgba, int pitch) const {
    const int w = extent_.width, h = extent_.height;
    if (w <= 0 || h <= 0 || !rgba) return;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = rgba + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < w; ++x) {
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
            row[x * 4 + 3] = 0;
        }
    }
    for (const Placed& p : placed_) {
        const Glyph& g = *p.glyph;
        const int gx = xStart_ + Floor6(p.x) + g.left, gy = yStart_ + Floor6(p.y) - g.top;
        // Clips the glyph to the target: at gx = -2 with a glyph 10 wide and w = 6, columns 2 to 7
        // are drawn.
        const int c0 = std::max(0, -gx), c1 = std::min(g.width, w - gx);
        const int r0 = std::max(0, -gy), r1 = std::min(g.rows, h - gy);
        for (int r = r0; r < r1; ++r) {
            const uint8_t* src = g.bits + static_cast<size_t>(r) * g.width;
            uint8_t* dst = rgba + static_cast<ptrdiff_t>(gy + r) * pitch + static_cast<ptrdiff_t>(gx) * 4 + 3;
            // Combining the bits keeps a neighbour's coverage where glyph boxes overlap; a plain
            // copy would erase it with zeros.
            for (int c = c0; c < c1; ++c) dst[c * 4] |= src[c];
        }
    }
}

}  // namespace engine
