/*
 * Turns the command line into an Options value and holds the help text. One pass runs from left to
 * right, where an option that takes a value consumes the argument after it, and numbers are
 * converted and range-checked on the spot. Rules about combinations wait until the pass is over.
 * The first problem ends parsing with `error` set and no Options, so a caller never sees a
 * half-filled result.
 */
#include "app/Options.h"

#include <charconv>
#include <sstream>

namespace korvane_app {

namespace {
// Succeeds only if the whole string is one number that fits T: "12" passes, while "", "12x" and a
// value too large for T fail. Callers check the sign and range themselves.
template <typename T>
bool ParseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    if constexpr (std::is_floating_point_v<T>) {
        std::istringstream in(s);
        in >> out;
        // Reading up to the end of the text sets only the end flag, so `in` still counts as good;
        // for "1.5s" the peek finds the 's' and the text is refused.
        return in && in.peek() == std::char_traits<char>::eof();
    } else {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // from_chars stops without an error at the first character it cannot use, so "12x" is
        // caught only by comparing `p` with the end.
        return ec == std::errc() && p == s.data() + s.size();
    }
}
}  // namespace

// Fixed text, not built from Options: a default named here, such as the `warning` log level, has
// to be changed in both places.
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
           "  --autoplay             the automatic player (with --headless or alone): plays the\n"
           "                         levels through the game, searching launches that win; one\n"
           "                         line per level; exits non-zero if a level is not won\n"
           "  --levels A-B           the levels --autoplay plays, by number (also a single N)\n"
           "  --replay               with --autoplay: replay the stored solutions (assets/solutions)\n"
           "                         instead of searching\n"
           "  --save-solutions DIR   with --autoplay: write each winning launch list to DIR\n"
           "  --vertical             with --autoplay: climb the endless vertical mode from the\n"
           "                         home screen's card for --seconds of game time (default 180)\n"
           "                         and print the height reached\n"
           "  --seed N               fix the game's randomness\n"
           "  --data-dir DIR         where preferences and saved data live\n"
           "                         (default: $XDG_DATA_HOME/korvane or ~/.local/share/korvane)\n"
           "  --device-profile P     device information the game sees: low, high or a JSON file\n"
           "  --log LEVEL            engine log on stderr: off, error, warning (default; off with\n"
           "                         --autoplay), info\n"
           "\n"
           "environment:\n"
           "  KORVANE_ASSETS         the asset root (default: the source tree's assets/, else\n"
           "                         assets/ beside the executable)\n"
           "  KORVANE_CHANNEL        build channel when --channel is not given\n"
           "  KORVANE_AUDIO=null     no sound device: sounds are recorded, not played\n"
           "  KORVANE_UI_FONT        font file of the UI text (default: WenQuanYi Micro Hei)\n"
           "  KORVANE_WINDOW_RENDERER=gl\n"
           "                         draw the window with SDL's accelerated (OpenGL) renderer\n"
           "                         instead of the engine's rasteriser (the default, no OpenGL)\n"
           "  XDG_DATA_HOME, HOME    where the default data folder is\n"
           "  KORVANE_MINI_GAME_SERVER_HOST, KORVANE_APP_SERVER_HOST, KORVANE_OLD_SERVER_HOST,\n"
           "  KORVANE_SERVER_TIME_SEA_URLS (comma-separated)\n"
           "                         servers of the platform layer (default: none, no request)\n"
           "  KORVANE_KUAISHOU_GE_ACCESS_TOKEN, KORVANE_BYTE_DANCE_GE_ACCESS_TOKEN,\n"
           "  KORVANE_BYTE_DANCE_GE_AES_KEY, KORVANE_HUAWEI_KUAIGAME_GE_ACCESS_TOKEN,\n"
           "  KORVANE_BILIBILI_GE_ACCESS_TOKEN, KORVANE_WX_GE_ACCESS_TOKEN\n"
           "                         access tokens and keys of the build configuration (default:\n"
           "                         empty; never logged)\n"
           "  KORVANE_DEMO_ACCOUNT_ID, KORVANE_DEMO_TOKEN\n"
           "                         the account the demo platform adapter signs in with\n"
           "  KORVANE_JVM_LIB        the Java VM library (default: $JAVA_HOME/lib/server/libjvm.so,\n"
           "                         then the build's JDK)\n"
           "  JAVA_HOME              the JDK whose VM the native bridge starts\n"
           "  KORVANE_JAVA_CLASSPATH class path of the bridge's Java side (default: the built jar)\n"
           "  KORVANE_JVM_OPTIONS    extra Java VM options, separated by spaces\n"
           "  KORVANE_AUTOPLAY_GAMELOG, KORVANE_AUTOPLAY_TRACE\n"
           "                         when set: the game's log, and the automatic player's trace,\n"
           "                         on stderr\n";
}

// Expects the arguments without the program name. When a value option is repeated, the last value
// stands.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value, whatever it looks like, so "--frames -5" reaches
        // the range check and gets its message. `i` is captured by reference: advancing it here
        // keeps the loop from reading the value as an option. `a` still refers to the option's own
        // name.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // Holds the raw text of values that need converting, so that the messages can quote it;
        // options that keep plain text write straight into their field.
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
            // Set only when the option is given, so "no limit given" stays distinct from an
            // explicit 0.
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
            // No sign check is needed: for an unsigned type from_chars accepts no minus, so "-1"
            // fails, as does 4294967296, one above the largest 32-bit value.
            if (!ParseNumber(v, s)) {
                error = "--seed needs a whole number, got '" + v + "'";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
            // An empty `dataDir` means the default folder, so an explicit empty value is refused
            // rather than taken for a missing option.
            if (o.dataDir.empty()) {
                error = "--data-dir needs a folder";
                return std::nullopt;
            }
        } else if (a == "--device-profile") {
            if (!value(o.deviceProfile)) return std::nullopt;
        } else if (a == "--channel") {
            // Stored unchecked; main looks the name up and treats an empty one as not given.
            if (!value(o.channel)) return std::nullopt;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--check-assets") {
            o.checkAssets = true;
            // The folder is optional: the next argument is taken unless it begins with "--". In
            // "--check-assets --headless" the second word stays an option and `checkAssetsDir`
            // stays empty, which main reads as the asset root.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.checkAssetsDir = args[++i];
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
            // Empty is the field's "no screenshot" state, so it cannot also be a path.
            if (o.screenshot.empty()) {
                error = "--screenshot needs a file path";
                return std::nullopt;
            }
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--replay") {
            o.replay = true;
        } else if (a == "--vertical") {
            o.vertical = true;
        } else if (a == "--save-solutions") {
            if (!value(o.saveSolutionsDir)) return std::nullopt;
            // The checks after the loop read an empty folder as "option absent", so an empty value
            // must not get through.
            if (o.saveSolutionsDir.empty()) {
                error = "--save-solutions needs a folder";
                return std::nullopt;
            }
        } else if (a == "--levels") {
            if (!value(v)) return std::nullopt;
            const size_t dash = v.find('-');
            int from = 0, to = 0;
            // "3-7" splits at the first dash into 3 and 7. A lone "5" has no dash, and the comma
            // expression copies `from` to `to` and yields true, giving 5 to 5. "-5" and "3-" leave
            // an empty half and "1-2-3" leaves "2-3", all of which ParseNumber refuses.
            const bool ok = dash == std::string::npos
                                ? ParseNumber(v, from) && (to = from, true)
                                : ParseNumber(v.substr(0, dash), from) && ParseNumber(v.substr(dash + 1), to);
            // Guarantees that a given range ends at 1 or higher, so `lastLevel` 0 can go on
            // meaning that --levels was absent.
            if (!ok || from < 1 || to < from) {
                error = "--levels needs A-B or N with 1 <= A <= B, got '" + v + "'";
                return std::nullopt;
            }
            o.firstLevel = from;
            o.lastLevel = to;
        } else if (a == "--log") {
            if (!value(o.logLevel)) return std::nullopt;
            // Tells an explicit "--log warning" from the same default: main silences the log under
            // --autoplay only when no level was given. The level name itself is checked there too.
            o.logGiven = true;
        } else {
            // Stray words end up here as well, and so does "--frames=5", since values are not
            // split off at an equals sign.
            error = "unknown option '" + a + "' (see --help)";
            return std::nullopt;
        }
    }
    // Tested after the loop so that the order of options does not matter: "--levels 1-3
    // --autoplay" is as good as the reverse. `lastLevel` above 0 shows that --levels was given.
    if ((o.replay || !o.saveSolutionsDir.empty() || o.lastLevel > 0 || o.vertical) && !o.autoplay) {
        error = "--levels, --replay, --save-solutions and --vertical go with --autoplay";
        return std::nullopt;
    }
    // A run with `vertical` set gets here only if --autoplay was given too, so just the clash with
    // the level options is left to test.
    if (o.vertical && (o.replay || !o.saveSolutionsDir.empty() || o.lastLevel > 0)) {
        error = "--vertical climbs the endless mode: it takes no --levels, --replay or --save-solutions";
        return std::nullopt;
    }
    return o;
}

}  // namespace korvane_app
