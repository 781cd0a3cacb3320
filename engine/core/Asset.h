#pragma once

// Named assets (sprites, materials, sounds, animator controllers, templates, configuration
// assets) and the loaders that make them. Each module registers the loader of the asset types
// it owns; the resources module looks loaders up by C++ type when it loads by path or when a
// template field refers to an asset.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class Asset {
public:
    virtual ~Asset() = default;
    std::string name;  // file stem, e.g. "Hero"
    std::string path;  // as requested, relative to the asset root, without extension
};

struct AssetLoader {
    std::type_index type = std::type_index(typeid(void));
    std::string kind;                     // "sprite", "material", "sound", ... (used in messages)
    std::vector<std::string> extensions;  // tried in order: ".png", ".json", ...
    // Makes the asset from a resolved file; returns null and sets `error` on failure.
    std::function<std::shared_ptr<Asset>(const std::string& file, const std::string& path,
                                         std::string& error)>
        load;
    // Optional: makes the asset when no file exists (generated sprites, sounds).
    std::function<std::shared_ptr<Asset>(const std::string& path)> generate;
};

class AssetLoaders {
public:
    static void Register(AssetLoader loader) { Table().push_back(std::move(loader)); }
    static const AssetLoader* Find(std::type_index type) {
        for (auto& l : Table())
            if (l.type == type) return &l;
        return nullptr;
    }
    static const std::vector<AssetLoader>& All() { return Table(); }

private:
    static std::vector<AssetLoader>& Table() {
        static std::vector<AssetLoader> t;
        return t;
    }
};

}  // namespace engine
