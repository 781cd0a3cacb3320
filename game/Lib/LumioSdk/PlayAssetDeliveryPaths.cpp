/*
 * Answers folder paths from three file-wide cached strings, filled on first read and handed out by
 * reference. ResetForTesting destroys those strings, so a reference taken before it must not be
 * used after it.
 */
#include "game/Lib/LumioSdk/PlayAssetDeliveryPaths.h"

#include "engine/platform/Application.h"
#include "game/Runtime/Sdk/AppConfig.h"

namespace Zandro {

namespace {
std::optional<std::string> g_root, g_runtime, g_build;
}

const std::string& PlayAssetDeliveryPaths::RuntimePathRoot() {
    if (!g_root) g_root = engine::Application::PersistentDataPath() + "/pad_assets";
    return *g_root;
}

std::optional<std::string> PlayAssetDeliveryPaths::GetTyp(const std::string&) {
    // Nothing is found by reflection here: the engine has no addressable-asset package.
    return std::nullopt;
}

const std::string& PlayAssetDeliveryPaths::RuntimePath() {
    // An empty result counts as not cached, so the channel is read again on the next call. Once
    // the path has text, later channel changes have no effect until the reset.
    if (!g_runtime || g_runtime->empty()) {
        std::string path = GetTyp("AddressableAssets.Addressables.RuntimePath").value_or("");
        const int channel = static_cast<int>(AppConfigAsset::Instance()->CHANNEL);
        if (channel == 11 || channel == 28 || channel == 29) path = RuntimePathRoot() + "/aa";
        g_runtime = path;
    }
    return *g_runtime;
}

const std::string& PlayAssetDeliveryPaths::BuildPath() {
    if (!g_build || g_build->empty())
        g_build = GetTyp("AddressableAssets.Addressables.BuildPath").value_or("");
    return *g_build;
}

void PlayAssetDeliveryPaths::ResetForTesting() {
    g_root.reset();
    g_runtime.reset();
    g_build.reset();
}

}  // namespace Zandro
