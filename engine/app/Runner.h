#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"

union SDL_Event;

namespace engine {

// The desktop main loop: a window with real time (or an offscreen surface with the virtual
// clock), events mapped to Input and to the engine's pause, focus and quit.
struct RunnerOptions {
    bool headless = false;
    int width = 540;
    int height = 960;
    std::string title = "Korvane";
    std::optional<int64_t> frames;  // stop after this many frames
    std::optional<double> seconds;  // stop after this much game time
    std::string screenshot;         // PNG of the last frame, when set
};

class Runner {
public:
    explicit Runner(RunnerOptions opts) : opts_(std::move(opts)) {}
    // Creates the input and render modules on `eng` (and the window module unless headless).
    // False with `error` set on failure.
    bool Init(Engine& eng, std::string& error);
    // Runs until a stop condition or quit; returns the exit status (0, or 1 with `error` set).
    int Run(Engine& eng, std::string& error);
    // Every window event, after the runner's own handling (the immediate-mode GUI takes typed
    // text and the wheel from here).
    static Event<const SDL_Event&>& WindowEvents();

private:
    bool Done(Engine& eng, int64_t ran) const;
    void PumpEvents(Engine& eng);
    RunnerOptions opts_;
    bool minimized_ = false;
};

}  // namespace engine
