#pragma once

#include <string>

#include "engine/core/Engine.h"

struct SDL_Window;

namespace engine {

// The desktop window: SDL's video subsystem and one resizable window that the render system
// draws into. Shut down after the render system (a higher order), and closing it first closes a
// renderer still drawing into it.
class Window : public EngineModule {
public:
    ~Window() override;
    int Order() const override { return 1000; }
    void OnShutdown() override { Close(); }

    // False with `error` set when the video subsystem or the window cannot be made.
    bool Open(const std::string& title, int width, int height, std::string& error);
    void Close();
    SDL_Window* Handle() const noexcept { return window_; }

private:
    SDL_Window* window_ = nullptr;
    bool videoInit_ = false;
};

}  // namespace engine
