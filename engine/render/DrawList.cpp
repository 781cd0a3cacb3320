/*
 * Stores fills, copies and triangles as commands, then rasterises them in bands of rows. Each
 * command has an entry at the same index in spans_, from which Replay estimates the work, picks
 * the number of bands and lists the commands for each; Band then draws one list. DirectDraw feeds
 * the list, or draws at once when the target is not the one being recorded. SetTarget has to come
 * before recording, because the cover test in SetCopy uses the target's width.
 */
#include "engine/render/DrawList.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/RenderSystem.h"
#include "engine/render/WorkerPool.h"

namespace engine {

// The size is copied here and used for cover tests and bands later. Commands recorded for the
// previous target are dropped, not drawn.
void DrawList::SetTarget(SDL_Surface* target) {
    target_ = target;
    width_ = target ? target->w : 0;
    height_ = target ? target->h : 0;
    Clear();
}

// Only the count is reset. Old entries keep their contents until Grow blanks them for reuse.
void DrawList::Clear() {
    count_ = 0;
}

// The vectors may move when they grow, so this must not run while other threads are filling
// commands through the Set calls.
size_t DrawList::Grow(size_t n) {
    const size_t at = count_;
    count_ += n;
    if (commands_.size() < count_) {
        // At least doubling keeps growth rare: a full list of 4 asked for 1 more gets room for 8.
        // Both vectors keep the same size because one index serves both.
        commands_.resize(std::max(count_, 2 * commands_.size()));
        spans_.resize(commands_.size());
    }
    // Unset commands draw nothing.
    for (size_t i = at; i < count_; ++i) commands_[i].kind = Kind::Nothing, spans_[i] = Span{};
    return at;
}

void DrawList::FlatTriangle(const Clip& clip, const float* x, const float* y, const uint8_t* rgba) {
    SetFlatTriangle(Grow(1), clip, x, y, rgba);
}

void DrawList::Triangle(const Clip& clip, const SoftRaster::Vertex* v, const SoftRaster::Image* tex,
                        bool blend) {
    SetTriangle(Grow(1), clip, v, tex, blend);
}

void DrawList::Copy(const Clip& clip, const SoftRaster::CopyOp& op) {
    SetCopy(Grow(1), clip, op);
}

namespace {

// About the pixels of a triangle inside the clip: half its box.
int TrianglePixels(const float* x, int lo, int hi, const DrawList::Clip& clip) {
    // The estimate only steers the number of threads. A triangle counted as 0 here, such as one
    // with no width, is still recorded and replayed.
    const int rows = std::min(hi, clip.y1) - std::max(lo, clip.y0);
    const float x0 = std::max(std::min({x[0], x[1], x[2]}), static_cast<float>(clip.x0));
    const float x1 = std::min(std::max({x[0], x[1], x[2]}), static_cast<float>(clip.x1));
    if (rows <= 0 || !(x1 > x0)) return 0;
    // Ten rows with x from 0 to 19 count as 10 * 20 * 0.5 = 100 pixels.
    return static_cast<int>(static_cast<float>(rows) * (x1 - x0 + 1.0f) * 0.5f);
}

// The rows [lo, hi) of a triangle, from its vertices truncated as the rasteriser truncates them;
// empty when the rasteriser would draw nothing of it.
bool TriangleRows(const float* y, int& lo, int& hi) {
    // The limit also keeps the conversions to int below in range.
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(y[k]) < 1e6f)) return false;  // also NaN
    // Heights of 3.9, 7.2 and 5.0 truncate to 3, 7 and 5, giving the rows [3, 8); the + 1 keeps
    // the bottom row.
    const int a = static_cast<int>(y[0]), b = static_cast<int>(y[1]), c = static_cast<int>(y[2]);
    lo = std::min({a, b, c});
    hi = std::max({a, b, c}) + 1;
    return true;
}

}  // namespace

// Touches nothing but entry i, which is what allows different indices to be filled at once. The
// entry is first reset to draw nothing, so a rejected triangle leaves no earlier command behind.
void DrawList::SetFlatTriangle(size_t i, const Clip& clip, const float* x, const float* y,
                               const uint8_t* rgba) {
    Command& c = commands_[i];
    Span& s = spans_[i];
    s = Span{};
    c.kind = Kind::Nothing;
    int lo = 0, hi = 0;
    if (!TriangleRows(y, lo, hi)) return;
    c.kind = Kind::Flat;
    c.clip = clip;
    std::memcpy(c.rgba, rgba, 4);
    // Only x and y are stored; the other vertex fields may hold old data, and Band does not read
    // them for this kind.
    for (int k = 0; k < 3; ++k) c.body.v[k].x = x[k], c.body.v[k].y = y[k];
    s.lo = std::max(lo, clip.y0), s.hi = std::min(hi, clip.y1);
    s.pixels = TrianglePixels(x, lo, hi, clip);
}

void DrawList::SetTriangle(size_t i, const Clip& clip, const SoftRaster::Vertex* v,
                           const SoftRaster::Image* tex, bool blend) {
    Command& c = commands_[i];
    Span& s = spans_[i];
    s = Span{};
    c.kind = Kind::Nothing;
    const float y[3] = {v[0].y, v[1].y, v[2].y};
    int lo = 0, hi = 0;
    if (!TriangleRows(y, lo, hi)) return;
    c.kind = Kind::Triangle;
    c.clip = clip;
    c.tex = tex;
    c.blend = blend;
    // The three vertices are copied, so the caller's array may go away after the call, while the
    // image is kept as a pointer.
    std::memcpy(c.body.v, v, sizeof c.body.v);
    s.lo = std::max(lo, clip.y0), s.hi = std::min(hi, clip.y1);
    const float x[3] = {v[0].x, v[1].x, v[2].x};
    s.pixels = TrianglePixels(x, lo, hi, clip);
}

void DrawList::SetCopy(size_t i, const Clip& clip, const SoftRaster::CopyOp& op) {
    Command& c = commands_[i];
    Span& s = spans_[i];
    s = Span{};
    c.kind = Kind::Nothing;
    if (!(std::fabs(op.dx) < 1e6f && std::fabs(op.dy) < 1e6f && std::fabs(op.dw) < 1e6f &&
          std::fabs(op.dh) < 1e6f))
        return;
    // Position and size are truncated separately, so a width of 5.9 is 5 wherever the rectangle
    // starts.
    const int ox = static_cast<int>(op.dx), oy = static_cast<int>(op.dy);
    int ow = static_cast<int>(op.dw), oh = static_cast<int>(op.dh);
    bool writesAll = false;  // every pixel of the rectangle, whatever was there
    if (op.tex) {
        // A textured copy less than one pixel wide or high draws nothing, unlike a plain fill,
        // which is widened to one pixel below.
        if (!op.tex->pixels || ow <= 0 || oh <= 0) return;
        // The source rectangle is cut to the image only to see whether anything is left to read;
        // the operation is stored uncut.
        const int cx0 = std::max(op.sx, 0), cy0 = std::max(op.sy, 0);
        const int cx1 = std::min(op.sx + op.sw, op.tex->w), cy1 = std::min(op.sy + op.sh, op.tex->h);
        if (cx1 <= cx0 || cy1 <= cy0) return;
        writesAll = !op.blend || (op.tex->opaque && op.rgba[3] == 255);
    } else {
        ow = std::max(ow, 1), oh = std::max(oh, 1);
        writesAll = !op.blend || op.rgba[3] == 255;
    }
    c.kind = Kind::Copy;
    c.clip = clip;
    c.body.op = op;
    s.lo = std::max(oy, clip.y0), s.hi = std::min(oy + oh, clip.y1);
    // Both factors stop at 0, since a rectangle outside the clip would give negative lengths, and
    // two of those would multiply to a positive count.
    s.pixels = std::max(s.hi - s.lo, 0) * std::max(std::min(ox + ow, clip.x1) - std::max(ox, clip.x0), 0);
    // Covering needs the full width after clipping: on a target 800 wide, a fill from 0 to 800
    // counts and one from 1 to 800 does not. Otherwise the cover range stays empty and cannot hide
    // earlier commands.
    if (writesAll && std::max(ox, clip.x0) <= 0 && std::min(ox + ow, clip.x1) >= width_)
        s.coverLo = s.lo, s.coverHi = s.hi;
}

// Builds a row-to-band table, then uses it to add each command to the bands its rows reach.
void DrawList::SortIntoBands() {
    const int bands = bandCount_;
    const int64_t h = height_;
    if (bandLists_.size() < static_cast<size_t>(bands)) bandLists_.resize(static_cast<size_t>(bands));
    bandOfRow_.resize(static_cast<size_t>(height_));
    for (int b = 0; b < bands; ++b) {
        // A band can list every command: room for as many as the command list has, so a band
        // fuller than before takes nothing (the lists grow only with the command list).
        bandLists_[static_cast<size_t>(b)].clear();
        bandLists_[static_cast<size_t>(b)].reserve(commands_.size());
        // For 100 rows and 3 bands the borders are 0, 33, 66 and 100. Band repeats this formula,
        // and the two must agree or rows would be drawn from the wrong list.
        for (int y = static_cast<int>(h * b / bands), end = static_cast<int>(h * (b + 1) / bands); y < end;
             ++y)
            bandOfRow_[static_cast<size_t>(y)] = static_cast<uint16_t>(b);
    }
    const size_t n = count_;
    for (size_t i = 0; i < n; ++i) {
        const Span& s = spans_[i];
        const int lo = std::max(s.lo, 0), hi = std::min(s.hi, height_);
        if (lo >= hi) continue;  // draws nothing
        // With those borders, a command on rows 30 to 39 goes into bands 0 and 1. Walking the
        // commands in order keeps every list in drawing order, which blending depends on.
        for (int b = bandOfRow_[static_cast<size_t>(lo)], last = bandOfRow_[static_cast<size_t>(hi - 1)];
             b <= last; ++b)
            bandLists_[static_cast<size_t>(b)].push_back(static_cast<uint32_t>(i));
    }
}

void DrawList::Band(int b) const {
    const int64_t h = height_;
    const int from = static_cast<int>(h * b / bandCount_), to = static_cast<int>(h * (b + 1) / bandCount_);
    const uint32_t* list = bandLists_[static_cast<size_t>(b)].data();
    const size_t n = bandLists_[static_cast<size_t>(b)].size();
    size_t start = 0;
    // Searches backwards for the latest command that hides the whole band; if there is none, start
    // stays 0 and the full list is drawn.
    for (size_t k = n; k-- > 0;) {
        const Span& s = spans_[list[k]];
        // For a band of rows 33 to 66, a cover of 0 to 100 is enough, but 0 to 50 is not, as the
        // lower rows still show earlier commands.
        if (s.coverLo <= from && s.coverHi >= to) {
            start = k;
            break;
        }
    }
    SoftRaster raster(target_, 0, from, width_, to - from);
    for (size_t k = start; k < n; ++k) {
        // Commands were written on other threads: ask for the next ones early.
        if (k + 4 < n) __builtin_prefetch(&commands_[list[k + 4]]);
        const Command& c = commands_[list[k]];
        // Each command brings its own clip, cut here to the band's rows so that neighbouring bands
        // stay untouched.
        raster.SetClip(c.clip.x0, std::max(c.clip.y0, from), c.clip.x1, std::min(c.clip.y1, to));
        switch (c.kind) {
            case Kind::Flat: {
                const float x[3] = {c.body.v[0].x, c.body.v[1].x, c.body.v[2].x};
                const float y[3] = {c.body.v[0].y, c.body.v[1].y, c.body.v[2].y};
                raster.FillTriangle(x, y, c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
                break;
            }
            case Kind::Triangle:
                raster.DrawTriangle(c.body.v, c.tex, c.blend);
                break;
            case Kind::Copy:
                raster.Draw(c.body.op);
                break;
            case Kind::Nothing:
                break;
        }
    }
}

void DrawList::Replay(WorkerPool* pool) {
    if (count_ == 0) return;
    if (!target_ || height_ <= 0) {
        Clear();
        return;
    }
    // A worker woken costs tens of microseconds of processor time, about as much as drawing
    // tens of thousands of pixels: one is woken for every kPixelsPerHelper pixels the frame
    // draws, so a small frame stays on the calling thread (a full-screen one wakes them all).
    constexpr int64_t kPixelsPerHelper = 64 * 1024;
    int helpers = 0;
    if (pool) {
        int64_t pixels = 0;
        // Overlapping commands are counted each time, so the sum can exceed the target's area;
        // hence 64 bits.
        for (size_t i = 0; i < count_; ++i) pixels += spans_[i].pixels;
        // 200,000 pixels ask for 200,000 / 65,536 = 3 helpers, or fewer if the pool is smaller.
        helpers = static_cast<int>(std::min<int64_t>(pool->Workers(), pixels / kPixelsPerHelper));
    }
    // Bands of at least 24 rows, twice as many as threads, so a slow band does not hold the rest.
    bandCount_ = helpers > 0 ? std::clamp(height_ / 24, 1, 2 * (helpers + 1)) : 1;
    // The lists depend on the band count chosen above: 3 helpers and 1080 rows give 8 bands, while
    // 100 rows give only 4.
    SortIntoBands();
    if (bandCount_ == 1) {
        Band(0);
    } else {
        // More than one band implies at least one helper, so the pool is not null here.
        pool->Run(
            bandCount_, [](void* ctx, int band) { static_cast<const DrawList*>(ctx)->Band(band); }, this,
            helpers);
    }
    Clear();
}

DirectDraw::DirectDraw(SDL_Surface* target, SDL_Renderer* r) : raster_(target, r) {
    if (r) SDL_RenderFlush(r);
    RenderSystem* rs = RenderSystem::Current();
    if (rs && rs->Drawing() && rs->Drawing()->Target() == target) list_ = rs->Drawing();
    // The clip is read once, so a clip set on the renderer later is not seen by this object.
    raster_.GetClip(clip_.x0, clip_.y0, clip_.x1, clip_.y1);
}

// When recording, the fill becomes a copy without an image and the pool argument is unused, since
// Replay decides on the threads.
void DirectDraw::FillRect(float x, float y, float w, float h, const uint8_t* rgba, bool blend,
                          WorkerPool* pool) {
    if (!list_) {
        raster_.FillRect(x, y, w, h, rgba, blend, pool);
        return;
    }
    SoftRaster::CopyOp op;
    op.dx = x, op.dy = y, op.dw = w, op.dh = h, op.blend = blend;
    std::memcpy(op.rgba, rgba, 4);
    Draw(op);
}

void DirectDraw::Copy(const SoftRaster::Image& tex, int sx, int sy, int sw, int sh, float dx, float dy,
                      float dw, float dh, bool flipX, bool flipY, const uint8_t* mod, bool blend,
                      WorkerPool* pool) {
    if (!list_) {
        raster_.Copy(tex, sx, sy, sw, sh, dx, dy, dw, dh, flipX, flipY, mod, blend, pool);
        return;
    }
    SoftRaster::CopyOp op;
    // The image's address is recorded, so the Image object itself has to live until the replay,
    // not just its pixels.
    op.tex = &tex;
    op.sx = sx, op.sy = sy, op.sw = sw, op.sh = sh;
    op.dx = dx, op.dy = dy, op.dw = dw, op.dh = dh;
    op.flipX = flipX, op.flipY = flipY, op.blend = blend;
    std::memcpy(op.rgba, mod, 4);
    Draw(op);
}

void DirectDraw::Draw(const SoftRaster::CopyOp& op, WorkerPool* pool) {
    if (!list_) {
        raster_.Draw(op, pool);
        return;
    }
    // An empty clip could show nothing, so the command is not recorded.
    if (clip_.x0 < clip_.x1 && clip_.y0 < clip_.y1) list_->Copy(clip_, op);
}

void DirectDraw::DrawTriangle(const SoftRaster::Vertex* v, const SoftRaster::Image* tex, bool blend) {
    if (!list_) {
        raster_.DrawTriangle(v, tex, blend);
        return;
    }
    if (clip_.x0 < clip_.x1 && clip_.y0 < clip_.y1) list_->Triangle(clip_, v, tex, blend);
}

}  // namespace engine
