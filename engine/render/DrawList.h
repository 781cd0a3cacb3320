#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/SoftRaster.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

class WorkerPool;

// A frame's drawing on the offscreen target, recorded in order and drawn later all at once: the
// target is cut into bands of rows, each drawn by one thread that replays every command reaching
// its rows, clipped to them, so no two threads touch one pixel and the pixels are those of the
// commands drawn one after another. A band starts at the last command that writes every pixel of
// it (an opaque fill or copy across the target), since nothing before that shows.
class DrawList {
public:
    struct Clip {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // end exclusive
    };

    // The surface the commands are for; empties the list.
    void SetTarget(SDL_Surface* target);
    SDL_Surface* Target() const noexcept { return target_; }
    bool Empty() const noexcept { return count_ == 0; }
    size_t Size() const noexcept { return count_; }
    void Clear();

    // `clip` must lie inside the target. Images must keep their pixels until the list is drawn.
    void FlatTriangle(const Clip& clip, const float* x, const float* y, const uint8_t* rgba);
    void Triangle(const Clip& clip, const SoftRaster::Vertex* v, const SoftRaster::Image* tex, bool blend);
    // A copy, or a fill when `op.tex` is null.
    void Copy(const Clip& clip, const SoftRaster::CopyOp& op);

    // Room for `n` commands at the end, filled by the Set calls below (from several threads at
    // once for different indices); returns the index of the first. Unset ones draw nothing.
    size_t Grow(size_t n);
    void SetFlatTriangle(size_t i, const Clip& clip, const float* x, const float* y, const uint8_t* rgba);
    void SetTriangle(size_t i, const Clip& clip, const SoftRaster::Vertex* v, const SoftRaster::Image* tex,
                     bool blend);
    void SetCopy(size_t i, const Clip& clip, const SoftRaster::CopyOp& op);

    // Draws every command into the target, in bands on `pool` (when there is one), and empties
    // the list.
    void Replay(WorkerPool* pool);

private:
    enum class Kind : uint8_t { Nothing, Flat, Triangle, Copy };
    struct Command {
        Kind kind = Kind::Nothing;
        bool blend = false;
        uint8_t rgba[4] = {0, 0, 0, 0};
        Clip clip;
        const SoftRaster::Image* tex = nullptr;
        union Body {
            SoftRaster::Vertex v[3];
            SoftRaster::CopyOp op;
            Body() : v{} {}
        } body;
    };
    // Rows a command may touch, [lo, hi), and the rows it writes whole across the target.
    struct Span {
        int lo = 0, hi = 0;
        int coverLo = 0, coverHi = 0;
        int pixels = 0;  // about how many it draws (its box inside the clip), for the thread count
    };
    // Draws band `b` of `bandCount_`: the commands listed for it, from the last that covers it.
    void Band(int b) const;
    // Lists each band's commands in order (bandLists_).
    void SortIntoBands();

    SDL_Surface* target_ = nullptr;
    int width_ = 0, height_ = 0;
    int bandCount_ = 1;
    // Commands [0, count_) are the list; the vectors only grow, so a frame writes into room
    // that earlier frames made.
    std::vector<Command> commands_;
    std::vector<Span> spans_;
    size_t count_ = 0;
    // Each band's commands in order, and the band of each row.
    std::vector<std::vector<uint32_t>> bandLists_;
    std::vector<uint16_t> bandOfRow_;
};

// Drawing on the offscreen target inside the renderer's clip rectangle, with SoftRaster's calls:
// recorded in the render system's draw list when `target` is its offscreen target, else drawn
// at once. What SDL has queued is drawn first.
class DirectDraw {
public:
    DirectDraw(SDL_Surface* target, SDL_Renderer* r);
    void FillRect(float x, float y, float w, float h, const uint8_t* rgba, bool blend,
                  WorkerPool* pool = nullptr);
    void Copy(const SoftRaster::Image& tex, int sx, int sy, int sw, int sh, float dx, float dy, float dw,
              float dh, bool flipX, bool flipY, const uint8_t* mod, bool blend, WorkerPool* pool = nullptr);
    void Draw(const SoftRaster::CopyOp& op, WorkerPool* pool = nullptr);
    void DrawTriangle(const SoftRaster::Vertex* v, const SoftRaster::Image* tex, bool blend);

private:
    SoftRaster raster_;
    DrawList* list_ = nullptr;
    DrawList::Clip clip_;
};

}  // namespace engine
