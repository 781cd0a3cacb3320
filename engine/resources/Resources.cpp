/*
 * Loads assets by path and type and shares them through one cache. Templates and configuration
 * assets are built here from JSON, while other types go through their registered loader. Failures
 * travel as LoadError inside and become an error text, a log line or a null result at the public
 * calls. Asynchronous requests wait in the module until OnInput runs on a later frame; only
 * reading and parsing JSON leaves the main thread. The shared state has no lock, so everything
 * else must stay on that thread.
 */
#include "engine/resources/Resources.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/TextFile.h"
#include "engine/core/Time.h"
#include "engine/resources/Template.h"
#include "engine/resources/Values.h"

namespace fs = std::filesystem;

namespace engine {

using detail::Fail;
using detail::Json;
using detail::LoadError;

namespace {

// The cache key holds type and path together, so one path can stand for assets of different types.
// The two configuration maps lead from type to description and from name to type.
struct State {
    std::string root;
    bool rootSet = false;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
    std::vector<std::pair<std::type_index, std::string>> loading;  // nested loads in progress
    std::unordered_map<std::type_index, detail::ConfigTypeInfo> configs;
    std::unordered_map<std::string, std::type_index> configNames;
};
State& S() {
    // Built on first use, so it is ready even when a configuration type is registered during
    // static initialisation.
    static State s;
    return s;
}

// Tries the environment variable, the source tree's folder if it exists, the folder beside the
// executable, then a relative folder. An empty variable counts as unset.
std::string DefaultRoot() {
    if (const char* env = std::getenv("KORVANE_ASSETS"); env && *env) return env;
#ifdef KORVANE_SOURCE_DIR
    {
        std::error_code ec;
        fs::path p = fs::path(KORVANE_SOURCE_DIR) / "assets";
        if (fs::is_directory(p, ec)) return p.string();
    }
#endif
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return (exe.parent_path() / "assets").string();
    return "assets";
}

bool IsJsonType(std::type_index t) {
    return t == std::type_index(typeid(Template)) || S().configs.count(t) > 0;
}

// The file of `path` with one of `extensions`, checked to stay below the root.
std::optional<std::string> FindFile(const std::string& path, const std::vector<std::string>& extensions) {
    const fs::path root = Resources::Root();
    std::error_code ec;
    const fs::path canonRoot = fs::weakly_canonical(root, ec);
    for (const auto& ext : extensions) {
        // The extension is appended, not exchanged: "ui/a.b" looks for "ui/a.b.json". The first
        // extension that passes the checks wins.
        fs::path f = root / (path + ext);
        if (!fs::is_regular_file(f, ec)) continue;
        const fs::path canon = fs::weakly_canonical(f, ec);
        if (ec) continue;
        // Both sides have their links resolved first: with root /data, a link to /other/x gives
        // "../other/x", which starts with "..".
        auto rel = canon.lexically_relative(canonRoot);
        if (rel.empty() || *rel.begin() == "..") continue;  // a link that leads outside the root
        return f.string();
    }
    return std::nullopt;
}

// Carries a failure as text, so a worker can hand it back and MakeFromDoc can throw it on the main
// thread.
struct Parsed {
    std::string file;
    std::optional<Json> doc;
    std::string error;
};

// Reads and parses a JSON file; safe on any thread.
Parsed ReadJson(const std::string& file) {
    Parsed r;
    r.file = file;
    std::string readError;
    const auto text = ReadTextFile(file, &readError);
    if (!text) {
        r.error = file + ": cannot be read (" + readError + ")";
        return r;
    }
    r.error = detail::ParseJsonText(*text, r.doc);
    if (!r.error.empty()) r.error = file + ": " + r.error;
    return r;
}

std::string TypeName(std::type_index t) {
    return detail::Demangle(t.name());
}

std::shared_ptr<void> MakeConfig(const detail::ConfigTypeInfo& info, const Json& doc, const std::string& file,
                                 const std::string& path) {
    // The checks below rely on Fail not returning: after the "config" test, ci is dereferenced.
    if (!doc.is_object())
        Fail(file, "", "a configuration asset is a JSON object with \"config\" and \"fields\"");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "config" && it.key() != "fields")
            Fail(file, detail::Pointer("", it.key()), "unknown key '" + it.key() + "'");
    auto ci = doc.find("config");
    if (ci == doc.end() || !ci->is_string())
        Fail(file, "/config", "a configuration asset names its \"config\" type");
    const std::string name = ci->get<std::string>();
    // The file may use the short or the full type name, but it must be the type the caller asked
    // for.
    if (name != info.name && name != info.fullName)
        Fail(file, "/config", "the file holds a '" + name + "', not a '" + info.name + "'");
    if (!info.desc->registered)
        Fail(file, "/config", "record type " + info.desc->name + " is not registered");
    auto obj = info.make();
    // Without "fields" the object stays as make() built it. All fields are compiled before the
    // first is applied, so a compile error comes before any write to the object.
    if (auto fi = doc.find("fields"); fi != doc.end()) {
        detail::CompileContext ctx;
        ctx.file = file;
        std::vector<std::pair<const FieldDesc*, detail::CompiledValue>> fields;
        detail::CompileRecordFields(*fi, info.desc, ctx, "/fields", fields);
        detail::ApplyContext actx;
        for (auto& [f, v] : fields) detail::ApplyValue(v, f->Address(obj.get()), actx);
    }
    if (info.setAssetInfo) info.setAssetInfo(obj.get(), path);
    return obj;
}

// Builds a JSON-backed asset from its parsed document (main thread).
std::shared_ptr<void> MakeFromDoc(const std::string& path, std::type_index type, const Parsed& parsed) {
    if (!parsed.doc) throw LoadError(parsed.error);
    auto& st = S();
    const auto key = std::make_pair(type, path);
    // The entry stays on the stack while the asset is built, so nested loads can see it. Pop
    // removes it on return and on a throw alike; otherwise a failed load would look like a cycle
    // the next time.
    st.loading.push_back(key);
    struct Pop {
        ~Pop() { S().loading.pop_back(); }
    } pop;
    if (type == std::type_index(typeid(Template)))
        return detail::MakeTemplate(*parsed.doc, parsed.file, path);
    return MakeConfig(st.configs.at(type), *parsed.doc, parsed.file, path);
}

std::string NotFound(const std::string& path, const std::vector<std::string>& exts) {
    std::string f = (fs::path(Resources::Root()) / path).string();
    return f + (exts.size() == 1 ? exts[0] : std::string()) + ": file not found";
}

// Loads without the cache; throws LoadError.
std::shared_ptr<void> LoadUncached(const std::string& path, std::type_index type) {
    std::string reason;
    // The text is checked before it is joined to the root to look for a file.
    if (!Resources::IsValidPath(path, &reason)) throw LoadError("asset path '" + path + "': " + reason);
    auto& st = S();
    const auto key = std::make_pair(type, path);
    // An asset reaches the cache only when finished, so a cycle comes back here. If a needs b and
    // b needs a, the stack holds a and b, and the message reads "a -> b -> a".
    if (std::find(st.loading.begin(), st.loading.end(), key) != st.loading.end()) {
        std::string chain;
        for (auto& [t, p] : st.loading) chain += p + " -> ";
        throw LoadError("nested template cycle: " + chain + path);
    }
    if (IsJsonType(type)) {
        auto file = FindFile(path, {".json"});
        if (!file) throw LoadError(NotFound(path, {".json"}));
        return MakeFromDoc(path, type, ReadJson(*file));
    }
    const AssetLoader* loader = AssetLoaders::Find(type);
    if (!loader) throw LoadError("asset '" + path + "': no loader for asset type " + TypeName(type));
    std::shared_ptr<Asset> a;
    // An existing file takes precedence over generating. If it fails to load, that is an error and
    // generate is not tried.
    if (auto file = FindFile(path, loader->extensions)) {
        std::string error;
        a = loader->load(*file, path, error);
        if (!a) throw LoadError(error.empty() ? *file + ": cannot be loaded as a " + loader->kind : error);
    } else if (loader->generate) {
        a = loader->generate(path);
        if (!a) throw LoadError("asset '" + path + "': the " + loader->kind + " cannot be generated");
    } else {
        throw LoadError(NotFound(path, loader->extensions));
    }
    // The type must match exactly, not merely derive from it, because the result is handed out as
    // an untyped pointer filed under that type.
    if (std::type_index(typeid(*a)) != type)
        throw LoadError("asset '" + path + "': the " + loader->kind + " loader made a " +
                        TypeName(typeid(*a)) + ", not a " + TypeName(type));
    // A path or name set by the loader is kept. The default name is the last part: "ui/icons/ok"
    // gives "ok". Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    if (a->path.empty()) a->path = path;
    if (a->name.empty()) a->name = path.substr(path.rfind('/') + 1);
    // This cast gives the address of the complete object, which can differ from that of its Asset
    // base, so the void pointer can be cast straight back to the exact type. The pointer returned
    // shares ownership with a.
    void* exact = dynamic_cast<void*>(a.get());
    return std::shared_ptr<void>(a, exact);
}

std::shared_ptr<void> LoadCached(const std::string& path, std::type_index type) {
    auto& cache = S().cache;
    const auto key = std::make_pair(type, path);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // A failed load throws past the store below, so failures are not cached and the next call
    // tries again.
    auto a = LoadUncached(path, type);
    cache[key] = a;
    return a;
}

// The message goes to the caller or to the log, not to both.
void Report(const std::string& message, std::string* error) {
    if (error)
        *error = message;
    else
        Log::Error(message);
}

// Removes cached assets that only the cache holds; true when any went.
bool SweepOnce() {
    bool any = false;
    auto& cache = S().cache;
    for (auto it = cache.begin(); it != cache.end();) {
        // A count of 1 is the cache's own reference. Erasing an asset can free others it held: if
        // A holds B and B was passed earlier in the walk, only another sweep removes B. Callers
        // therefore repeat until nothing goes.
        if (it->second.use_count() == 1) {
            it = cache.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

}  // namespace

// ---------------------------------------------------------------- detail hooks

std::shared_ptr<void> detail::LoadReferenced(const std::string& path, std::type_index type,
                                             std::string& error) {
    // A failed reference comes back as text and is not logged here, so the asset that names it can
    // report the error with its own place.
    try {
        return LoadCached(path, type);
    } catch (const LoadError& e) {
        error = e.what();
        return nullptr;
    }
}

std::string detail::AssetKind(std::type_index type) {
    if (type == std::type_index(typeid(Template))) return "template";
    if (S().configs.count(type)) return "configuration asset";
    if (const AssetLoader* l = AssetLoaders::Find(type)) return l->kind;
    return TypeName(type);
}

void detail::RegisterConfigType(ConfigTypeInfo info) {
    auto& st = S();
    st.configNames.insert_or_assign(info.name, info.type);
    st.configNames.insert_or_assign(info.fullName, info.type);
    // Moved last, since the two name entries above still read from info.
    st.configs.insert_or_assign(info.type, std::move(info));
}

const detail::ConfigTypeInfo* detail::FindConfigType(const std::string& name) {
    auto& st = S();
    auto it = st.configNames.find(name);
    // The address stays good while more types are registered, as an unordered_map does not move
    // its elements when it grows.
    return it == st.configNames.end() ? nullptr : &st.configs.at(it->second);
}

// ---------------------------------------------------------------- Resources

void Resources::SetRoot(const std::string& dir) {
    auto& st = S();
    st.root = dir;
    st.rootSet = true;
    // Keys are relative to the root, so under a new root they could name other files. Assets held
    // elsewhere live on.
    st.cache.clear();
}

std::string Resources::Root() {
    auto& st = S();
    // A separate flag marks the root as chosen, so one set to an empty string is not replaced by
    // the default.
    if (!st.rootSet) {
        st.root = DefaultRoot();
        st.rootSet = true;
    }
    return st.root;
}

bool Resources::IsValidPath(const std::string& path, std::string* reason) {
    auto bad = [&](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    // Comes first because front() below needs a character to read.
    if (path.empty()) return bad("the path is empty");
    if (path.front() == '/')
        return bad("absolute paths are not allowed; paths are relative to the asset root");
    if (path.find('\\') != std::string::npos) return bad("use '/' between folder names");
    if (path.find('\0') != std::string::npos) return bad("the path holds a NUL character");
    size_t start = 0;
    while (true) {
        // Walks the parts between slashes: "ui/../x" fails at "..", while "ui//x" and "ui/" fail
        // on an empty part. This looks at the text only; FindFile deals with links.
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty()) return bad("the path has an empty folder name");
        if (part == "." || part == "..")
            return bad("'.' and '..' are not allowed; paths stay inside the asset root");
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

std::shared_ptr<void> Resources::Load(const std::string& path, std::type_index type, std::string* error) {
    try {
        return LoadCached(path, type);
    } catch (const LoadError& e) {
        Report(e.what(), error);
        return nullptr;
    }
}

size_t Resources::CachedCount() {
    return S().cache.size();
}

bool Resources::IsCached(const std::string& path, std::type_index type) {
    return S().cache.count(std::make_pair(type, path)) > 0;
}

void Resources::ClearCache() {
    // Only the cache's references go. An asset still in use stays alive, and loading its path
    // again makes a second object.
    S().cache.clear();
}

// ---------------------------------------------------------------- asynchronous operations

WaitUntil AsyncOperation::operator co_await() {
    // The condition holds a shared pointer, so the operation outlives its other owners while a
    // coroutine waits for it.
    std::shared_ptr<AsyncOperation> self = shared_from_this();
    auto done = [self] { return self->IsDone(); };
    return WaitUntil(done);
}

void AsyncOperation::Finish() {
    // A second call does nothing, so the handlers are invoked once. done_ is set before they run,
    // so a handler already finds the operation finished.
    if (done_) return;
    done_ = true;
    progress_ = 1.f;
    completed.Invoke(this);
}

// One queued request. job is valid only when a worker was started for it; otherwise OnInput does
// the whole load.
struct ResourcesModule::Pending {
    std::shared_ptr<ResourceRequest> op;
    int64_t frame = 0;
    std::future<Parsed> job;  // JSON assets: file read and parse on a worker thread
};

// Defined here, where Pending is complete, as destroying the queue needs its full type. A job
// still running is waited for, since a future from std::async blocks in its destructor.
ResourcesModule::~ResourcesModule() = default;

size_t ResourcesModule::PendingCount() const noexcept {
    return pending_.size() + (unload_ ? 1 : 0);
}

std::shared_ptr<ResourceRequest> Resources::LoadAsync(const std::string& path, std::type_index type) {
    auto op = std::shared_ptr<ResourceRequest>(new ResourceRequest(path, type));
    Engine* engine = Engine::Current();
    if (!engine) {
        // With no engine there is no later frame to finish on, so the load is done at once and the
        // operation is returned finished. Passing error_ keeps Load from logging, hence the line
        // below.
        op->asset_ = Load(path, type, &op->error_);
        if (!op->asset_) Log::Error(op->error_);
        op->Finish();
        return op;
    }
    ResourcesModule& m = engine->GetModule<ResourcesModule>();
    // A request already waiting for the same asset is shared, and the new operation is dropped.
    for (auto& p : m.pending_)
        if (p->op->path_ == path && p->op->type_ == type) return p->op;
    auto p = std::make_unique<ResourcesModule::Pending>();
    p->op = op;
    p->frame = Time::FrameCount();
    std::string reason;
    // Only JSON that is not cached gets a worker. An invalid path or a missing file is queued
    // without one, so its error comes up in OnInput like that of any other request.
    if (IsJsonType(type) && !IsCached(path, type) && IsValidPath(path, &reason)) {
        if (auto file = FindFile(path, {".json"})) {
            // The worker gets its own copy of the file name and returns plain data; building the
            // asset and touching the cache are left to the main thread.
            p->job = std::async(std::launch::async, [f = *file] { return ReadJson(f); });
            op->progress_ = 0.1f;
        }
    }
    m.pending_.push_back(std::move(p));
    return op;
}

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
    Engine* engine = Engine::Current();
    if (!engine) {
        auto op = std::make_shared<AsyncOperation>();
        while (SweepOnce()) {
        }
        op->Finish();
        return op;
    }
    ResourcesModule& m = engine->GetModule<ResourcesModule>();
    // Calls made before the sweep runs share one operation and keep the frame of the first.
    if (!m.unload_) {
        m.unload_ = std::make_shared<AsyncOperation>();
        m.unloadFrame_ = Time::FrameCount();
    }
    return m.unload_;
}

void ResourcesModule::OnInput() {
    if (pending_.empty() && !unload_) return;
    const int64_t now = Time::FrameCount();
    std::vector<std::unique_ptr<Pending>> done;
    for (auto it = pending_.begin(); it != pending_.end();) {
        Pending& p = **it;
        // Always done on the next frame (waiting for the worker if it is still reading), so a
        // headless run finishes its loads on the same frames every time.
        if (p.frame >= now) {
            ++it;
            continue;
        }
        // Taken out of the queue before loading, so the queue can change without disturbing the
        // walk.
        done.push_back(std::move(*it));
        it = pending_.erase(it);
    }
    // Finish after the list is settled: a completion handler may start new loads.
    for (auto& p : done) {
        ResourceRequest& op = *p->op;
        const auto key = std::make_pair(op.type_, op.path_);
        try {
            auto& cache = S().cache;
            // Something else may have loaded the asset since the request. The cached object wins,
            // so both callers share it, and the worker's result is left unused.
            if (auto c = cache.find(key); c != cache.end()) {
                op.asset_ = c->second;
            } else if (p->job.valid()) {
                // Blocks until the worker is done, and carries its error text if reading or
                // parsing failed.
                Parsed parsed = p->job.get();
                op.asset_ = MakeFromDoc(op.path_, op.type_, parsed);
                // MakeFromDoc does not touch the cache, so the asset is stored here as LoadCached
                // would do.
                cache[key] = op.asset_;
            } else {
                op.asset_ = LoadCached(op.path_, op.type_);
            }
        } catch (const LoadError& e) {
            op.error_ = e.what();
            Log::Error(op.error_);
        }
    }
    // The sweep runs before the load handlers, but assets loaded just now survive it because their
    // requests still hold them.
    if (unload_ && unloadFrame_ < now) {
        while (SweepOnce()) {
        }
        // Taken out of the member before Finish, so a handler that asks for another unload gets a
        // new operation and not this finished one.
        auto op = std::move(unload_);
        unload_.reset();
        op->Finish();
    }
    // Failed requests are finished too, with a null asset and error_ set, so whoever waits for
    // them is not left hanging.
    for (auto& p : done) p->op->Finish();
}

}  // namespace engine
