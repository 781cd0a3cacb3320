#include "app/Options.h"

#include <charconv>
#include <sstream>

namespace korvane_app {

namespace {
template <typename T>
bool ParseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    if constexpr (std::is_floating_point_v<T>) {
        std::istringstream in(s);
        in >> out;
        return in && in.peek() == std::char_traits<char>::eof();
    } else {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    }
}
}  // namespace

std::string HelpText() {
    return "usage: korvane [options]\n"
           "\n"
           "  --help                 show this help and exit\n"
           "  --headless             no window (offscreen renderer); a virtual clock runs as fast as\n"
           "                         the machine allows; without --frames or --seconds one frame\n"
           "  --frames N             stop after N frames\n"
           "  --seconds S            stop after S seconds of game time\n"
           "  --screenshot PATH      write a PNG of the last frame to PATH (window or headless)\n"
           "  --channel NAME         build channel of the platform layer (default: the shipped\n"
           "                         configuration's; also KORVANE_CHANNEL)\n"
           "  --demo                 show the engine demo scene instead of the game\n"
           "  --check-assets [DIR]   load every template and configuration asset under DIR (default:\n"
           "                         the asset root); report the first bad one and exit non-zero\n"
           "  --seed N               fix the game's randomness\n"
           "  --data-dir DIR         where preferences and saved data live\n"
           "                         (default: $XDG_DATA_HOME/korvane or ~/.local/share/korvane)\n"
           "  --device-profile P     device information the game sees: low, high or a JSON file\n"
           "  --log LEVEL            engine log on stderr: off, error, warning (default), info\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            int64_t n = 0;
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, n) || n < 0) {
                error = "--frames needs a whole number >= 0, got '" + v + "'";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, s) || s < 0) {
                error = "--seconds needs a number >= 0, got '" + v + "'";
                return std::nullopt;
            }
            o.seconds = s;
        } else if (a == "--seed") {
            uint32_t s = 0;
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, s)) {
                error = "--seed needs a whole number, got '" + v + "'";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--device-profile") {
            if (!value(o.deviceProfile)) return std::nullopt;
        } else if (a == "--channel") {
            if (!value(o.channel)) return std::nullopt;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--check-assets") {
            o.checkAssets = true;
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.checkAssetsDir = args[++i];
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
            if (o.screenshot.empty()) {
                error = "--screenshot needs a file path";
                return std::nullopt;
            }
        } else if (a == "--log") {
            if (!value(o.logLevel)) return std::nullopt;
        } else {
            error = "unknown option '" + a + "' (see --help)";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace korvane_app
