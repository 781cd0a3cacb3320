/*
 * Drives the engine frame by frame, either in an SDL window or headless, and feeds SDL events into
 * its input. Init has to succeed first, as Run refuses to start without a renderer. With a window,
 * each pass pumps events, measures the real time passed, runs one frame and sleeps off what is
 * left of the frame's time. Headless runs take the step from the engine and neither read events
 * nor wait. Done ends both loops, and a requested screenshot is written afterwards.
 */
#include "engine/app/Runner.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "engine/app/Window.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {

// The ranges are mapped by offset: 'c' is 2 past 'a' and becomes KeyCode::A + 2. This needs the
// letters, digits and F keys to be consecutive in KeyCode as well. Keys not handled here become
// None.
KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        default:
            return KeyCode::None;
    }
}

// Real touches get ids from 1 up; 0 is the mouse.
int FingerId(SDL_FingerID f, bool release) {
    // Maps SDL's finger ids to the smallest free number from 1. With fingers 1 and 2 down, lifting
    // the first frees 1 for the next touch while the other keeps 2.
    static std::unordered_map<SDL_FingerID, int> ids;
    auto it = ids.find(f);
    int id = 1;
    if (it != ids.end()) {
        id = it->second;
    } else {
        auto taken = [&](int n) {
            for (auto& [k, v] : ids)
                if (v == n) return true;
            return false;
        };
        while (taken(id)) ++id;
        ids[f] = id;
    }
    // Freed only after the id has been read, so the release itself is still reported under the
    // finger's number.
    if (release) ids.erase(f);
    return id;
}

// KORVANE_WINDOW_RENDERER=gl draws the window through SDL's accelerated renderer instead of the
// engine's rasteriser.
RenderSystem::WindowDrawing WindowDrawingFromEnvironment() {
    const char* v = std::getenv("KORVANE_WINDOW_RENDERER");
    return v && std::string_view(v) == "gl" ? RenderSystem::WindowDrawing::Accelerated
                                            : RenderSystem::WindowDrawing::Raster;
}

}  // namespace

bool Runner::Init(Engine& eng, std::string& error) {
    eng.GetModule<InputModule>();
    RenderSystem& rs = eng.GetModule<RenderSystem>();
    if (!opts_.headless) {
        std::string why;
        // The window has to be open before the renderer is set up, because InitOnWindow takes its
        // handle.
        if (!eng.GetModule<Window>().Open(opts_.title, opts_.width, opts_.height, why)) {
            error = "cannot open the window: " + why;
            return false;
        }
    }
    const bool ok = opts_.headless
                        ? rs.InitHeadless(opts_.width, opts_.height)
                        : rs.InitOnWindow(eng.GetModule<Window>().Handle(), WindowDrawingFromEnvironment());
    if (!ok) {
        error = std::string(opts_.headless ? "cannot create the offscreen renderer: "
                                           : "cannot open the window: ") +
                SDL_GetError();
        return false;
    }
    // Run saves the screenshot after its loop, so the last frame has to be kept until then.
    rs.SetKeepLastFrame(!opts_.screenshot.empty());
    return true;
}

// Whichever limit is reached first ends the run. It is tested before each frame, so a limit of 0
// frames runs none.
bool Runner::Done(Engine& eng, int64_t ran) const {
    if (eng.IsQuitRequested() || Application::IsQuitting()) return true;
    if (opts_.frames && ran >= *opts_.frames) return true;
    if (opts_.seconds && Time::CurrentTimeAsDouble() >= *opts_.seconds) return true;
    // Headless with no limit runs a single frame.
    return opts_.headless && !opts_.frames && !opts_.seconds && ran >= 1;
}

// One event for the whole process, created on first use and shared by all runners.
Event<const SDL_Event&>& Runner::WindowEvents() {
    static Event<const SDL_Event&> events;
    return events;
}

void Runner::PumpEvents(Engine& eng) {
    RenderSystem* rs = eng.FindModule<RenderSystem>();
    const float h = rs ? static_cast<float>(rs->Height()) : 0.0f;
    const float w = rs ? static_cast<float>(rs->Width()) : 0.0f;
    // SDL counts y downwards from the top, the engine's input upwards from the bottom: at a height
    // of 720, y = 20 becomes 700. The size is read once per pump, so a resize in this batch
    // affects positions from the next pump on.
    auto pos = [h](int x, int y) { return Vector2{static_cast<float>(x), h - static_cast<float>(y)}; };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                eng.Quit();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // The button's release may go to another window, which would leave the
                        // pointer held down, so the press is cancelled here.
                        if (Input::GetMouseButton(0)) Input::PointerCancel(0);
                        eng.SetFocused(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        eng.SetFocused(true);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (!minimized_) eng.SetPaused(true);
                        minimized_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        // SDL also reports a restore after a maximise; the flag limits the unpause
                        // to a window that was minimised.
                        if (minimized_) eng.SetPaused(false);
                        minimized_ = false;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        if (rs && rs->Renderer()) rs->OnWindowResized();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // SDL can also report touches as mouse events. Skipping those keeps a finger from
                // counting twice, once as pointer 0 and once under its own id.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    Input::PointerDown(0, pos(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    Input::PointerUp(0, pos(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) Input::PointerMove(0, pos(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions come as shares of the window from 0 to 1. At 1280 x 720, (0.5,
                // 0.25) becomes (640, 540).
                const Vector2 p{e.tfinger.x * w, h - e.tfinger.y * h};
                const int id = FingerId(e.tfinger.fingerId, e.type == SDL_FINGERUP);
                if (e.type == SDL_FINGERDOWN)
                    Input::PointerDown(id, p);
                else if (e.type == SDL_FINGERMOTION)
                    Input::PointerMove(id, p);
                else
                    Input::PointerUp(id, p);
                break;
            }
            case SDL_KEYDOWN:
                // Key repeats are dropped, so holding a key reports a single press.
                if (!e.key.repeat) Input::KeyDown(MapKey(e.key.keysym.sym));
                break;
            case SDL_KEYUP:
                Input::KeyUp(MapKey(e.key.keysym.sym));
                break;
            default:
                break;
        }
        // Listeners get each polled event, including those ignored above, after the engine has
        // handled it.
        WindowEvents().Invoke(e);
    }
}

// Returns 0 on success, or 1 with `error` set.
int Runner::Run(Engine& eng, std::string& error) {
    RenderSystem* rs = eng.FindModule<RenderSystem>();
    if (!rs || !rs->Renderer()) {
        error = "the runner was not initialised";
        return 1;
    }
    int64_t ran = 0;
    if (opts_.headless) {
        while (!Done(eng, ran)) {
            eng.Frame(eng.FrameSeconds());
            ++ran;
        }
    } else {
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        while (!Done(eng, ran)) {
            PumpEvents(eng);
            // Tested again so that a quit just read from the queue ends the run without another
            // frame.
            if (Done(eng, ran)) break;
            const Uint64 now = SDL_GetPerformanceCounter();
            // After a stall, such as 3 s in a debugger, the engine advances by 0.25 s at most
            // instead of one huge step.
            const double dt = std::min(static_cast<double>(now - last) / freq, 0.25);
            last = now;
            eng.Frame(dt);
            ++ran;
            // The limiter: vsync usually already waited; without it (or while minimised) sleep the rest.
            const int fps = Application::TargetFrameRate();
            if (fps > 0) {
                const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
                // At 60 frames per second a frame has 16.7 ms; if 10 are spent, the wait is 6.7
                // and SDL_Delay gets 6, as the cast rounds down. Remainders up to 1 ms aren't
                // slept, and a target of 0 or less turns the limiter off.
                const double wait = 1.0 / fps - spent;
                if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
            }
        }
    }
    if (!opts_.screenshot.empty() && !rs->SaveScreenshot(opts_.screenshot)) {
        error = "cannot write the screenshot '" + opts_.screenshot + "'";
        return 1;
    }
    return 0;
}

}  // namespace engine
