#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Scene.h"

namespace engine {

// A facility that takes part in the frame (physics, input, animation, rendering...).
// Modules run in ascending Order() within each phase.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual int Order() const { return 0; }
    // 1. input events of the frame
    virtual void OnInput() {}
    // 2. one physics step: after FixedUpdate; contact callbacks are the module's to deliver here
    virtual void OnPhysicsStep(float /*step*/) {}
    // 4. animation and tween updates, after Update and the sequences waiting for it
    virtual void OnAnimate() {}
    // 6. immediate-mode GUI, then rendering
    virtual void OnGui() {}
    virtual void OnRender() {}
    // 7. after the end-of-frame sequences, before marked objects are removed
    virtual void OnEndOfFrame() {}
    // A GameObject is about to be removed (still intact).
    virtual void OnObjectDestroyed(GameObject* /*g*/) {}
    // The scene is being torn down.
    virtual void OnShutdown() {}
};

// Owns the scene, the clock, the sequence scheduler and the modules, and runs the frame.
class Engine {
public:
    struct Options {
        double frameSeconds = 1.0 / 60.0;  // virtual clock frame length
        std::string sceneName = "Main";
    };
    Engine();
    explicit Engine(Options opts);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current() noexcept;

    Scene& GetScene() noexcept { return *scene_; }
    CoroutineScheduler& Scheduler() noexcept { return scheduler_; }

    // One frame that stands for `unscaledSeconds` of real time.
    void Frame(double unscaledSeconds);
    // Frames of the virtual clock's length, no real waiting.
    void RunFrames(int n);
    // Runs frames until `realSeconds` of virtual time have passed.
    void RunSeconds(double realSeconds);
    // Runs frames until `pred` is true or `maxFrames` ran; returns whether it became true.
    template <typename P>
    bool RunUntil(P&& pred, int maxFrames = 100000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Frame(opts_.frameSeconds);
        }
        return pred();
    }
    double FrameSeconds() const noexcept { return opts_.frameSeconds; }
    void SetFrameSeconds(double s) noexcept { opts_.frameSeconds = s; }

    // Application callbacks on every component.
    void SetPaused(bool paused);
    void SetFocused(bool focused);
    // Sends OnApplicationQuit once; the main loop stops when IsQuitRequested().
    void Quit();
    bool IsQuitRequested() const noexcept { return quitRequested_; }
    void RequestQuit() noexcept { quitRequested_ = true; }

    // The module of type M, created on first use.
    template <typename M>
    M& GetModule() {
        auto it = modulesByType_.find(std::type_index(typeid(M)));
        if (it != modulesByType_.end()) return *static_cast<M*>(it->second);
        auto m = std::make_unique<M>();
        M* raw = m.get();
        AddModule(std::move(m), std::type_index(typeid(M)));
        return *raw;
    }
    template <typename M>
    M* FindModule() const {
        auto it = modulesByType_.find(std::type_index(typeid(M)));
        return it == modulesByType_.end() ? nullptr : static_cast<M*>(it->second);
    }
    void NotifyObjectDestroyed(GameObject* g);

    int64_t PhysicsStepsThisFrame() const noexcept { return stepsThisFrame_; }

private:
    void AddModule(std::unique_ptr<EngineModule> m, std::type_index type);
    void SortModules();
    void Shutdown();

    Options opts_;
    CoroutineScheduler scheduler_;
    std::unique_ptr<Scene> scene_;
    std::vector<std::unique_ptr<EngineModule>> modules_;
    std::vector<EngineModule*> ordered_;
    std::unordered_map<std::type_index, EngineModule*> modulesByType_;
    double fixedAccumulator_ = 0.0;
    int64_t stepsThisFrame_ = 0;
    bool quitRequested_ = false;
    bool inFrame_ = false;
    bool needsSort_ = false;
    bool quitSent_ = false;
    Engine* previous_ = nullptr;
};

}  // namespace engine
