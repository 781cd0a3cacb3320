/*
 * Builds the opening scene from named templates: each is loaded, then instantiated, and the first
 * failure ends the build with false. The loader is handed `error` for load failures; a failed
 * instantiation gets its text here.
 */
#include "app/DemoScene.h"

#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace korvane_app {

bool BuildMainScene(std::string& error) {
    auto scene = engine::Resources::Load<engine::Template>("scenes/Main", &error);
    if (!scene) return false;
    if (!engine::Instantiate(scene)) {
        error = "cannot instantiate the main scene";
        return false;
    }
    return true;
}

bool BuildDemoScene(std::string& error) {
    auto demo = engine::Resources::Load<engine::Template>("demo/Demo", &error);
    if (!demo) return false;
    if (!engine::Instantiate(demo)) {
        error = "cannot instantiate the demo scene";
        return false;
    }
    // Loaded only once the demo scene stands; if the panel fails, that scene stays instantiated.
    auto panel = engine::Resources::Load<engine::Template>("demo/DemoPanel", &error);
    if (!panel) return false;
    if (!engine::Instantiate(panel)) {
        error = "cannot instantiate the demo panel";
        return false;
    }
    return true;
}

}  // namespace korvane_app
