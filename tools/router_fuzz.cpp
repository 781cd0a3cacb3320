// Feeds the native event router a stream of malformed and mutated messages and reports how
// they ended: routed to a slot, dropped with a log line, or dropped silently. A crash, a hang or
// an exception out of the router fails the run. Usage: korvane-router-fuzz [inputs] [seed]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TextFile.h"
#include "game/Lib/LumioSdk/LumioSdkEventRouter.h"
#include "game/Runtime/Sdk/ZandroSdk.h"

using namespace Zandro;

namespace {

// Sends generated event messages through two paths of the router and checks that both have the
// same outcome. Envelope joins entries of these tables into a message, Mutate damages it zero to
// three times, and main passes it first to HandleNativeEvent and then to HandleWithDocument. The
// slot handlers and a log listener append to one shared transcript, which is set aside after the
// first path and compared after the second. The handlers must be in place before the loop starts,
// and the run succeeds only if no exception got out and no transcripts differed.
const std::vector<std::string> kNames = {
    "ad.onShown",         "ad.onClicked",   "ad.onRewarded",       "ad.onClosed",       "ad.onFailed",
    "ad.onLimit",         "remote.onFetch", "remote.onFail",       "consent.onSuccess", "consent.onFail",
    "pgs.onPlayer",       "pgs.onSignedIn", "pgs.onSignInFailed",  "pgs.onSuccess",     "pgs.onFail",
    "pad.onProgress",     "pad.onComplete", "pad.onFail",          "pad.onCancelled",   "attribution.onInfo",
    "attribution.onFail", "inout.onResult", "network.onAvailable", "network.onLost",    "install.onSuccess",
    "install.onFail",     "install.onGaid", "install.onReferrer"};

// Envelope pairs these with names at random, so a name often gets a payload shaped for another
// event. Fields also vary in form: code appears as a number and as a string, and bytesDownloaded
// exceeds the 32-bit range.
const std::vector<std::string> kPayloads = {
    R"({"scene":"double_coins","requestedType":"rewarded","displayedType":"rewarded"})",
    R"({"scene":"s","requestedType":"interstitial","error":{"category":"ad","code":3,"message":"no fill"}})",
    R"({"activated":true,"config":{"inter_delay":30,"start_pingbi":"1;3;0;0"}})",
    R"({"error":{"category":"remote","code":"7","message":"x"}})",
    R"({"playerId":"p1","displayName":"名字"})",
    R"({"assetPackName":"pad_levelpack","bytesDownloaded":5000000000,"totalBytes":6000000000})",
    R"({"assetPackName":"pad_levelpack","localPath":"/tmp/x"})",
    R"({"assetPackName":"pad_a","error":{"code":-2,"message":null}})",
    R"({"campaign_name":"vo_x","media_source":"y"})",
    R"({"gaid":"00000000-0000-0000-0000-000000000000","limitAdTracking":true})",
    R"({"scene":"home"})",
    R"({})",
    R"(null)",
};

// Raw JSON text that is pasted in as it stands, so string entries carry their own quotes. Among
// the edges are 2147483648, one above the largest signed 32-bit integer, and 1e400, beyond the
// range of a double.
const std::vector<std::string> kValues = {"null",
                                          "true",
                                          "false",
                                          "0",
                                          "-1",
                                          "2147483648",
                                          "99999999999999999999999",
                                          "1e400",
                                          "-0.0",
                                          "\"\"",
                                          "\"text\"",
                                          "\"\\u0000\"",
                                          "\"\\ud800\"",
                                          "[]",
                                          "{}",
                                          "[1,[2,[3]]]",
                                          "{\"a\":{\"b\":{}}}",
                                          "\"{\\\"x\\\":1}\""};

// Uses one of four shapes: payload after the name, payload as a quoted string, no payload, or
// payload ahead of the name. The structure is left intact here; breaking it is up to Mutate.
std::string Envelope(std::mt19937_64& rng) {
    const std::string& name = kNames[rng() % kNames.size()];
    const std::string& payload = kPayloads[rng() % kPayloads.size()];
    switch (rng() % 4) {
        case 0:
            return R"({"event":")" + name + R"(","payload":)" + payload + "}";
        case 1:
            // dump() adds quotes and escapes, so the payload {} arrives as the string "{}" and has
            // to be parsed a second time.
            return R"({"event":")" + name + R"(","payload":)" + nlohmann::json(payload).dump() + "}";
        case 2:
            return R"({"event":")" + name + "\"}";
        default:
            return R"({"payload":)" + payload + R"(,"event":")" + name + "\"}";
    }
}

// One change of the text: bytes replaced, inserted or cut, a value swapped, deep nesting.
void Mutate(std::string& s, std::mt19937_64& rng) {
    // An earlier edit may have left the text empty, so the cases below guard their modulo against
    // n being 0.
    const size_t n = s.size();
    switch (rng() % 9) {
        case 0:
            if (n) s[rng() % n] = static_cast<char>(rng() & 0xFF);
            break;
        case 1:
            s.insert(s.begin() + static_cast<long>(n ? rng() % n : 0), static_cast<char>(rng() & 0xFF));
            break;
        case 2:
            // Keeps 0 to n-1 bytes, so this always shortens the text and can leave nothing.
            if (n) s.resize(rng() % n);
            break;
        case 3:
            if (n > 2) s.erase(rng() % (n - 1), 1 + rng() % 8);
            break;
        case 4: {
            const size_t colon = s.find(':', n ? rng() % n : 0);
            if (colon != std::string::npos) {
                // The value is taken to end at the next comma or closing brace, regardless of
                // nesting. In "payload":{"scene":"home"}} the cut stops at the first closing
                // brace, so null gives "payload":null}} with one brace too many.
                const size_t end = s.find_first_of(",}", colon);
                s.replace(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1,
                          kValues[rng() % kValues.size()]);
            }
            break;
        }
        case 5: {
            // Wraps the text in 1 to 20000 levels, closed again about half the time, which strains
            // a parser that recurses.
            const size_t depth = 1 + rng() % 20000;
            s = std::string(depth, '[') + s + std::string(rng() % 2 ? depth : 0, ']');
            break;
        }
        case 6:
            // Appends a prefix of the text to itself, leaving extra bytes after what may be a
            // complete message.
            s += s.substr(0, n ? rng() % n : 0);
            break;
        case 7:
            // Throws away the earlier edits and builds an object whose event may be a number, an
            // array or null instead of a name.
            s = R"({"event":)" + kValues[rng() % kValues.size()] + R"(,"payload":)" +
                kValues[rng() % kValues.size()] + "}";
            break;
        default:
            // Malformed UTF-8: C3 needs a continuation byte but is followed by a plain
            // parenthesis, and the sequence begun by F0 lacks its fourth byte.
            s.insert(n ? rng() % n : 0, "\xC3\x28\xF0\x9F\x98");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // atol returns 0 for text that is not a number, and the loop then handles no inputs.
    const long inputs = argc > 1 ? std::atol(argv[1]) : 100000;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261227;
    // Quiets stderr only; the two listeners below still depend on messages arriving through
    // MessageReceived.
    engine::Log::SetStderrLevel(engine::LogLevelFilter::Off);
    ZandroSdk::LOG_MODE = true;  // the router's drop lines are verbose ones: count them
    size_t logged = 0;
    const engine::EventToken token = engine::Log::MessageReceived().Add(
        [&](const std::string& message, const std::string&, engine::LogType) {
            if (message.find("failed: ") != std::string::npos) ++logged;
        });

    LumioSdkEventRouter router;
    size_t routed = 0;
    // What reached the slots and the log, to compare the kept path with the document path.
    std::string seen;
    const engine::EventToken lines = engine::Log::MessageReceived().Add(
        [&](const std::string& message, const std::string&, engine::LogType) { seen += message + "\n"; });
    // One generic handler serves slots with different payload types: strings are appended as they
    // are, other types as JSON. The closing newline keeps neighbouring entries apart, so "ab" then
    // "c" does not look like "a" then "bc".
    auto count = [&](const auto& p) {
        ++routed;
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, std::string>)
            seen += p;
        else
            seen += ZJson::ToJson(p);
        seen += "\n";
    };
    // Each slot holds its own copy of the handler, but the copies refer to the same routed and
    // seen. A chain assigns from right to left, one slot to the next, so its slots must accept
    // each other's type.
    router.OnAdShown = router.OnAdClicked = router.OnAdRewarded = router.OnAdClosed = router.OnAdFailed =
        router.OnAdLimit = count;
    router.OnRemoteFetch = router.OnPgsSuccess = count;
    router.OnRemoteFail = router.OnPgsSignInFailed = router.OnPgsFail = router.OnAttributionFail =
        router.OnInstallFail = count;
    router.OnPgsPlayer = router.OnPgsSignedIn = count;
    router.OnPadProgress = count;
    router.OnPadComplete = count;
    router.OnPadFail = count;
    router.OnPadCancelled = count;
    router.OnAttributionInfo = count;
    router.OnInOutResult = count;
    router.OnInstallGaid = count;

    std::mt19937_64 rng(seed);
    double worstMs = 0;
    size_t escaped = 0, bytes = 0, differ = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < inputs; ++i) {
        std::string text = Envelope(rng);
        for (int m = static_cast<int>(rng() % 4); m > 0; --m) Mutate(text, rng);
        bytes += text.size();
        const auto a = std::chrono::steady_clock::now();
        // Declared outside the try: if the first path throws, kept stays empty and the second path
        // still runs and is compared with it.
        std::string kept;
        try {
            seen.clear();
            router.HandleNativeEvent(text);
            kept.swap(seen);
        } catch (...) {
            ++escaped;
        }
        // Covers the first path alone, including the work of the handlers, and not the document
        // path below.
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
        if (ms > worstMs) worstMs = ms;
        try {
            // The second pass fires the same handlers and listeners, so both counters are noted
            // here and put back afterwards; otherwise one message would count twice.
            const size_t routedBefore = routed, loggedBefore = logged;
            seen.clear();
            router.HandleWithDocument(text);
            routed = routedBefore;  // counted once, for the kept path
            logged = loggedBefore;
            // differ goes up only when the transcripts are unequal, and the details are printed
            // for the first three; a fourth is counted without output.
            if (seen != kept && ++differ <= 3)
                std::printf(
                    "router fuzz: the kept and document paths differ on %s\n  kept: %s\n  document: %s\n",
                    engine::Excerpt(text, 300).c_str(), engine::Excerpt(kept, 300).c_str(),
                    engine::Excerpt(seen, 300).c_str());
        } catch (...) {
            ++escaped;
        }
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Both listeners refer to local variables of main, so they are removed before those go out of
    // scope.
    engine::Log::MessageReceived().Remove(token);
    engine::Log::MessageReceived().Remove(lines);
    std::printf(
        "router fuzz: %ld inputs (seed %llu, %.1f MB), %zu routed to a slot, %zu dropped or emptied with a "
        "log line, "
        "%zu exceptions out of the router\n",
        inputs, static_cast<unsigned long long>(seed), static_cast<double>(bytes) / 1e6, routed, logged,
        escaped);
    // The average divides the whole loop time, with message building and both paths, while the
    // slowest figure times the first path only. For example, 2 s over 100000 inputs gives 20 us.
    // The fallback to 1 avoids dividing by zero.
    std::printf("router fuzz: %.2f s in all, %.1f us per input on average, %.2f ms the slowest\n", total,
                total * 1e6 / static_cast<double>(inputs ? inputs : 1), worstMs);
    std::printf("router fuzz: %zu inputs where the kept path and the JSON document differ\n", differ);
    // Dropped messages are a normal result and do not affect the exit code, but a difference
    // between the paths fails the run just as an exception does.
    return escaped == 0 && differ == 0 ? 0 : 1;
}
