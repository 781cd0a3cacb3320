#pragma once

// Loading of assets by path below one asset root, a cache shared by every loader, and the
// asynchronous operations (load, release of unused assets) that finish on a later frame.
// Main thread only, except where noted.

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// An operation that finishes on a later frame; the resources module polls it each frame.
class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
public:
    virtual ~AsyncOperation() = default;
    bool IsDone() const noexcept { return done_; }
    float Progress() const noexcept { return done_ ? 1.f : progress_; }
    // Raised once, on the main thread, when the operation is done.
    Event<AsyncOperation*> completed;
    // `co_await *op` inside a sequence waits until the operation is done.
    WaitUntil operator co_await();

private:
    friend class ResourcesModule;
    friend class Resources;
    void Finish();
    bool done_ = false;
    float progress_ = 0.f;
};

// Result of Resources::LoadAsync.
class ResourceRequest : public AsyncOperation {
public:
    const std::string& Path() const noexcept { return path_; }
    std::type_index Type() const noexcept { return type_; }
    // Empty while running and after a success.
    const std::string& Error() const noexcept { return error_; }
    // The loaded asset once done (null on failure).
    template <typename T>
    std::shared_ptr<T> Get() const {
        return type_ == std::type_index(typeid(T)) ? std::static_pointer_cast<T>(asset_) : nullptr;
    }

private:
    friend class ResourcesModule;
    friend class Resources;
    ResourceRequest(std::string path, std::type_index type) : path_(std::move(path)), type_(type) {}
    std::string path_;
    std::type_index type_;
    std::string error_;
    std::shared_ptr<void> asset_;
};

class Resources {
public:
    // The folder asset paths are relative to. Default: $KORVANE_ASSETS, else the source tree's
    // assets/, else assets/ beside the executable. Changing it empties the cache.
    static void SetRoot(const std::string& dir);
    static std::string Root();

    // Loads (or takes from the cache) the asset of C++ type `type` at `path`, e.g.
    // "korvane levels/Level1" for a template. On failure returns null and, when `error` is
    // given, sets it to "<file>: <place>: <reason>"; otherwise logs that line as an error.
    static std::shared_ptr<void> Load(const std::string& path, std::type_index type,
                                      std::string* error = nullptr);
    template <typename T>
    static std::shared_ptr<T> Load(const std::string& path, std::string* error = nullptr) {
        return std::static_pointer_cast<T>(Load(path, std::type_index(typeid(T)), error));
    }
    // A configuration asset into a record type registered with REGISTER_CONFIG.
    template <typename T>
    static std::shared_ptr<T> LoadConfig(const std::string& path, std::string* error = nullptr) {
        return Load<T>(path, error);
    }

    // Done at the start of the next frame (file reading and JSON parsing run on a worker thread
    // meanwhile; everything else on the main thread), so runs are repeatable frame for frame.
    // Loads of one path in flight at once share one request. Without a running engine the load
    // happens at once.
    static std::shared_ptr<ResourceRequest> LoadAsync(const std::string& path, std::type_index type);
    template <typename T>
    static std::shared_ptr<ResourceRequest> LoadAsync(const std::string& path) {
        return LoadAsync(path, std::type_index(typeid(T)));
    }

    // Drops, on a later frame, every cached asset that nothing else holds (repeated until no
    // more are released, so assets held only by released templates go too).
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();

    static size_t CachedCount();
    static bool IsCached(const std::string& path, std::type_index type);
    // Drops the whole cache (tests, shutdown).
    static void ClearCache();

    // Checks an asset path: relative, '/'-separated, no empty, "." or ".." part.
    static bool IsValidPath(const std::string& path, std::string* reason = nullptr);
};

// Polls the asynchronous operations at the start of each frame.
class ResourcesModule : public EngineModule {
public:
    ~ResourcesModule() override;
    void OnInput() override;
    size_t PendingCount() const noexcept;

private:
    friend class Resources;
    struct Pending;
    std::vector<std::unique_ptr<Pending>> pending_;
    std::shared_ptr<AsyncOperation> unload_;
    int64_t unloadFrame_ = 0;
};

// Configuration assets: JSON files {"config": "<TypeName>", "fields": {...}} read into a
// record registered with REGISTER_RECORD. REGISTER_CONFIG(T) makes T loadable by path.
namespace detail {
struct ConfigTypeInfo {
    std::type_index type = std::type_index(typeid(void));
    std::string name;      // short name
    std::string fullName;  // dotted full name
    const TypeDesc* desc = nullptr;
    std::shared_ptr<void> (*make)() = nullptr;
    void (*setAssetInfo)(void* obj, const std::string& path) = nullptr;
};
void RegisterConfigType(ConfigTypeInfo info);
const ConfigTypeInfo* FindConfigType(const std::string& name);

template <typename T>
bool RegisterConfig() {
    ConfigTypeInfo i;
    i.type = std::type_index(typeid(T));
    i.fullName = DottedName(Demangle(typeid(T).name()));
    i.name = ShortName(i.fullName);
    i.desc = TypeOf<T>();
    i.make = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
    if constexpr (std::is_base_of_v<Asset, T>)
        i.setAssetInfo = [](void* obj, const std::string& path) {
            auto* a = static_cast<T*>(obj);
            a->path = path;
            a->name = path.substr(path.rfind('/') + 1);
        };
    RegisterConfigType(std::move(i));
    return true;
}
}  // namespace detail

}  // namespace engine

// Makes a registered record type loadable as a configuration asset: REGISTER_CONFIG(LevelOrderConfig);
#define REGISTER_CONFIG(Type)                                                   \
    [[maybe_unused]] static const bool KORVANE_CAT(korvane_config_, __LINE__) = \
        ::engine::detail::RegisterConfig<Type>()
