/*
 * Answers the cloud archive calls from a map kept as one JSON text in the preference store. Reads
 * and writes of entries reach the map through Live, which loads the stored text on first use, and
 * a write then stores the whole map again. Success callbacks run before the call returns, since no
 * network is involved.
 */
#include "game/Runtime/CloudArchive/LocalHostCloudArchiveServer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "game/Runtime/CloudArchive/ArchiveBackup.h"
#include "game/Runtime/ZJson.h"

// The specialization has to stand before ToJson and FromJson, which use it. The quoted names are
// part of the stored form, so changing one affects how archives already saved are read.
template <>
struct Zandro::ZJsonFields<Zandro::LocalHostCloudArchive::DataItem> {
    static auto Get() {
        using T = Zandro::LocalHostCloudArchive::DataItem;
        return std::make_tuple(ZField{"Key", &T::Key}, ZField{"Version", &T::Version},
                               ZField{"Content", &T::Content});
    }
};

namespace Zandro {

using engine::Preferences;

std::string LocalHostCloudArchive::ToJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [key, item] : Data) j[key] = zjson_detail::Write(item);
    // Invalid UTF-8 is replaced instead of throwing, so one bad content string cannot stop a save.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool LocalHostCloudArchive::FromJson(const std::string& content) {
    Data.clear();
    // Blank text is a valid empty archive, so StartServer does not back it up as unreadable.
    if (std::all_of(content.begin(), content.end(), [](unsigned char c) { return std::isspace(c); }))
        return true;
    // With exceptions turned off, a syntax error comes back as a discarded value.
    const auto j = nlohmann::ordered_json::parse(content, nullptr, false);
    if (j.is_discarded() || !(j.is_object() || j.is_null())) return false;
    if (j.is_null()) return true;
    // Entries are gathered aside and moved in at the end, so a bad one halfway leaves Data empty
    // instead of partly filled.
    decltype(Data) read;
    try {
        for (auto it = j.begin(); it != j.end(); ++it) {
            DataItem item;
            if (!it->is_object()) return false;
            zjson_detail::Read(*it, item, "." + it.key());
            read[it.key()] = std::move(item);
        }
    } catch (const ZJsonError&) {
        return false;
    }
    Data = std::move(read);
    return true;
}

LocalHostCloudArchive& LocalHostCloudArchive::Global() {
    throw std::logic_error(
        "LocalHostCloudArchive.Global 仅在编辑器内加载磁盘 JSON；真机/Player 请使用 "
        "LocalHostCloudArchiveServer "
        "持有的实例。");
}

LocalHostCloudArchiveServer* LocalHostCloudArchiveServer::Instance() {
    if (LocalHostCloudArchiveServer* live = _instance.Get()) return live;
    engine::GameObject* go = engine::CreateGameObject(kObjectName);
    if (!go) throw std::logic_error("LocalHostCloudArchiveServer needs a running scene");
    LocalHostCloudArchiveServer* s = go->AddComponent<LocalHostCloudArchiveServer>();
    _instance = s;
    return s;
}

// Calling this again rereads the store and replaces the archive; whoever holds the earlier shared
// pointer keeps the old one.
void LocalHostCloudArchiveServer::StartServer(int autoSyncTime) {
    auto cloud = std::make_shared<LocalHostCloudArchive>();
    const std::string text = Preferences::GetString(KEY_LOCAL_HOST_CLOUD_ARCHIVE_SERVER_PLAYER_PREFS_KEY);
    if (!cloud->FromJson(text)) {
        // The backup has to come before any Save, which would overwrite the main key with the new
        // empty archive.
        const std::string kept = KeepUnreadableText(UNREADABLE_BACKUP_KEY, text);
        engine::Log::Warning("[LocalHostCloudArchiveServer] 本地云存档无法解析，已备份到 " + kept +
                             "，以空存档启动");
    }
    Cloud = std::move(cloud);
    AutoSyncTime = autoSyncTime <= 0 ? 5.f : static_cast<float>(autoSyncTime);
}

LocalHostCloudArchive& LocalHostCloudArchiveServer::Live() {
    // Passes the current interval back in, so the default of 30 stays 30.
    if (!Cloud) StartServer(static_cast<int>(AutoSyncTime));
    return *Cloud;
}

// Writes the entire archive even for a change to one entry. A failed save is logged and not
// reported to the caller.
void LocalHostCloudArchiveServer::Save() {
    Preferences::SetString(KEY_LOCAL_HOST_CLOUD_ARCHIVE_SERVER_PLAYER_PREFS_KEY, Live().ToJson());
    if (!Preferences::Save())
        engine::Log::Warning("[LocalHostCloudArchiveServer] archive not saved yet; kept for the next save");
}

void LocalHostCloudArchiveServer::SetData(const std::string& key, int64_t version,
                                          const std::string& content) {
    // An existing entry is replaced without comparing versions, so version 3 can overwrite version
    // 7.
    Live().Data[key] = {key, version, content};
    Save();
}

void LocalHostCloudArchiveServer::GetData(const std::string& key,
                                          Callback<const CloudArchiveGetDateResult&> success,
                                          Callback<const std::string&>) {
    if (!success) return;
    const auto& data = Live().Data;
    auto it = data.find(key);
    if (it != data.end())
        success({it->second.Key, it->second.Version, it->second.Content});
    else
        success({key, 0, ""});
}

void LocalHostCloudArchiveServer::GetKeys(Callback<const CloudArchiveGetKeysResult&> success,
                                          Callback<const std::string&>) {
    CloudArchiveGetKeysResult result;
    for (const auto& [key, item] : Live().Data) result.KeyVersion.emplace_back(key, item.Version);
    if (success) success(result);
}

void LocalHostCloudArchiveServer::UploadSync() {
    Save();
}

void LocalHostCloudArchiveServer::CopyData(const LocalHostCloudArchive* from, LocalHostCloudArchive* to) {
    if (!from || !to) return;
    // Built aside first, so the call also works when both pointers name the same archive.
    decltype(to->Data) copy;
    for (const auto& [key, item] : from->Data) copy[key] = item;
    to->Data = std::move(copy);
}

}  // namespace Zandro
