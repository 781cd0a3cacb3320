#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/DrawList.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;

namespace engine {

class WorkerPool;

// Owns the SDL renderer of a window (opened by the desktop loop, engine/app) or of an offscreen
// surface. OnRender (order 0) clears and draws the scene's cameras; UI and debug GUI modules draw
// after it; OnEndOfFrame presents.
class RenderSystem : public EngineModule {
public:
    RenderSystem();
    ~RenderSystem() override;

    static RenderSystem* Current() noexcept;
    // Bumped whenever a renderer is created or destroyed; textures re-upload when it changes.
    static uint64_t Generation() noexcept;

    int Order() const override { return 0; }
    void OnRender() override;
    void OnEndOfFrame() override;
    void OnShutdown() override;

    // How a window is drawn: the engine's rasteriser on an offscreen target copied to the
    // window's surface (no OpenGL), or SDL's accelerated vsync renderer.
    enum class WindowDrawing { Raster, Accelerated };
    // Drawing on a window opened by the caller, who keeps it open until Close() (or OnShutdown).
    // False (and a logged error) on failure.
    bool InitOnWindow(SDL_Window* window, WindowDrawing how = WindowDrawing::Raster);
    // The software renderer on an offscreen surface.
    bool InitHeadless(int width, int height);
    void Close();

    SDL_Renderer* Renderer() const noexcept { return renderer_; }
    SDL_Window* Window() const noexcept { return window_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    bool Headless() const noexcept { return surface_ != nullptr && window_ == nullptr; }
    // The offscreen target: headless, or a window drawn by the rasteriser (else null).
    SDL_Surface* OffscreenSurface() const noexcept { return surface_; }
    bool VSync() const noexcept { return vsync_; }
    // Threads that fill the offscreen target in bands (null on the accelerated renderer).
    WorkerPool* Workers() const noexcept { return workers_.get(); }
    // The frame's drawing on the offscreen target (null without one), drawn in bands at the end
    // of the frame (OnEndOfFrame) or when SDL is about to draw there (SettleForSdl).
    DrawList* Drawing() noexcept { return surface_ ? &drawing_ : nullptr; }
    // Draws what the draw list holds now.
    void Settle();
    // The same, when SDL's next drawing goes to the offscreen target (no render texture is the
    // target): called before every SDL call that draws there, so the order stays the same.
    void SettleForSdl();
    // The window layer reports a new size; Screen follows (and the offscreen target of a window).
    void OnResized(int width, int height);
    // The window changed size: takes the new drawable size from the window or its renderer.
    void OnWindowResized();

    // Windowed mode keeps a copy of each finished frame while this is on (headless always has one).
    void SetKeepLastFrame(bool keep) noexcept { keepLastFrame_ = keep; }
    // PNG of the last completed frame; false (and a logged error) if there is none or it can't be written.
    bool SaveScreenshot(const std::string& path);
    // A copy of the last completed frame (RGBA32), or null; the caller frees it.
    SDL_Surface* CaptureLastFrame() const;
    // The PNG writer behind every screenshot; false with `error` set when it cannot write.
    static bool WritePng(SDL_Surface* pixels, const std::string& path, std::string& error);

    int64_t FramesRendered() const noexcept { return frames_; }

private:
    bool MakeTarget(int width, int height);
    void StartWorkers();
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;    // offscreen target
    SDL_Surface* lastFrame_ = nullptr;  // windowed copy
    SDL_Renderer* renderer_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool vsync_ = false;
    bool keepLastFrame_ = false;
    int64_t frames_ = 0;
    RenderSystem* previous_ = nullptr;
    std::unique_ptr<WorkerPool> workers_;
    DrawList drawing_;
    std::vector<class Camera*> cams_;  // one frame's cameras, kept for its capacity
};

}  // namespace engine
