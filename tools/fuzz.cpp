// korvane-fuzz TARGET [--runs N] [--seed S] [--max-bytes B] [--seeds DIR] [--save DIR]
//
// An in-process mutation fuzzer for the parsers that read authored or outside input. Each run
// mutates one seed (shipped assets and a few built-in samples), hands the bytes to the target
// and expects it to refuse or accept them without crashing, hanging or letting an exception
// escape. Built with the sanitizers (make test SANITIZE=1) any memory or undefined-behaviour
// fault stops the run. The input being tried is always on disk (printed at start), so a crash
// leaves it behind; an escaped exception is saved to --save DIR and ends the run non-zero.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TextFile.h"
#include "engine/platform/SystemInfo.h"
#include "engine/render/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/Managers/TrackPoint.h"
#include "game/Runtime/ZJson.h"

namespace fs = std::filesystem;

namespace {

// Runs one chosen parser target over mutated inputs and turns an exception that gets out into a
// saved file and exit code 1. main copies the seed folder into a private work folder, points
// Resources at that copy, then on each run mutates a seed, writes it to disk and calls the target.
// A target swallows the refusals its parser may give; other exceptions travel up to the loop in
// main. Resources and SystemInfo are shared by the whole process, so the targets that use them
// clear or reset them, or one input could affect the next.
struct Context {
    fs::path work;       // scratch folder: a copy of the assets and the current input
    fs::path inputFile;  // the input being tried
};

using Target = std::function<void(const std::string& input, Context& ctx)>;

// The temporary stream is destroyed at the end of its statement, so the file is flushed and closed
// before this returns and a target can read it back at once.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// A template or configuration asset among copies of the shipped assets, so references resolve.
void AssetTarget(const std::string& input, Context& ctx) {
    // Each input reuses this one path, which must agree with the name "zz fuzz/Input" given to
    // Load below: that name is relative to the root set in main and leaves out the extension.
    const fs::path file = ctx.work / "assets" / "zz fuzz" / "Input.json";
    WriteFile(file, input);
    // The previous input was loaded under the same name, so a cached result could otherwise stand
    // in for the new file.
    engine::Resources::ClearCache();
    std::string error;
    std::optional<nlohmann::ordered_json> doc;
    // Depth is checked before parsing because mutations can stack hundreds of brackets. For
    // unreadable or too deeply nested text doc stays empty.
    if (auto text = engine::ReadTextFile(file, &error); text && engine::JsonDepthWithin(*text)) {
        // With exceptions turned off, parse reports bad JSON as a discarded value, which the next
        // line turns into an empty doc.
        doc = nlohmann::ordered_json::parse(*text, nullptr, false);
        if (doc->is_discarded()) doc.reset();
    }
    // This look at the input only picks the loader. {"config":"X"} takes the configuration path,
    // while {"config":3}, an array or broken JSON takes the template path, so malformed bytes
    // still reach a loader.
    const bool isConfig = doc && doc->is_object() && doc->contains("config") && (*doc)["config"].is_string();
    if (isConfig) {
        // A config name without a known type gives null, and the input then ends here with no
        // load.
        if (const auto* info = engine::detail::FindConfigType((*doc)["config"].get<std::string>()))
            engine::Resources::Load("zz fuzz/Input", info->type, &error);
    } else {
        engine::Resources::Load<engine::Template>("zz fuzz/Input", &error);
    }
    engine::Resources::ClearCache();
}

void DeviceProfileTarget(const std::string& input, Context& ctx) {
    WriteFile(ctx.inputFile, input);
    (void)engine::SystemInfo::LoadProfile(ctx.inputFile.string());
    // Runs after each load so that values from this profile do not carry over into the next input.
    engine::SystemInfo::ResetToMachine();
}

// Gives the same bytes to the typed reader and then to the untyped one, which also writes them
// back to text. ZJsonError is the one accepted refusal; other exceptions reach main as findings.
void RemoteConfigTarget(const std::string& input, Context&) {
    try {
        auto data = Zandro::ZJson::FromJson<std::shared_ptr<NewFireBase>>(input);
        std::vector<std::string> names;
        if (data && data->new_game_sort)
            TrackPoint::ParseLevelOrderV2(data->new_game_sort->level_order_v2, names);
    } catch (const Zandro::ZJsonError&) {
    }
    // A separate try, so input refused by the typed reader still gets here.
    try {
        (void)Zandro::ZJsonObject::FromJson(input).ToJson();
    } catch (const Zandro::ZJsonError&) {
    }
}

// The three parsers run in turn on the same text, whatever the earlier ones answered. Results and
// error texts are dropped, since a refusal is a valid outcome.
void AnimationTarget(const std::string& input, Context&) {
    std::string error;
    (void)engine::AnimatorController::FromJson(input, error);
    (void)engine::SkeletonData::FromJson(input, error);
    (void)engine::Material::FromJson(input, ".", error);
}

// Built on the first call and kept until exit, so main can hold a reference into it. The keys
// double as the command-line names, and the map order makes Usage list them alphabetically.
const std::map<std::string, Target>& Targets() {
    static const std::map<std::string, Target> t = {
        {"assets", AssetTarget},
        {"device-profile", DeviceProfileTarget},
        {"remote-config", RemoteConfigTarget},
        {"animation", AnimationTarget},
    };
    return t;
}

// Built-in seeds besides the shipped assets.
std::vector<std::string> SampleSeeds(const std::string& target) {
    if (target == "device-profile")
        return {R"({"systemMemorySize": 2048, "graphicsMemorySize": 512, "processorCount": 4,
                   "graphicsDeviceType": "OpenGLES3", "deviceModel": "Phone"})",
                "{}"};
    if (target == "remote-config")
        return {
            R"({"inter_delay":3000,"game_sort":{"level_order":[1,2,3]},"new_game_sort":{"level_order_v2":["H_1","N_2","7"]},"special_control":10,"review_control":"3;5;8","start_pingbi":"1;3;1;5"})",
            R"({"inter_delay":"3000","new_game_sort":{"level_order_v2":["Level_Horizontal_3","C_4","R_5"]}})"};
    // The other targets rely on the JSON files of the seed folder, or on the {} that main adds
    // when there are none.
    return {};
}

// Pieces that often upset parsers.
const std::vector<std::string> kTokens = {
    "1e400",
    "-1e400",
    "1e-400",
    "99999999999999999999",
    "-0",
    "0.1",
    "NaN",
    "null",
    "true",
    "[",
    "]",
    "{",
    "}",
    "\"",
    "\\",
    ",",
    ":",
    "\\u0000",
    "\xff",
    "\xe4\xb8",
    std::string(300, '['),
    "{\"objects\":[",
    "{\"config\":",
    "\"template\":",
    "\"parent\":",
    "\"fields\":",
    "\"type\":",
    "../",
};

// Edits its own copy of a seed in one to eight random steps. seeds must not be empty, because the
// splice case picks an entry from it.
std::string Mutate(std::string s, const std::vector<std::string>& seeds, std::mt19937_64& rng,
                   size_t maxBytes) {
    // Gives an index from 0 to n-1, or 0 when n is 0, which avoids a modulo by zero.
    auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    const int steps = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < steps; ++i) {
        // The position may equal size(), so insertions can also land after the last byte.
        const size_t at = pick(s.size() + 1);
        switch (rng() % 7) {
            case 0:  // flip a bit
                if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1 << (rng() % 8));
                break;
            case 1:  // random byte
                s.insert(at, 1, static_cast<char>(rng() & 0xff));
                break;
            case 2:  // delete a run
                // Erasing at the very end would remove nothing, so that position moves back by
                // one. erase itself stops at the end of the string.
                if (!s.empty()) s.erase(at == s.size() ? at - 1 : at, 1 + pick(16));
                break;
            case 3:  // a token
                s.insert(at, kTokens[pick(kTokens.size())]);
                break;
            case 4: {  // repeat a chunk
                if (s.empty()) break;
                const size_t from = pick(s.size());
                // Copied before the inserts shift the text. At most 64 bytes are inserted eight
                // times, so one step adds up to 512 bytes.
                const std::string chunk = s.substr(from, 1 + pick(64));
                for (size_t k = 1 + pick(8); k > 0; --k) s.insert(at, chunk);
                break;
            }
            case 5: {  // splice another seed
                const std::string& other = seeds[pick(seeds.size())];
                if (other.empty()) break;
                const size_t from = pick(other.size());
                s.replace(at, pick(s.size() - at + 1), other.substr(from, 1 + pick(256)));
                break;
            }
            default: {  // replace a number with another
                const size_t d = s.find_first_of("0123456789", at);
                // Replaces a single digit, using the first four entries of kTokens, so their order
                // matters. In 2048, with the 0 found and 1e400 picked, the result is 21e40048.
                if (d != std::string::npos) s.replace(d, 1, kTokens[pick(4)]);
                break;
            }
        }
        // Applied after each step, so growth cannot add up past the limit; a seed that starts out
        // larger is cut by the first step.
        if (s.size() > maxBytes) s.resize(maxBytes);
    }
    return s;
}

int Usage() {
    std::cerr
        << "usage: korvane-fuzz TARGET [--runs N] [--seed S] [--max-bytes B] [--seeds DIR] [--save DIR]\n"
           "targets:";
    for (const auto& [name, t] : Targets()) std::cerr << " " << name;
    std::cerr << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !Targets().count(argv[1])) return Usage();
    const std::string targetName = argv[1];
    long runs = 1000;
    uint64_t seed = 1;
    size_t maxBytes = 64 * 1024;
    fs::path seedDir = engine::Resources::Root(), saveDir = ".";
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option takes a value, so a flag in last place is refused before argv is read beyond
        // it.
        if (i + 1 >= argc) return Usage();
        const std::string v = argv[++i];
        try {
            if (a == "--runs")
                runs = std::stol(v);
            else if (a == "--seed")
                seed = std::stoull(v);
            else if (a == "--max-bytes")
                maxBytes = std::stoul(v);
            else if (a == "--seeds")
                seedDir = v;
            else if (a == "--save")
                saveDir = v;
            else
                return Usage();
        } catch (const std::exception&) {
            return Usage();
        }
    }
    // A limit of 0 would trim every input to nothing. Zero runs is accepted and ends without a
    // finding.
    if (runs < 0 || maxBytes == 0) return Usage();

    Context ctx;
    // The process id keeps fuzzers running at the same time out of each other's folders.
    ctx.work = fs::temp_directory_path() / ("korvane-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(ctx.work);
    fs::create_directories(ctx.work);
    ctx.inputFile = ctx.work / "input.json";

    std::vector<std::string> seeds = SampleSeeds(targetName);
    std::error_code ec;
    if (fs::is_directory(seedDir, ec)) {
        fs::copy(seedDir, ctx.work / "assets", fs::copy_options::recursive, ec);
        for (const auto& e : fs::recursive_directory_iterator(seedDir, ec))
            if (e.is_regular_file() && e.path().extension() == ".json")
                if (auto text = engine::ReadTextFile(e.path())) seeds.push_back(std::move(*text));
    }
    // The loop takes rng() modulo the seed count, so the list needs at least one entry.
    if (seeds.empty()) seeds.push_back("{}");
    // Asset names now resolve inside the copy, the same folder AssetTarget writes to, so the seed
    // folder itself is not changed by it.
    engine::Resources::SetRoot((ctx.work / "assets").string());

    // The variable shares its name with the namespace, but engine:: below still finds the
    // namespace, since lookup before :: ignores variables.
    engine::Engine engine;
    // Refusals are expected by the thousand: keep the engine log quiet.
    engine::Log::SetStderrLevel(engine::LogLevelFilter::Off);
    const Target& target = Targets().at(targetName);
    std::mt19937_64 rng(seed);
    std::cout << "korvane-fuzz " << targetName << ": " << runs << " inputs from " << seeds.size()
              << " seeds (seed " << seed << "); current input in " << ctx.inputFile << "\n";
    long escaped = 0;
    for (long r = 0; r < runs; ++r) {
        const std::string input =
            Mutate(seeds[static_cast<size_t>(rng() % seeds.size())], seeds, rng, maxBytes);
        WriteFile(ctx.inputFile, input);
        try {
            target(input, ctx);
        } catch (const std::exception& e) {
            const fs::path out = saveDir / ("fuzz-" + targetName + "-" + std::to_string(r) + ".json");
            WriteFile(out, input);
            std::cerr << "korvane-fuzz " << targetName << ": input " << r << " let an exception escape ("
                      << engine::Excerpt(e.what(), 200) << "); saved as " << out << "\n";
            ++escaped;
            // The first escaped exception ends the run, so escaped is 0 or 1.
            break;
        }
    }
    engine::Resources::ClearCache();
    engine::Resources::SetRoot("");
    // Passing ec keeps a failed cleanup from throwing and replacing the exit code.
    fs::remove_all(ctx.work, ec);
    if (escaped) return 1;
    std::cout << "korvane-fuzz " << targetName << ": no finding\n";
    return 0;
}
