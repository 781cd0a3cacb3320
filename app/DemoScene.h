#pragma once

#include <string>

namespace korvane_app {

// Instantiates the demo template (assets/demo/Demo.json: level blocks, the hero, a hazard,
// coins, a web line), shown until the game's own start-up exists. False with `error` set.
bool BuildDemoScene(std::string& error);

}  // namespace korvane_app
