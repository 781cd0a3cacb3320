#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane_app {

// Command line of the desktop executable.
struct Options {
    bool help = false;
    bool headless = false;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    std::optional<uint32_t> seed;
    std::string dataDir;  // empty: the default data folder
    std::string logLevel = "warning";
    bool logGiven = false;       // --log was on the command line
    std::string deviceProfile;   // low | high | FILE
    std::string screenshot;      // PNG of the last frame, when set
    std::string channel;         // build channel of the platform layer; empty: the shipped one
    bool demo = false;           // show the engine demo instead of the game
    bool checkAssets = false;    // check every template and configuration asset, then exit
    std::string checkAssetsDir;  // empty: the asset root
    bool autoplay = false;       // the automatic player: search (or replay) winning launches
    bool replay = false;         // with --autoplay: replay the stored solutions instead of searching
    bool vertical = false;       // with --autoplay: climb the endless vertical mode instead
    int firstLevel = 1;          // --levels A-B: level numbers, inclusive; 0 as last: to the end
    int lastLevel = 0;
    std::string saveSolutionsDir;  // with --autoplay: where found solutions are written
};

// Parses argv; on a bad command line returns nullopt and sets `error` to one line.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string HelpText();

}  // namespace korvane_app
