/*
 * Drives a frame through fixed phases over one scene, one sequence scheduler and an ordered list
 * of modules. Each frame first advances the shared clock, then runs input, zero or more physics
 * steps, update, animation, GUI, rendering and finally object removal. The scheduler resumes
 * waiting sequences after each physics step, after Update and after rendering. Constructing an
 * engine makes it the current one, and destroying it tears down the scene before its modules.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
Engine* g_engine = nullptr;
}

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options opts) : opts_(std::move(opts)) {
    // Engines can nest: the one current until now is remembered and becomes current again in the
    // destructor.
    previous_ = g_engine;
    g_engine = this;
    Time::Reset();
    scene_ = std::make_unique<Scene>(opts_.sceneName);
}

Engine::~Engine() {
    Shutdown();
    if (g_engine == this) g_engine = previous_;
}

Engine* Engine::Current() noexcept {
    return g_engine;
}

void Engine::AddModule(std::unique_ptr<EngineModule> m, std::type_index type) {
    EngineModule* raw = m.get();
    modulesByType_[type] = raw;
    modules_.push_back(std::move(m));
    ordered_.push_back(raw);
    // A module made during a frame joins the rest of that frame's phases; the order is restored
    // once the frame ends (sorting now would move modules under the running loop).
    if (inFrame_)
        needsSort_ = true;
    else
        SortModules();
}

void Engine::SortModules() {
    // Stable, so modules with equal Order() keep the order in which they were added.
    std::stable_sort(ordered_.begin(), ordered_.end(),
                     [](EngineModule* a, EngineModule* b) { return a->Order() < b->Order(); });
    needsSort_ = false;
}

void Engine::NotifyObjectDestroyed(GameObject* g) {
    for (size_t i = 0; i < ordered_.size(); ++i) ordered_[i]->OnObjectDestroyed(g);
}

void Engine::Frame(double unscaledSeconds) {
    if (unscaledSeconds < 0.0) unscaledSeconds = 0.0;
    inFrame_ = true;
    ++Time::frameCount_;
    const float scale = Time::timeScale_;
    // The cap applies after scaling and only to scaled time; the unscaled clocks below take the
    // full frame length.
    const double scaled = std::min(unscaledSeconds * scale, static_cast<double>(Time::maximumDeltaTime_));
    Time::unscaledDeltaTime_ = static_cast<float>(unscaledSeconds);
    Time::deltaTime_ = static_cast<float>(scaled);
    Time::unscaledTime_ += unscaledSeconds;
    Time::realtime_ += unscaledSeconds;
    Time::time_ += scaled;

    Log::Flush();
    // Indexed because a module callback may create another module, which grows ordered_ and would
    // invalidate iterators.
    for (size_t i = 0; i < ordered_.size(); ++i) ordered_[i]->OnInput();

    // Physics steps: a fixed-step accumulator fed with scaled time.
    scene_->RunPendingStarts();
    stepsThisFrame_ = 0;
    const float step = Time::fixedDeltaTime_;
    if (step <= 0.f || Time::timeScale_ <= 0.f) {
        fixedAccumulator_ = 0.0;
    } else {
        fixedAccumulator_ += scaled;
        // From an empty accumulator, 0.05 s at a step of 0.02 runs two steps and carries 0.01
        // over. The tolerance keeps rounding from delaying a due step. Step and scale are read
        // again each pass, so a callback that sets either to zero ends the loop.
        while (fixedAccumulator_ + 1e-9 >= static_cast<double>(Time::fixedDeltaTime_) &&
               Time::fixedDeltaTime_ > 0.f && Time::timeScale_ > 0.f) {
            const float s = Time::fixedDeltaTime_;
            fixedAccumulator_ -= s;
            Time::fixedTime_ += s;
            Time::inFixedStep_ = true;
            scene_->RunPendingStarts();
            scene_->DispatchFixedUpdate();
            for (size_t i = 0; i < ordered_.size(); ++i) ordered_[i]->OnPhysicsStep(s);
            scheduler_.AfterFixedStep();
            Time::inFixedStep_ = false;
            ++stepsThisFrame_;
        }
        // The tolerance can let the last step overdraw slightly.
        if (fixedAccumulator_ < 0.0) fixedAccumulator_ = 0.0;
    }

    scene_->RunPendingStarts();
    scene_->DispatchUpdate();
    scheduler_.AfterUpdate();
    for (size_t i = 0; i < ordered_.size(); ++i) ordered_[i]->OnAnimate();
    scene_->DispatchLateUpdate();
    for (size_t i = 0; i < ordered_.size(); ++i) ordered_[i]->OnGui();
    for (size_t i = 0; i < ordered_.size(); ++i) ordered_[i]->OnRender();
    scheduler_.AfterEndOfFrame();
    for (size_t i = 0; i < ordered_.size(); ++i) ordered_[i]->OnEndOfFrame();
    scene_->TickTimedDestroys(Time::time_);
    scene_->FlushDestroyed();
    inFrame_ = false;
    if (needsSort_) SortModules();
}

void Engine::RunFrames(int n) {
    for (int i = 0; i < n; ++i) Frame(opts_.frameSeconds);
}

void Engine::RunSeconds(double realSeconds) {
    // The small margin stops accumulated rounding from adding an extra frame.
    const double end = Time::realtime_ + realSeconds - 1e-9;
    while (Time::realtime_ < end) Frame(opts_.frameSeconds);
}

void Engine::SetPaused(bool paused) {
    scene_->BroadcastPause(paused);
}
void Engine::SetFocused(bool focused) {
    scene_->BroadcastFocus(focused);
}

void Engine::Quit() {
    quitRequested_ = true;
    // Separate from quitRequested_, which RequestQuit() sets without broadcasting.
    if (quitSent_) return;
    quitSent_ = true;
    scene_->BroadcastQuit();
}

void Engine::Shutdown() {
    // A null scene means teardown has already run.
    if (!scene_) return;
    scheduler_.Shutdown();
    scene_->Clear();
    // Drops sequences started while the scene was being cleared.
    scheduler_.Shutdown();
    for (size_t i = 0; i < ordered_.size(); ++i) ordered_[i]->OnShutdown();
    ordered_.clear();
    modulesByType_.clear();
    modules_.clear();
    scene_.reset();
}

}  // namespace engine
