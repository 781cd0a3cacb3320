/*
 * Checks a folder of assets by really loading them: it lists the JSON files, points the asset root
 * at the folder, then parses each file to see which kind it is and loads it through Resources. The
 * first failure ends the check.
 */
#include "engine/resources/CheckAssets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/core/TextFile.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/resources/Values.h"

namespace fs = std::filesystem;

namespace engine {

int CheckAssets(const std::string& dir, std::ostream& err, std::ostream* out) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        err << dir << ": no such folder\n";
        return 1;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
    if (ec) {
        err << dir << ": cannot be listed: " << ec.message() << "\n";
        return 1;
    }
    // Directory order is unspecified; sorting makes the first reported error the same on each run.
    std::sort(files.begin(), files.end());

    const std::string previousRoot = Resources::Root();
    Resources::SetRoot(dir);
    // The destructor puts the old root back on each return below. SetRoot also clears the cache,
    // so the check starts with nothing cached and leaves none of its assets there.
    struct Restore {
        std::string root;
        ~Restore() { Resources::SetRoot(root); }
    } restore{previousRoot};

    size_t templates = 0, configs = 0;
    for (const fs::path& f : files) {
        // Resources wants a path below the root without extension: "data/ui/menu.json" in "data"
        // becomes "ui/menu".
        std::string rel = f.lexically_relative(dir).replace_extension().generic_string();
        std::string readError;
        const auto text = ReadTextFile(f, &readError);
        std::optional<detail::Json> parsed;
        std::string parseError =
            text ? detail::ParseJsonText(*text, parsed) : "cannot be read (" + readError + ")";
        // An empty message means that parsed holds a document, which the dereference below relies
        // on.
        if (!parseError.empty()) {
            err << f.string() << ": " << parseError << "\n";
            return 1;
        }
        detail::Json& doc = *parsed;
        // JSON that is not an object, or has neither key, is passed over and not counted.
        if (!doc.is_object()) continue;
        std::string error;
        // "objects" is tested first, so a file with both keys is loaded as a template.
        if (doc.contains("objects")) {
            if (!Resources::Load<Template>(rel, &error)) {
                err << error << "\n";
                return 1;
            }
            ++templates;
        } else if (doc.contains("config")) {
            // The name in the file picks the C++ type to load. A value that is not a string finds
            // none and is quoted in the error as raw JSON.
            const auto* info = doc["config"].is_string()
                                   ? detail::FindConfigType(doc["config"].get<std::string>())
                                   : nullptr;
            if (!info) {
                err << f.string() << ": /config: unknown configuration type "
                    << Excerpt(doc["config"].is_string() ? "'" + doc["config"].get<std::string>() + "'"
                                                         : doc["config"].dump())
                    << "\n";
                return 1;
            }
            if (!Resources::Load(rel, info->type, &error)) {
                err << error << "\n";
                return 1;
            }
            ++configs;
        }
    }
    if (templates + configs == 0) {
        err << dir << ": nothing to check (no template or configuration asset in this folder)\n";
        return 1;
    }
    if (out)
        *out << "checked " << templates << " templates and " << configs << " configuration assets in " << dir
             << "\n";
    return 0;
}

}  // namespace engine
