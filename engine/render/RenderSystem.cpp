/*
 * Owns the target a frame is drawn to and takes each frame from clearing to showing. The target is
 * either a memory surface, used headless and for raster windows, or an SDL renderer made directly
 * on the window. OnRender clears it and runs the cameras in order; OnEndOfFrame replays the
 * drawing still recorded in drawing_ and then presents. Both Init functions start with Close, so a
 * system can be set up again at any time, and without a renderer the frame calls do nothing.
 */
#include "engine/render/RenderSystem.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SoftRaster.h"
#include "engine/render/WorkerPool.h"

namespace engine {

namespace {
// Systems nest: each remembers the one it found and puts it back, so they should be destroyed in
// reverse order of construction.
RenderSystem* g_current = nullptr;
// Goes up whenever a renderer is made or destroyed. SDL textures die with their renderer, so a
// holder can compare a saved value to learn that its textures are gone.
uint64_t g_generation = 1;
}  // namespace

RenderSystem::RenderSystem() : previous_(g_current) {
    g_current = this;
}

RenderSystem::~RenderSystem() {
    Close();
    if (g_current == this) g_current = previous_;
}

RenderSystem* RenderSystem::Current() noexcept {
    return g_current;
}
uint64_t RenderSystem::Generation() noexcept {
    return g_generation;
}

// Replaces the surface and its software renderer. The renderer goes first and drawing_ is detached
// before the surface is freed, since both refer to its pixels. On failure renderer_ is null.
bool RenderSystem::MakeTarget(int width, int height) {
    if (renderer_) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        ++g_generation;
    }
    drawing_.SetTarget(nullptr);
    if (surface_) SDL_FreeSurface(surface_);
    // A surface needs at least one pixel each way, even if the window reports 0.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        Log::Error(std::string("offscreen surface failed: ") + SDL_GetError());
        return false;
    }
    // Copied to the window as it is, never blended.
    SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        Log::Error(std::string("software renderer failed: ") + SDL_GetError());
        return false;
    }
    ++g_generation;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    drawing_.SetTarget(surface_);
    Screen::SetSize(width_, height_);
    return true;
}

void RenderSystem::StartWorkers() {
    // A few threads are enough for one frame; more only add wake-up cost (each sleeping worker
    // woken costs tens of microseconds of processor time on a shared machine, as much as the
    // drawing it takes over).
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // 8 cores give 4 workers and 3 give 2; 1 core, or the 0 that stands for an unknown count,
    // gives none.
    workers_ = std::make_unique<WorkerPool>(std::clamp(cores - 1, 0, 4));
}

bool RenderSystem::InitHeadless(int width, int height) {
    Close();
    if (!MakeTarget(width, height)) {
        Close();
        return false;
    }
    StartWorkers();
    return true;
}

bool RenderSystem::InitOnWindow(SDL_Window* window, WindowDrawing how) {
    Close();
    if (!window) {
        Log::Error("renderer failed: no window");
        return false;
    }
    // Borrowed, not owned. Close clears it again when a step below fails.
    window_ = window;
    int width = 1, height = 1;
    SDL_GetWindowSize(window_, &width, &height);
    if (how == WindowDrawing::Raster) {
        // The window's surface must be plain memory, not a texture of an OpenGL renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Asking for the window's surface here makes a failure show at start. The pointer is not
        // kept, because a resize invalidates it; OnEndOfFrame asks again.
        if (!MakeTarget(width, height) || !SDL_GetWindowSurface(window_)) {
            Log::Error(std::string("window surface failed: ") + SDL_GetError());
            Close();
            return false;
        }
        StartWorkers();
        return true;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Falls back to whatever driver SDL can offer, possibly without vsync, which is why vsync_ is
    // read from the result.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        Log::Error(std::string("renderer failed: ") + SDL_GetError());
        Close();
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    ++g_generation;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // The output can have more pixels than the window has units on high-density screens; the
    // window size stands if the query fails.
    int w = width, h = height;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    OnResized(w, h);
    return true;
}

// Releases users before what they use: drawing_ lets go of the surface and the renderer is
// destroyed before the surface is freed. The pointers are nulled, so calling it twice does no
// harm.
void RenderSystem::Close() {
    drawing_.SetTarget(nullptr);
    workers_.reset();
    if (renderer_) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        ++g_generation;
    }
    if (surface_) SDL_FreeSurface(surface_);
    if (lastFrame_) SDL_FreeSurface(lastFrame_);
    surface_ = lastFrame_ = nullptr;
    window_ = nullptr;  // the window's opener closes it
}

void RenderSystem::OnResized(int width, int height) {
    if (window_ && surface_) {
        // An unchanged size keeps the target, so Generation does not move and textures stay valid.
        if (surface_->w != std::max(1, width) || surface_->h != std::max(1, height))
            MakeTarget(width, height);
        return;
    }
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    Screen::SetSize(width_, height_);
}

void RenderSystem::OnWindowResized() {
    if (!window_) return;
    int w = width_, h = height_;
    if (surface_)
        SDL_GetWindowSize(window_, &w, &h);
    else if (renderer_)
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    OnResized(w, h);
}

void RenderSystem::OnShutdown() {
    Close();
}

void RenderSystem::OnRender() {
    if (!renderer_) return;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // When drawing goes straight to the surface, commands SDL still has queued are run first, so
    // they cannot land on top of this frame.
    if (SoftRaster::DirectTarget(renderer_, surface_)) {
        // The clear is the first command of the frame's drawing (bands that something opaque
        // covers skip it).
        SDL_RenderFlush(renderer_);
        SoftRaster::CopyOp black;
        black.dw = static_cast<float>(surface_->w), black.dh = static_cast<float>(surface_->h);
        black.blend = false;
        black.rgba[0] = black.rgba[1] = black.rgba[2] = 0;
        drawing_.Copy({0, 0, surface_->w, surface_->h}, black);
    } else {
        // Recorded drawing left over must run before the clear, or it would appear over the new
        // frame.
        Settle();
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    Scene* scene = Scene::Active();
    // The frame has been cleared by now, so without a scene the screen is black.
    if (!scene) return;
    // The list is a member so that its memory is reused from frame to frame.
    cams_.clear();
    for (Camera* c : Camera::InActiveScene())
        if (c->IsActiveAndEnabled()) cams_.push_back(c);
    // Cameras drawing into textures go first so the screen's pass can show them; then by depth,
    // in scene order at equal depth (an insertion sort: stable, no buffer, a few cameras).
    auto before = [](const Camera* a, const Camera* b) {
        // A texture camera at depth 5 and screen cameras at 0 and -1 run in the order 5, -1, 0.
        const bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
        if (ta != tb) return ta;
        return a->depth < b->depth;
    };
    for (size_t i = 1; i < cams_.size(); ++i)
        for (size_t j = i; j > 0 && before(cams_[j], cams_[j - 1]); --j) std::swap(cams_[j], cams_[j - 1]);
    for (size_t i = 0; i < cams_.size(); ++i) cams_[i]->Render();
    // The last camera may have left its texture as the target.
    SDL_SetRenderTarget(renderer_, nullptr);
}

// Runs the recorded drawing. The worker pool passed on is null for a renderer made directly on the
// window, as that path starts no workers.
void RenderSystem::Settle() {
    if (!drawing_.Empty()) drawing_.Replay(workers_.get());
}

// To be called before SDL draws to the screen, so that earlier recorded drawing stays underneath.
// While a texture is the target, SDL does not touch the screen and the recording can wait.
void RenderSystem::SettleForSdl() {
    if (!drawing_.Empty() && renderer_ && SDL_GetRenderTarget(renderer_) == nullptr) Settle();
}

void RenderSystem::OnEndOfFrame() {
    if (!renderer_) return;
    SDL_SetRenderTarget(renderer_, nullptr);
    // Must come before the copy, the read-back and the present below, or the frame would lack its
    // last recorded drawing.
    Settle();
    if (window_ && surface_) {
        SDL_RenderPresent(renderer_);  // runs what SDL still has queued
        // The window's surface is made again after a resize; a copy to it is clipped to its size.
        if (SDL_Surface* shown = SDL_GetWindowSurface(window_)) {
            SDL_BlitSurface(surface_, nullptr, shown, nullptr);
            SDL_UpdateWindowSurface(window_);
        }
        ++frames_;
        return;
    }
    // Read before presenting, because SDL leaves the back buffer's contents undefined afterwards.
    if (window_ && keepLastFrame_) {
        if (lastFrame_ && (lastFrame_->w != width_ || lastFrame_->h != height_)) {
            SDL_FreeSurface(lastFrame_);
            lastFrame_ = nullptr;
        }
        if (!lastFrame_)
            lastFrame_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
        // A failed read drops the surface, so that CaptureLastFrame returns null rather than an
        // older frame.
        if (lastFrame_ && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, lastFrame_->pixels,
                                               lastFrame_->pitch) != 0) {
            SDL_FreeSurface(lastFrame_);
            lastFrame_ = nullptr;
        }
    }
    SDL_RenderPresent(renderer_);
    ++frames_;
}

// Returns a converted copy that the caller must free. Null before the first finished frame, and
// for a renderer made directly on the window unless keepLastFrame_ was on.
SDL_Surface* RenderSystem::CaptureLastFrame() const {
    if (frames_ == 0) return nullptr;
    if (surface_) return SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0);
    if (lastFrame_) return SDL_ConvertSurfaceFormat(lastFrame_, SDL_PIXELFORMAT_RGBA32, 0);
    return nullptr;
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
    SDL_Surface* s = CaptureLastFrame();
    if (!s) {
        Log::Error("screenshot: no finished frame to save");
        return false;
    }
    std::string error;
    const bool ok = WritePng(s, path, error);
    if (!ok) Log::Error("screenshot: " + error);
    // The capture is ours, so it is freed whether or not the write worked.
    SDL_FreeSurface(s);
    return ok;
}

// `error` is set just on failure; on success it keeps what it held.
bool RenderSystem::WritePng(SDL_Surface* pixels, const std::string& path, std::string& error) {
    if (!pixels) {
        error = "no pixels to write to '" + path + "'";
        return false;
    }
    if (IMG_SavePNG(pixels, path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace engine
