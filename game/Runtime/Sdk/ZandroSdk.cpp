/*
 * Creates the facade on demand and binds it to an adapter. Instance() adds the component to a new
 * scene object, publishes it in _instance and then runs Init(), which starts the local archive
 * server where one is needed, looks for the debug marker and builds the adapter last. Adapters
 * come from a name-to-factory map, unless a test factory is set. Pause subscribers are kept apart,
 * in a list guarded by its own mutex.
 */
#include "game/Runtime/Sdk/ZandroSdk.h"

#include <filesystem>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "game/Runtime/Sdk/DemoSdk.h"
#include "game/Runtime/ZHttpClient.h"

namespace Zandro {

namespace {
// Recursive, so a thread that is already creating the facade can take the lock again instead of
// blocking on itself.
std::recursive_mutex& CreationLock() {
    static std::recursive_mutex m;
    return m;
}
// A function-local static is built on first use, so an adapter registering from another
// translation unit's static initialiser cannot reach the map before it exists.
std::map<std::string, SdkTypeRegistry::Factory>& Factories() {
    static std::map<std::string, SdkTypeRegistry::Factory> f;
    return f;
}
std::function<std::unique_ptr<BaseSdk>()>& TestFactory() {
    static std::function<std::unique_ptr<BaseSdk>()> f;
    return f;
}
std::mutex g_pauseMutex;
std::vector<std::pair<int, std::function<void(bool)>>> g_pauseSubscribers;
int g_nextPauseToken = 1;

// The contract's defaults, served when no adapter could be bound.
class DefaultsSdk : public BaseSdk {
public:
    void InitSdk(Action, Action) override {}

protected:
    void OnCreate() override {}
};
}  // namespace

bool SdkTypeRegistry::Register(const std::string& fullName, Factory factory) {
    // A second registration under the same name replaces the first.
    Factories()[fullName] = std::move(factory);
    return true;
}
void SdkTypeRegistry::Unregister(const std::string& fullName) {
    Factories().erase(fullName);
}
const SdkTypeRegistry::Factory* SdkTypeRegistry::Find(const std::string& fullName) {
    auto it = Factories().find(fullName);
    // The pointer leads into the map and stays valid until that name is erased; inserting other
    // names does not move it.
    return it == Factories().end() ? nullptr : &it->second;
}

const std::map<AppChannel, ZandroSdk::SDKBindingItem>& ZandroSdk::SdkBindings() {
    static const std::map<AppChannel, SDKBindingItem> bindings = {
        {AppChannel::LumioSdk, SDKBindingItem("Zandro.LumioSdk", false, "g4")},
    };
    return bindings;
}

bool ZandroSdk::UseLocalHostCloudArchiveServer() {
    auto it = SdkBindings().find(AppConfig::CHANNEL());
    return it == SdkBindings().end() || !it->second.IsSupportCloudArchive;
}

ZandroSdk* ZandroSdk::Instance() {
    if (ZandroSdk* live = _instance.Get()) return live;
    std::lock_guard<std::recursive_mutex> lock(CreationLock());
    // Tested again because another thread may have finished the creation while this one waited for
    // the lock.
    if (ZandroSdk* live = _instance.Get()) return live;
    engine::GameObject* go = engine::CreateGameObject("ZandroSdk");
    if (!go) throw std::logic_error("ZandroSdk needs a running scene");
    ZandroSdk* sdk = go->AddComponent<ZandroSdk>();
    // Published before Init() so that code run by Init() can call Instance() and get this object
    // rather than start a second one. The reference also stays set when Init() throws.
    _instance = sdk;
    sdk->Init();
    return sdk;
}

bool ZandroSdk::HasInstance() {
    return static_cast<bool>(_instance);
}
void ZandroSdk::SetInstanceNull() {
    _instance.Reset();
}

void ZandroSdk::Log(std::string_view text) {
    if (!LOG_MODE.load()) return;
    std::string line = "[ZANDRO_VESSA] ";
    line += text;
    engine::Log::Info(line);
}

void ZandroSdk::InvokeOnCloudArchiveSyncBegin() {
    if (OnCloudArchiveSyncBeginEvent.HasSubscribers()) OnCloudArchiveSyncBeginEvent.Invoke();
}
void ZandroSdk::InvokeOnCloudArchiveSyncEnd() {
    if (OnCloudArchiveSyncEndEvent.HasSubscribers()) OnCloudArchiveSyncEndEvent.Invoke();
}
int ZandroSdk::AddOnIOSPauseGameEvent(std::function<void(bool)> fn) {
    std::lock_guard<std::mutex> lock(g_pauseMutex);
    g_pauseSubscribers.emplace_back(g_nextPauseToken, std::move(fn));
    return g_nextPauseToken++;
}
void ZandroSdk::RemoveOnIOSPauseGameEvent(int token) {
    std::lock_guard<std::mutex> lock(g_pauseMutex);
    std::erase_if(g_pauseSubscribers, [&](const auto& e) { return e.first == token; });
}
void ZandroSdk::InvokeIOSPauseEvent(bool isPause) {
    std::vector<std::pair<int, std::function<void(bool)>>> snapshot;
    {
        std::lock_guard<std::mutex> lock(g_pauseMutex);
        // Callbacks run on a copy, outside the lock: g_pauseMutex is not recursive, and a callback
        // may add or remove subscribers. One removed during the loop still receives this call.
        snapshot = g_pauseSubscribers;
    }
    for (auto& [t, fn] : snapshot)
        if (fn) fn(isPause);
}

void ZandroSdk::SetAdapterFactoryForTesting(std::function<std::unique_ptr<BaseSdk>()> factory) {
    TestFactory() = std::move(factory);
}

BaseSdk& ZandroSdk::Defaults() {
    static DefaultsSdk d;
    return d;
}

ZHttpClient* ZandroSdk::HttpClient() {
    if (ZHttpClient* c = _httpClient.Get()) return c;
    ZHttpClient* c = ZHttpClient::CreateInstance();
    _httpClient = c;
    return c;
}

void ZandroSdk::OnDestroy() {
    // An older facade, destroyed after SetInstanceNull() and a new Instance(), must not clear the
    // reference to its successor.
    if (_instance.Get() == this) _instance.Reset();
}

void ZandroSdk::Init() {
    // One scene for the whole run: the object survives level loads without marking.
    InitializeLocalHostCloudArchiveServer();
    engine::Log::Info(std::string("[ZandroSdk] Channel:") + ChannelMemberName(AppConfig::CHANNEL()));
    // Comes before the adapter is built so that Log() calls made while it is created already
    // follow the marker.
    TryOpenDebugMode();
    BuildSdkInstance();
}

void ZandroSdk::InitializeLocalHostCloudArchiveServer() {
    if (!UseLocalHostCloudArchiveServer()) return;
    Log(std::string("[ZandroSdk] 渠道：") + ChannelMemberName(AppConfig::CHANNEL()) +
        " 不支持云存档功能改用本地云存档服务器");
    LocalHostCloudArchiveServer* server = LocalHostCloudArchiveServer::Instance();
    _localHostCloudArchiveServer = server;
    server->StartServer(30);
}

LocalHostCloudArchiveServer* ZandroSdk::LocalServer() {
    if (LocalHostCloudArchiveServer* s = _localHostCloudArchiveServer.Get()) return s;
    LocalHostCloudArchiveServer* server = LocalHostCloudArchiveServer::Instance();
    _localHostCloudArchiveServer = server;
    // A server that already has Cloud is taken as started and is not started twice.
    if (!server->Cloud) server->StartServer(30);
    return server;
}

void ZandroSdk::TryOpenDebugMode() {
    if (engine::Application::Platform() != "Android") return;
    // Only the application's own data folder is honoured (never shared storage).
    const std::filesystem::path marker =
        std::filesystem::path(engine::Application::PersistentDataPath()) / "zandrosdk_debug.bin";
    std::error_code ec;
    // With the error_code overload a failed lookup counts as no marker instead of throwing out of
    // Init().
    if (std::filesystem::is_regular_file(marker, ec)) {
        engine::Log::Info("[ZandroSdk] 动态调试模式已开启 (zandrosdk_debug.bin)");
        LOG_MODE = true;
    }
}

void ZandroSdk::BuildSdkInstance() {
    // A test factory wins over the channel table, even for a bound channel. Setting an empty
    // function brings the table back.
    if (auto& f = TestFactory()) {
        _sdk = f();
    } else {
        const AppChannel channel = AppConfig::CHANNEL();
        auto it = SdkBindings().find(channel);
        if (it != SdkBindings().end()) {
            const SdkTypeRegistry::Factory* factory = SdkTypeRegistry::Find(it->second.ClassFullName);
            engine::Log::Info(std::string("[ZANDRO_VESSA_TOOL] 构建sdk实例 ") +
                              (factory ? it->second.ClassFullName : std::string()));
            // A bound channel with no registered class stops here and does not fall back to
            // DemoSdk; only unbound channels get that.
            if (!factory)
                throw std::runtime_error("[ZandroSdk] adapter class not found: " + it->second.ClassFullName);
            _sdk = (*factory)();
        } else {
            engine::Log::Error(std::string("未绑定SDK Class Channel:") + ChannelMemberName(channel) +
                               " 采用默认实现：DemoSdk");
            _sdk = std::make_unique<DemoSdk>();
        }
    }
    // Runs after _sdk is assigned, so facade calls made from OnCreate() already reach the new
    // adapter. A factory may return null, which leaves the facade without one.
    if (_sdk) _sdk->OnCreate();
}

}  // namespace Zandro
