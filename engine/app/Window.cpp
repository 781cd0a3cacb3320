/*
 * Opens and closes one SDL window along with the video subsystem it needs. Open calls Close first,
 * so opening again replaces the old window. Close undoes only what was done, so the destructor,
 * shutdown and a failed Open can share it.
 */
#include "engine/app/Window.h"

#include <SDL.h>

#include <algorithm>

#include "engine/render/RenderSystem.h"

namespace engine {

Window::~Window() {
    Close();
}

bool Window::Open(const std::string& title, int width, int height, std::string& error) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("video init failed: ") + SDL_GetError();
        return false;
    }
    // Set before the window is made, so that Close on the failure path also releases the
    // subsystem.
    videoInit_ = true;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, width), std::max(1, height), SDL_WINDOW_RESIZABLE);
    if (!window_) {
        error = std::string("window failed: ") + SDL_GetError();
        Close();
        return false;
    }
    return true;
}

void Window::Close() {
    if (window_) {
        // A renderer must not outlive its window.
        RenderSystem* rs = RenderSystem::Current();
        if (rs && rs->Window() == window_) rs->Close();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInit_ = false;
}

}  // namespace engine
