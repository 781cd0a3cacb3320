#pragma once

#include <string>

namespace korvane_app {

// Instantiates the game's scene (assets/scenes/Main.json: managers, camera rig, panels); the
// level manager then loads the current level behind the home screen. False with `error` set.
bool BuildMainScene(std::string& error);

// Instantiates the engine demo (assets/demo: level blocks, a hero figure, a hazard, coins, a
// panel with a button, a scroll list and Chinese text). False with `error` set.
bool BuildDemoScene(std::string& error);

}  // namespace korvane_app
